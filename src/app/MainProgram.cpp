// Assembly of the main program.
#include "MainProgram.h"
#include "MainProgramPages.h"
#include "backup/BackupHistory.h"
#include "backup/BackupSettings.h"
#include "backup/DailyBackup.h"
#include "backup/MenuRestore.h"
#include "backup/ui/BackupProgress.h"
#include "backup/ui/THistorique.h"
#include "backup/ui/TSauvegarde.h"
#include "data/Journal.h"
#include "data/Table.h"

#include "data/Database.h"
#include "gui/QtPrompter.h"
#include "gui/Tdialogues.h"
#include "patients/CurrentPatient.h"
#include "patients/PatientFile.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "patients/ui/IdentityPanel.h"
#include "patients/ui/NationalIdentityDialog.h"
#include "patients/ui/TRechercher.h"
#include "platform/Clock.h"
#include "platform/FileModes.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "prescriptions/ui/PrescriptionsPage.h"
#include "shell/AccessPassword.h"
#include "shell/DatabaseAlias.h"
#include "shell/Settings.h"
#include "shell/SettingsStore.h"
#include "shell/ui/DatabaseDialog.h"
#include "shell/ui/TPraxo.h"
#include "shell/ui/Tapropos.h"
#include "shell/ui/Tmotdepasse.h"

#include <QApplication>
#include <QFileDialog>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

