// drugdesk: the drug-database companion of praxo32; also imports the public drug database files.
#include "drugdesk/DrugLibrary.h"
#include "drugdesk/DrugdeskSettings.h"
#include "drugdesk/ui/Tdrugdesk.h"
#include "druglib/ImportCommand.h"
#include "gui/QtPrompter.h"
#include "platform/CommandLine.h"
#include "platform/FileModes.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

using namespace praxo;

namespace {

// Answered before any window system is touched: "drugdesk --help" works on a console without a display.
const char *const kHelp =
    "Usage : drugdesk\n"
    "        drugdesk --import-bdpm DOSSIER\n"
    "Drugdesk : base des médicaments de Praxo. Sans option, la fenêtre s'ouvre ; praxo32 la lance\n"
    "et lui passe le profil du patient par le presse-papiers.\n"
    "\n"
    "Options :\n"
    "  --import-bdpm DOSSIER   construit la base des médicaments à partir des fichiers de la base\n"
    "                          publique des médicaments (BDPM) du dossier, sans fenêtre\n"
    "  -h, --help              affiche cette aide\n"
    "  -v, --version           affiche la version\n"
    "\n"
    "Environnement : PRAXO_HOME (dossier du cabinet, ~/Praxo par défaut), PRAXO_DRUGDB (base\n"
    "« Base publique (BDPM) », drugs.sqlite du cabinet par défaut), PRAXO_DRUGDB_TVS (base « TVS »,\n"
    "drugs-tvs.sqlite du cabinet par défaut), XDG_CONFIG_HOME (paramètres dans Praxo/drugdesk.ini).\n"
    "Voir aussi : man drugdesk\n";

bool isImport(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--import-bdpm")
            return true;
    return false;
}

int runImport(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Drugdesk : base des médicaments de Praxo"));
    const QCommandLineOption import(
        QStringLiteral("import-bdpm"),
        QStringLiteral("Importe les fichiers de la base publique des médicaments du dossier"),
        QStringLiteral("dossier"));
    parser.addOption(import);
    parser.process(app);
    QTextStream out(stdout);
    return druglib::runImportCommand(parser.value(import), QString(), out);
}

} // namespace

int main(int argc, char **argv)
{
    platform::keepNewFilesPrivate();
    if (const int answered = platform::answerHelpOrVersion(argc, argv, kHelp, "drugdesk " PRAXO_VERSION "\n");
        answered >= 0)
        return answered;
    if (isImport(argc, argv))
        return runImport(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("drugdesk"));
    QApplication::setApplicationDisplayName(QStringLiteral("Drugdesk"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    gui::QtPrompter prompter(nullptr, nullptr);
    platform::DesktopLauncher launcher;
    drugdesk::VdlLibrary library;
    QClipboard *clipboard = QGuiApplication::clipboard();
    drugdesk::ui::Tdrugdesk window({library, prompter, launcher, *clipboard, drugdesk::defaultSettingsFile(),
                                    platform::practiceFolder()});
    prompter.setParent(&window);

    // The X clipboard holds only what a running program offers: after the transfer the process stays, without
    // a window, until another program has taken the clipboard over (the main program empties it once it has
    // the answer). The change signal alone misses a takeover stamped with the very time the answer was put
    // there, so the owner is also looked at every 100 ms.
    QTimer ownerWatch;
    ownerWatch.setInterval(100);
    QObject::connect(&window, &drugdesk::ui::Tdrugdesk::answerOnClipboard, &app,
                     [&app, &ownerWatch, clipboard] {
                         if (!clipboard->ownsClipboard())
                             return;
                         QApplication::setQuitOnLastWindowClosed(false);
                         const auto offered = quintptr(clipboard->mimeData());
                         QObject::connect(clipboard, &QClipboard::dataChanged, &app, &QCoreApplication::quit);
                         QObject::connect(&ownerWatch, &QTimer::timeout, &app, [&app, clipboard, offered] {
                             if (quintptr(clipboard->mimeData()) != offered)
                                 app.quit();
                         });
                         ownerWatch.start();
                     });
    window.show();
    return app.exec();
}
