// The main window: tool bar, "Dossier en cours:", clock, the six tabs, menus, keys and the quit sequence.
// Key of the form names: docs/architecture.md
#pragma once

#include "patients/PatientFile.h"
#include "shell/MainMenuTable.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTabWidget;
class QWindow;
class QTimer;
class QToolButton;

namespace praxo::platform {
class Clock;
class Launcher;
class Prompter;
} // namespace praxo::platform
namespace praxo::patients {
class PracticeTables;
}

namespace praxo::shell::ui {

enum class Tab { Identite = 0, Consultation, Prescriptions, Vaccinations, Bilans, Statistiques };

// What the other parts of the program do at a tab change made on the tab control.
struct TabChangeHooks
{
    std::function<void()> enablePrintButtons;
    std::function<void()> resetStatistics;
    std::function<void()> stopCompanionPoll;
    std::function<void()> refreshPregnancy;
    std::function<void(bool)> setPregnancyEnabled;
};

// What the identity tab offers the commands of the window.
struct IdentityHooks
{
    std::function<void()> focusName;
    std::function<void()> focusAddress;
    std::function<void()> copyAddress;
    std::function<void(bool addressOnScreen)> pasteAddress;
    std::function<QString()> sex; // "Masculin", "Feminin" or empty
    std::function<void()> clearPrescription;
    std::function<void()> openSearchDialog; // F7
};

// The "Praxo 2006" main window: the current patient's file in six tabs, with the menus and keys.
class TPraxo : public QMainWindow, private patients::PatientFileView
{
    Q_OBJECT

public:
    TPraxo(patients::PracticeTables &tables, platform::Prompter &prompter, const platform::Clock &clock,
           platform::Launcher &launcher, QWidget *parent = nullptr);
    ~TPraxo() override;

    QWidget *page(Tab tab) const;
    QTabWidget *tabs() const { return m_tabs; }
    patients::PatientFile &patientFile() { return *m_patientFile; }

    void setTabChangeHooks(TabChangeHooks hooks) { m_tabHooks = std::move(hooks); }
    void setIdentityHooks(IdentityHooks hooks) { m_identityHooks = std::move(hooks); }
    IdentityHooks &identityHooks() { return m_identityHooks; }
    // Commands of other parts reached from the menu (printing, dialogs, list editors...).
    void setCommand(Command command, std::function<void()> run);
    // Runs once, the first time the window is shown (the access-password step).
    void setFirstShowStep(std::function<void()> step) { m_firstShow = std::move(step); }
    // Runs when the doctor has said he quits, once the save steps are done (the backup of the day).
    void setClosingStep(std::function<void()> step) { m_closingStep = std::move(step); }
    // Where "Agenda" and the companion are looked for; the calculator program.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    void setCalculator(const QString &program) { m_calculator = program; }
    // What "Ouvrir une nouvelle fenêtre" passes to the second instance (the database this one runs on).
    void setNewWindowArguments(const QStringList &arguments) { m_newWindowArguments = arguments; }

    // Until the access password is accepted the window shows nothing of a patient: its tabs are hidden and
    // "Dossier en cours:" is blank.
    void setPatientDataShown(bool shown);

    // A command brings a tab forward: the tab-change steps do not run.
    void showTab(Tab tab);
    void runCommand(Command command);
    // "&Quitter": the save steps, then the close question. A failed save step is said and nothing closes.
    void quit();
    // Ends the run without the close question (the access-password step).
    void endProgram();

    QLineEdit *clockBox() const { return m_clock; }
    QLineEdit *dateBox() const { return m_date; }

    // Runs a handler; a failure of the data layer is shown in a message box and the handler stops.
    void guarded(const std::function<void()> &handler);

    // Gives the keyboard focus to the tab control.
    void focusTabControl() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void buildMenus();
    void buildTabs();
    void onTabChanged(int index);
    void tick();
    bool handleFormKey(int key);
    void watchKeysOfNativeWindow();
    // The save steps before the window closes; false, after saying why, when one of them failed.
    bool saveBeforeClosing();
    void openHelp();
    static QString helpFile(const QString &relative);
    void launchAgenda();
    // The identity's status beside "Dossier en cours:".
    void showIdentityStatus();

    // PatientFileView
    void showIdentityTab() override { showTab(Tab::Identite); }
    void clearPrescription() override;
    void focusName() override;
    void focusAddress() override;
    void setBusy(bool busy) override;
    QString clipboardText() override;
    void clearClipboard() override;

    patients::PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clockSource;
    platform::Launcher &m_launcher;
    std::unique_ptr<patients::PatientFile> m_patientFile;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_current = nullptr;
    QLabel *m_identityStatus = nullptr;
    QLineEdit *m_clock = nullptr;
    QLineEdit *m_date = nullptr;
    QTimer *m_timer1 = nullptr;
    TabChangeHooks m_tabHooks;
    IdentityHooks m_identityHooks;
    QHash<int, std::function<void()>> m_commands;
    std::function<void()> m_firstShow;
    std::function<void()> m_closingStep;
    QString m_programFolder;
    QString m_calculator;
    QStringList m_newWindowArguments;
    QPointer<QWindow> m_keyWindow;
    bool m_commandShowsTab = false;
    bool m_ending = false;
    bool m_shown = false;
    bool m_savedForQuit = false;
};

} // namespace praxo::shell::ui