namespace praxo::app {

// Holds what the program makes for itself when Services leaves a member null, plus start-up state
// that later steps read. m_prompter, m_clock and m_launcher point either at the caller's objects
// or into these unique_ptrs. m_owned is declared first among MainProgram's members, so it is
// destroyed after all the others.
struct MainProgram::Owned
{
    std::unique_ptr<gui::QtPrompter> prompter;
    std::unique_ptr<platform::SystemClock> clock;
    std::unique_ptr<platform::DesktopLauncher> launcher;
    // True by default, so the window's first showing runs the password step;
    // setRunPasswordOnShow(false) turns it off.
    bool passwordOnShow = true;
    // Filled once by createSchema in the constructor. tellStartNotices reports it and then clears
    // it, so a second call says nothing more about these merges.
    QStringList
        mergedAtStart; // a patient's records held twice, merged when the schema was brought up to date
    // When set, every DailyBackup and MenuRestore built in wireShell gets KdfParams::quick(): the
    // menu backup, the restore and the closing backup.
    bool quickBackupKdf = false;
    // backupSource passes this string to passwordFor. passwordFor compares it with the alias URL
    // as text, so the parsed m_db->url() would not serve there.
    QString databaseUrl; // as given: the alias's password goes with it
};

// The translator is parented to qApp, so it lives as long as the application. It is installed only
// when the French qtbase file loads; otherwise Qt's own texts are left as they are.
void MainProgram::configureApplication()
{
    QApplication::setApplicationName(QStringLiteral("praxo32"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto *qtFrench = new QTranslator(qApp);
    if (qtFrench->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtFrench);
}

// Reads the alias from the default settings file on every call; nothing is cached.
QString MainProgram::defaultDatabaseUrl()
{
    return shell::loadDatabaseAlias(shell::SettingsStore::defaultFile()).url;
}

// The URLs are compared exactly. When the alias names URL A and `url` is A, the alias password
// comes back. For any other string the result is $PGPASSWORD, which is an empty string when the
// variable is not set.
QString MainProgram::passwordFor(const QString &url)
{
    const shell::DatabaseAlias alias = shell::loadDatabaseAlias(shell::SettingsStore::defaultFile());
    return alias.url == url ? alias.password : qEnvironmentVariable("PGPASSWORD");
}

// The first name found on PATH wins, in this fixed order. With both kcalc and xcalc installed,
// kcalc is chosen.
static QString findCalculator()
{
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString(); // none: the menu item says so
}

// The order of the steps matters. Services are resolved first because the window and dialogs take
// references to them. The database and tables come before TPraxo, which takes *m_tables.
// m_settings must exist before buildPages and wireMessaging read header, margins and messaging
// from it.
MainProgram::MainProgram(const QString &databaseUrl, Services services) : m_owned(std::make_unique<Owned>())
{
    m_owned->databaseUrl = databaseUrl;
    m_clock = services.clock;
    if (!m_clock) {
        m_owned->clock = std::make_unique<platform::SystemClock>();
        m_clock = m_owned->clock.get();
    }
    m_launcher = services.launcher;
    if (!m_launcher) {
        m_owned->launcher = std::make_unique<platform::DesktopLauncher>();
        m_launcher = m_owned->launcher.get();
    }
    m_prompter = services.prompter;
    if (!m_prompter) {
        m_owned->prompter = std::make_unique<gui::QtPrompter>(nullptr, nullptr);
        m_prompter = m_owned->prompter.get();
    }

    // Opening the twelve tables comes first: without them the program cannot start.
    m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(databaseUrl), passwordFor(databaseUrl));
    // createSchema returns the patients whose duplicate records it merged; tellStartNotices
    // reports them once the doctor is in.
    m_owned->mergedAtStart = m_db->createSchema(patients::practiceTables());
    m_tables = std::make_unique<patients::PracticeTables>(*m_db);
    m_tables->openAll();

    m_window = new shell::ui::TPraxo(*m_tables, *m_prompter, *m_clock, *m_launcher);
    // Nothing of a patient shows behind the password window; the accepted password shows it all.
    m_window->setPatientDataShown(false);
    // A second window works on the database of this one, whatever the alias says meanwhile.
    m_window->setNewWindowArguments({QStringLiteral("--database"), databaseUrl});
    // The loaded settings are copied into m_settings. The dialogs wired later edit that copy in
    // place, and each print reads it.
    m_store = std::make_unique<shell::SettingsStore>(shell::SettingsStore::defaultFile(),
                                                     platform::practiceFile(QStringLiteral("clefs")));
    m_settings = std::make_unique<shell::Settings>(m_store->load());
    m_window->setCalculator(findCalculator());
    m_window->setProgramFolder(QCoreApplication::applicationDirPath());

    // These dialogs are parented to m_window, so Qt deletes them together with the window.
    m_about = new shell::ui::Tapropos(shell::colourFilePath(), m_window);
    m_dialogues = new gui::Tdialogues(m_window);
    m_password = new shell::ui::Tmotdepasse(*m_prompter, m_window);
    // Only a prompter made here is reparented and given the dialogues. A prompter passed through
    // Services is left as the caller set it up.
    if (m_owned->prompter) {
        m_owned->prompter->setParent(m_window);
        m_owned->prompter->setDialogues(m_dialogues);
    }
    // This order is required. wire calls wirePrintSettings, which dereferences m_pages, so
    // buildPages must run first. wire also creates m_identity, which wireMessaging and wireNotes
    // lay their widgets into. wireMessaging replaces the clearPrescription hook that wire set.
    buildPages();
    wire();
    wireShell();
    wireMessaging();
    wireNotes();
    // The start notices follow only an accepted password. When passwordOnShow is false, this step
    // does neither of them.
    m_window->setFirstShowStep([this] {
        if (m_owned->passwordOnShow && runPasswordStep())
            tellStartNotices();
    });
}

// The window goes first, together with the widgets parented to it. m_pages is reset after it, and
// that releases the adapters, calendar, print targets and settings file those widgets were given
// references to.
MainProgram::~MainProgram()
{
    delete m_window;
    m_pages.reset();
}

// Takes effect only if it is called before the window's first showing, because the first-show step
// reads the flag at that moment.
void MainProgram::setRunPasswordOnShow(bool on)
{
    m_owned->passwordOnShow = on;
    // Without the step (start-up probe, tests that run it themselves) the window shows everything at once.
    if (!on)
        m_window->setPatientDataShown(true);
}

void MainProgram::wire()
{
    using shell::Command;
    m_window->setCommand(Command::About, [this] { m_about->exec(); });

    // Identité tab and the name-search dialog.
    QWidget *identite = m_window->page(shell::ui::Tab::Identite);
    // The panel goes into the Identité page's own layout, so that page must already have one.
    m_identity = new patients::ui::IdentityPanel(*m_tables, *m_prompter, identite);
    identite->layout()->addWidget(m_identity);
    // The search dialog is parented to the window rather than to the page. The results inbox in
    // PageAssembly also uses it to choose a patient.
    m_search = new patients::ui::TRechercher(*m_db, *m_prompter, m_window);
    // This needs m_pages, which buildPages made earlier in the constructor.
    wirePrintSettings();
    shell::ui::IdentityHooks hooks;
    hooks.focusName = [this] { m_identity->focusName(); };
    hooks.focusAddress = [this] { m_identity->focusAddress(); };
    hooks.copyAddress = [this] { m_identity->copyAddress(); };
    // The panel receives a callback that switches to the Identité tab; the panel decides whether
    // to call it.
    hooks.pasteAddress = [this](bool addressOnScreen) {
        m_identity->pasteAddress(addressOnScreen, [this] { m_window->showTab(shell::ui::Tab::Identite); });
    };
    hooks.sex = [this] { return m_identity->sex(); };
    // prescriptionsPage() gives null when no pages were built, and the hook then does nothing.
    // wireMessaging later replaces this hook with a direct call.
    hooks.clearPrescription = [this] {
        if (prescriptions::ui::PrescriptionsPage *page = prescriptionsPage())
            page->clearMemo();
    };
    // When the dialog is cancelled, run gives an empty optional and the open record stays as it
    // was.
    hooks.openSearchDialog = [this] {
        if (const auto chosen = m_search->run())
            m_window->patientFile().goToChosen(chosen->nomPrenom, chosen->nom, chosen->prenom,
                                               chosen->number);
    };
    m_window->setIdentityHooks(std::move(hooks));
    QObject::connect(m_identity, &patients::ui::IdentityPanel::prenomLeft, m_window,
                     [this] { m_window->guarded([this] { m_window->patientFile().composeSortName(); }); });
    // The dialog lives on the stack, so it is modal and destroyed as soon as exec returns.
    QObject::connect(m_identity, &patients::ui::IdentityPanel::nationalIdentityAsked, m_window, [this] {
        m_window->guarded([this] {
            patients::ui::NationalIdentityDialog dialog(m_window->patientFile(), *m_prompter, m_window);
            dialog.showIdentity(m_tables->currentPatient().nationalIdentity());
            dialog.exec();
        });
    });
    // The age is worked out from the year as typed and the clock's current year, so it changes
    // with each edit of the year box.
    QObject::connect(m_identity, &patients::ui::IdentityPanel::yearChanged, m_identity,
                     [this](const QString &year) {
                         m_identity->showAge(patients::ageFor(year, m_clock->today().year()));
                     });
    // yearChanged fires only on edits, so the open patient's age is set once here at start.
    m_identity->showAge(
        patients::ageFor(m_tables->currentPatient().identity().annee, m_clock->today().year()));
}

void MainProgram::wireShell()
{
    using shell::Command;
    // m_db is not reopened here: whatever the dialog writes to the settings file does not change
    // the database this run already opened.
    m_window->setCommand(Command::DatabaseSettings, [this] {
        shell::ui::DatabaseDialog dialog(shell::SettingsStore::defaultFile(), *m_prompter, m_window);
        dialog.exec();
    });
    m_window->setCommand(Command::BackupSettings, [this] {
        backup::ui::TSauvegarde dialog(shell::SettingsStore::defaultFile(), platform::practiceFolder(),
                                       *m_prompter, m_window);
        // The dialog is captured by reference. This is sound only because the callback runs from
        // inside dialog.exec(), while the dialog still exists.
        dialog.setBackupNow([this, &dialog] {
            // What the doctor typed is in the backup.
            m_window->guarded([this] { m_tables->saveNotes(); });
            backup::DailyBackup now(backupSource(), *m_prompter, *m_clock);
            now.setRunner(
                [&dialog](const backup::PracticeSource &source, const backup::BackupOptions &options) {
                    return backup::ui::backupWithProgress(&dialog, source, options);
                });
            if (m_owned->quickBackupKdf)
                now.setKdf(backup::KdfParams::quick());
            now.runNow();
        });
        dialog.exec();
    });
    // saved is set only after saveNotes returns inside guarded. Any path where guarded does not
    // complete that call leaves it false and stops the restore before a file is chosen.
    m_window->setCommand(Command::RestoreBackup, [this] {
        // What the doctor typed is saved first: the backup taken before the restore holds it.
        bool saved = false;
        m_window->guarded([&] {
            m_tables->saveNotes();
            saved = true;
        });
        if (!saved)
            return;
        const backup::PracticeSource target = backupSource();
        // The file dialog opens in the backup folder the settings point to, or in the default one,
        // and shows only files with the backup suffix.
        const QString file = QFileDialog::getOpenFileName(
            m_window, QStringLiteral("Restaurer une sauvegarde"),
            backup::effectiveBackupFolder(backup::loadBackupSettings(target.settingsFile),
                                          target.practiceFolder),
            QStringLiteral("Sauvegardes Praxo (*%1)").arg(backup::backupSuffix()));
        backup::MenuRestore restore(target, *m_prompter, *m_clock);
        restore.setRunner(
            [this](const QString &f, const backup::PracticeSource &t, const backup::RestoreOptions &o) {
                return backup::ui::restoreWithProgress(m_window, f, t, o);
            });
        if (m_owned->quickBackupKdf)
            restore.setKdf(backup::KdfParams::quick());
        // The records this window holds are those of the replaced practice: it ends rather than write them
        // back.
        if (restore.run(file))
            m_window->endProgram();
    });
    // The backup of the day, once the doctor has said he quits and his notes are saved.
    m_window->setClosingStep([this] {
        // runIfDue decides whether today's backup is still owed, so quitting twice in one day does
        // not necessarily back up twice.
        backup::DailyBackup daily(backupSource(), *m_prompter, *m_clock);
        daily.setRunner([this](const backup::PracticeSource &source, const backup::BackupOptions &options) {
            return backup::ui::backupWithProgress(m_window, source, options);
        });
        if (m_owned->quickBackupKdf)
            daily.setKdf(backup::KdfParams::quick());
        daily.runIfDue();
    });
    // The history belongs to the open patient. With no patient open, the doctor gets the not-open
    // message and no dialog appears.
    m_window->setCommand(Command::ChangeHistory, [this] {
        patients::CurrentPatient &current = m_tables->currentPatient();
        if (!current.isOpen()) {
            m_prompter->notify(QStringLiteral("Praxo 2006"), patients::CurrentPatient::notOpenMessage(),
                               platform::Icon::Information);
            return;
        }
        const double number = current.requireOpen();
        // For a patient whose file number is 42, QString::number(42.0) gives "42", so the caption
        // ends with "(dossier n° 42)".
        const QString patient =
            QStringLiteral("%1 (dossier n° %2)").arg(current.nomPrenom(), QString::number(number));
        backup::ui::THistorique dialog(patient, m_db->journal().forFileNumber(number), m_window);
        dialog.exec();
    });
    // Another workstation's text kept beside ours is said at once, whichever table posted it.
    for (const auto &def : patients::practiceTables()) {
        data::Table &t = m_tables->table(def.name);
        // The receiver is m_window, so these connections end when the window is deleted.
        QObject::connect(&t, &data::Table::conflictNotice, m_window, [this](const QString &message) {
            m_prompter->notify(QStringLiteral("Praxo 2006"), message, platform::Icon::Warning);
        });
    }
}

void MainProgram::tellStartNotices()
{
    const QString caption = QStringLiteral("Praxo 2006");
    QStringList databaseFiles;
    // For SQLite, the database file and its -wal and -shm siblings are all checked. For a path
    // cabinet.db, that means cabinet.db, cabinet.db-wal and cabinet.db-shm.
    if (m_db->engine() == data::Engine::SQLite)
        for (const char *suffix : {"", "-wal", "-shm"})
            databaseFiles << m_db->url().path + QLatin1String(suffix);
    // An empty result means nothing is open to other accounts, and nothing is shown.
    const QString open = platform::openToOthersWarning(platform::practiceFolder(), databaseFiles);
    if (!open.isEmpty())
        m_prompter->notify(caption, open, platform::Icon::Warning);
    {
        // Old backups, or none at all, are said once a day, not at every start.
        const QString settingsFile = shell::SettingsStore::defaultFile();
        backup::BackupSettings backups = backup::loadBackupSettings(settingsFile);
        const QString today = m_clock->today().toString(Qt::ISODate);
        bool changed = false;
        // Set on the first run only, and then handed to oldBackupNotice as the date the practice
        // began.
        if (backups.firstStart.isEmpty()) {
            backups.firstStart = today;
            changed = true;
        }
        const QString old = backup::oldBackupNotice(
            backup::BackupHistory(backup::effectiveBackupFolder(backups, platform::practiceFolder())),
            m_clock->now(), QDate::fromString(backups.firstStart, Qt::ISODate));
        // The warning is shown only when there is a notice and it was not already shown today. A
        // second start on the same day stays quiet.
        const bool told = !old.isEmpty() && backups.lastWarning != today;
        if (told) {
            m_prompter->notify(caption, old, platform::Icon::Warning);
            backups.lastWarning = today;
            changed = true;
        }
        // The first day is kept quietly: only a warning that would come back is worth a word.
        if (changed) {
            // A failed write is reported only when a warning was shown, since only then would the
            // doctor see that warning again at the next start.
            if (!backup::saveBackupSettings(settingsFile, backups) && told)
                m_prompter->notify(caption,
                                   QStringLiteral("Les réglages « %1 » n'ont pas pu être écrits : cet "
                                                  "avertissement reviendra au prochain démarrage.")
                                       .arg(settingsFile),
                                   platform::Icon::Warning);
        }
    }
    const QStringList &merged = m_owned->mergedAtStart;
    if (merged.isEmpty())
        return;
    // For 13 merged patients, the first 10 are listed and then the line "... et 3 autres."
    // follows.
    const int shown = 10;
    QString list = QStringLiteral("  - ") + merged.mid(0, shown).join(QStringLiteral("\n  - "));
    if (merged.size() > shown)
        list += QStringLiteral("\n  ... et %1 autres.").arg(merged.size() - shown);
    m_prompter->notify(
        caption,
        QStringLiteral("Des patients avaient plusieurs fiches dans une même table (créées en même "
                       "temps sur deux postes). Chacun n'en a plus qu'une :\n%1")
            .arg(list),
        platform::Icon::Information);
    // Cleared so that a later call does not repeat the merge notice.
    m_owned->mergedAtStart.clear();
}

backup::PracticeSource MainProgram::backupSource() const
{
    // The password comes from the URL string given at construction, so a backup run reaches the
    // same server account that m_db opened.
    return {m_db->url(), passwordFor(m_owned->databaseUrl), platform::practiceFolder(),
            shell::SettingsStore::defaultFile()};
}

void MainProgram::setQuickBackupKeyForTests(bool on)
{
    m_owned->quickBackupKdf = on;
}

bool MainProgram::runPasswordStep()
{
    // Built from the stored letters and their key; an unreadable stored value is reported before
    // the dialog opens.
    shell::AccessPassword password(m_settings->motDePassePraxo, m_settings->clefMotDePasse);
    if (password.storedWasUnreadable())
        m_prompter->notify(
            QStringLiteral("Praxo 2006"),
            QStringLiteral("Le mot de passe enregistré est illisible : choisissez un nouveau mot "
                           "de passe."),
            platform::Icon::Warning);
    // The dialog is given endProgram as its way to end the run. When it returns false, patient
    // data stays hidden and the caller shows no start notices.
    if (!m_password->run(password, [this] { m_window->endProgram(); }))
        return false;
    m_window->setPatientDataShown(true);
    // The letters replace the in-memory setting before the write is attempted, so this session
    // keeps the new password even if the write fails.
    const QString letters = password.lettersToStore();
    if (!letters.isEmpty()) {
        m_settings->motDePassePraxo = letters;
        // The doctor must know: at the next start the program would not know this password.
        if (!m_store->writeAccessPassword(letters))
            m_prompter->notify(
                QStringLiteral("Praxo 2006"),
                QStringLiteral("Le nouveau mot de passe n'a pas pu être enregistré dans « %1 » : "
                               "il ne vaudra que pour cette séance.")
                    .arg(m_store->file()),
                platform::Icon::Critical);
    }
    return true;
}

} // namespace praxo::app
