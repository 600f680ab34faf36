// Every window of both programs at the size a person sees it: each visible control at least its minimum size,
// inside its parent, and clear of the controls beside it, on every page of every tab.
#include "MainProgramFixture.h"
#include "TestEnvironment.h"
#include "app/DemoPractice.h"
#include "app/MainProgram.h"
#include "notes/ui/Tbetablocants.h"
#include "paradox/ui/ParadoxImportDialog.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/ui/PrescriptionsPage.h"
#include "prescriptions/ui/PrinterSetupDialog.h"
#include "shell/AccessPassword.h"
#include "shell/Pc1Cipher.h"
#include "shell/SettingsStore.h"
#include "shell/ui/DatabaseDialog.h"
#include "shell/ui/TPraxo.h"
#include "shell/ui/Tapropos.h"
#include "shell/ui/Tmotdepasse.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QtTest>

#ifdef PRAXO_WITH_DRUGDESK
#include "drugdesk/DrugLibrary.h"
#include "drugdesk/ui/Tdrugdesk.h"
#include "druglib/ImportCommand.h"
#endif

using namespace praxo;

namespace {

QString nameOf(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className()).section(u"::"_qs, -1);
    if (!w->objectName().isEmpty())
        name += u'"' + w->objectName() + u'"';
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        name += u" «"_qs + button->text() + u'»';
    return name;
}

// The controls from the window down to `w`, for the failure messages.
QString pathOf(const QWidget *w)
{
    QStringList parts;
    for (; w && !w->isWindow(); w = w->parentWidget())
        parts.prepend(nameOf(w));
    return parts.join(u" › "_qs);
}

// What a layout never shrinks the control below.
QSize minimumOf(const QWidget *w)
{
    QSize hint = w->minimumSizeHint();
    const QSizePolicy policy = w->sizePolicy();
    if (policy.horizontalPolicy() == QSizePolicy::Ignored)
        hint.setWidth(0);
    if (policy.verticalPolicy() == QSizePolicy::Ignored)
        hint.setHeight(0);
    // A control whose height follows its width (wrapped text) needs the height it has at its width.
    if (w->hasHeightForWidth() && hint.height() > 0)
        hint.setHeight(w->heightForWidth(w->width()));
    // As a layout sees it: the hint within the maximum the control was given, unless a minimum was set.
    hint = hint.boundedTo(w->maximumSize());
    const QSize set = w->minimumSize();
    return {set.width() > 0 ? set.width() : qMax(0, hint.width()),
            set.height() > 0 ? set.height() : qMax(0, hint.height())};
}

