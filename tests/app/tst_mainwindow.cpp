// The assembled main window: layout, menus, tab-change steps, keys, quit question and the password window.
#include "../prescriptions/PdfText.h"
#include "KeyTyping.h"
#include "MainProgramFixture.h"
#include "TestEnvironment.h"
#include "app/MainProgram.h"
#include "backup/BackupSettings.h"
#include "backup/ui/TSauvegarde.h"
#include "data/Table.h"
#include "gui/QtPrompter.h"
#include "gui/Tdialogues.h"
#include "messaging/ui/TfrmMessageEditor.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/PageFit.h"
#include "prescriptions/SettingsGroups.h"
#include "prescriptions/ui/PrescriptionsPage.h"
#include "prescriptions/ui/PrintOutput.h"
#include "prescriptions/ui/TMarges.h"
#include "prescriptions/ui/Tordonnance.h"
#include "shell/Pc1Cipher.h"
#include "shell/SettingsStore.h"
#include "shell/ui/TPraxo.h"
#include "shell/ui/Tmotdepasse.h"

#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <map>

using namespace praxo;

namespace {

using test::typeText;

// Stands in for the person in front of the modal windows a command opens: each one is noted (its class,
// caption and text) and closed at once, a message box by a mouse click on the button named `button`.
class ModalCloser : public QObject
{
public:
    // One record per modal window met. text is filled only for a QMessageBox and stays empty for
    // other dialogs.
    struct Seen
    {
        QString className, title, text;
    };
    // Records are kept in the order the windows appeared, so first() and last() are the earliest
    // and latest.
    QList<Seen> seen;
    // The text is compared with each button's text as it stands, ampersand included, so "&Non"
    // matches the box's No button.
    QString button = u"&Non"_qs;
    // Runs on each modal window before it is closed (keys still travelling to it, for instance).
    std::function<void(QWidget *)> before;

    // Polls every 5 ms. Timer events are still delivered inside the nested event loop that a modal
    // window runs, which is how a window opened by a command gets closed while that command is
    // still waiting on it. The closer must exist before the command is triggered.
    ModalCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { closeModal(); });
        m_timer.start();
    }
    // Class names come from the meta-object with their namespaces, e.g.
    // "praxo::shell::ui::Tapropos", which is the form opensWindow compares with.
    QStringList classes() const
    {
        QStringList out;
        for (const Seen &s : seen)
            out << s.className;
        return out;
    }

private:
    void closeModal()
    {
        // Nothing is done when no modal window is open or the one found is already hidden, so each
        // visible window is recorded once before it closes.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Recorded before `before` runs and before closing, so a window is noted even if the hook
        // changes it.
        seen.append({QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(),
                     box ? box->text() : QString()});
        if (before)
            before(modal);
        if (box) {
            QAbstractButton *chosen = nullptr;
            // chosen starts as the first button and is replaced by any button whose text matches.
            // With no match, the first button is clicked. With several matches, the last one wins.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == button || !chosen)
                    chosen = b;
            // A mouse click goes through the button's events as a person's click does, rather than
            // calling click().
            QTest::mouseClick(chosen, Qt::LeftButton);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            // Any other dialog is rejected, as its cancel button would do, so nothing it holds is
            // accepted.
            dialog->reject();
        }
    }
    QTimer m_timer;
};

} // namespace

// Each test gets a new program on a fixed clock in init() and loses it in cleanup(), so patients,
// settings and prompter records never carry over between tests.
class MainWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::MainProgram> m_main;

    shell::ui::TPraxo &window() { return m_main->window(); }
    patients::PracticeTables &tables() { return m_main->tables(); }

    // The posted record's NomPrénom reads "<nom> Test", which is the name the questions and the
    // current-file box show (e.g. "DUPONT Test"). Sexe is empty unless given.
    void addPatient(const QString &nom, double number, const QString &sexe = QString())
    {
        data::Table &t = tables().identity();
        t.insert();
        t.setValue(QStringLiteral("Nom"), nom);
        t.setValue(QStringLiteral("Prénom"), QStringLiteral("Test"));
        t.setValue(QStringLiteral("NomPrénom"), nom + QStringLiteral(" Test"));
        t.setValue(patients::FileNumber, number);
        t.setValue(QStringLiteral("Année"), 1970);
        t.setValue(QStringLiteral("Sexe"), sexe);
        t.post();
    }

    // Looks through each menu of the menu bar in order and returns the first item whose text
    // matches exactly, ampersand included. It returns null, with a warning, when no item matches.
    QAction *menuAction(const QString &text)
    {
        for (QAction *menu : window().menuBar()->actions())
            for (QAction *a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
        qWarning() << "no menu item" << text;
        return nullptr;
    }

    // "Entête Ordonnance" from the menu: types the lines (editor line, text) and closes with Enter.
    void editHeaderThroughTheMenu(const QList<std::pair<int, QString>> &lines, bool *shown)
    {
        // The zero timer is queued before the menu item is triggered. The editor opens modally,
        // and the timer fires inside its event loop, so the typing happens while the editor is
        // shown. Ctrl+A selects a line's old text so the typed text replaces it.
        prescriptions::ui::Tordonnance *editor = m_main->program().headerEditor();
        QTimer::singleShot(0, editor, [=] {
            *shown = editor->isVisible() && editor->isModal();
            for (const auto &[line, text] : lines) {
                QLineEdit *edit = editor->lineEdit(line);
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                typeText(edit, text);
            }
            // Enter on the first line closes the editor, which is the step that stores the header.
            QTest::keyClick(editor->lineEdit(0), Qt::Key_Return);
        });
        menuAction(u"Entête Ordonnance"_qs)->trigger();
    }

    // "&Marges Imprimante" from the menu: Right arrow presses on the left-margin bar, then "&OK".
    void editMarginsThroughTheMenu(int rightPresses, bool *shown)
    {
        // Same pattern as the header editor: the queued lambda runs inside the dialog's modal
        // loop. Each Right press moves the left-margin bar one step. By the comment at 795, the
        // value goes 150 → 200 → 250 → 300 for three presses.
        prescriptions::ui::TMarges *dialog = m_main->program().marginsDialog();
        QTimer::singleShot(0, dialog, [=] {
            *shown = dialog->isVisible() && dialog->isModal();
            QSlider *bar = dialog->bar(prescriptions::ui::TMarges::MargeGauche);
            bar->setFocus();
            for (int i = 0; i < rightPresses; ++i)
                QTest::keyClick(bar, Qt::Key_Right);
            // The OK button is found by its object name, "OK", not by its caption.
            dialog->findChild<QPushButton *>(u"OK"_qs)->click();
        });
        menuAction(u"&Marges Imprimante"_qs)->trigger();
    }

    QString databaseUrl() const { return m_main->databaseUrl(); }
    QString pdfFolder() const { return m_main->home().path() + QStringLiteral("/pdf"); }

    // Passes true for askPassword. init() then turns the password window off for showing, so tests
    // that want it call startProgram again or run the step themselves.
    void startProgram(platform::Prompter *prompter) { m_main->start(prompter, /*askPassword=*/true); }
    // Keys sent to the native window reach the program only once it is the active window. The wait
    // makes a test fail here, instead of losing its keys later.
    void showActive()
    {
        window().show();
        QApplication::setActiveWindow(&window());
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }
    // A key typed in the main window reaches it as a person's key does: through its native window.
    void typeKey(Qt::Key key) { QTest::keyClick(window().windowHandle(), key); }
    template <typename T> T *child(const QString &name)
    {
        T *w = window().findChild<T *>(name);
        if (!w)
            qWarning() << "no control" << name;
        return w;
    }
    // Starts at the first record and steps until the name matches or next() reports the end. The
    // empty loop body is intended: the condition does the step. The first record is checked before
    // any move. The comparison after the loop fails the test when the name is absent.
    void goTo(const QString &nom)
    {
        data::Table &t = tables().identity();
        t.first();
        while (current() != nom && t.next()) {
        }
        QCOMPARE(current(), nom);
    }
    prescriptions::ui::PrescriptionsPage &prescriptionsPage()
    {
        return *m_main->program().prescriptionsPage();
    }
    QString current() { return tables().identity().text(QStringLiteral("Nom")); }
    // Counts every item of every menu in order, separators included, but not the menu titles.
    // Index i therefore lines up with the i-th entry of shell::mainMenuRows, which
    // menu_everyItemRunsItsCommand checks through the item's text.
    QAction *menuAction(int row)
    {
        // The menus hold the rows in order, separators included.
        int i = 0;
        for (QAction *menu : window().menuBar()->actions())
            for (QAction *a : menu->menu()->actions())
                if (i++ == row)
                    return a;
        return nullptr;
    }
    // Makes every save of the consultation notes fail, as a full disk or a lost server does.
    void breakConsultationSaves()
    {
        // Two SQLite triggers, refuse_INSERT and refuse_UPDATE, abort every write to the
        // consultation table with the message 'disque plein'. That message is the one
        // quitting_withNotesThatCannotBeSaved later expects in the notice.
        QSqlQuery q(m_main->program().database().connection());
        for (const char *when : {"INSERT", "UPDATE"})
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON \"%2\" BEGIN "
                                          "SELECT RAISE(ABORT, 'disque plein'); END")
                               .arg(QLatin1String(when), patients::tables::Consult)));
    }
    QString storedConsultation()
    {
        QSqlQuery q(m_main->program().database().connection());
        // Reads only the first row, and returns an empty string when the table holds none.
        q.exec(QStringLiteral("SELECT \"Consultation\" FROM \"%1\"").arg(patients::tables::Consult));
        return q.next() ? q.value(0).toString() : QString();
    }

    int count(const QString &table)
    {
        QSqlQuery q(m_main->program().database().connection());
        // If the query fails, value(0) is invalid and toInt() gives 0, the same as an empty table.
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
        q.next();
        return q.value(0).toInt();
    }

