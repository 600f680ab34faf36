// Puts the main program together: database, settings, the main window, its dialogs and their wiring.
#pragma once

#include <QString>
#include <memory>

namespace praxo::data {
class Database;
}
namespace praxo::backup {
struct PracticeSource;
}
namespace praxo::platform {
class Clock;
class Launcher;
class Prompter;
} // namespace praxo::platform
namespace praxo::patients {
class PracticeTables;
namespace ui {
class IdentityPanel;
class TRechercher;
} // namespace ui
} // namespace praxo::patients
namespace praxo::shell {
struct Settings;
class SettingsStore;
namespace ui {
class TPraxo;
class Tmotdepasse;
class Tapropos;
} // namespace ui
} // namespace praxo::shell
namespace praxo::gui {
class Tdialogues;
class QtPrompter;
} // namespace praxo::gui

namespace praxo::prescriptions::ui {
class PrescriptionsPage;
class TMarges;
class Tordonnance;
} // namespace praxo::prescriptions::ui

namespace praxo::app {

struct Services
{
    // Null members are replaced by the real ones: tests give a ScriptedPrompter, a FixedClock...
    platform::Prompter *prompter = nullptr;
    const platform::Clock *clock = nullptr;
    platform::Launcher *launcher = nullptr;
};

class MainProgram
{
public:
    // Opens the alias `praxo` (creating the schema of a new practice) and builds every form, in the order
    // the program has always created them. Throws DataError when the database cannot be opened.
    MainProgram(const QString &databaseUrl, Services services = {});
    ~MainProgram();

    shell::ui::TPraxo &window() { return *m_window; }
    patients::PracticeTables &tables() { return *m_tables; }
    data::Database &database() { return *m_db; }
    shell::Settings &settings() { return *m_settings; }
    shell::SettingsStore &settingsStore() { return *m_store; }
    gui::Tdialogues &dialogues() { return *m_dialogues; }
    shell::ui::Tmotdepasse &passwordDialog() { return *m_password; }
    platform::Prompter &prompter() { return *m_prompter; }
    prescriptions::ui::PrescriptionsPage *prescriptionsPage() const;
    // "EnTête Ordonnance" and "Marges (mm)", created once at start-up.
    prescriptions::ui::Tordonnance *headerEditor() const;
    prescriptions::ui::TMarges *marginsDialog() const;

    // The access-password step (runs at the window's first showing unless tests call it themselves).
    bool runPasswordStep();
    void setRunPasswordOnShow(bool on);
    // Once the doctor is in: practice files other accounts can read, records merged at start-up.
    void tellStartNotices();

    // What the backups of this run hold: its database, the practice folder, the settings file.
    backup::PracticeSource backupSource() const;
    // Backup keys derived cheaply, for tests that take real backups at quit.
    void setQuickBackupKeyForTests(bool on);

    // The program's name, French locale and Qt's French texts; no display name, which Qt would add to every
    // window title.
    static void configureApplication();

    // The alias `praxo` as this workstation names it: --database, the setting, else the practice file.
    static QString defaultDatabaseUrl();
    // The server password stored with the alias when `url` is the alias, else $PGPASSWORD.
    static QString passwordFor(const QString &url);

private:
    void wire();
    void wirePrintSettings();
    void wireShell();
    void buildPages();
    void wireMessaging();
    void wireNotes();

    struct Owned;
    struct Pages;
    std::unique_ptr<Owned> m_owned;
    std::unique_ptr<Pages> m_pages;
    platform::Prompter *m_prompter = nullptr;
    const platform::Clock *m_clock = nullptr;
    platform::Launcher *m_launcher = nullptr;
    std::unique_ptr<data::Database> m_db;
    std::unique_ptr<patients::PracticeTables> m_tables;
    std::unique_ptr<shell::Settings> m_settings;
    std::unique_ptr<shell::SettingsStore> m_store;
    shell::ui::TPraxo *m_window = nullptr;
    gui::Tdialogues *m_dialogues = nullptr;
    shell::ui::Tmotdepasse *m_password = nullptr;
    shell::ui::Tapropos *m_about = nullptr;
    patients::ui::IdentityPanel *m_identity = nullptr;
    patients::ui::TRechercher *m_search = nullptr;
};

} // namespace praxo::app