// The page of a scroll area moves under its viewport: it may be larger than what shows it.
bool scrollsInItsParent(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

// Parts a Qt control lays out itself by their size hints (a spin box's text, a view's headers): the control
// they belong to is checked.
bool laidOutByItsControl(const QWidget *w)
{
    return w->objectName().startsWith(u"qt_"_qs) || qobject_cast<const QHeaderView *>(w);
}

bool isShownControl(const QObject *o)
{
    const auto *w = qobject_cast<const QWidget *>(o);
    return w && !w->isWindow() && w->isVisible();
}

void audit(const QWidget *parent, QStringList &faults)
{
    QList<const QWidget *> shown;
    for (const QObject *o : parent->children())
        if (isShownControl(o))
            shown << static_cast<const QWidget *>(o);
    for (const QWidget *w : shown) {
        const QSize least = minimumOf(w);
        if (!laidOutByItsControl(w) && (w->width() < least.width() || w->height() < least.height()))
            faults << QStringLiteral("%1 is %2×%3, smaller than its minimum %4×%5")
                          .arg(pathOf(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(least.width())
                          .arg(least.height());
        if (!scrollsInItsParent(w) && !parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 at (%2,%3 %4×%5) leaves its parent (%6×%7)")
                          .arg(pathOf(w))
                          .arg(w->x())
                          .arg(w->y())
                          .arg(w->width())
                          .arg(w->height())
                          .arg(parent->width())
                          .arg(parent->height());
        // A tool bar or menu bar that shows its extension button hides some of its items.
        if (w->objectName() == u"qt_toolbar_ext_button"_qs || w->objectName() == u"qt_menubar_ext_button"_qs)
            faults << QStringLiteral("%1 does not hold all its items").arg(pathOf(parent));
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << QStringLiteral("%1 and %2 overlap").arg(pathOf(shown[i]), nameOf(shown[j]));
    for (const QWidget *w : shown)
        audit(w, faults);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The window as it shows now, then each page of each tab control inside it (but `skip`) in turn.
QStringList auditWithEveryPage(QWidget *window, const QTabWidget *skip)
{
    settle();
    QStringList faults;
    audit(window, faults);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (tabs == skip || !tabs->isVisible())
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown)
                continue;
            tabs->setCurrentIndex(i);
            settle();
            audit(window, faults);
        }
        tabs->setCurrentIndex(shown);
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT

    struct Screen
    {
        QString name;
        // Shows the screen as a person meets it and returns its window.
        std::function<QWidget *()> show;
    };

    std::unique_ptr<test::MainProgram> m_main;
#ifdef PRAXO_WITH_DRUGDESK
    drugdesk::VdlLibrary m_drugs;
#endif
    std::unique_ptr<shell::AccessPassword> m_storedPassword;
    std::vector<std::unique_ptr<QWidget>> m_owned;
    std::vector<Screen> m_screens;

    shell::ui::TPraxo &window()
    {
        return m_main->window();
    }

    // The main program's windows, those it opens on demand as it opens them, its splash, and the companion's.
    void collectScreens()
    {
        shell::ui::TPraxo &main = window();
        for (int tab = 0; tab < main.tabs()->count(); ++tab)
            m_screens.push_back({u"Praxo › "_qs + main.tabs()->tabText(tab).remove(u'&'), [this, tab] {
                                     window().showTab(shell::ui::Tab(tab));
                                     return static_cast<QWidget *>(&window());
                                 }});

        new shell::ui::DatabaseDialog(shell::SettingsStore::defaultFile(), m_main->prompter, &main);
        new paradox::ui::ParadoxImportDialog(m_main->program().database(), m_main->prompter, &main);
        new prescriptions::ui::PrinterSetupDialog(*m_main->program().prescriptionsPage()->printOutput(),
                                                  m_main->prompter, &main);
        m_owned.push_back(std::make_unique<shell::ui::TLogo>());

        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Menus and Qt's own pop-ups (a date box's calendar) are not the program's windows.
            if (w == &main || !w->isWindow() || w->windowType() == Qt::Popup ||
                w->windowType() == Qt::Desktop)
                continue;
            const QString name = nameOf(w);
            if (auto *password = qobject_cast<shell::ui::Tmotdepasse *>(w)) {
                m_screens.push_back({name + u" (premier démarrage)"_qs, [w] { return w; }});
                m_screens.push_back({name + u" (mot de passe enregistré)"_qs, [this, password] {
                                         password->prepare(*m_storedPassword);
                                         return static_cast<QWidget *>(password);
                                     }});
            } else if (auto *editor = qobject_cast<notes::ui::Tbetablocants *>(w)) {
                const std::pair<notes::WordListEdit, QString> sizes[] = {
                    {notes::WordListEdit::Drugs, u"Liste des Médicaments"_qs},
                    {notes::WordListEdit::HistoryWords, u"Antécédents"_qs}};
                for (const auto &[command, caption] : sizes)
                    m_screens.push_back({name + u" ("_qs + caption + u')', [editor, command = command] {
                                             notes::ui::prepareListEditor(*editor, command);
                                             return static_cast<QWidget *>(editor);
                                         }});
            } else {
                m_screens.push_back({name, [w] { return w; }});
            }
        }

#ifdef PRAXO_WITH_DRUGDESK
        QString report;
        QTextStream out(&report);
        QVERIFY2(druglib::runImportCommand(QStringLiteral(PRAXO_SAMPLE_DIR), QString(), out) == 0,
                 qPrintable(report));
        m_owned.push_back(std::make_unique<drugdesk::ui::Tdrugdesk>(drugdesk::DrugdeskServices{
            m_drugs, m_main->prompter, m_main->launcher, *QGuiApplication::clipboard(),
            m_main->home().config() + u"/Praxo/drugdesk.ini"_qs, m_main->home().practice()}));
        QWidget *companion = m_owned.back().get();
        m_screens.push_back({u"Drugdesk"_qs, [companion] { return companion; }});
#endif
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_main = std::make_unique<test::MainProgram>(QDateTime(QDate(2005, 3, 1), QTime(10, 0)));
        QString report;
        QTextStream out(&report);
        QVERIFY2(app::createDemoPractice(QStringLiteral(PRAXO_DEMO_DIR), m_main->databaseUrl(), out) == 0,
                 qPrintable(report));
        m_main->start();
        m_storedPassword = std::make_unique<shell::AccessPassword>(
            shell::pc1Encipher(u"5813470962"_qs, u"x"_qs), u"5813470962"_qs);
        window().show();
        collectScreens();
    }
    void cleanupTestCase()
    {
        m_owned.clear();
        m_main.reset();
    }

    void screen_data()
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < m_screens.size(); ++i)
            QTest::newRow(qPrintable(m_screens[i].name)) << int(i);
    }
    void screen()
    {
        QFETCH(int, index);
        QWidget *w = m_screens[std::size_t(index)].show();
        const bool wasShown = w->isVisible();
        w->show();
        const QStringList faults = auditWithEveryPage(w, window().tabs());
        if (!wasShown)
            w->hide();
        for (const QString &fault : faults)
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(u"%1 faults of layout"_qs.arg(faults.size())));
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