private Q_SLOTS:
    // The clock is fixed at 2005-03-01 10:00, which the date box shows as "01/03/2005" and the
    // backup settings record as the first start. The PDF folder is written and synced before start
    // so the program reads it. The password window is turned off for the first show.
    void init()
    {
        m_main = std::make_unique<test::MainProgram>(QDateTime(QDate(2005, 3, 1), QTime(10, 0)));
        QDir().mkpath(pdfFolder());
        QSettings settings(shell::SettingsStore::defaultFile(), QSettings::IniFormat);
        prescriptions::writePdfFolder(settings, pdfFolder());
        settings.sync();
        startProgram(&m_main->prompter);
        m_main->program().setRunPasswordOnShow(false);
    }
    void cleanup() { m_main.reset(); }

    void layout_captionsTabsAndToolBar()
    {
        QCOMPARE(window().windowTitle(), QStringLiteral("Praxo 2006"));
        QCOMPARE(window().pos(), QPoint(0, 0));
        // The window has a fixed width, with min equal to max (see
        // window_fixedWithoutMaximiseButton).
        QCOMPARE(window().width(), 803);
        const QStringList captions{u"&Identité"_qs,     u"&Consultation"_qs,      u"&Prescriptions"_qs,
                                   u"&Vaccinations"_qs, u"&Bilans et Mesures"_qs, u"&Statistiques"_qs};
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(window().tabs()->tabText(i), captions[i]);
        // Tool buttons are found by object name, and each must carry its tooltip exactly.
        const QList<QPair<QString, QString>> buttons{{u"IEButton2"_qs, u"Dossier précédent"_qs},
                                                     {u"IEButton1"_qs, u"Dossier suivant"_qs},
                                                     {u"IEButton3"_qs, u"Chercher (F7)"_qs},
                                                     {u"IEButton4"_qs, u"Nouveau (F8)"_qs},
                                                     {u"IEButton5"_qs, u"Supprimer (F9)"_qs},
                                                     {u"IEButton6"_qs, u"Valider (F10)"_qs},
                                                     {u"IEButton7"_qs, u"Agenda"_qs},
                                                     {u"IEButton9"_qs, u"Quitter"_qs}};
        for (const auto &[name, hint] : buttons) {
            auto *b = window().findChild<QToolButton *>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->toolTip(), hint);
        }
        QCOMPARE(window().clockBox()->objectName(), QStringLiteral("Edit1"));
        QCOMPARE(window().dateBox()->text(), QStringLiteral("01/03/2005"));
    }

    void menu_itemsInOrder()
    {
        QStringList seen;
        for (QAction *menu : window().menuBar()->actions()) {
            seen << menu->text();
            for (QAction *a : menu->menu()->actions())
                seen << (a->isSeparator() ? u"-"_qs : a->text());
        }
        // Only the first 17 entries are compared in order: each menu title, then its items, with
        // "-" for a separator. The items after those are only checked for presence.
        QCOMPARE(seen.mid(0, 17),
                 (QStringList{u"&Menu Principal"_qs, u"&Agenda"_qs, u"-"_qs, u"&Identité"_qs,
                              u"&Consultation"_qs, u"&Prescriptions"_qs, u"&Vaccinations"_qs,
                              u"&Bilans et Mesures"_qs, u"&Statistiques"_qs, u"-"_qs, u"Calculatrice"_qs,
                              u"-"_qs, u"&Configurer l'imprimante"_qs, u"-"_qs,
                              u"Ouvrir une nouvelle fenêtre"_qs, u"-"_qs, u"&Quitter"_qs}));
        QVERIFY(seen.contains(u"C&hercher par N°"_qs));
        QVERIFY(seen.contains(u"Messa&gerie"_qs));
        QVERIFY(seen.contains(u"A &Propos"_qs));
    }

    void startUp_printDialogsInTheirPlace()
    {
        // Created once, after the name-search dialog and before the messaging dialogs.
        QStringList order;
        // A QObject's children are listed in the order they were added, so this order is the order
        // of creation. Only the five class names of interest are kept.
        for (QObject *child : window().children()) {
            const QString name = QString::fromLatin1(child->metaObject()->className()).section(u"::"_qs, -1);
            if (QStringList{u"TRechercher"_qs, u"TMarges"_qs, u"Tordonnance"_qs, u"Tparamessage"_qs,
                            u"TfrmMessageEditor"_qs}
                    .contains(name))
                order << name;
        }
        QCOMPARE(order, (QStringList{u"TRechercher"_qs, u"TMarges"_qs, u"Tordonnance"_qs, u"Tparamessage"_qs,
                                     u"TfrmMessageEditor"_qs}));
        QCOMPARE(m_main->program().headerEditor()->windowTitle(), u"EnTête Ordonnance"_qs);
        QCOMPARE(m_main->program().marginsDialog()->windowTitle(), u"Marges (mm)"_qs);
    }

    void printSettings_fromTheMenu_reachTheNextPrint()
    {
        addPatient(QStringLiteral("DUPONT"), 7);
        window().show();
        const QList<std::pair<int, QString>> own{
            {0, u"Docteur Anne ÉTIENNE"_qs}, {1, u"Faculté de Lyon"_qs},    {2, u"RPPS 10101010101"_qs},
            {5, u"69003 LYON"_qs},           {6, u"12, cours Gambetta"_qs}, {7, u"Tél: 04 78 00 00 00"_qs}};
        bool shown = false;
        editHeaderThroughTheMenu(own, &shown);
        QVERIFY(shown);
        // The edited header is in the settings in memory and also in the INI file under the "Praxo
        // 32" group.
        QCOMPARE(m_main->program().settings().header.identifiant, u"Docteur Anne ÉTIENNE"_qs);
        QCOMPARE(m_main->program().settings().header.ville, u"69003 LYON"_qs);
        QSettings file(shell::SettingsStore::defaultFile(), QSettings::IniFormat);
        QCOMPARE(file.value(u"Praxo 32/Identifiant"_qs).toString(), u"Docteur Anne ÉTIENNE"_qs);
        QCOMPARE(file.value(u"Praxo 32/Téléphone"_qs).toString(), u"Tél: 04 78 00 00 00"_qs);
        // The practice's own numbers too, or the sample's would be asked about before printing.
        m_main->program().settings().header.rpps = u"10003456786"_qs;
        m_main->program().settings().header.assuranceMaladie = u"751234568"_qs;

        shown = false;
        editMarginsThroughTheMenu(3, &shown); // 150 + 3 steps of 50
        QVERIFY(shown);
        // Three Right presses: 150 + 3 × 50 = 300 for the left margin. The right margin keeps 150.
        QCOMPARE(m_main->program().settings().margins.gauche, 300);
        file.sync();
        QCOMPARE(file.value(u"Praxo 32/Marge Gauche"_qs).toString(), u"300"_qs);
        QCOMPARE(file.value(u"Praxo 32/Marge Droite"_qs).toString(), u"150"_qs);
        // Neither dialog asked anything.
        QVERIFY(m_main->prompter.asked().isEmpty());

        // "&Valider" prints with both, at once: the header is the practice's own, nothing to confirm.
        prescriptions::ui::PrescriptionsPage *page = m_main->program().prescriptionsPage();
        const QString pdf = m_main->home().path() + u"/pdf"_qs;
        QDir().mkpath(pdf);
        QVERIFY(page->printOutput()->setPdfFolder(pdf));
        page->findChild<QPlainTextEdit *>(u"ordonnanc"_qs)->setPlainText(u"Repos 3 jours"_qs);
        menuAction(u"&Valider"_qs)->trigger();
        const QStringList files = QDir(pdf).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // Asked nothing; told where this first PDF of the run went.
        QCOMPARE(m_main->prompter.asked().size(), 1);
        QVERIFY(m_main->prompter.notices().first().contains(files.first()));
        const auto pages = test::readPdf(pdf + u"/"_qs + files.first());
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().find(u"Docteur Anne ÉTIENNE"_qs));
        QVERIFY(pages.first().find(u"RPPS 10101010101"_qs));
        const auto line = pages.first().find(u"Repos 3 jours"_qs);
        QVERIFY(line);
        // The expected x is the sheet point (200 + 300, 1400), with 300 being the left margin set
        // above, mapped onto an A4 page. The check allows a tolerance of 1.5.
        const QPointF expected =
            prescriptions::PageFit::onto(prescriptions::Sheet::a4()).map(QPointF(200 + 300, 1400));
        QVERIFY(qAbs(line->x() - expected.x()) < 1.5);
    }

    void printSettings_sampleHeaderAskedBeforeTheFirstPrint()
    {
        addPatient(QStringLiteral("DUPONT"), 7);
        window().show();
        prescriptions::ui::PrescriptionsPage *page = m_main->program().prescriptionsPage();
        const QString pdf = m_main->home().path() + u"/pdf"_qs;
        QDir().mkpath(pdf);
        QVERIFY(page->printOutput()->setPdfFolder(pdf));
        page->findChild<QPlainTextEdit *>(u"ordonnanc"_qs)->setPlainText(u"Repos 3 jours"_qs);
        // The print command opens the editor created at start-up; closed by its close box, nothing prints.
        prescriptions::ui::Tordonnance *editor = m_main->program().headerEditor();
        bool shown = false;
        QTimer::singleShot(0, editor, [&] {
            shown = editor->isVisible();
            editor->close();
        });
        menuAction(u"&Valider"_qs)->trigger();
        QVERIFY(shown);
        // The question mentions the sample lines. Closing the editor by its close box ends the
        // print with no file and leaves the prescription text as typed.
        QVERIFY(m_main->prompter.asked().first().text.contains(u"lignes de l'exemple"_qs));
        QVERIFY(QDir(pdf).entryList(QDir::Files).isEmpty());
        QCOMPARE(page->memoLines(), QStringList{u"Repos 3 jours"_qs});
    }

    void printSettings_writeFailureSaidInFrench()
    {
        // A folder stands where the settings file should be written.
        const QString file = shell::SettingsStore::defaultFile();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        bool shown = false;
        editHeaderThroughTheMenu({{0, u"Docteur Anne ÉTIENNE"_qs}}, &shown);
        QVERIFY(shown);
        // The shown flag is not checked again for the margins. One Right press moves 150 to 200,
        // which still holds in memory although the file could not be written.
        editMarginsThroughTheMenu(1, &shown);
        const QStringList notices = m_main->prompter.notices();
        // One notice per failed write: the header's first, then the margins'.
        QCOMPARE(notices.size(), 2);
        QVERIFY(notices.at(0).startsWith(u"L'en-tête n'a pas pu être enregistré"_qs));
        QVERIFY(notices.at(1).startsWith(u"Les marges n'ont pas pu être enregistrées"_qs));
        // The new values hold for the rest of the run.
        QCOMPARE(m_main->program().settings().header.identifiant, u"Docteur Anne ÉTIENNE"_qs);
        QCOMPARE(m_main->program().settings().margins.gauche, 200);
    }

    void tabChangeOnTheControl_storesOnlyWhatWasTyped()
    {
        using shell::ui::Tab;
        addPatient(QStringLiteral("DUPONT"), 7);
        addPatient(QStringLiteral("MARTIN"), 8);
        goTo(u"DUPONT"_qs);
        // Counts "création" entries in the JOURNAL table, leaving out those for donnees.db.
        const auto creations = [this] {
            QSqlQuery q(m_main->program().database().connection());
            q.exec(
                u"SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Action\" = 'création' AND \"Table\" <> 'donnees.db'"_qs);
            q.next();
            return q.value(0).toInt();
        };
        // Looking through a patient's tabs and moving on stores nothing, and the history shows no creation.
        for (const Tab tab : {Tab::Consultation, Tab::Vaccinations, Tab::Bilans, Tab::Identite})
            window().tabs()->setCurrentIndex(int(tab)); // as a click on the tab does
        // Moving to the next patient and back also runs the store steps that follow a change of
        // file.
        window().patientFile().next();
        window().patientFile().previous();
        for (const QString &t : {patients::tables::Consult, patients::tables::Ante, patients::tables::Ttt,
                                 patients::tables::Stat})
            QCOMPARE(count(t), 0);
        QCOMPARE(creations(), 0);
        // What the doctor typed is stored at the tab change, in a record made for it.
        window().runCommand(shell::Command::ShowConsultation);
        auto *notes = child<QPlainTextEdit>(u"consul"_qs);
        QVERIFY(notes);
        notes->setFocus();
        typeText(notes, u"Toux"_qs);
        window().tabs()->setCurrentIndex(int(Tab::Vaccinations));
        QCOMPARE(count(patients::tables::Consult), 1);
        QCOMPARE(storedConsultation(), u"Toux"_qs);
        QCOMPARE(count(patients::tables::Ante), 0);
        // One entry for the new record's file number, one for the typed text.
        QCOMPARE(creations(), 2); // the record's file number and the text typed
    }

    void pasteAddress_asksFirstWhenTheAddressIsHiddenOrFilled_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("stored");
        // Identité is the tab where the address box shows. Consultation hides it.
        const int identite = int(shell::ui::Tab::Identite), consultation = int(shell::ui::Tab::Consultation);
        const QString paste = u"Paracétamol 1 g si douleur"_qs, street = u"7 rue des Remparts"_qs;
        QTest::newRow("shown and empty: pasted at once") << identite << QString() << false << false << paste;
        QTest::newRow("hidden, answered Non") << consultation << QString() << false << true << QString();
        QTest::newRow("hidden, answered Oui") << consultation << QString() << true << true << paste;
        QTest::newRow("shown but filled, answered Non") << identite << street << false << true << street;
        QTest::newRow("shown but filled, answered Oui")
            << identite << street << true << true << paste + street;
    }
    void pasteAddress_asksFirstWhenTheAddressIsHiddenOrFilled()
    {
        QFETCH(int, tab);
        QFETCH(QString, address);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, stored);
        addPatient(u"DUPONT"_qs, 1);
        // The address is posted before the window shows, so the box and the record agree.
        tables().identity().edit();
        tables().identity().setValue(u"Adresse"_qs, address);
        tables().identity().post();
        showActive();
        window().showTab(shell::ui::Tab(tab));
        QGuiApplication::clipboard()->setText(u"Paracétamol 1 g si douleur"_qs);
        // Cleared so asked() holds only the paste's own question. Rows that expect Non queue
        // nothing and rely on that giving Non.
        m_main->prompter.clear();
        if (answer)
            m_main->prompter.queueYes();
        int tabWhenAsked = -1;
        // Notes the tab at the moment of the question, to show the program brings up Identité
        // before asking.
        m_main->prompter.onAsk = [&] { tabWhenAsked = window().tabs()->currentIndex(); };

        menuAction(u"C&oller"_qs)->trigger();

        QCOMPARE(m_main->prompter.asked().size(), asked ? 1 : 0);
        if (asked) {
            const platform::ScriptedPrompter::Asked &q = m_main->prompter.asked().first();
            QCOMPARE(q.kind, u"yesno"_qs);
            QCOMPARE(q.byDefault, platform::Answer::No);
            QVERIFY2(q.text.contains(u"DUPONT Test"_qs), qPrintable(q.text));
            QVERIFY(q.text.contains(u"« Paracétamol 1 g si douleur »"_qs));
            // The doctor sees the address he is asked about.
            QCOMPARE(tabWhenAsked, int(shell::ui::Tab::Identite));
        }
        // Every row ends on Identité, including the rows answered Non.
        QCOMPARE(window().tabs()->currentIndex(), int(shell::ui::Tab::Identite));
        // Stored by the move to another patient, as the doctor's next step would.
        window().patientFile().validate();
        QCOMPARE(tables().identity().text(u"Adresse"_qs), stored);
    }

    void questionsThatChangeRecords_offerNonByDefault_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("supprimer le dossier") << u"Attention!!.Voulez-vous vraiment supprimer ce dossier?"_qs;
        QTest::newRow("suppression irrémédiable")
            << u"Attention!! La suppression est irrémédiable. Voulez-vous continuer?"_qs;
        QTest::newRow("ajout aux archives") << u"Voulez-vous ajouter le champ consultation aux archives?"_qs;
        QTest::newRow("coller dans l'adresse cachée") << u"Coller « x » dans l'adresse de DUPONT Test ?"_qs;
    }
    void questionsThatChangeRecords_offerNonByDefault()
    {
        QFETCH(QString, question);
        addPatient(u"DUPONT"_qs, 1);
        m_main->prompter.clear();
        // Every row queues one Oui. For the deletion rows, that Oui answers the first question so
        // the second one is asked. The other rows ask only one question.
        m_main->prompter.queueYes(); // the deletion's second question comes only after a first "Oui"
        if (question.contains(u"supprimer"_qs) || question.contains(u"suppression"_qs)) {
            window().patientFile().deleteFile();
        } else if (question.contains(u"archives"_qs)) {
            window().showTab(shell::ui::Tab::Consultation);
            // The IEButton17 button on the Consultation tab is the control that asks the archive
            // question.
            child<QAbstractButton>(u"IEButton17"_qs)->click();
        } else {
            window().showTab(shell::ui::Tab::Consultation);
            QGuiApplication::clipboard()->setText(u"x"_qs);
            window().runCommand(shell::Command::PasteAddress);
        }
        const QList<platform::ScriptedPrompter::Asked> &asked = m_main->prompter.asked();
        // Matched on the exact text. The failure message lists every question asked, separated by
        // " | ".
        const auto it =
            std::find_if(asked.begin(), asked.end(), [&](const auto &a) { return a.text == question; });
        QVERIFY2(it != asked.end(), qPrintable(m_main->prompter.texts().join(u" | "_qs)));
        QCOMPARE(it->byDefault, platform::Answer::No);
    }

    void questionBox_entersTheDefaultAnswer_data()
    {
        QTest::addColumn<int>("byDefault");
        QTest::addColumn<QString>("button");
        QTest::newRow("Non") << int(platform::Answer::No) << u"&Non"_qs;
        QTest::newRow("Oui") << int(platform::Answer::Yes) << u"&Oui"_qs;
    }
    void questionBox_entersTheDefaultAnswer()
    {
        QFETCH(int, byDefault);
        QFETCH(QString, button);
        // A real prompter, so a real QMessageBox opens and the default button can be read.
        gui::QtPrompter real(&window(), nullptr);
        QString defaultText;
        // Runs inside the box's modal loop. The default button's text is read with its ampersand,
        // then Enter answers with that button.
        QTimer::singleShot(0, &window(), [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            defaultText = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool yes = real.askYesNo(u"Praxo 2006"_qs, u"Supprimer ?"_qs, platform::Icon::Question,
                                       platform::Answer(byDefault));
        QCOMPARE(defaultText, button);
        QCOMPARE(yes, platform::Answer(byDefault) == platform::Answer::Yes);
    }

    void backupSettings_backUpNowAndAnotherDisk()
    {
        // advisedElsewhere starts true and the others false. If the lambda never runs, every check
        // below fails.
        bool advisedHere = false, advisedElsewhere = true, buttonShown = false;
        QTimer::singleShot(0, &window(), [&] {
            auto *dialog = qobject_cast<backup::ui::TSauvegarde *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            buttonShown = dialog->backupNowButton()->isVisible();
            // The default folder lies in the practice folder: on its disk.
            advisedHere = dialog->diskAdvice()->isVisible();
            // setText does not emit editingFinished, so the signal is emitted by hand, as leaving
            // the box would do. /proc is taken as lying on another disk than the practice.
            dialog->folderBox()->setText(u"/proc"_qs);
            Q_EMIT dialog->folderBox()->editingFinished();
            advisedElsewhere = dialog->diskAdvice()->isVisible();
            dialog->folderBox()->clear();
            // No passphrase yet: the doctor is told to choose one, nothing is written.
            QTest::mouseClick(dialog->backupNowButton(), Qt::LeftButton);
            dialog->reject();
        });
        // Opens the backup dialog modally. The queued lambda above runs inside it.
        window().runCommand(shell::Command::BackupSettings);
        QVERIFY(buttonShown);
        QVERIFY(advisedHere);
        QVERIFY(!advisedElsewhere);
        QCOMPARE(m_main->prompter.notices().size(), 1);
        QVERIFY(m_main->prompter.notices().first().startsWith(u"Choisissez d'abord la phrase de passe"_qs));
    }

    void startUp_aPracticeNeverBackedUpIsToldOnceADay()
    {
        // Only notices that mention "sauvegarde" are counted.
        const auto told = [this] { return m_main->prompter.notices().filter(u"sauvegarde"_qs); };
        // The first start is remembered quietly.
        m_main->program().tellStartNotices();
        QVERIFY(told().isEmpty());
        const QString firstDay = backup::loadBackupSettings(shell::SettingsStore::defaultFile()).firstStart;
        QCOMPARE(firstDay, u"2005-03-01"_qs);
        // Four days on, still no backup: said once that day, with the way to set it up.
        m_main->clock.set(QDateTime(QDate(2005, 3, 5), QTime(9, 0)));
        // Asked twice on the same day, the notice appears once.
        m_main->program().tellStartNotices();
        m_main->program().tellStartNotices();
        QCOMPARE(told().size(), 1);
        QVERIFY2(told().first().contains(u"aucune sauvegarde vérifiée"_qs) &&
                     told().first().contains(u"« Sauvegarder maintenant »"_qs),
                 qPrintable(told().first()));
        // And again the next day.
        m_main->clock.set(QDateTime(QDate(2005, 3, 6), QTime(9, 0)));
        m_main->program().tellStartNotices();
        QCOMPARE(told().size(), 2);
    }

    void tabChange_setsPregnancyEnabling_data()
    {
        QTest::addColumn<QString>("sexe");
        QTest::addColumn<bool>("enabled");
        // Only Masculin turns pregnancy off. Feminin and an empty sex leave it on.
        QTest::newRow("Masculin") << u"Masculin"_qs << false;
        QTest::newRow("Feminin") << u"Feminin"_qs << true;
        QTest::newRow("none") << QString() << true;
    }
    void tabChange_setsPregnancyEnabling()
    {
        QFETCH(QString, sexe);
        QFETCH(bool, enabled);
        addPatient(QStringLiteral("X"), 1, sexe);
        std::optional<bool> seen;
        int statisticsResets = 0;
        shell::ui::TabChangeHooks hooks;
        // The hooks are replaced by recorders, so the test sees each call the tab change makes.
        hooks.setPregnancyEnabled = [&](bool on) { seen = on; };
        hooks.resetStatistics = [&] { ++statisticsResets; };
        window().setTabChangeHooks(hooks);
        window().tabs()->setCurrentIndex(int(shell::ui::Tab::Statistiques));
        QCOMPARE(seen, std::optional<bool>(enabled));
        // Entering the Statistiques tab resets the statistics once.
        QCOMPARE(statisticsResets, 1);
    }

    void quit_answeredNo_keepsRunningAfterSaving()
    {
        addPatient(QStringLiteral("A"), 3);
        window().show();
        m_main->prompter.queueNo();
        window().quit();
        QVERIFY(window().isVisible());
        // The question's caption is in capitals, unlike the window title.
        QCOMPARE(m_main->prompter.asked().last().caption, QStringLiteral("PRAXO 2006"));
        QCOMPARE(m_main->prompter.asked().last().text, QStringLiteral("Quitter Praxo 2006?"));
        QCOMPARE(count(patients::tables::Consult), 0); // nothing typed: no empty record made
        // The close box asks the same question.
        m_main->prompter.queueYes();
        // With Oui queued, the close box closes the window after the same question.
        window().close();
        QVERIFY(!window().isVisible());
    }

    // Once the doctor has said he quits, after the save steps, the backup of the day asks its passphrase with
    // a hidden input and is written; declining it still quits, said once; the next quit that day asks
    // nothing.
    void quit_takesTheBackupOfTheDay_data()
    {
        QTest::addColumn<bool>("given");
        QTest::newRow("passphrase given") << true;
        QTest::newRow("declined") << false;
    }
    void quit_takesTheBackupOfTheDay()
    {
        QFETCH(bool, given);
        const QString phrase = u"phrase de passe du cabinet"_qs;
        backup::BackupSettings settings;
        // Only the passphrase check is stored. The passphrase itself is given, or not, through the
        // queued secret.
        settings.passphraseCheck = backup::passphraseCheckFor(phrase);
        QVERIFY(backup::saveBackupSettings(shell::SettingsStore::defaultFile(), settings));
        m_main->program().setQuickBackupKeyForTests(true);
        addPatient(QStringLiteral("A"), 3);
        window().show();
        m_main->prompter.queueYes();
        // In the declined row nothing is queued for the secret, and the program then says once
        // that the backup was not made.
        if (given)
            m_main->prompter.queueSecret(phrase);
        window().quit();
        QVERIFY(!window().isVisible());
        QStringList kinds;
        for (const auto &a : m_main->prompter.asked())
            kinds << a.kind;
        // "dialogue" is the quit question and "secret" the hidden passphrase input. A "notice"
        // follows only when the passphrase is declined.
        QCOMPARE(kinds, given ? QStringList({u"dialogue"_qs, u"secret"_qs})
                              : QStringList({u"dialogue"_qs, u"secret"_qs, u"notice"_qs}));
        const QDir folder(m_main->home().practice() + u"/sauvegardes"_qs);
        // The backup is one *.praxosav file in the practice's "sauvegardes" folder, and none is
        // written when declined.
        QCOMPARE(folder.entryList({u"*.praxosav"_qs}, QDir::Files).size(), given ? 1 : 0);

        m_main->prompter.clear();
        window().show();
        m_main->prompter.queueYes();
        window().quit();
        QVERIFY(!window().isVisible());
        // The second quit the same day asks only the quit question, in both rows.
        QCOMPARE(m_main->prompter.texts(), QStringList{u"Quitter Praxo 2006?"_qs});
    }

    void window_fixedWithoutMaximiseButton()
    {
        const Qt::WindowFlags flags = window().windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes keep the window at one size.
        QCOMPARE(window().minimumSize(), window().maximumSize());
    }

    void titles_exactlyTheWindowsOwn_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("main window") << u"Praxo"_qs << u"Praxo 2006"_qs;
        QTest::newRow("password") << u"motdepasse"_qs << u"Praxo 2006"_qs;
        QTest::newRow("question") << u"dialogues"_qs << u"Ajouter la date ?"_qs;
        QTest::newRow("about box") << u"apropos"_qs << u"A propos"_qs;
        QTest::newRow("search") << u"Rechercher"_qs << u"rechercher"_qs;
        QTest::newRow("list editor") << u"betablocants"_qs << u"Bêtablocants"_qs;
        QTest::newRow("messaging settings") << u"paramessage"_qs << u"Paramètres de messagerie"_qs;
        QTest::newRow("HPRIM editor") << u"frmMessageEditor"_qs << u"HPRIM"_qs;
        QTest::newRow("correspondents") << u"ajout"_qs << u"Correspondants"_qs;
    }
    void titles_exactlyTheWindowsOwn()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        // Qt adds an application display name to every title: the program sets none.
        app::MainProgram::configureApplication();
        // When no display name is set, Qt reports the application name as the display name.
        // Equality shows none was set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QWidget *found = nullptr;
        // Top-level windows are matched by object name. If several match, the last one found is
        // used.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == window && w->isWindow())
                found = w;
        QVERIFY2(found, qPrintable(window));
        QCOMPARE(found->windowTitle(), title);
    }

