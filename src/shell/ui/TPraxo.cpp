// The main window.
#include "TPraxo.h"

#include "data/DataError.h"
#include "data/Table.h"
#include "gui/FieldBinding.h"
#include "gui/WidgetHelpers.h"
#include "patients/NationalIdentity.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace praxo::shell::ui {

namespace {

// One tool button: its object name, a hint used as both tooltip and accessible name, and a
// standard style icon.
struct ToolButtonRow
{
    const char *name;
    const char16_t *hint;
    QStyle::StandardPixmap icon;
};

constexpr int NewWindowOffset = 40; // pixels right and down from this window

// The order here is the buttons' order on the bar. buildToolBar pairs each row, by position, with
// the action of the same index, so the two arrays must keep the same length and order.
constexpr ToolButtonRow toolButtons[] = {
    {"IEButton2", u"Dossier précédent", QStyle::SP_ArrowBack},
    {"IEButton1", u"Dossier suivant", QStyle::SP_ArrowForward},
    {"IEButton3", u"Chercher (F7)", QStyle::SP_FileDialogContentsView},
    {"IEButton4", u"Nouveau (F8)", QStyle::SP_FileIcon},
    {"IEButton5", u"Supprimer (F9)", QStyle::SP_TrashIcon},
    {"IEButton6", u"Valider (F10)", QStyle::SP_DialogApplyButton},
    {"IEButton7", u"Agenda", QStyle::SP_FileDialogDetailedView},
    {"IEButton9", u"Quitter", QStyle::SP_DialogCloseButton},
};

// One notebook page: its object name, the tab caption with its & mnemonic, and the entry shown in
// the right-click popup.
struct TabRow
{
    const char *name;
    const char16_t *caption;
    const char16_t *popup;
};

// A row's position is the Tab value it stands for. buildTabs turns the index into Tab(i), and
// page() and showTab() use int(tab) as the tab index.
constexpr TabRow tabRows[] = {
    {"Identite", u"&Identité", u"Identité"},
    {"consultation", u"&Consultation", u"Consultation"},
    {"Prescri", u"&Prescriptions", u"Prescription"},
    {"vaccin", u"&Vaccinations", u"Vaccinations"},
    {"bilans", u"&Bilans et Mesures", u"Bilans et Mesures"},
    {"statistique", u"&Statistiques", u"Statistiques"},
};

// Turns the NUL-terminated UTF-16 literals of the tables into QString.
QString str(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

TPraxo::TPraxo(patients::PracticeTables &tables, platform::Prompter &prompter, const platform::Clock &clock,
               platform::Launcher &launcher, QWidget *parent)
    : QMainWindow(parent), m_tables(tables), m_prompter(prompter), m_clockSource(clock), m_launcher(launcher)
{
    setObjectName(QStringLiteral("Praxo"));
    setWindowTitle(QStringLiteral("Praxo 2006"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The patient file gets this window as its view. It is created before the tool bar so that the
    // buttons' actions have an object to call.
    m_patientFile = std::make_unique<patients::PatientFile>(tables, prompter, clock,
                                                            static_cast<patients::PatientFileView &>(*this));
    m_programFolder = platform::executableFolder();

    // buildToolBar creates m_date and m_clock. They are only used after this point: the date just
    // below, the clock by the timer.
    buildMenus();
    buildToolBar();
    buildTabs();

    // The client area below the menu is fixed, as the forms inside it are laid out for it.
    setFixedSize(803, 568 + menuBar()->sizeHint().height());
    move(0, 0);
    // The date is set once, at construction. Only the time is refreshed, by tick().
    m_date->setText(platform::shortDate(m_clockSource.today()));
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TPraxo::tick);
    // The clock box shows "0:0:0" until the first tick, one second after start.
    m_timer1->start();

    // Goes through showTab, so the opening tab skips onTabChanged's saving and hooks.
    showTab(Tab::Identite);
}

TPraxo::~TPraxo() = default;

void TPraxo::buildToolBar()
{
    auto *bar = new QToolBar(QStringLiteral("Barre d'outils"), this);
    bar->setObjectName(QStringLiteral("CoolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Each entry matches the toolButtons row with the same index: back, forward, search, new,
    // delete, validate, agenda, quit.
    const std::function<void()> actions[] = {
        [this] { m_patientFile->previous(); },
        [this] { m_patientFile->next(); },
        [this] {
            // The search hook may not be set. The button then does nothing.
            if (m_identityHooks.openSearchDialog)
                m_identityHooks.openSearchDialog();
        },
        [this] { m_patientFile->newFile(); },
        [this] { m_patientFile->deleteFile(); },
        [this] { m_patientFile->validate(); },
        [this] { launchAgenda(); },
        [this] { quit(); },
    };
    int i = 0;
    for (const ToolButtonRow &row : toolButtons) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(row.name));
        b->setIcon(style()->standardIcon(row.icon));
        b->setToolTip(str(row.hint));
        b->setAccessibleName(str(row.hint));
        b->setFocusPolicy(Qt::TabFocus);
        const auto action = actions[i++];
        // The action is copied into the slot, and each click runs it through guarded() under the
        // window's caption.
        connect(b, &QToolButton::clicked, this, [this, action] { guarded(action); });
        bar->addWidget(b);
    }
    bar->addSeparator();

    // The group's caption stands beside its box rather than above it: the bar stays as low as its buttons,
    // and the tabs keep the height they need in the fixed client area.
    auto *group = new QGroupBox(bar);
    group->setObjectName(QStringLiteral("GroupBoxDossier"));
    group->setAccessibleName(QStringLiteral("Dossier en cours:"));
    auto *gl = new QHBoxLayout(group);
    gl->setContentsMargins(6, 0, 4, 0);
    auto *caption = new QLabel(QStringLiteral("Dossier en cours:"), group);
    m_current = new QLineEdit(group);
    m_current->setObjectName(QStringLiteral("DossierEnCours"));
    m_current->setReadOnly(true);
    m_current->setAccessibleName(QStringLiteral("Dossier en cours"));
    // Leaves room in the fixed window's bar for the identity's status word beside it.
    m_current->setMinimumWidth(150);
    caption->setBuddy(m_current);
    gl->addWidget(caption);
    gl->addWidget(m_current, 1);
    // Binds the read-only box to the NomPrenom field of the identity table, so it follows the
    // current patient.
    new gui::FieldBinding(m_tables.identity(), patients::fields::NomPrenom, m_current);
    // How far the patient's identity was checked, in one word: a doubtful identity is seen as such.
    m_identityStatus = new QLabel(group);
    m_identityStatus->setObjectName(QStringLiteral("StatutIdentite"));
    // Read out as the word itself, described as the status.
    m_identityStatus->setAccessibleDescription(QStringLiteral("Statut de l'identité"));
    // The minimum width fits the word "Qualifiée" plus 8 pixels, so the status word does not push
    // the boxes around as it changes.
    m_identityStatus->setMinimumWidth(
        m_identityStatus->fontMetrics().horizontalAdvance(QStringLiteral("Qualifiée")) + 8);
    gl->addWidget(m_identityStatus);
    data::Table &ident = m_tables.identity();
    const auto showStatus = [this] { showIdentityStatus(); };
    // The status word is refreshed when the current record or the table's state changes, or when
    // the status field or the file number changes.
    connect(&ident, &data::Table::currentChanged, this, showStatus);
    connect(&ident, &data::Table::stateChanged, this, showStatus);
    connect(&ident, &data::Table::valueChanged, this, [this](const QString &field) {
        if (field == patients::fields::StatutIdentite || field == patients::FileNumber)
            showIdentityStatus();
    });
    showIdentityStatus();
    bar->addWidget(group);

    m_clock = new QLineEdit(QStringLiteral("0:0:0"), bar);
    m_clock->setObjectName(QStringLiteral("Edit1"));
    m_clock->setReadOnly(true);
    m_clock->setAccessibleName(QStringLiteral("Heure"));
    m_clock->setFixedWidth(80);
    m_date = new QLineEdit(QStringLiteral("-/-/-"), bar);
    m_date->setObjectName(QStringLiteral("Edit2"));
    m_date->setReadOnly(true);
    m_date->setAccessibleName(QStringLiteral("Date"));
    m_date->setFixedWidth(90);
    bar->addWidget(m_clock);
    bar->addWidget(m_date);
    addToolBar(Qt::TopToolBarArea, bar);
}

void TPraxo::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *menu = nullptr;
    for (const MenuRow &row : mainMenuRows) {
        // A row with a menu name starts a new menu. Rows with an empty name go into the last one.
        // The first row must name a menu, since `menu` starts null.
        if (row.menu[0] != u'\0')
            menu = bar->addMenu(str(row.menu));
        const QString item = str(row.item);
        // An item of "-" is a separator and takes no action.
        if (item == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(item);
        const QString shortcut = str(row.shortcut);
        if (!shortcut.isEmpty()) {
            a->setShortcut(QKeySequence(shortcut));
            // WindowShortcut lets the shortcut work from any control in this window.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        const Command command = row.command;
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
    }
}

void TPraxo::buildTabs()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName(QStringLiteral("TabbedNotebook1"));
    auto *popup = new QMenu(QStringLiteral("Raccourci"), this);
    popup->setObjectName(QStringLiteral("Raccourci"));
    int i = 0;
    for (const TabRow &row : tabRows) {
        auto *page = new QWidget(m_tabs);
        page->setObjectName(QString::fromLatin1(row.name));
        // The pages are full to their edges in the fixed client area: a narrow margin leaves them their room.
        (new QVBoxLayout(page))->setContentsMargins(4, 4, 4, 4);
        m_tabs->addTab(page, str(row.caption));
        // The tab's position becomes its Tab value, matching the order of tabRows.
        const Tab tab = Tab(i++);
        QAction *a = popup->addAction(str(row.popup));
        connect(a, &QAction::triggered, this, [this, tab] { showTab(tab); });
    }
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    central->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the notebook and the area around it open the same popup. It appears at the cursor, not
    // at the point passed in.
    auto showPopup = [this, popup](const QPoint &) { popup->popup(QCursor::pos()); };
    connect(m_tabs, &QWidget::customContextMenuRequested, this, showPopup);
    connect(central, &QWidget::customContextMenuRequested, this, showPopup);
    // Connected only after every page is added, so the currentChanged that addTab emits for the
    // first page does not run onTabChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TPraxo::onTabChanged);
    layout->addWidget(m_tabs);
    setCentralWidget(central);
}

QWidget *TPraxo::page(Tab tab) const
{
    return m_tabs->widget(int(tab));
}

void TPraxo::setCommand(Command command, std::function<void()> run)
{
    // runCommand looks here only for commands its switch does not handle itself.
    m_commands.insert(int(command), std::move(run));
}

void TPraxo::showTab(Tab tab)
{
    // The flag makes onTabChanged return at once, so a tab shown by a command skips the note
    // saving and hooks. The flag is cleared straight after, since setCurrentIndex emits
    // currentChanged synchronously.
    m_commandShowsTab = true;
    m_tabs->setCurrentIndex(int(tab));
    m_commandShowsTab = false;
}

void TPraxo::onTabChanged(int index)
{
    if (m_commandShowsTab)
        return;
    guarded([&] {
        // Runs only when the doctor changes tab himself. The current patient's notes are saved
        // first, before any hook runs.
        m_tables.saveNotes();
        if (m_tabHooks.enablePrintButtons)
            m_tabHooks.enablePrintButtons();
        if (index == int(Tab::Statistiques)) {
            if (m_tabHooks.resetStatistics)
                m_tabHooks.resetStatistics();
            if (m_tabHooks.stopCompanionPoll)
                m_tabHooks.stopCompanionPoll();
        }
        if (m_tabHooks.refreshPregnancy)
            m_tabHooks.refreshPregnancy();
        // The identity page's hook, when set, gives the sex as it stands on screen. Otherwise the
        // current patient's stored sexe is used.
        const QString sex =
            m_identityHooks.sex ? m_identityHooks.sex() : m_tables.currentPatient().identity().sexe;
        if (m_tabHooks.setPregnancyEnabled)
            m_tabHooks.setPregnancyEnabled(sex != QLatin1String("Masculin"));
    });
}

void TPraxo::runCommand(Command command)
{
    guarded([&] {
        switch (command) {
        case Command::None:
            return;
        case Command::ShowIdentite:
            showTab(Tab::Identite);
            return;
        case Command::ShowConsultation:
            showTab(Tab::Consultation);
            return;
        case Command::ShowPrescriptions:
            showTab(Tab::Prescriptions);
            return;
        case Command::ShowVaccinations:
            showTab(Tab::Vaccinations);
            return;
        case Command::ShowBilans:
            showTab(Tab::Bilans);
            return;
        case Command::ShowStatistiques:
            showTab(Tab::Statistiques);
            return;
        case Command::Agenda:
            launchAgenda();
            return;
        case Command::RecordsPrevious:
            // This menu entry only explains where "previous record" is found; no record changes.
            m_prompter.notify(QStringLiteral("Praxo 2006"),
                              QStringLiteral("« Précédent » de ce menu ne fait rien : le dossier précédent "
                                             "s'ouvre par la première flèche de la barre d'outils ou la "
                                             "touche Page précédente."),
                              platform::Icon::Information);
            return;
        case Command::Calculator:
            // m_calculator is empty when no calculator was found. The doctor then gets a notice
            // instead of a launch.
            if (m_calculator.isEmpty())
                m_prompter.notify(QStringLiteral("Praxo 2006"),
                                  QStringLiteral("Aucune calculatrice n'est installée sur ce poste "
                                                 "(gnome-calculator, kcalc, galculator ou xcalc)."),
                                  platform::Icon::Information);
            else
                m_launcher.launchProgram(m_calculator);
            return;
        case Command::NewWindow: {
            // The second window opens down and to the right of this one, so that both are seen.
            const QPoint at = pos() + QPoint(NewWindowOffset, NewWindowOffset);
            m_launcher.launchProgramWith(QCoreApplication::applicationFilePath(),
                                         m_newWindowArguments +
                                             QStringList{QStringLiteral("--position"),
                                                         QStringLiteral("%1,%2").arg(at.x()).arg(at.y())});
            return;
        }
        case Command::Quit:
            quit();
            return;
        case Command::Help:
            m_launcher.openDocument(helpFile(QStringLiteral("aide/Praxo.htm")));
            return;
        case Command::CopyAddress:
            if (m_identityHooks.copyAddress)
                m_identityHooks.copyAddress();
            return;
        case Command::PasteAddress:
            // The hook learns whether the identity page is actually shown. This is false when the
            // notebook is hidden by setPatientDataShown(false).
            if (m_identityHooks.pasteAddress)
                m_identityHooks.pasteAddress(m_tabs->isVisibleTo(this) &&
                                             m_tabs->currentIndex() == int(Tab::Identite));
            return;
        case Command::SearchByName:
            m_patientFile->searchByName();
            return;
        case Command::SearchByNumber:
            m_patientFile->searchByNumber();
            return;
        case Command::DeleteFromMenu:
            m_patientFile->deleteFromMenu();
            return;
        default:
            break;
        }
        // Commands registered with setCommand. A command with no entry, or an empty function, does
        // nothing.
        const auto it = m_commands.constFind(int(command));
        if (it != m_commands.constEnd() && *it)
            (*it)();
    });
}

void TPraxo::guarded(const std::function<void()> &handler)
{
    gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), handler);
}

void TPraxo::tick()
{
    // Reads the time from the injected clock rather than the system clock, so the shown time
    // follows the same source as the rest of the window.
    m_clock->setText(platform::longTime(m_clockSource.now().time()));
}

void TPraxo::launchAgenda()
{
    // The agenda is the "calendrier" program in the executable's folder. It must be a regular file
    // to be launched.
    const QString agenda = m_programFolder + QStringLiteral("/calendrier");
    if (QFileInfo(agenda).isFile())
        m_launcher.launchProgram(agenda);
    else
        m_prompter.notify(QStringLiteral("Praxo 2006"),
                          QStringLiteral("Aucun agenda n'est installé sur ce poste : Praxo ouvre le "
                                         "programme « calendrier » du dossier « %1 », qui n'y est pas.")
                              .arg(QDir::toNativeSeparators(m_programFolder)),
                          platform::Icon::Information);
}

void TPraxo::openHelp()
{
    const int index = m_tabs->currentIndex();
    // helpPages is indexed by tab. With no tab (-1), or an index past the list, no help opens.
    if (index < 0 || index >= int(helpPages.size()))
        return;
    m_launcher.openDocument(helpFile(QStringLiteral("Help/") + str(helpPages[index])));
}

QString TPraxo::helpFile(const QString &relative)
{
    // The practice's own pages first; a practice set up without the demo files reads those installed
    // with the program.
    const QString own = platform::practiceFile(relative);
    // The practice's page wins when it exists. Otherwise the page installed under demo/ is used.
    if (QFileInfo::exists(own))
        return own;
    const QString installed = platform::programDataFolder() + QStringLiteral("/demo/") + relative;
    // When neither page exists, the practice's path is still returned, so the launcher reports the
    // file that was expected.
    return QFileInfo::exists(installed) ? installed : own;
}

bool TPraxo::handleFormKey(int key)
{
    // Returns true for the form keys it handles. The eventFilter call ignores the answer, so the
    // key still goes on to the focused control.
    switch (key) {
    case Qt::Key_F10:
        m_patientFile->validate();
        return true;
    case Qt::Key_PageUp:
        m_patientFile->previous();
        return true;
    case Qt::Key_PageDown:
        m_patientFile->next();
        return true;
    case Qt::Key_F7:
        if (m_identityHooks.openSearchDialog)
            m_identityHooks.openSearchDialog();
        return true;
    case Qt::Key_F8:
        m_patientFile->newFile();
        return true;
    case Qt::Key_F9:
        m_patientFile->deleteFile();
        return true;
    case Qt::Key_F1:
        openHelp();
        return true;
    default:
        return false;
    }
}

void TPraxo::watchKeysOfNativeWindow()
{
    QWindow *native = windowHandle();
    if (native == m_keyWindow)
        return;
    // The filter moves to the new native window, so keys are never watched on two windows at once.
    if (m_keyWindow)
        m_keyWindow->removeEventFilter(this);
    m_keyWindow = native;
    if (native)
        native->installEventFilter(this);
}

bool TPraxo::event(QEvent *event)
{
    // Qt signals a new native window this way. The key filter must follow it, or the form keys
    // would stop working.
    if (event->type() == QEvent::WinIdChange)
        watchKeysOfNativeWindow();
    return QMainWindow::event(event);
}

bool TPraxo::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees every key before the focused control, then passes it on. Each key typed in the window
    // reaches its native window exactly once, before Qt hands it to the focused control (and on to the
    // control's parents): the form keys are run there, on the key press alone.
    if (watched == m_keyWindow && event->type() == QEvent::KeyPress && !m_ending) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        guarded([&] { handleFormKey(key); });
    }
    // The event is always passed on after the form key runs. Nothing is swallowed here.
    return QMainWindow::eventFilter(watched, event);
}

