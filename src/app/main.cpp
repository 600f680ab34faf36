// praxo32: the patient-record program.
#include "DemoPractice.h"
#include "MainProgram.h"
#include "data/DataError.h"
#include "shell/ui/TPraxo.h"
#include "shell/ui/Tapropos.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThread>
#include <QTextStream>
#include <QTranslator>

using namespace praxo;

namespace {

// Commands for whoever sets up the workstation: they run without a window.
int runCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Base praxo"), QStringLiteral("url"));
    const QCommandLineOption demo(QStringLiteral("create-demo"),
                                  QStringLiteral("Crée une pratique de démonstration à partir des fichiers d'exemple"),
                                  QStringLiteral("dossier"));
    parser.addOptions({database, demo});
    parser.process(app);
    const QString url = parser.isSet(database) ? parser.value(database) : app::MainProgram::defaultDatabaseUrl();
    QTextStream out(stdout);
    if (parser.isSet(demo)) return app::createDemoPractice(parser.value(demo), url, out);
    return 2;
}

bool isCommand(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--create-demo") return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (isCommand(argc, argv)) return runCommand(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("praxo32"));
    QApplication::setApplicationDisplayName(QStringLiteral("PRAXO 2006"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Praxo : dossier médical du cabinet"));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("Base praxo : sqlite:CHEMIN ou postgresql://utilisateur@hôte:port/base"),
                                      QStringLiteral("url"));
    parser.addOption(database);
    parser.process(app);

    const QString url = parser.isSet(database) ? parser.value(database) : app::MainProgram::defaultDatabaseUrl();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *splash = new shell::ui::TLogo;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    std::unique_ptr<app::MainProgram> program;
    try {
        program = std::make_unique<app::MainProgram>(url);
    } catch (const data::DataError &e) {
        delete splash;
        QApplication::restoreOverrideCursor();
        QMessageBox::critical(nullptr, QStringLiteral("PRAXO 2006"), e.message());
        return 1;
    }

    bool ok = false;
    const int splashMs = qEnvironmentVariableIntValue("PRAXO_SPLASH_MS", &ok);
    QThread::msleep(ok ? ulong(qMax(0, splashMs)) : 1000UL);
    delete splash;
    QApplication::restoreOverrideCursor();
    program->window().show();
    return app.exec();
}