private:
    // What one menu command needs before it is triggered, the answers its questions get, and the effect it
    // must leave. `arrange` and `answer` may be left empty.
    struct MenuCase
    {
        // Runs before the prompter is cleared, so questions raised while arranging are not
        // counted.
        std::function<void()> arrange;
        // Runs after the clear, so the answers it queues are there when the command asks.
        std::function<void()> answer;
        // Checks the effect once the command has returned, given the modal windows the closer saw.
        std::function<void(const ModalCloser &)> expect;
    };

    MenuCase opensTab(shell::ui::Tab tab, std::function<void()> arrange = {})
    {
        // Expects only the current tab. The optional arrange can start on another tab so the
        // switch shows.
        return {std::move(arrange), {}, [this, tab](const ModalCloser &) {
                    QCOMPARE(window().tabs()->currentIndex(), int(tab));
                }};
    }
    MenuCase opensWindow(const char *className, const QString &caption = QString())
    {
        // Exactly one modal window, of that class, must have opened. The caption tells apart the
        // four commands that share the list editor.
        return {{}, {}, [className, caption](const ModalCloser &closer) {
                    QCOMPARE(closer.classes(), QStringList{QString::fromLatin1(className)});
                    if (!caption.isEmpty())
                        QCOMPARE(closer.seen.first().title, caption);
                }};
    }

    // One row per command of the main menu: a command without a row fails the test below.
    std::map<shell::Command, MenuCase> menuCases()
    {
        using shell::Command;
        using shell::ui::Tab;
        const QString address = u"3 rue des Lilas"_qs;
        // Captured when the cases are built, which happens after the window is shown for the row.
        QLineEdit *drug = child<QLineEdit>(u"Edit6"_qs);
        // Kept so RecordsPrevious can check that the tab did not change.
        const int tabBefore = window().tabs()->currentIndex();
        auto notices = [this] { return m_main->prompter.notices(); };
        std::map<Command, MenuCase> cases{
            {Command::ShowIdentite, opensTab(Tab::Identite, [this] { window().showTab(Tab::Consultation); })},
            {Command::ShowConsultation, opensTab(Tab::Consultation)},
            {Command::ShowPrescriptions, opensTab(Tab::Prescriptions)},
            {Command::ShowVaccinations, opensTab(Tab::Vaccinations)},
            {Command::ShowBilans, opensTab(Tab::Bilans)},
            {Command::ShowStatistiques, opensTab(Tab::Statistiques)},
            {Command::PrinterSetup, opensWindow("praxo::prescriptions::ui::PrinterSetupDialog")},
            {Command::Messaging, opensWindow("praxo::messaging::ui::Tparamessage")},
            {Command::DatabaseSettings, opensWindow("praxo::shell::ui::DatabaseDialog")},
            {Command::ImportParadox, opensWindow("praxo::paradox::ui::ParadoxImportDialog")},
            {Command::ReceivedResults, opensWindow("praxo::followup::ui::ResultInboxDialog")},
            {Command::RecallList, opensWindow("praxo::followup::ui::RecallListDialog")},
            {Command::ChangeHistory, opensWindow("praxo::backup::ui::THistorique")},
            {Command::BackupSettings, opensWindow("praxo::backup::ui::TSauvegarde")},
            {Command::RestoreBackup, opensWindow("QFileDialog")},
            {Command::About, opensWindow("praxo::shell::ui::Tapropos")},
            {Command::HeaderEditor, opensWindow("praxo::prescriptions::ui::Tordonnance")},
            {Command::Margins, opensWindow("praxo::prescriptions::ui::TMarges")},
            {Command::EditDrugs, opensWindow("praxo::notes::ui::Tbetablocants", u"Liste des Médicaments"_qs)},
            {Command::EditHistoryWords, opensWindow("praxo::notes::ui::Tbetablocants", u"Antécédents"_qs)},
            {Command::EditReasons, opensWindow("praxo::notes::ui::Tbetablocants", u"Motif"_qs)},
            {Command::EditExamination, opensWindow("praxo::notes::ui::Tbetablocants", u"Examen"_qs)},
            // No agenda beside the program: said, nothing started.
            {Command::Agenda,
             {{},
              {},
              [this, notices](const ModalCloser &) {
                  // No program launched, and one notice instead.
                  QVERIFY(m_main->launcher.programs.isEmpty());
                  QCOMPARE(notices().size(), 1);
                  QVERIFY(notices().first().startsWith(u"Aucun agenda n'est installé"_qs));
              }}},
            {Command::RecordsPrevious,
             {{},
              {},
              [this, notices, tabBefore](const ModalCloser &) {
                  // On the first file, DUPONT, the command says so once and moves neither the file
                  // nor the tab.
                  QCOMPARE(notices().size(), 1);
                  QVERIFY(notices().first().contains(u"Page précédente"_qs));
                  QCOMPARE(current(), u"DUPONT"_qs);
                  QCOMPARE(window().tabs()->currentIndex(), tabBefore);
              }}},
            {Command::Calculator,
             {{},
              {},
              [this](const ModalCloser &) {
                  // The calculator path was set by the test before triggering.
                  QCOMPARE(m_main->launcher.programs, QStringList{u"/usr/bin/calculette"_qs});
              }}},
            // Down and to the right of this window, so that the doctor sees two windows.
            {Command::NewWindow,
             {{},
              {},
              [this](const ModalCloser &) {
                  // The window is at (0,0) (see layout_captionsTabsAndToolBar), so the new one is
                  // asked for at "40,40". It is the same executable, given the same database URL.
                  const QPoint at = window().pos() + QPoint(40, 40);
                  QCOMPARE(m_main->launcher.programs, QStringList{QCoreApplication::applicationFilePath()});
                  QCOMPARE(m_main->launcher.arguments,
                           (QList<QStringList>{{u"--database"_qs, databaseUrl(), u"--position"_qs,
                                                u"%1,%2"_qs.arg(at.x()).arg(at.y())}}));
              }}},
            {Command::Quit,
             {{},
              [this] { m_main->prompter.queueNo(); },
              [this](const ModalCloser &) {
                  // Answered Non through `answer`: only the quit question is asked and the window
                  // stays open.
                  QCOMPARE(m_main->prompter.texts(), QStringList{u"Quitter Praxo 2006?"_qs});
                  QVERIFY(window().isVisible());
              }}},
            {Command::CopyAddress,
             {[this, address] {
                  tables().identity().edit();
                  tables().identity().setValue(u"Adresse"_qs, address);
                  tables().identity().post();
              },
              {},
              [address](const ModalCloser &) { QCOMPARE(QGuiApplication::clipboard()->text(), address); }}},
            {Command::PasteAddress,
             {[address] { QGuiApplication::clipboard()->setText(address); },
              {},
              [this, address](const ModalCloser &) {
                  // With the address shown and empty, the paste goes in without a question (see
                  // the first pasteAddress row).
                  QVERIFY(child<QPlainTextEdit>(u"MemoAdresse"_qs)->toPlainText().contains(address));
              }}},
            {Command::Separator100,
             {{},
              {},
              [this](const ModalCloser &) {
                  // The command adds the "<non 100%>" line at the end of the prescription and
                  // disables the normal button.
                  QCOMPARE(prescriptionsPage().memoLines().last(), u"<non 100%>"_qs);
                  QVERIFY(!prescriptionsPage().normalButton()->isEnabled());
              }}},
            {Command::CancelEntry,
             {[drug] { drug->setText(u"DOLIPRANE"_qs); },
              {},
              [drug](const ModalCloser &) { QCOMPARE(drug->text(), QString()); }}},
            {Command::SearchByName,
             {{},
              [this] { m_main->prompter.queueInput(u"MAR"_qs); },
              [this](const ModalCloser &) { QCOMPARE(current(), u"MARTIN"_qs); }}},
            {Command::SearchByNumber,
             {[this] { goTo(u"MARTIN"_qs); }, [this] { m_main->prompter.queueInput(u"1"_qs); },
              [this](const ModalCloser &) { QCOMPARE(current(), u"DUPONT"_qs); }}},
            // The practice's own header: printing goes straight to the sheet; with no printer, the doctor is
            // told where the PDF copy went.
            {Command::PrintNormal,
             {[this] {
                  shell::HeaderSettings &header = m_main->program().settings().header;
                  // "Cabinet " is put before each header line so none matches the sample's, and
                  // printing asks nothing.
                  for (QString *line : {&header.identifiant, &header.diplome, &header.securite, &header.ville,
                                        &header.residence, &header.telephone})
                      line->prepend(u"Cabinet "_qs);
                  header.rpps = u"10003456786"_qs;
                  header.assuranceMaladie = u"751234568"_qs;
                  prescriptionsPage().composer().setMemoText(u"AMOXICILLINE 1 g"_qs);
              },
              {},
              [this, notices](const ModalCloser &) {
                  const QStringList pdfs = QDir(pdfFolder()).entryList({u"*.pdf"_qs}, QDir::Files);
                  QCOMPARE(pdfs.size(), 1);
                  QCOMPARE(notices().size(), 1);
                  // The notice gives the PDF folder in native separators and the file's name. The
                  // prescription text is emptied after printing.
                  QVERIFY(notices().first().contains(QDir::toNativeSeparators(pdfFolder())));
                  QVERIFY(notices().first().contains(pdfs.first()));
                  QVERIFY(prescriptionsPage().memoLines().join(QString()).isEmpty());
              }}},
            {Command::DeleteFromMenu,
             {{},
              [this] { m_main->prompter.queueNo(); },
              [this](const ModalCloser &) {
                  // Answered Non to the first question: no second question, and both patients'
                  // records remain.
                  QCOMPARE(m_main->prompter.texts(),
                           QStringList{u"Attention!!.Voulez-vous vraiment supprimer ce dossier?"_qs});
                  QCOMPARE(count(patients::tables::Donnees), 2);
              }}},
            {Command::Help,
             {{},
              {},
              [this](const ModalCloser &) {
                  QCOMPARE(m_main->launcher.documents.size(), 1);
                  // Help opens one document, the help page ending in /aide/Praxo.htm.
                  QVERIFY(m_main->launcher.documents.first().endsWith(u"/aide/Praxo.htm"_qs));
              }}},
        };
        return cases;
    }