bool TPraxo::saveBeforeClosing()
{
    QString failure;
    try {
        m_tables.saveNotes();
        return true;
    } catch (const data::DataError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        // Any other standard exception is reported too. The window stays open, as for a data
        // error.
        failure = QString::fromLocal8Bit(e.what());
    }
    m_prompter.notify(QStringLiteral("Praxo 2006"),
                      QStringLiteral("Les notes du patient n'ont pas pu être enregistrées :\n%1\n\n"
                                     "Praxo 2006 reste ouvert pour que rien ne soit perdu.")
                          .arg(failure),
                      platform::Icon::Critical);
    return false;
}

void TPraxo::quit()
{
    if (!saveBeforeClosing())
        return;
    // Tells closeEvent that the notes were just saved, so it asks without saving again. close()
    // calls closeEvent before returning, so the flag is cleared straight after.
    m_savedForQuit = true;
    close();
    m_savedForQuit = false;
}

void TPraxo::endProgram()
{
    // closeEvent then accepts without saving or asking. exit(0) returns from the event loop.
    m_ending = true;
    QCoreApplication::exit(0);
}

void TPraxo::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // Whichever way the doctor closes the window, what he typed is saved before he is asked, as "&Quitter"
    // does: he is never asked to quit over work that is not saved.
    if ((m_savedForQuit || saveBeforeClosing()) &&
        m_prompter.askDialogue(QStringLiteral("PRAXO 2006"), QStringLiteral("Quitter Praxo 2006?"))) {
        // The closing step runs only after the doctor confirms, just before the window closes.
        if (m_closingStep)
            m_closingStep();
        event->accept();
        return;
    }
    event->ignore();
}

