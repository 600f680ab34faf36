// praxo32: the patient-record program.
#include "DemoPractice.h"
#include "MainProgram.h"
#include "backup/BackupCommand.h"
#include "backup/BackupSettings.h"
#include "backup/StartCheck.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DatabaseCopy.h"
#include "followup/CalendarCheck.h"
#include "followup/RecallList.h"
#include "followup/ResultImport.h"
#include "followup/VaccinationCalendar.h"
#include "gui/QtPrompter.h"
#include "paradox/ParadoxImporter.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/FileModes.h"
#include "platform/FrenchFormat.h"
#include "platform/Paths.h"
#include "shell/SettingsStore.h"
#include "shell/ui/TPraxo.h"
#include "shell/ui/Tapropos.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace praxo;

namespace {

// Commands for whoever sets up the workstation: they run without a window.
int runCommand(int argc, char **argv)
{
    // A QCoreApplication, not a QApplication, so these commands run on a console with no display.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Base praxo"),
                                      QStringLiteral("url"));
    const QCommandLineOption demo(
        QStringLiteral("create-demo"),
        QStringLiteral("Crée une pratique de démonstration à partir des fichiers d'exemple"),
        QStringLiteral("dossier"));
    const QCommandLineOption copy(
        QStringLiteral("copy-database"),
        QStringLiteral("Copie la base praxo dans une autre base (SQLite ou PostgreSQL)"),
        QStringLiteral("url"));
    // Shared by --restore, --import-paradox and --copy-database; alone it selects nothing.
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QStringLiteral("Remplace les données de la destination"));
    const QCommandLineOption paradox(QStringLiteral("import-paradox"),
                                     QStringLiteral("Importe les tables Paradox d'un ancien cabinet"),
                                     QStringLiteral("dossier"));
    const QCommandLineOption codePage(
        QStringLiteral("code-page"),
        QStringLiteral("Page de codes des tables Paradox qui n'en indiquent pas (437 par défaut)"),
        QStringLiteral("numéro"));
    const QCommandLineOption results(
        QStringLiteral("import-results"),
        QStringLiteral("Classe les comptes rendus de laboratoire reçus dont le patient est "
                       "certain ; laisse les autres en attente"),
        QStringLiteral("dossier"));
    const QCommandLineOption backupOption(
        QStringLiteral("backup"),
        QStringLiteral("Écrit une sauvegarde chiffrée et vérifiée de toute la pratique "
                       "(dans le dossier donné, sinon le dossier de sauvegarde)"));
    const QCommandLineOption restoreOption(QStringLiteral("restore"),
                                           QStringLiteral("Restaure une sauvegarde, vérifiée d'abord"),
                                           QStringLiteral("fichier"));
    const QCommandLineOption checkCalendar(
        QStringLiteral("check-calendar"),
        QStringLiteral("Vérifie un calendrier de vaccinations et dépistages, ses erreurs ligne par ligne"),
        QStringLiteral("fichier"));
    const QCommandLineOption recalls(
        QStringLiteral("rappels"),
        QStringLiteral("Liste les patients ayant une vaccination ou un dépistage en retard"));
    // Read only when --rappels is set.
    const QCommandLineOption recallDay(QStringLiteral("au"), QStringLiteral("Jour de la liste des rappels"),
                                       QStringLiteral("JJ/MM/AAAA"));
    const QCommandLineOption recallCsv(QStringLiteral("csv"),
                                       QStringLiteral("Écrit aussi la liste des rappels dans ce fichier CSV"),
                                       QStringLiteral("fichier"));
    parser.addOptions({database, demo, copy, replace, paradox, codePage, results, backupOption, restoreOption,
                       checkCalendar, recalls, recallDay, recallCsv});
    parser.addPositionalArgument(QStringLiteral("dossier"),
                                 QStringLiteral("Dossier de la sauvegarde (--backup)"),
                                 QStringLiteral("[dossier]"));
    // An option not declared above makes process() stop the program with Qt's error message.
    parser.process(app);
    QTextStream out(stdout);
    // Needs neither the practice's database nor its settings.
    if (parser.isSet(checkCalendar))
        return followup::runCalendarCheck(parser.value(checkCalendar), out);
    // Both the source URL and, for --copy-database, the destination are checked before anything
    // opens. A bad one ends with exit code 2 and leaves everything untouched.
    const QString url =
        parser.isSet(database) ? parser.value(database) : app::MainProgram::defaultDatabaseUrl();
    QStringList urls{url};
    if (parser.isSet(copy))
        urls << parser.value(copy);
    for (const QString &given : std::as_const(urls))
        if (const QString problem = data::DatabaseUrl::problem(given); !problem.isEmpty()) {
            out << problem << QStringLiteral("\nRien n'a été créé ni modifié.\n");
            return 2;
        }
    // A settings file that cannot be read is kept aside here, before any command reads or writes
    // settings; the message saying so is printed.
    if (const QString kept =
            shell::keepDamagedSettingsFile(shell::SettingsStore::defaultFile(), QDate::currentDate());
        !kept.isEmpty())
        out << kept << '\n';
    // Gathers everything the backup, restore and pre-import keep steps need: URL, its password,
    // practice folder, settings file, and the two console readers.
    const backup::CommandContext context{url,
                                         app::MainProgram::passwordFor(url),
                                         platform::practiceFolder(),
                                         shell::SettingsStore::defaultFile(),
                                         backup::readPassphrase,
                                         backup::readAnswer};
    // When both are set, --restore wins. For --backup, positionalArguments().value(0) is an empty
    // string when no folder is given; more than one folder exits with 2.
    if (parser.isSet(backupOption) || parser.isSet(restoreOption)) {
        if (parser.isSet(restoreOption))
            return backup::runRestoreCommand(context, parser.value(restoreOption), parser.isSet(replace),
                                             out);
        if (parser.positionalArguments().size() > 1) {
            out << "Un seul dossier de sauvegarde peut être donné.\n";
            return 2;
        }
        return backup::runBackupCommand(context, parser.positionalArguments().value(0), out);
    }
    // From here on the first set command in this order runs and the others are ignored: demo,
    // Paradox import, results, recalls, copy.
    if (parser.isSet(demo))
        return app::createDemoPractice(parser.value(demo), url, out);
    // The lambda is handed to the importer as its way to keep the practice under the name
    // "avant-import" before a replace; whether and when it runs is up to runImportCommand.
    if (parser.isSet(paradox))
        return paradox::runImportCommand(parser.value(paradox), url, parser.isSet(replace),
                                         parser.value(codePage), out, [&](QTextStream &o) {
                                             return backup::keepPracticeBeforeReplace(
                                                 context, QStringLiteral("avant-import"), o);
                                         });
    if (parser.isSet(results)) {
        // Opening, schema merge and filing share one handler. A DataError at any step prints its
        // message and exits with 1.
        try {
            data::Database db(data::DatabaseUrl::parse(url), app::MainProgram::passwordFor(url));
            // A practice from before the record of filed reports gets it here, as the program would at its
            // start.
            const QStringList merged = db.createSchema(patients::practiceTables());
            for (const QString &m : merged)
                out << m << '\n';
            const platform::SystemClock clock;
            return followup::importResultFolder(db, parser.value(results), platform::practiceFolder(), clock,
                                                out);
        } catch (const data::DataError &e) {
            out << e.message() << QStringLiteral("\nAucun compte rendu n'a été classé.\n");
            return 1;
        }
    }
    if (parser.isSet(recalls)) {
        // Defaults to today. A --au date that does not parse exits with 2 before the database is
        // touched.
        QDate day = QDate::currentDate();
        if (parser.isSet(recallDay)) {
            day = platform::parseShortDate(parser.value(recallDay));
            if (!day.isValid()) {
                out << QStringLiteral("Date « %1 » invalide : attendu JJ/MM/AAAA.\n")
                           .arg(parser.value(recallDay));
                return 2;
            }
        }
        try {
            data::Database db(data::DatabaseUrl::parse(url), app::MainProgram::passwordFor(url));
            // A practice from before the acts table gets it here, as the program would at its start.
            for (const QString &m : db.createSchema(patients::practiceTables()))
                out << m << '\n';
            QString warning;
            // A calendar warning is printed but does not stop the run; the recalls are listed with
            // whatever calendar forPractice returned.
            const followup::VaccinationCalendar calendar =
                followup::VaccinationCalendar::forPractice(platform::practiceFolder(), &warning);
            if (!warning.isEmpty())
                out << warning << '\n';
            return followup::runRecallCommand(db, calendar, day, parser.value(recallCsv), out);
        } catch (const data::DataError &e) {
            out << e.message() << '\n';
            return 1;
        }
    }
    // Each side opens with the password found for its own URL. The copy report's message is always
    // printed, and its ok flag picks exit code 0 or 1.
    if (parser.isSet(copy)) {
        try {
            data::Database from(data::DatabaseUrl::parse(url), app::MainProgram::passwordFor(url));
            const QString toUrl = parser.value(copy);
            data::Database to(data::DatabaseUrl::parse(toUrl), app::MainProgram::passwordFor(toUrl));
            const data::CopyReport r =
                data::copyDatabase(from, to, patients::practiceTables(), parser.isSet(replace), out);
            out << r.message << '\n';
            return r.ok ? 0 : 1;
        } catch (const data::DataError &e) {
            out << e.message() << '\n';
            return 1;
        }
    }
    // Reached when a command word seen by isCommand did not end up as a set option, for instance
    // when it was taken as the value of another option.
    return 2;
}