private Q_SLOTS:
    // Every item of the main menu, triggered as the menu triggers it, does what its row says.
    void menu_everyItemRunsItsCommand_data()
    {
        QTest::addColumn<int>("row");
        QString menu;
        for (std::size_t i = 0; i < shell::mainMenuRows.size(); ++i) {
            const shell::MenuRow &r = shell::mainMenuRows[i];
            // A row with a non-empty menu starts a new menu, and its name carries on to the
            // following rows. Ampersands are dropped from the row names.
            if (r.menu[0] != u'\0')
                menu = QString::fromUtf16(r.menu).remove(u'&');
            const QString item = QString::fromUtf16(r.item);
            // Separators get no row, but their index still counts, so the value stored is the
            // index in mainMenuRows.
            if (item == u"-"_qs)
                continue;
            QTest::newRow(qPrintable(menu + u" › "_qs + QString(item).remove(u'&'))) << int(i);
        }
    }
    void menu_everyItemRunsItsCommand()
    {
        QFETCH(int, row);
        const shell::MenuRow &r = shell::mainMenuRows[std::size_t(row)];
        addPatient(u"DUPONT"_qs, 1);
        addPatient(u"MARTIN"_qs, 2);
        // DUPONT is the current file and MARTIN the other one, the state every case's checks
        // assume.
        goTo(u"DUPONT"_qs);
        window().setCalculator(u"/usr/bin/calculette"_qs);
        showActive();
        QAction *action = menuAction(row);
        QVERIFY(action);
        // Checks that the counted menu row and the table row are the same item before running it.
        QCOMPARE(action->text(), QString::fromUtf16(r.item));

        // Built after the window is shown, so the controls and tab the cases capture are this
        // row's.
        std::map<shell::Command, MenuCase> cases = menuCases();
        const auto found = cases.find(r.command);
        QVERIFY2(found != cases.end(), "no effect checked for this command");
        const MenuCase &c = found->second;
        if (c.arrange)
            c.arrange();
        m_main->prompter.clear();
        if (c.answer)
            c.answer();
        // Made just before the trigger, so its timer is running when any modal window opens.
        ModalCloser closer;
        action->trigger();
        c.expect(closer);
    }

    // The doctor validates (F10), closes "Enregistrement Validé" with the mouse, then presses another form
    // key: it works at its first press.
    void formKeys_workAtTheFirstPressAfterAMessageBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("effect");
        // effect is the box's text, the opened window's class for F7, the file reached for the
        // page keys, or the document's path ending for F1.
        QTest::newRow("F10") << int(Qt::Key_F10) << u"DUPONT"_qs << u"Enregistrement Validé"_qs;
        QTest::newRow("F8") << int(Qt::Key_F8) << u"DUPONT"_qs << u"Nouveau Dossier ?"_qs;
        QTest::newRow("F9") << int(Qt::Key_F9) << u"DUPONT"_qs
                            << u"Attention!!.Voulez-vous vraiment supprimer ce dossier?"_qs;
        QTest::newRow("F7") << int(Qt::Key_F7) << u"DUPONT"_qs << u"praxo::patients::ui::TRechercher"_qs;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << u"DUPONT"_qs << u"MARTIN"_qs;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << u"MARTIN"_qs << u"DUPONT"_qs;
        QTest::newRow("F1") << int(Qt::Key_F1) << u"DUPONT"_qs << u"/Help/Identité.html"_qs;
    }
    void formKeys_workAtTheFirstPressAfterAMessageBox()
    {
        QFETCH(int, key);
        QFETCH(QString, from);
        QFETCH(QString, effect);
        // The real message boxes.
        startProgram(nullptr);
        m_main->program().setRunPasswordOnShow(false);
        addPatient(u"DUPONT"_qs, 1);
        addPatient(u"MARTIN"_qs, 2);
        goTo(from);
        showActive();
        ModalCloser closer;
        // F10 is let go while its message box is open: the release goes to the box.
        closer.before = [](QWidget *box) { QTest::keyRelease(box->windowHandle(), Qt::Key_F10); };
        // The closer clicks the box's first button, since "&Non" is not among them.
        QTest::keyPress(window().windowHandle(), Qt::Key_F10);
        QCOMPARE(closer.seen.size(), 1);
        QCOMPARE(closer.seen.first().text, u"Enregistrement Validé"_qs);
        // Cleared so the second key's window gets no extra release.
        closer.before = nullptr;

        QTest::keyPress(window().windowHandle(), Qt::Key(key));
        QTest::keyRelease(window().windowHandle(), Qt::Key(key));
        if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            QCOMPARE(current(), effect);
        } else if (key == Qt::Key_F1) {
            QCOMPARE(m_main->launcher.documents.size(), 1);
            QVERIFY(m_main->launcher.documents.first().endsWith(effect));
        } else {
            QCOMPARE(closer.seen.size(), 2);
            // The search window is not a message box, so its class is compared instead of its
            // text.
            QCOMPARE(key == Qt::Key_F7 ? closer.seen.last().className : closer.seen.last().text, effect);
        }
    }

    // A form key still reaches the focused control after the window has run its command.
    void formKeys_passedOnToTheFocusedControl()
    {
        addPatient(u"DUPONT"_qs, 1);
        showActive();
        window().showTab(shell::ui::Tab::Consultation);
        auto *consul = child<QPlainTextEdit>(u"consul"_qs);
        consul->setFocus();
        int seen = 0;
        struct Counter : QObject
        {
            int *seen;
            // Counts F1 presses that reach the notes box and returns false, so the key goes on as
            // usual.
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F1)
                    ++*seen;
                return false;
            }
        } counter;
        counter.seen = &seen;
        consul->installEventFilter(&counter);
        typeKey(Qt::Key_F1);
        QCOMPARE(m_main->launcher.documents.size(), 1);
        // The window opened the help once and the control still got its key.
        QCOMPARE(seen, 1);
    }

    void password_enterOnOkConfirmsAndEscapeDoesNothing()
    {
        // A stored password means the dialog asks for it instead of setting a new one.
        QVERIFY(shell::SettingsStore(shell::SettingsStore::defaultFile(), QString())
                    .writeAccessPassword(shell::pc1Encipher(u"5813470962"_qs, u"secret"_qs)));
        startProgram(&m_main->prompter);
        auto &dialog = m_main->program().passwordDialog();
        int ended = 0;
        bool openAfterEscape = false, okFocused = false, starEcho = false;
        QTimer::singleShot(0, &dialog, [&] {
            QWindow *keys = dialog.windowHandle();
            // Escape is sent first and must leave the dialog open.
            QTest::keyClick(keys, Qt::Key_Escape);
            openAfterEscape = dialog.isVisible();
            for (const char c : std::string("secret"))
                QTest::keyClick(keys, c);
            // The six typed letters show as six stars in the focused second box.
            starEcho = dialog.secondBox()->displayText() == u"******"_qs;
            QTest::keyClick(keys, Qt::Key_Return); // the box hands on to the button
            okFocused = dialog.focusWidget() == dialog.okButton();
            QTest::keyClick(keys, Qt::Key_Return); // and Enter presses it
            // Closed if still open, so run() returns whatever the keys did.
            if (dialog.isVisible())
                dialog.close();
        });
        shell::AccessPassword password(m_main->program().settings().motDePassePraxo,
                                       m_main->program().settings().clefMotDePasse);
        // run() returns true after an accepted password, and the end callback is never called.
        QVERIFY(dialog.run(password, [&] { ++ended; }));
        QVERIFY(openAfterEscape);
        QVERIFY(starEcho);
        QVERIFY(okFocused);
        QCOMPARE(ended, 0);
    }

    void patientData_hiddenUntilThePasswordIsAccepted()
    {
        addPatient(u"DUPONT"_qs, 1);
        startProgram(&m_main->prompter); // the password step runs at the first showing
        auto *current = child<QLineEdit>(u"DossierEnCours"_qs);
        // Before the password step, the tabs are hidden and the current-file box is empty.
        QVERIFY(!window().tabs()->isVisibleTo(&window()));
        QCOMPARE(current->displayText(), QString());
        auto &dialog = m_main->program().passwordDialog();
        QTimer::singleShot(0, &dialog,
                           [&] { dialog.okButton()->click(); }); // an empty password at the first start
        QVERIFY(m_main->program().runPasswordStep());
        QVERIFY(window().tabs()->isVisibleTo(&window()));
        QCOMPARE(current->displayText(), u"DUPONT Test"_qs);
    }

    void closeBox_savesTheTypedNotesFirst()
    {
        addPatient(u"A"_qs, 3);
        showActive();
        window().showTab(shell::ui::Tab::Consultation);
        auto *consul = child<QPlainTextEdit>(u"consul"_qs);
        consul->setFocus();
        QTest::keyClicks(consul, u"Toux depuis trois jours"_qs);
        // Answered Non, the window stays, yet the notes were already stored before the question.
        m_main->prompter.queueNo();
        window().close();
        QVERIFY(window().isVisible());
        QCOMPARE(storedConsultation(), u"Toux depuis trois jours"_qs);
        QTest::keyClicks(consul, u", fievre"_qs);
        m_main->prompter.queueYes();
        window().close();
        QVERIFY(!window().isVisible());
        // The text typed after that first save is stored when the window finally closes.
        QCOMPARE(storedConsultation(), u"Toux depuis trois jours, fievre"_qs);
    }

    void quitting_withNotesThatCannotBeSaved_saysSoAndStays_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Quitter") << true;
        QTest::newRow("close box") << false;
    }
    void quitting_withNotesThatCannotBeSaved_saysSoAndStays()
    {
        QFETCH(bool, fromMenu);
        addPatient(u"A"_qs, 3);
        showActive();
        window().showTab(shell::ui::Tab::Consultation);
        auto *consul = child<QPlainTextEdit>(u"consul"_qs);
        consul->setFocus();
        QTest::keyClicks(consul, u"Toux"_qs);
        // Installed after the typing, so it is the save at quitting that fails.
        breakConsultationSaves();
        // Queued but never used: the quit question is not asked (see the check below).
        m_main->prompter.queueYes();
        if (fromMenu)
            window().quit();
        else
            window().close();
        QVERIFY(window().isVisible());
        QCOMPARE(m_main->prompter.notices().size(), 1);
        QVERIFY(m_main->prompter.notices().first().contains(u"n'ont pas pu être enregistrées"_qs));
        // The notice carries the database's own error message, raised by the trigger.
        QVERIFY(m_main->prompter.notices().first().contains(u"disque plein"_qs));
        // Never asked to quit over work that is not saved.
        QVERIFY(!m_main->prompter.texts().contains(u"Quitter Praxo 2006?"_qs));
        // The typed text stays in the box.
        QCOMPARE(consul->toPlainText(), u"Toux"_qs);
    }

    void composer_focusBackToTheTabControl_data()
    {
        QTest::addColumn<bool>("interaction");
        QTest::newRow("Ok") << false;
        QTest::newRow("Non to the interaction warning") << true;
    }
    void composer_focusBackToTheTabControl()
    {
        QFETCH(bool, interaction);
        addPatient(u"A"_qs, 3);
        showActive();
        window().showTab(shell::ui::Tab::Prescriptions);
        if (interaction) {
            // The two picked drugs lead the Ok click to a warning. It is answered Non through the
            // queued answer.
            prescriptionsPage().drugPicked({u"KARDEGIC"_qs, QString(), u"A"_qs});
            prescriptionsPage().drugPicked({u"PREVISCAN"_qs, QString(), u"B"_qs});
            m_main->prompter.queueNo();
        }
        auto *drug = child<QLineEdit>(u"Edit6"_qs);
        drug->setFocus();
        QTest::keyClicks(drug, u"DOLIPRANE"_qs);
        QTest::mouseClick(child<QPushButton>(u"Ok"_qs), Qt::LeftButton);
        // A question was asked only in the interaction row. Either way, the focus goes back to the
        // tab bar.
        QCOMPARE(m_main->prompter.texts().isEmpty(), !interaction);
        QCOMPARE(QApplication::focusWidget(), window().tabs()->tabBar());
    }

    void prescriptionsTab_tabGoesThroughThePickerToTheDrugField()
    {
        showActive();
        window().showTab(shell::ui::Tab::Prescriptions);
        QWidget *search = child<QLineEdit>(u"recherche"_qs);
        search->setFocus();
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            typeKey(Qt::Key_Tab);
            // The focus order after the search box is Vaso, Edit6, then Ok.
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{u"Vaso"_qs, u"Edit6"_qs, u"Ok"_qs}));
    }

    void hprim_takesTheIdentityAsTyped()
    {
        addPatient(u"A"_qs, 3);
        showActive();
        auto *address = child<QPlainTextEdit>(u"MemoAdresse"_qs);
        address->setFocus();
        QTest::keyClicks(address, u"12 rue des Lilas"_qs);
        window().showTab(shell::ui::Tab::Prescriptions);
        prescriptionsPage().composer().setMemoText(u"AMOXICILLINE 1 g"_qs);
        // Typed, not validated: the address is in the box alone.
        QVERIFY(tables().identity().isEditing());
        QVERIFY(!tables().identity().text(u"Adresse"_qs).contains(u"Lilas"_qs));
        QTest::mouseClick(prescriptionsPage().hprimButton(), Qt::LeftButton);
        auto *editor = window().findChild<messaging::ui::TfrmMessageEditor *>();
        QVERIFY(editor && editor->isVisible());
        // Calls the editor's BitBtn1Click handler directly. The message it builds must take the
        // address from the box.
        editor->BitBtn1Click();
        QVERIFY(
            editor->findChild<QPlainTextEdit *>(u"Memo1"_qs)->toPlainText().contains(u"12 rue des Lilas"_qs));
    }

    void formKeys_F1OpensTheVisibleTabsHelp()
    {
        window().show();
        window().showTab(shell::ui::Tab::Consultation);
        typeKey(Qt::Key_F1);
        QCOMPARE(m_main->launcher.documents.size(), 1);
        QVERIFY(m_main->launcher.documents.first().endsWith(u"/Help/Consultation.html"_qs));
    }

    // A practice's own page comes first; a practice set up without the sample files gets the page installed
    // with the program (share/praxo beside the bin folder, in the build tree as when installed).
    void formKeys_F1OpensThePracticePageElseTheInstalledOne_data()
    {
        QTest::addColumn<bool>("practiceHasPage");
        QTest::newRow("page of the practice") << true;
        QTest::newRow("page installed with the program") << false;
    }
    void formKeys_F1OpensThePracticePageElseTheInstalledOne()
    {
        QFETCH(bool, practiceHasPage);
        const QString own = m_main->home().practice() + u"/Help/Consultation.html"_qs;
        // Resolved against the program's own folder, so the path is the same in the build tree and
        // once installed.
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                  u"/../share/praxo/demo/Help/Consultation.html"_qs);
        QVERIFY2(QFileInfo::exists(installed), qPrintable(installed));
        // The stylesheet must sit beside the installed pages.
        QVERIFY(QFileInfo(installed).dir().exists(u"aide.css"_qs)); // the stylesheet the pages link
        if (practiceHasPage) {
            QVERIFY(QDir().mkpath(m_main->home().practice() + u"/Help"_qs));
            QFile page(own);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write("<html><body>Page du cabinet</body></html>");
        }
        window().show();
        window().showTab(shell::ui::Tab::Consultation);
        typeKey(Qt::Key_F1);
        // Exactly one document is opened: the practice's page when it exists, otherwise the
        // installed one.
        QCOMPARE(m_main->launcher.documents, QStringList{practiceHasPage ? own : installed});
    }

    void formKeys_pageDownMovesAndKeyIsPassedOn()
    {
        addPatient(QStringLiteral("A"), 1);
        addPatient(QStringLiteral("B"), 2);
        tables().identity().first();
        window().show();
        typeKey(Qt::Key_PageDown);
        QCOMPARE(tables().identity().text(QStringLiteral("Nom")), QStringLiteral("B"));
        // At the last file a second Page Down leaves the current file as it is.
        typeKey(Qt::Key_PageDown); // the last file stays
        QCOMPARE(tables().identity().text(QStringLiteral("Nom")), QStringLiteral("B"));
    }

    void agenda_startsOnlyWhenPresent()
    {
        // The agenda is looked for as a file named "calendrier" in the program folder set here.
        window().setProgramFolder(m_main->home().path());
        auto *agenda = window().findChild<QToolButton *>(u"IEButton7"_qs);
        agenda->click();
        QVERIFY(m_main->launcher.programs.isEmpty());
        QCOMPARE(m_main->prompter.notices().size(), 1);
        // While the file is missing, the notice names the folder where it was looked for.
        QVERIFY(m_main->prompter.notices().first().contains(m_main->home().path()));
        m_main->prompter.clear();
        // An empty file is enough for the button to launch it.
        QFile f(m_main->home().path() + u"/calendrier"_qs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        agenda->click();
        QCOMPARE(m_main->launcher.programs, QStringList{m_main->home().path() + u"/calendrier"_qs});
        window().runCommand(shell::Command::Agenda); // the menu's "&Agenda" starts it too
        // The menu command starts it again, with no notice.
        QCOMPARE(m_main->launcher.programs.size(), 2);
        QVERIFY(m_main->prompter.notices().isEmpty());
    }

    void startUp_removesAClearLetterLeftByAnEncryption()
    {
        // The program is stopped while the files are written, so the next start finds them.
        m_main->stop();
        for (const char *name : {"cryptage.txt", "cryptage.txt.api"}) {
            QFile f(m_main->home().practice() + u"/"_qs + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MARTIN\r\nÉlodie\r\n");
        }
        startProgram(&m_main->prompter);
        // Both files are gone after the start.
        QCOMPARE(QDir(m_main->home().practice()).entryList({u"cryptage*"_qs}, QDir::Files), QStringList{});
    }

    void password_fourthWrongEntryEndsTheProgram()
    {
        QVERIFY(shell::SettingsStore(shell::SettingsStore::defaultFile(), QString())
                    .writeAccessPassword(shell::pc1Encipher(u"5813470962"_qs, u"secret"_qs)));
        startProgram(&m_main->prompter);
        auto &dialog = m_main->program().passwordDialog();
        int ended = 0;
        QString label;
        bool firstHidden = false;
        QTimer::singleShot(0, &dialog, [&] {
            label = dialog.secondLabel()->text();
            // With a password stored, only the second box is shown, under the "Mot de Passe"
            // label.
            firstHidden = dialog.firstBox()->isHidden();
            for (int i = 0; i < 4; ++i) {
                dialog.secondBox()->setText(u"faux"_qs);
                dialog.okButton()->click();
            }
        });
        shell::AccessPassword password(m_main->program().settings().motDePassePraxo,
                                       m_main->program().settings().clefMotDePasse);
        // After the fourth wrong entry, run() returns false, the end callback runs once and four
        // wrong entries are counted.
        QVERIFY(!dialog.run(password, [&] { ++ended; }));
        QCOMPARE(label, QStringLiteral("Mot de Passe"));
        QVERIFY(firstHidden);
        QCOMPARE(ended, 1);
        QCOMPARE(password.wrongEntries(), 4);
    }

    void password_firstStartStoresTheLetters()
    {
        auto &dialog = m_main->program().passwordDialog();
        QString secondAfterWrong, firstAfterWrong;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.firstBox()->setText(u"secret"_qs);
            dialog.secondBox()->setText(u"autre"_qs);
            dialog.okButton()->click();
            // A mismatch empties the confirmation box and keeps the first box.
            secondAfterWrong = dialog.secondBox()->text();
            firstAfterWrong = dialog.firstBox()->text();
            dialog.secondBox()->setText(u"secret"_qs);
            dialog.okButton()->click();
        });
        QVERIFY(m_main->program().runPasswordStep());
        QVERIFY(secondAfterWrong.isEmpty());
        QCOMPARE(firstAfterWrong, u"secret"_qs);
        QSettings s(shell::SettingsStore::defaultFile(), QSettings::IniFormat);
        // The stored setting holds the enciphered form of "secret", compared as the exact string
        // expected.
        QCOMPARE(s.value(u"Praxo 32/Mot de Passe Praxo"_qs).toString(), QStringLiteral("oedgeijhdhmj"));
    }

    void password_newPasswordThatCannotBeStoredIsSaid()
    {
        // A folder where the settings file should be: the write cannot reach the disk, whoever runs it.
        const QString file = shell::SettingsStore::defaultFile();
        // A folder replaces the settings file, so the write fails.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));
        auto &dialog = m_main->program().passwordDialog();
        QTimer::singleShot(0, &dialog, [&] {
            dialog.firstBox()->setText(u"secret"_qs);
            dialog.secondBox()->setText(u"secret"_qs);
            dialog.okButton()->click();
        });
        // The step still succeeds. One notice says the new password was not stored.
        QVERIFY(m_main->program().runPasswordStep());
        QCOMPARE(m_main->prompter.notices().size(), 1);
        QVERIFY2(m_main->prompter.notices().constFirst().startsWith(
                     u"Le nouveau mot de passe n'a pas pu être enregistré"_qs),
                 qPrintable(m_main->prompter.notices().constFirst()));
    }

    void password_firstStartRefusesCharactersThatCannotBeStored()
    {
        auto &dialog = m_main->program().passwordDialog();
        QString firstAfter, secondAfter;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.firstBox()->setText(u"Żubrówka"_qs);
            dialog.secondBox()->setText(u"Żubrówka"_qs);
            dialog.okButton()->click();
            // The refused attempt empties both boxes. The notice names the character that cannot
            // be stored.
            firstAfter = dialog.firstBox()->text();
            secondAfter = dialog.secondBox()->text();
            dialog.firstBox()->setText(u"Zubrówka"_qs);
            dialog.secondBox()->setText(u"Zubrówka"_qs);
            dialog.okButton()->click();
        });
        QVERIFY(m_main->program().runPasswordStep());
        QCOMPARE(m_main->prompter.notices().size(), 1);
        QVERIFY2(m_main->prompter.notices().first().contains(u"ne peuvent pas être enregistrés : Ż"_qs),
                 qPrintable(m_main->prompter.notices().first()));
        QVERIFY(firstAfter.isEmpty() && secondAfter.isEmpty());
        QSettings s(shell::SettingsStore::defaultFile(), QSettings::IniFormat);
        // Deciphering the stored value gives the second attempt, whose ó was accepted.
        QCOMPARE(shell::pc1Decipher(u"5813470962"_qs, s.value(u"Praxo 32/Mot de Passe Praxo"_qs).toString()),
                 u"Zubrówka"_qs);
    }

    void password_closedWithoutAcceptingEnds()
    {
        auto &dialog = m_main->program().passwordDialog();
        int ended = 0;
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        // The empty stored password is the first-start case.
        shell::AccessPassword password(QString(), u"5813470962"_qs);
        // Closing the window is not accepting it: run() returns false and the end callback runs
        // once.
        QVERIFY(!dialog.run(password, [&] { ++ended; }));
        QCOMPARE(ended, 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