void TPraxo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The native window may first exist at show time, so the key filter is checked on every show.
    watchKeysOfNativeWindow();
    if (m_shown)
        return;
    m_shown = true;
    // Runs the first-show step once for the window's life. singleShot(0) defers it until the event
    // loop resumes, after the window is on screen.
    if (m_firstShow)
        QTimer::singleShot(0, this, [this] { m_firstShow(); });
}

void TPraxo::showIdentityStatus()
{
    data::Table &ident = m_tables.identity();
    // With no patient open, both the word and the tooltip are empty.
    const bool open = m_tables.currentPatient().isOpen();
    const QString word =
        open ? patients::statusText(patients::statusFromText(ident.text(patients::fields::StatutIdentite)))
             : QString();
    m_identityStatus->setText(word);
    m_identityStatus->setToolTip(open ? QStringLiteral("Statut de l'identité : %1").arg(word) : QString());
}

void TPraxo::setPatientDataShown(bool shown)
{
    m_tabs->setVisible(shown);
    m_identityStatus->setVisible(shown);
    // The box stays bound to the current patient; it only stops showing him.
    m_current->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::NoEcho);
}

void TPraxo::clearPrescription()
{
    if (m_identityHooks.clearPrescription)
        m_identityHooks.clearPrescription();
}

void TPraxo::focusName()
{
    if (m_identityHooks.focusName)
        m_identityHooks.focusName();
}

void TPraxo::focusAddress()
{
    if (m_identityHooks.focusAddress)
        m_identityHooks.focusAddress();
}

void TPraxo::focusTabControl()
{
    // Focuses the tab bar itself rather than the current page.
    m_tabs->tabBar()->setFocus();
}

void TPraxo::setBusy(bool busy)
{
    // Qt stacks override cursors, so each setBusy(true) needs a matching setBusy(false) to bring
    // the normal cursor back.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString TPraxo::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void TPraxo::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

} // namespace praxo::shell::ui