// Answered before any window system is touched: "praxo32 --help" works on a console without a display.
const char *const kHelp =
    "Usage : praxo32 [--database URL]\n"
    "        praxo32 [--database URL] --create-demo DOSSIER\n"
    "        praxo32 [--database URL] --import-paradox DOSSIER [--replace] [--code-page N]\n"
    "        praxo32 [--database URL] --copy-database URL [--replace]\n"
    "        praxo32 [--database URL] --import-results DOSSIER\n"
    "        praxo32 [--database URL] --backup [DOSSIER]\n"
    "        praxo32 [--database URL] --restore FICHIER [--replace]\n"
    "        praxo32 [--database URL] --rappels [--au JJ/MM/AAAA] [--csv FICHIER]\n"
    "        praxo32 --check-calendar FICHIER\n"
    "Praxo : dossier médical du cabinet de médecine générale.\n"
    "\n"
    "Options :\n"
    "  --database URL          base du cabinet : sqlite:CHEMIN ou\n"
    "                          postgresql://utilisateur@hôte:port/base[?sslmode=...&sslrootcert=...]\n"
    "                          (par défaut l'alias praxo des paramètres, sinon praxo.sqlite\n"
    "                          dans le dossier du cabinet)\n"
    "  --position X,Y          place la fenêtre (une nouvelle fenêtre s'ouvre décalée de la\n"
    "                          première)\n"
    "  --create-demo DOSSIER   remplit un cabinet vide avec les fichiers d'exemple du dossier\n"
    "                          (ceux installés avec le programme : /usr/share/praxo/demo)\n"
    "  --import-paradox DOSSIER\n"
    "                          importe les tables Paradox (.DB, .MB) d'un ancien cabinet\n"
    "  --code-page N           page de codes des tables Paradox qui n'en indiquent pas (437 par défaut)\n"
    "  --copy-database URL     copie la base du cabinet dans une autre base (SQLite ou PostgreSQL)\n"
    "  --import-results DOSSIER\n"
    "                          classe les comptes rendus de laboratoire reçus dont le patient\n"
    "                          est certain ; laisse les autres en attente\n"
    "  --backup [DOSSIER]      écrit une sauvegarde chiffrée et vérifiée de tout le cabinet\n"
    "                          (par défaut dans le dossier de sauvegarde des paramètres)\n"
    "  --restore FICHIER       restaure une sauvegarde, vérifiée avant tout changement\n"
    "  --replace               remplace les données de la base de destination\n"
    "  --rappels               liste les patients dont une vaccination ou un dépistage du\n"
    "                          calendrier est en retard (--au JJ/MM/AAAA : à ce jour ;\n"
    "                          --csv FICHIER : aussi en CSV UTF-8 à points-virgules)\n"
    "  --check-calendar FICHIER\n"
    "                          vérifie un calendrier des vaccinations et dépistages\n"
    "                          (calendrier-vaccinal.tsv), ses erreurs ligne par ligne\n"
    "  -h, --help              affiche cette aide\n"
    "  -v, --version           affiche la version\n"
    "\n"
    "Environnement : PRAXO_HOME (dossier du cabinet, ~/Praxo par défaut), XDG_CONFIG_HOME\n"
    "(paramètres dans Praxo/praxo32.ini, ~/.config par défaut), PGPASSWORD,\n"
    "PRAXO_BACKUP_PASSPHRASE (phrase de passe des sauvegardes, pour les tâches planifiées).\n"
    "Voir aussi : man praxo32\n";

// Scans the raw arguments before any Qt application exists. A match is an exact command word or
// the word followed by '='. For example "--backup=/mnt" matches, while "--backups" does not. A
// match anywhere in argv sends the run to runCommand.
bool isCommand(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char *command :
             {"--create-demo", "--copy-database", "--import-paradox", "--import-results", "--backup",
              "--restore", "--check-calendar", "--rappels"})
            if (QByteArray(argv[i]) == command || QByteArray(argv[i]).startsWith(QByteArray(command) + '='))
                return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Done first, before any code path can create a file.
    platform::keepNewFilesPrivate();
    // Started before help, command checks and window setup, so the start-up probe counts all of
    // them.
    QElapsedTimer sinceStart;
    sinceStart.start();
    // A non-negative result means help or version was printed, and it becomes the exit code.
    if (const int answered = platform::answerHelpOrVersion(argc, argv, kHelp, "praxo32 " PRAXO_VERSION "\n");
        answered >= 0)
        return answered;
    if (isCommand(argc, argv))
        return runCommand(argc, argv);
    // Only the windowed path creates a QApplication, after the commands have been routed away.
    QApplication app(argc, argv);
    app::MainProgram::configureApplication();

    // Knows only --database and --position. A command-only option such as --replace given alone
    // makes process() stop with Qt's error.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Praxo : dossier médical du cabinet"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Base praxo : sqlite:CHEMIN ou postgresql://utilisateur@hôte:port/base"),
        QStringLiteral("url"));
    const QCommandLineOption position(QStringLiteral("position"),
                                      QStringLiteral("Coin haut gauche de la fenêtre, en pixels (x,y)"),
                                      QStringLiteral("x,y"));
    parser.addOptions({database, position});
    parser.process(app);

    const QString url =
        parser.isSet(database) ? parser.value(database) : app::MainProgram::defaultDatabaseUrl();
    // A bad URL is reported in a window and ends with 1 before any settings or database are
    // touched.
    if (const QString problem = data::DatabaseUrl::problem(url); !problem.isEmpty()) {
        gui::QtPrompter(nullptr, nullptr)
            .notify(QStringLiteral("PRAXO 2006"), problem, platform::Icon::Critical);
        return 1;
    }

    // A practice that will not open is never replaced by an empty one without the doctor's knowing choice.
    const QString settingsFile = shell::SettingsStore::defaultFile();
    // Kept before anything writes the file: what it cannot read would be lost then.
    if (const QString kept = shell::keepDamagedSettingsFile(settingsFile, QDate::currentDate());
        !kept.isEmpty())
        gui::QtPrompter(nullptr, nullptr).notify(QStringLiteral("PRAXO 2006"), kept, platform::Icon::Warning);
    // A backup folder that is not usable only warns. The message names the folder backups fall
    // back to, taken from effectiveBackupFolder.
    backup::BackupSettings backupSettings = backup::loadBackupSettings(settingsFile);
    if (const QString problem = backup::backupFolderProblem(backupSettings.folder); !problem.isEmpty())
        gui::QtPrompter(nullptr, nullptr)
            .notify(QStringLiteral("PRAXO 2006"),
                    QStringLiteral("Le dossier de sauvegarde « %1 » des réglages « %2 » n'est pas pris. %3 "
                                   "Les sauvegardes vont dans « %4 » tant qu'il n'est pas choisi dans "
                                   "« Paramètres » › « Sauvegarde... ».")
                        .arg(backupSettings.folder, settingsFile, problem,
                             backup::effectiveBackupFolder(backupSettings, platform::practiceFolder())),
                    platform::Icon::Warning);
    // Parsed once and reused for the start check, the new-practice question, and the last-opened
    // comparison.
    const data::DatabaseUrl parsedUrl = data::DatabaseUrl::parse(url);
    {
        const backup::StartCheck check = backup::checkPracticeAtStart(
            parsedUrl, backupSettings.lastOpened,
            backup::effectiveBackupFolder(backupSettings, platform::practiceFolder()));
        gui::QtPrompter prompter(nullptr, nullptr);
        const QString caption = QStringLiteral("PRAXO 2006");
        // Damaged ends the run. Missing asks the two questions below: only "Non" then "Oui" goes
        // on. Any other state goes on without a question.
        if (check.state == backup::StartState::Damaged) {
            prompter.notify(caption, check.message, platform::Icon::Critical);
            return 1;
        }
        // Enter gives the safe answer to both questions (quit): an empty practice takes "Non" to the first,
        // then "Oui" to the second.
        if (check.state == backup::StartState::Missing &&
            (prompter.askYesNo(
                 caption,
                 check.message + QStringLiteral("\n\nQuitter Praxo pour retrouver la base ou la restaurer ?"),
                 platform::Icon::Warning) ||
             !prompter.askYesNo(
                 caption,
                 QStringLiteral("Commencer vraiment une nouvelle pratique, vide, dans « %1 » ? Les "
                                "dossiers des patients de l'ancienne base n'y seront pas.")
                     .arg(parsedUrl.path),
                 platform::Icon::Warning, platform::Answer::No)))
            return 1;
    }

    // Wait cursor and splash come before MainProgram is built. processEvents lets the splash paint
    // before the construction, which can take a while.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *splash = new shell::ui::TLogo;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    // Only a DataError is caught here. The splash and cursor are cleaned up before the message so
    // it is not hidden behind them.
    std::unique_ptr<app::MainProgram> program;
    try {
        program = std::make_unique<app::MainProgram>(url);
    } catch (const data::DataError &e) {
        delete splash;
        QApplication::restoreOverrideCursor();
        QMessageBox::critical(nullptr, QStringLiteral("PRAXO 2006"), e.message());
        return 1;
    }
    // Recorded only after the practice opened, and written only when it changed. A failed write is
    // reported once the splash is gone.
    bool lastOpenedKept = true;
    if (backupSettings.lastOpened != parsedUrl.toString()) {
        backupSettings.lastOpened = parsedUrl.toString();
        lastOpenedKept = backup::saveBackupSettings(settingsFile, backupSettings);
    }

    // PRAXO_SPLASH_MS sets the extra wait. A negative value becomes 0, while an unset or
    // non-numeric one gives 1000 ms. For example "-5" gives 0 and "abc" gives 1000. The wait comes
    // after construction, on top of its time.
    bool ok = false;
    const int splashMs = qEnvironmentVariableIntValue("PRAXO_SPLASH_MS", &ok);
    const qint64 splashWaited = ok ? qMax(0, splashMs) : 1000;
    QThread::msleep(ulong(splashWaited));
    delete splash;
    QApplication::restoreOverrideCursor();
    if (!lastOpenedKept)
        gui::QtPrompter(nullptr, nullptr)
            .notify(
                QStringLiteral("PRAXO 2006"),
                QStringLiteral("Les réglages « %1 » n'ont pas pu être écrits : Praxo ne pourra pas signaler "
                               "au prochain démarrage une base de données disparue.")
                    .arg(settingsFile),
                platform::Icon::Warning);
    // The start-up benchmark measures up to the main window shown, then leaves.
    const bool probe = qEnvironmentVariableIsSet("PRAXO_STARTUP_PROBE");
    // Under the probe the password step is not run when the window shows, so nothing waits for
    // input.
    if (probe)
        program->setRunPasswordOnShow(false);
    // "Ouvrir une nouvelle fenêtre" places the new window beside the first one.
    if (const QStringList xy = parser.value(position).split(QLatin1Char(',')); xy.size() == 2)
        program->window().move(xy[0].toInt(), xy[1].toInt());
    // Before this, --position "100,50" moves the window to x 100, y 50. A value without exactly
    // two comma-separated parts is ignored, and a non-numeric part becomes 0 through toInt.
    program->window().show();
    if (probe) {
        // A zero-delay timer fires once the event loop runs after show(). ms holds microseconds
        // (nanoseconds divided by 1000). The splash wait is converted to microseconds and
        // subtracted: 1.8 s elapsed with a 1000 ms wait prints 800000.
        QTimer::singleShot(0, &app, [&] {
            const qint64 ms = sinceStart.nsecsElapsed() / 1000;
            // VmRSS comes from the Linux process status file. When the file cannot be opened, rss
            // stays empty and is printed as such.
            QFile status(QStringLiteral("/proc/self/status"));
            QByteArray rss;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:"))
                        rss = line.mid(6).trimmed();
            QTextStream(stdout) << "startup_us=" << ms - splashWaited * 1000 << " rss=" << rss << '\n';
            // The program is destroyed inside the loop, then exit(0) makes app.exec() return 0.
            program.reset();
            QCoreApplication::exit(0);
        });
    }
    return app.exec();
}
