// The companion's window on the sample drug database, offscreen: its controls, its settings group, the
// request read at activation, the search while typing, the product sheet, adding, refusing, clearing and
// transferring.
#include "DrugdeskFixture.h"
#include "TemporaryHome.h"

#include "RecordingLauncher.h"
#include "drugdesk/ui/Tdrugdesk.h"
#include "platform/ScriptedPrompter.h"
#include "platform/SecretClipboard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

using namespace praxo;
using namespace praxo::drugdesk;
using drugdesktest::importSample;
using drugdesktest::L;
using drugdesktest::SpyLibrary;

namespace {

// Request the window reads from the clipboard at first activation: a header line, then
// CRLF-separated fields. The activation test checks that it yields sex F, age 34, height 165 and
// weight 60, and that the last two lines become the allergy list with LF line endings.
const QString Request = QStringLiteral("->VIDALCD\r\n1\r\n34\r\n165\r\n60\r\n0\r\n0\r\nAllergie à la "
                                       "pénicilline\r\nsulfamides\r\n");
// Status expected whenever the sample base is loaded with default settings. Tests compare both the
// status label's text and its tooltip against it, so any change to the window's wording must be
// made here too.
const QString SampleStatus = QStringLiteral(
    "Base initialisée: Base publique des médicaments du 15/10/2026 (échantillon) — tables cliniques : "
    "échantillon livré avec Praxo");
// Full text of this entry, which carries its packaging after an em dash, unlike the 500 mg entry.
// pick() matches with Qt::MatchExactly, so the product name alone would find nothing.
const QString Parademo1000 =
    QStringLiteral("PARADÉMO 1000 mg, comprimé — plaquette(s) PVC aluminium de 8 comprimé(s)");

} // namespace

// Each test builds a fresh window with open() from services held as members, so their recordings
// survive the window. initTestCase makes one temporary home and imports the sample once for the
// whole run. init() wipes the settings file, the prompter, the launcher's documents, the library's
// call log and the clipboard before every test. cleanup() closes the window so its close-time
// writes and library releases finish before the next test.
class DrugdeskWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    // Logs every call the window makes on the library. Opening a window already logs calls (the
    // settings test expects the base initialisation first), so tests clear `calls` just before the
    // step they check.
    SpyLibrary m_library;
    // Receives the window's notices and questions instead of dialogs. notices() keeps them in the
    // order shown, so tests read first() or last(), and init() clears them between tests.
    platform::ScriptedPrompter m_prompter;
    // Receives each document the window asks to open, such as the help page, the product sheet or
    // an agency link. Tests compare `documents` instead of launching anything.
    test::RecordingLauncher m_launcher;
    // A unique_ptr lets open() replace the window within one test. The transfer test opens three
    // in a row, and each reassignment destroys the previous window.
    std::unique_ptr<ui::Tdrugdesk> m_window;

    // The application's real clipboard carries both the request into the window and the answer out
    // of it, so tests write requests into it and read answers back from it.
    QClipboard &clipboard() { return *QGuiApplication::clipboard(); }
    // Settings live in an ini file under the temporary home's config directory. init() deletes it,
    // so every test starts from the window's defaults unless it writes values first.
    QString settingsFile() const { return m_home->config() + QStringLiteral("/Praxo/drugdesk.ini"); }

    // The window reads its settings at construction, so any QSettings write a test wants honoured
    // must come before this call.
    void open()
    {
        // Passes the fakes, the application clipboard, the settings path and the practice
        // directory. The window writes its product sheet and its help page into that directory.
        m_window = std::make_unique<ui::Tdrugdesk>(DrugdeskServices{
            m_library, m_prompter, m_launcher, clipboard(), settingsFile(), m_home->practice()});
    }
    // Shown and made the active window: its first activation reads the request.
    void showActive()
    {
        m_window->show();
        m_window->activateWindow();
        // Activation work runs through the event loop. Tests that need its effects, such as the
        // profile or the filled Patient tab, wait for them with QTRY_* instead of reading at once.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Controls are found by object name, so renaming a widget in the window breaks these tests.
    // When the name is absent, a warning names it and null is returned.
    template <typename T> T *child(const QString &name) const
    {
        T *w = m_window->findChild<T *>(name);
        if (!w)
            qWarning() << "no control" << name;
        return w;
    }
    // Plain text of the prescription memo. An empty prescription reads as a single newline, not an
    // empty string.
    QString memo() const { return child<QPlainTextEdit>(QStringLiteral("ordonnance"))->toPlainText(); }
    // QAbstractButton covers both push buttons and tool buttons, so a test need not know which
    // kind each named control is.
    QAbstractButton *button(const QString &name) const { return child<QAbstractButton>(name); }
    QRadioButton *radio(const QString &group, const QString &text) const
    {
        // Searches only the radio buttons inside the named group box and matches their visible
        // captions exactly. The captions are therefore part of what the tests pin.
        for (QRadioButton *r : child<QGroupBox>(group)->findChildren<QRadioButton *>())
            if (r->text() == text)
                return r;
        // A missing caption gives null after a warning naming both the caption and the group.
        qWarning() << "no item" << text << "in" << group;
        return nullptr;
    }
    QListWidget *results() const { return child<QListWidget>(QStringLiteral("ListBox1")); }
    QString status() const { return child<QLabel>(QStringLiteral("StatusBar1"))->text(); }
    // The alerts and messages, without the once-a-session notice on the sample tables.
    QStringList alerts() const
    {
        QStringList out;
        // Filtering by prefix drops the sample-tables notice whatever text follows it. All other
        // notices keep their order.
        for (const QString &n : m_prompter.notices())
            if (!n.startsWith(QStringLiteral("Les tables cliniques sont celles de l'échantillon")))
                out << n;
        return out;
    }
    // Sends one real key click per character, so the search runs after each keystroke, as it does
    // when the doctor types. Tests that call setText() on the box instead change the text in a
    // single step.
    void type(const QString &text) { QTest::keyClicks(child<QLineEdit>(QStringLiteral("Edit1")), text); }
    // Clicks the result entry, as the doctor does.
    void pick(const QString &entry)
    {
        // The exact match needs the entry's whole text, packaging included where the entry has it.
        const QList<QListWidgetItem *> items = results()->findItems(entry, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(entry));
        // Clicks the centre of the item's rectangle in viewport coordinates. This runs the
        // window's own click handling instead of merely setting the selection.
        const QRect r = results()->visualItemRect(items.first());
        QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, r.center());
        // Confirms the click landed on the intended row and not on a neighbour.
        QVERIFY(items.first()->isSelected());
    }
    // Fills the Patient tab's boxes and confirms with OK, which reads them all at once. The
    // clearance argument goes to the box captioned "Clairance (ml/min)", as the layout test pins.
    // Empty allergies clear that list.
    void setPatient(const QString &height, const QString &weight, const QString &clearance,
                    const QString &weeks, const QString &allergies)
    {
        child<QLineEdit>(QStringLiteral("taille"))->setText(height);
        child<QLineEdit>(QStringLiteral("poids"))->setText(weight);
        child<QLineEdit>(QStringLiteral("creatininemie"))->setText(clearance);
        child<QLineEdit>(QStringLiteral("grossesse"))->setText(weeks);
        child<QPlainTextEdit>(QStringLiteral("allergiesconnues"))->setPlainText(allergies);
        button(QStringLiteral("OK"))->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One temporary home serves every test. Its config and practice directories hold the
        // settings file, the sheet and the help page.
        m_home = std::make_unique<test::TemporaryHome>();
        // Imports the sample database once. Every test searches the same sample products.
        QVERIFY(importSample());
    }
    void init()
    {
        // Removing the file before each test makes open() start from default settings: alert level
        // 8, Patient tab hidden, the first base checked.
        QFile::remove(settingsFile());
        m_prompter.clear();
        m_launcher.documents.clear();
        m_library.calls.clear();
        // An empty clipboard means a window activated without a prepared request finds nothing to
        // read.
        clipboard().clear();
    }
    void cleanup()
    {
        // Closing runs the window's close-time work, releasing library handles and writing
        // settings, before the object is destroyed.
        if (m_window)
            m_window->close();
        m_window.reset();
    }

    void layout_controlsAndCaptions()
    {
        open();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Drugdesk"));
        // The window's default size is pinned exactly, at 730 by 581.
        QCOMPARE(m_window->size(), QSize(730, 581));
        auto *pages = child<QTabWidget>(QStringLiteral("PageControl1"));
        QCOMPARE(pages->tabText(0), QStringLiteral("&Ordonnance"));
        QCOMPARE(pages->tabText(1), QStringLiteral("&Patient"));
        QCOMPARE(pages->tabText(2), QStringLiteral("&Paramètres"));
        QCOMPARE(pages->currentIndex(), 0);
        // The Patient tab exists but stays hidden unless the "Fiche Patient" setting is "oui".
        QVERIFY(!pages->isTabVisible(1));
        QCOMPARE(memo(), QStringLiteral("\n"));
        QCOMPARE(status(), SampleStatus);
        QCOMPARE(child<QLabel>(QStringLiteral("StatusBar1"))->toolTip(), SampleStatus);
        // No settings were written, so the default alert level, 8, is checked.
        QVERIFY(radio(QStringLiteral("niveau"), QStringLiteral("8 - Contre-indication"))->isChecked());
        QVERIFY(radio(QStringLiteral("sexe"), QStringLiteral("M"))->isChecked());
        for (const QString &name : L({"age", "taille", "poids", "grossesse", "creatininemie"}))
            QCOMPARE(child<QLineEdit>(name)->text(), QStringLiteral("0"));
        // This box's text is what the separator button later writes into the memo.
        QCOMPARE(child<QLineEdit>(QStringLiteral("cent"))->text(), QStringLiteral("<non 100%>"));
        // No dosage radio is preselected, so an added product line starts with an empty quantity
        // and dosage.
        for (const QString &group : L({"quantite", "nbre", "horaire", "periode"}))
            for (QRadioButton *r : child<QGroupBox>(group)->findChildren<QRadioButton *>())
                QVERIFY(!r->isChecked());
        QCOMPARE(button(QStringLiteral("ajout"))->toolTip(),
                 QStringLiteral("Ajoute le produit dans le champ <Posologie>"));
        QCOMPARE(button(QStringLiteral("transfert"))->toolTip(),
                 QStringLiteral("Transfert le contenu du champ <Posologie> dans le presse-papier et ferme "
                                "l'application"));
        QCOMPARE(results()->toolTip(), QStringLiteral("Cliquuez sur le produit désiré pour le sélectionner"));
        QStringList menus;
        // Each menu is flattened as "title: item, item", with a "*" after each checked item. One
        // comparison then pins the menu order, the item order and the default base check. It
        // assumes every menubar action has a menu.
        for (QAction *a : m_window->menuBar()->actions()) {
            QStringList items;
            for (QAction *i : a->menu()->actions())
                items << i->text() + (i->isChecked() ? QStringLiteral("*") : QString());
            menus << a->text() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
        }
        QCOMPARE(menus, (L({"&Menu: &Quitter", "&Base: &Base publique (BDPM)*, TVS", "?: &Aide"})));
        // Every edit is named for screen readers or by its label; the box receiving the clearance says so.
        QStringList captions;
        for (const QString &name : L({"age", "taille", "poids", "grossesse", "creatininemie"})) {
            bool labelled = false;
            // Scans every label for one whose buddy is this edit. Captions are collected in the
            // order of the names list, so the expected list runs age, height, weight, pregnancy,
            // clearance.
            for (QLabel *l : m_window->findChildren<QLabel *>())
                if (l->buddy() == child<QWidget>(name)) {
                    labelled = true;
                    captions << l->text();
                }
            QVERIFY2(labelled, qPrintable(name));
        }
        QCOMPARE(captions, (L({"&Age (années)", "&Taille", "&Poids", "&Grossesse", "&Clairance (ml/min)"})));
    }

    void settings_readAtCreation_writtenAtClose()
    {
        {
            // The block scope destroys the QSettings object, which flushes it to the file before
            // open() reads it.
            QSettings s(settingsFile(), QSettings::IniFormat);
            s.beginGroup(QStringLiteral("Drugdesk"));
            // The stored level "2" must check the radio captioned "4 - Précaution d'emploi", as
            // the check after open() shows. Likewise "0" is written back for "0 - Pas d'alerte".
            // The stored value is not the displayed number.
            s.setValue(QStringLiteral("Niveau d'Alerte"), QStringLiteral("2"));
            s.setValue(QStringLiteral("Posologie seule"), QStringLiteral("oui"));
            // With this base stored, the library is initialised on it first, and the status bar
            // reports an uninitialised base instead of the sample status.
            s.setValue(QStringLiteral("Base"), QStringLiteral("TVS"));
            s.setValue(QStringLiteral("Fiche Patient"), QStringLiteral("oui"));
            s.setValue(QStringLiteral("VIDALCD->"), QStringLiteral("oui"));
            s.setValue(QStringLiteral("100%"), QStringLiteral("== ALD =="));
        }
        open();
        QVERIFY(radio(QStringLiteral("niveau"), QStringLiteral("4 - Précaution d'emploi"))->isChecked());
        QVERIFY(child<QCheckBox>(QStringLiteral("rubriqueposo"))->isChecked());
        QVERIFY(child<QCheckBox>(QStringLiteral("vidalcdordo"))->isChecked());
        QVERIFY(child<QTabWidget>(QStringLiteral("PageControl1"))->isTabVisible(1));
        QCOMPARE(child<QLineEdit>(QStringLiteral("cent"))->text(), QStringLiteral("== ALD =="));
        QVERIFY(child<QAction>(QStringLiteral("TVS"))->isChecked());
        QCOMPARE(m_library.calls.first(), QStringLiteral("ini TVS"));
        QCOMPARE(child<QLabel>(QStringLiteral("StatusBar1"))->text(), QStringLiteral("Base non initialisée"));

        radio(QStringLiteral("niveau"), QStringLiteral("0 - Pas d'alerte"))->click();
        child<QCheckBox>(QStringLiteral("fichepatient"))->click();
        QVERIFY(!child<QTabWidget>(QStringLiteral("PageControl1"))->isTabVisible(1));
        child<QAction>(QStringLiteral("VidalCD"))->trigger();
        child<QLineEdit>(QStringLiteral("cent"))->setText(QStringLiteral("<ALD>"));
        // Clearing here leaves only the calls made while closing.
        m_library.calls.clear();
        m_window->close();
        // Closing releases the patients, then the prescriptions, then closes the library, in
        // exactly this order.
        QCOMPARE(m_library.callNames(), (L({"releaseAllPatients", "releaseAllOrdos", "close"})));
        // Read after close(), because the window writes its settings when it closes.
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Drugdesk"));
        QCOMPARE(s.value(QStringLiteral("Niveau d'Alerte")).toString(), QStringLiteral("0"));
        QCOMPARE(s.value(QStringLiteral("Fiche Patient")).toString(), QStringLiteral("non"));
        QCOMPARE(s.value(QStringLiteral("Base")).toString(), QStringLiteral("VidalCD"));
        // An unchanged setting is written back with the value that was read.
        QCOMPARE(s.value(QStringLiteral("Posologie seule")).toString(), QStringLiteral("oui"));
        QCOMPARE(s.value(QStringLiteral("100%")).toString(), QStringLiteral("<ALD>"));
    }

    void settings_levelNotANumber_windowStillOpens()
    {
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            // A non-numeric level must not stop construction.
            s.setValue(QStringLiteral("Drugdesk/Niveau d'Alerte"), QStringLiteral("huit"));
        }
        open();
        // An unreadable level falls back to the default, 8, while the base still initialises and
        // searching still returns results.
        QVERIFY(radio(QStringLiteral("niveau"), QStringLiteral("8 - Contre-indication"))->isChecked());
        QVERIFY(child<QLabel>(QStringLiteral("StatusBar1"))
                    ->text()
                    .startsWith(QStringLiteral("Base initialisée")));
        type(QStringLiteral("ibu"));
        QVERIFY(results()->count() > 0);
    }

    void activation_readsTheRequestAndEmptiesTheClipboard()
    {
        // The request is put on the clipboard before the window exists. It is read only at first
        // activation, not at construction.
        clipboard().setText(Request);
        open();
        showActive();
        // Waits for the activation work. The remaining fields are then read directly.
        QTRY_COMPARE(child<QLineEdit>(QStringLiteral("taille"))->text(), QStringLiteral("165"));
        QVERIFY(radio(QStringLiteral("sexe"), QStringLiteral("F"))->isChecked());
        QCOMPARE(child<QLineEdit>(QStringLiteral("age"))->text(), QStringLiteral("34"));
        QCOMPARE(child<QLineEdit>(QStringLiteral("poids"))->text(), QStringLiteral("60"));
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("allergiesconnues"))->toPlainText(),
                 QStringLiteral("Allergie à la pénicilline\nsulfamides\n"));
        // The request is consumed: the clipboard is emptied after it is read.
        QCOMPARE(clipboard().text(), QString());
        // The profile is built straight from the request, with no question asked.
        QVERIFY(m_window->session().hasProfile());
        QVERIFY(m_prompter.asked().isEmpty());

        // "&OK" with a new request adds its allergies after those listed.
        clipboard().setText(QStringLiteral("->VIDALCD\r\n1\r\n35\r\n165\r\n61\r\n0\r\n0\r\naspirine\r\n"));
        // OK reads the new request. Age 35 replaces 34, while "aspirine" is appended after the two
        // allergies already listed.
        button(QStringLiteral("OK"))->click();
        QCOMPARE(child<QLineEdit>(QStringLiteral("age"))->text(), QStringLiteral("35"));
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("allergiesconnues"))->toPlainText(),
                 QStringLiteral("Allergie à la pénicilline\nsulfamides\naspirine\n"));

        // Without a request, "&OK" rebuilds the profile from the tab and still empties the clipboard.
        clipboard().setText(QStringLiteral("texte du médecin"));
        // profile() returns a number that grows with each rebuild. Comparing it with the value
        // before proves a rebuild without depending on its value.
        const int before = m_window->session().profile();
        button(QStringLiteral("OK"))->click();
        QVERIFY(m_window->session().profile() > before);
        QCOMPARE(clipboard().text(), QString());
    }

    // No height nor weight recorded (the request's lines empty): the profile is made and the product added,
    // without a word.
    void activation_noHeightNorWeight_productAdded()
    {
        // The height and weight lines of this request are empty.
        clipboard().setText(QStringLiteral("->VIDALCD\r\n0\r\n52\r\n\r\n\r\n0\r\n0\r\n"));
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        // An empty height line leaves the box empty rather than "0".
        QCOMPARE(child<QLineEdit>(QStringLiteral("taille"))->text(), QString());
        type(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        button(QStringLiteral("ajout"))->click();
        // Product line format: "- " common name, dosage and form, the brand in brackets, then " :
        // " and the quantity. With no radios chosen, the quantity is empty and the dosage line is
        // empty, giving the three trailing newlines after the memo's initial one.
        QCOMPARE(memo(), QStringLiteral("\n- PARACÉTAMOL 500 mg, gélule (PARADÉMO) : \n\n\n"));
        QVERIFY(alerts().isEmpty());
    }

    // A value that is not a number is refused naming its box; the tab to mend is shown even though the
    // setting hides it.
    void activation_badRequest_saysSoShowsTheTab()
    {
        // "1m80" as the height is not a number, while age and weight are valid.
        clipboard().setText(QStringLiteral("->VIDALCD\r\n0\r\n52\r\n1m80\r\n80\r\n0\r\n0\r\n"));
        open();
        auto *pages = child<QTabWidget>(QStringLiteral("PageControl1"));
        // Hidden before activation, as the default settings say.
        QVERIFY(!pages->isTabVisible(1));
        showActive();
        // Exactly one notice, whose text begins with the box's caption and the refused value.
        QTRY_COMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().startsWith(
            QStringLiteral("Taille : « 1m80 » n'est pas un nombre.")));
        // The valid fields are still copied to the tab even though the request as a whole is
        // refused.
        QCOMPARE(child<QLineEdit>(QStringLiteral("age"))->text(), QStringLiteral("52"));
        QCOMPARE(child<QLineEdit>(QStringLiteral("poids"))->text(), QStringLiteral("80"));
        // A refused request builds no profile.
        QVERIFY(!m_window->session().hasProfile());
        // The tab is shown and made current so the doctor can mend the value, overriding the
        // setting.
        QVERIFY(pages->isTabVisible(1));
        QCOMPARE(pages->currentIndex(), 1);

        // A serum creatinine typed as a clearance is refused too, naming the box.
        m_prompter.clear();
        // A clearance of 250 is refused, so the profile stays unbuilt.
        setPatient(QStringLiteral("180"), QStringLiteral("80"), QStringLiteral("250"), QStringLiteral("0"),
                   QString());
        QVERIFY(!m_window->session().hasProfile());
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().startsWith(QStringLiteral("Clairance (ml/min) : « 250 »")));

        // The doctor mends the tab and confirms: the profile is made; the setting stays as it was.
        setPatient(QStringLiteral("180"), QStringLiteral("80"), QStringLiteral("0"), QStringLiteral("0"),
                   QString());
        QVERIFY(m_window->session().hasProfile());
        // Showing the tab for an error leaves the stored setting unchanged. It stays false after a
        // successful confirmation too.
        QVERIFY(!m_window->currentSettings().patientTab);
    }

    void search_whileTyping()
    {
        open();
        // One character does not start a search.
        type(QStringLiteral("i"));
        QCOMPARE(results()->count(), 0);
        // "ibu" reaches three characters and returns results.
        type(QStringLiteral("bu"));
        const int found = results()->count();
        QVERIFY(found > 0);
        QVERIFY(!results()
                     ->findItems(QStringLiteral("IBUDÉMO 400 mg, comprimé pelliculé"), Qt::MatchExactly)
                     .isEmpty());
        // Deleting asks again down to two characters; at one, the results stay.
        QTest::keyClick(child<QLineEdit>(QStringLiteral("Edit1")), Qt::Key_Backspace);
        // At "ib" the search runs again and, being broader, finds more entries than "ibu".
        const int two = results()->count();
        QVERIFY(two > found);
        QTest::keyClick(child<QLineEdit>(QStringLiteral("Edit1")), Qt::Key_Backspace);
        // At "i" no search runs, so the list keeps the "ib" results.
        QCOMPARE(results()->count(), two);
    }

    void selection_showsTheSheetAndTheGeneric()
    {
        open();
        type(QStringLiteral("parademo 1000"));
        pick(Parademo1000);
        auto *sheet = child<QTextBrowser>(QStringLiteral("WebBrowser1"));
        // The sheet is a local HTML file written into the practice directory.
        QCOMPARE(sheet->source(), QUrl::fromLocalFile(m_home->practice() + QStringLiteral("/Praxo.htm")));
        QVERIFY(sheet->toPlainText().contains(QStringLiteral("PARADÉMO 1000 mg")));
        // The generic box shows the sample's generic for this product.
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("gene"))->toPlainText(),
                 QStringLiteral("PARACÉTAMOL ALPHADÉMO 1 g, comprimé"));

        // The sheet's selection goes to the clipboard from its context menu.
        sheet->selectAll();
        // Qt names the copy action of the standard context menu "edit-copy", so it is found by
        // object name.
        QMenu *menu = sheet->createStandardContextMenu();
        QAction *copy = nullptr;
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String("edit-copy"))
                copy = a;
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();
        QVERIFY(clipboard().text().contains(QStringLiteral("PARADÉMO 1000 mg")));
        // createStandardContextMenu hands the menu to the caller, so the test deletes it.
        delete menu;

        // "&Posologie seule" counts from the next selection; a second click on the same entry is one.
        child<QCheckBox>(QStringLiteral("rubriqueposo"))->setChecked(true);
        m_library.calls.clear();
        pick(Parademo1000);
        // Picking the same entry a second time still queries the library, and the recorded call
        // string pins the arguments passed with the option on.
        QVERIFY(m_library.calls.contains(QStringLiteral("doc 9001101 8")));

        child<QGroupBox>(QStringLiteral("FicheProduit"))->setFocus();
        // A click near the top-left of the group box, in its title area, opens the sheet file
        // through the launcher.
        QTest::mouseClick(child<QGroupBox>(QStringLiteral("FicheProduit")), Qt::LeftButton, {},
                          QPoint(30, 5));
        QCOMPARE(m_launcher.documents, QStringList{m_home->practice() + QStringLiteral("/Praxo.htm")});
    }

    void databaseSwitch_keepsTheResults()
    {
        open();
        type(QStringLiteral("ibu"));
        const int found = results()->count();
        // Switching base reinitialises the library on the new base, so the status shows it
        // uninitialised.
        child<QAction>(QStringLiteral("TVS"))->trigger();
        QCOMPARE(child<QLabel>(QStringLiteral("StatusBar1"))->text(), QStringLiteral("Base non initialisée"));
        // The two base actions are exclusive: checking one unchecks the other.
        QVERIFY(child<QAction>(QStringLiteral("TVS"))->isChecked());
        QVERIFY(!child<QAction>(QStringLiteral("VidalCD"))->isChecked());
        // The result list is not cleared by the switch.
        QCOMPARE(results()->count(), found);
        // The newly opened database is asked: it has none of these products.
        pick(QStringLiteral("IBUDÉMO 400 mg, comprimé pelliculé"));
        QCOMPARE(child<QPlainTextEdit>(QStringLiteral("gene"))->toPlainText(),
                 QStringLiteral("Pas de réponse"));
    }

    void add_writesProductAndDosageLines()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        type(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        // One radio in each of the four groups: quantity, number, times and period.
        radio(QStringLiteral("quantite"), QStringLiteral("qsp 8 jours"))->click();
        radio(QStringLiteral("nbre"), QStringLiteral("2 cps"))->click();
        radio(QStringLiteral("horaire"), QStringLiteral("matin,midi et soir"))->click();
        radio(QStringLiteral("periode"), QStringLiteral("en cas de besoin"))->click();
        button(QStringLiteral("ajout"))->click();
        // The quantity goes after " : " on the product line. Number, times and period are joined
        // with spaces on the dosage line two lines below, giving "2 cps matin,midi et soir en cas
        // de besoin".
        QCOMPARE(memo(), QStringLiteral(
                             "\n- PARACÉTAMOL 500 mg, gélule (PARADÉMO) : qsp 8 jours\n\n2 cps matin,midi et "
                             "soir en cas de besoin\n\n"));
        // After an add, all four groups are unchecked, ready for the next product.
        for (const QString &group : L({"quantite", "nbre", "horaire", "periode"}))
            for (QRadioButton *r : child<QGroupBox>(group)->findChildren<QRadioButton *>())
                QVERIFY(!r->isChecked());

        // Dosage copied from the sheet: "Nombre" and "Horaire" are off while `posohab` is ticked.
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("simvadémo"));
        // The first result for the brand name is picked, whatever its full text.
        pick(results()->item(0)->text());
        // The clipboard's text becomes the dosage once `posohab` is ticked.
        clipboard().setText(QStringLiteral("1 g trois fois par jour"));
        radio(QStringLiteral("periode"), QStringLiteral("pendant 8 jours"))->click();
        auto *posohab = child<QCheckBox>(QStringLiteral("posohab"));
        // Ticking `posohab` disables the number and times groups and clears the period already
        // chosen. The period is therefore chosen again afterwards.
        posohab->click();
        QVERIFY(!child<QGroupBox>(QStringLiteral("nbre"))->isEnabled());
        QVERIFY(!child<QGroupBox>(QStringLiteral("horaire"))->isEnabled());
        QVERIFY(!radio(QStringLiteral("periode"), QStringLiteral("pendant 8 jours"))->isChecked());
        radio(QStringLiteral("periode"), QStringLiteral("pendant 8 jours"))->click();
        button(QStringLiteral("ajout"))->click();
        // The dosage line is the clipboard text followed by the period.
        QVERIFY(memo().endsWith(QStringLiteral(
            "- SIMVASTATINE 20 mg, comprimé pelliculé sécable (SIMVADÉMO) : \n\n1 g trois fois "
            "par jour pendant 8 jours\n\n")));
        // After the add, `posohab` is unticked and the number group is enabled again.
        QVERIFY(!posohab->isChecked());
        QVERIFY(child<QGroupBox>(QStringLiteral("nbre"))->isEnabled());
        // The code list is the codes of the added products, concatenated in order of addition.
        // PARADÉMO 500 alone gives "9001401" and SIMVADÉMO alone gives "9004101", so both together
        // give "90014019004101".
        QCOMPARE(m_window->session().codeList(), QStringLiteral("90014019004101"));

        // The separator appends the 100% box's text, here its default "<non 100%>", on its own
        // line.
        button(QStringLiteral("separateur"))->click();
        QVERIFY(memo().endsWith(QStringLiteral("\n<non 100%>\n\n")));
        // Clearing empties the memo back to one newline, and it empties the code list and the
        // current code too.
        button(QStringLiteral("efface"))->click();
        QCOMPARE(memo(), QStringLiteral("\n"));
        QCOMPARE(m_window->session().codeList(), QString());
        QCOMPARE(m_window->session().currentCode(), QString());
    }

    void add_refusesAnInteractingProduct()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        type(QStringLiteral("simva"));
        pick(QStringLiteral("SIMVADÉMO 20 mg, comprimé pelliculé sécable"));
        button(QStringLiteral("ajout"))->click();
        const QString accepted = memo();
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("claridémo"));
        pick(QStringLiteral("CLARIDÉMO 500 mg, comprimé pelliculé"));
        // A quantity is chosen for the product that will be refused, to check that the choice is
        // reset anyway.
        radio(QStringLiteral("quantite"), QStringLiteral("1 tube"))->click();
        button(QStringLiteral("ajout"))->click();
        // One alert names the level and the substance pair, with the product being added first.
        QCOMPARE(alerts().size(), 1);
        QVERIFY2(
            alerts().first().startsWith(QStringLiteral("Contre-indication: CLARITHROMYCINE-SIMVASTATINE: ")),
            qPrintable(alerts().first()));
        // A refused product leaves the memo exactly as it was.
        QCOMPARE(memo(), accepted);
        // The quantity choice is cleared even though the product was refused.
        QVERIFY(!radio(QStringLiteral("quantite"), QStringLiteral("1 tube"))->isChecked());
        // Only SIMVADÉMO's code remains; the refused product adds nothing.
        QCOMPARE(m_window->session().codeList(), QStringLiteral("9004101"));

        // Allergic to penicillin: AMOXIDÉMO is refused too.
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("amoxidémo"));
        pick(results()->item(0)->text());
        button(QStringLiteral("ajout"))->click();
        // The penicillin allergy from the request refuses this product with a notice of its own.
        QCOMPARE(m_prompter.notices().last(), QStringLiteral("Allergie au produit"));
        QCOMPARE(memo(), accepted);
    }

    // An anticoagulant after an anti-inflammatory at the default level: added, the interaction told in the
    // status bar and at the top of the product's sheet, gone with the prescription.
    void add_interactionBelowTheLevel_noticeInStatusAndSheet()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        auto *notice = child<QLabel>(QStringLiteral("avisInteraction"));
        // The interaction notice is hidden until an add meets an interaction below the alert
        // level.
        QVERIFY(notice->isHidden());
        type(QStringLiteral("ibudemo"));
        pick(results()->item(0)->text());
        button(QStringLiteral("ajout"))->click();
        // A first product has nothing to interact with, so the notice stays hidden.
        QVERIFY(notice->isHidden());
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("warfadémo"));
        pick(results()->item(0)->text());
        button(QStringLiteral("ajout"))->click();
        // An interaction below the alert level raises no alert, and the product is added.
        QVERIFY(alerts().isEmpty());
        QVERIFY(memo().contains(QStringLiteral("- WARFARINE SODIQUE 5 mg, comprimé sécable (WARFADÉMO) : ")));
        QVERIFY(notice->isVisible());
        // The notice's text names the interaction level and the product already prescribed.
        QCOMPARE(
            notice->text(),
            QStringLiteral("Interaction : Association déconseillée avec IBUDÉMO 400 mg (voir la fiche)"));
        // The tooltip gives the fuller detail, starting with the level and the interacting class.
        QVERIFY2(notice->toolTip().startsWith(
                     QStringLiteral("Interaction sous le niveau d'alerte, produit ajouté : "
                                    "Association déconseillée : ANTIVITAMINES K")),
                 qPrintable(notice->toolTip()));
        // The status label keeps the sample status, unchanged by the interaction.
        QCOMPARE(status(), SampleStatus);
        // Waits until the product sheet has been rewritten to open with the interaction notice.
        QTRY_VERIFY(child<QTextBrowser>(QStringLiteral("WebBrowser1"))
                        ->toPlainText()
                        .startsWith(QStringLiteral("Interaction sous le niveau d'alerte")));
        button(QStringLiteral("efface"))->click();
        // Clearing the prescription hides the notice.
        QVERIFY(notice->isHidden());
    }

    // "Efface" leaves the product selected in the list: added again, it is checked like any other, so the
    // contraindicated pair is refused.
    void add_afterClear_stillChecked()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        type(QStringLiteral("claridemo"));
        pick(QStringLiteral("CLARIDÉMO 500 mg, comprimé pelliculé"));
        // Add, clear, then add again without picking: the product is still the selected entry.
        button(QStringLiteral("ajout"))->click();
        button(QStringLiteral("efface"))->click();
        button(QStringLiteral("ajout"))->click();
        QCOMPARE(memo(),
                 QStringLiteral("\n- CLARITHROMYCINE 500 mg, comprimé pelliculé (CLARIDÉMO) : \n\n\n"));
        // One code, not two: clearing emptied the list before the second add.
        QCOMPARE(m_window->session().codeList(), QStringLiteral("9005101"));
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("simvadémo"));
        pick(QStringLiteral("SIMVADÉMO 20 mg, comprimé pelliculé sécable"));
        button(QStringLiteral("ajout"))->click();
        QCOMPARE(alerts().size(), 1);
        // The substance of the product being added comes first. Here it is SIMVASTATINE, while the
        // refusal test, adding CLARIDÉMO second, reads CLARITHROMYCINE first.
        QVERIFY(
            alerts().first().startsWith(QStringLiteral("Contre-indication: SIMVASTATINE-CLARITHROMYCINE: ")));
        // The refused product leaves only CLARIDÉMO in the memo.
        QCOMPARE(memo(),
                 QStringLiteral("\n- CLARITHROMYCINE 500 mg, comprimé pelliculé (CLARIDÉMO) : \n\n\n"));
    }

    // The sample tables are named in the status bar, and the first product added says once how little they
    // cover.
    void sampleTables_statusAndNoticeOnce()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        QCOMPARE(status(), SampleStatus);
        type(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        button(QStringLiteral("ajout"))->click();
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("simvadémo"));
        pick(results()->item(0)->text());
        button(QStringLiteral("ajout"))->click();
        // Two adds give one notice only, shown once per session.
        QCOMPARE(m_prompter.notices().size(), 1);
        QVERIFY(m_prompter.notices().first().startsWith(QStringLiteral(
            "Les tables cliniques sont celles de l'échantillon livré avec Praxo : les vérifications "
            "des interactions, de l'insuffisance rénale, de la grossesse et des allergies ne "
            "portent que sur les quelques substances de cet échantillon")));
        // Both products were added; the sample notice does not stop them.
        QCOMPARE(m_window->session().codeList(), QStringLiteral("90014019004101"));
    }

    // An allergy line matching nothing is listed on the tab "&Patient" and stops every product; a brand name
    // is recognised through its substances.
    void allergies_unrecognisedListedBrandMatched()
    {
        clipboard().setText(QStringLiteral("->VIDALCD\r\n1\r\n34\r\n165\r\n60\r\n0\r\n0\r\nallergie "
                                           "Amoxidémo\r\nrhume des foins\r\n"));
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            // The Patient tab is shown, so the unrecognised-allergy label can be seen on it.
            s.setValue(QStringLiteral("Drugdesk/Fiche Patient"), QStringLiteral("oui"));
        }
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        auto *label = child<QLabel>(QStringLiteral("allergiesnonreconnues"));
        // The label counts as visible only while its tab is the current one.
        child<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        QVERIFY(label->isVisible());
        // "allergie Amoxidémo" was recognised, and only "rhume des foins" is listed.
        QCOMPARE(label->text(), QStringLiteral("Allergie non reconnue, non vérifiée : « rhume des foins »"));

        type(QStringLiteral("amoxicilline alpha"));
        pick(results()->item(0)->text());
        // The amoxicillin product is refused through the allergy given by brand name.
        button(QStringLiteral("ajout"))->click();
        QVERIFY2(alerts().last().startsWith(QStringLiteral("Allergie au produit")),
                 qPrintable(alerts().join(u'|')));
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        button(QStringLiteral("ajout"))->click();
        // An unrecognised allergy line stops even a product with no link to it.
        QVERIFY(alerts().last().startsWith(
            QStringLiteral("Allergie non reconnue, non vérifiée : « rhume des foins »")));
        // Neither product reached the memo.
        QCOMPARE(memo(), QStringLiteral("\n"));

        // Rewritten on the tab and confirmed: the list empties and the product goes in.
        setPatient(QStringLiteral("165"), QStringLiteral("60"), QStringLiteral("0"), QStringLiteral("0"),
                   QStringLiteral("allergie Amoxidémo\n"));
        // With every line recognised, the label hides.
        QVERIFY(!label->isVisible());
        // The earlier search results are still listed, so the product can be picked again.
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        button(QStringLiteral("ajout"))->click();
        QVERIFY(memo().startsWith(QStringLiteral("\n- PARACÉTAMOL 500 mg, gélule (PARADÉMO) : ")));
    }

    // No two entries read the same, each says its whole name as a tooltip, and the names fit the list.
    void resultList_readable()
    {
        open();
        m_window->show();
        // Exposed rather than activated, so no request is read. Exposure gives the viewport a real
        // width for the fit check below.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        type(QStringLiteral("demo"));
        QStringList shown;
        for (int i = 0; i < results()->count(); ++i)
            shown << results()->item(i)->text();
        // "demo" matches most of the sample, more than 30 entries.
        QVERIFY(shown.size() > 30);
        // A set of the texts is as large as the list only when no two entries read the same.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
        QVERIFY(shown.contains(Parademo1000));
        QVERIFY(shown.contains(QStringLiteral("PARADÉMO 500 mg, gélule")));
        // Each tooltip starts with the item's Qt::UserRole data, so that data is read first.
        for (int i = 0; i < results()->count(); ++i)
            QVERIFY(
                results()->item(i)->toolTip().startsWith(results()->item(i)->data(Qt::UserRole).toString()));
        // A name of ordinary length is read whole without scrolling.
        const QFontMetrics metrics(results()->font());
        // The failure message prints the viewport width, which is the number to adjust.
        QVERIFY2(metrics.horizontalAdvance(QStringLiteral("SIMVADÉMO 20 mg, comprimé pelliculé sécable")) <=
                     results()->viewport()->width(),
                 qPrintable(QString::number(results()->viewport()->width())));

        // Nothing marketed matches: the withdrawn product is offered with its state.
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("furosé"));
        // Only one entry is found: the withdrawn product, with its state in brackets before the
        // packaging.
        QCOMPARE(results()->count(), 1);
        QCOMPARE(
            results()->item(0)->text(),
            QStringLiteral("FUROSÉDÉMO 40 mg, comprimé sécable — [Arrêt de commercialisation (le médicament "
                           "n'a plus d'autorisation)] plaquette(s) PVC aluminium de 30 comprimé(s)"));
    }

    // The sheet says the agency's files hold no dosage nor indications; its link opens the product's page on
    // the agency's site in the desktop's browser, built from the product's CIS code.
    void sheet_linkOpensTheAgencyPage()
    {
        open();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        type(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        auto *sheet = child<QTextBrowser>(QStringLiteral("WebBrowser1"));
        QVERIFY(sheet->toPlainText().contains(
            QStringLiteral("ne contiennent ni la posologie ni les indications de ce produit")));
        const QString url =
            QStringLiteral("https://base-donnees-publique.medicaments.gouv.fr/extrait.php?specid=90000014");
        // Finds the link's text in the sheet document.
        const QTextCursor link = sheet->document()->find(url);
        QVERIFY(!link.isNull());
        QTextCursor at(sheet->document());
        // Placed three characters into the link so the click lands inside it, not on an edge.
        at.setPosition(link.selectionStart() + 3);
        sheet->setTextCursor(at);
        sheet->ensureCursorVisible();
        const QPoint spot = sheet->cursorRect().center();
        // Clicks the centre of the cursor rectangle in viewport coordinates. This runs the
        // browser's own link handling.
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, spot);
        // The launcher receives the agency link exactly as written on the sheet.
        QCOMPARE(m_launcher.documents, QStringList{url});

        // A link to anywhere else opens nothing.
        m_window->openAgencyPage(QUrl(QStringLiteral("https://example.org/extrait.php?specid=90000014")));
        QCOMPARE(m_launcher.documents.size(), 1);
    }

    void transfer_putsTheAnswerAndCloses()
    {
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            // With this setting "oui", the answer's first line carries the header.
            s.setValue(QStringLiteral("Drugdesk/VIDALCD->"), QStringLiteral("oui"));
        }
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        type(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        radio(QStringLiteral("quantite"), QStringLiteral("qsp 1 mois"))->click();
        button(QStringLiteral("ajout"))->click();
        // Spies on the signal the window emits once its answer is on the clipboard.
        QSignalSpy answered(m_window.get(), &ui::Tdrugdesk::answerOnClipboard);
        button(QStringLiteral("transfert"))->click();
        QCOMPARE(answered.size(), 1);
        QVERIFY(m_window->transferred());
        // The transfer hides the window as well as answering.
        QVERIFY(!m_window->isVisible());
        // The memo's empty first line is replaced by the header, and each LF becomes CRLF. The
        // memo "\n- … : qsp 1 mois\n\n\n" gives "header\r\n- … : qsp 1 mois\r\n\r\n\r\n".
        QCOMPARE(
            clipboard().text(),
            QStringLiteral("VIDALCD->\r\n- PARACÉTAMOL 500 mg, gélule (PARADÉMO) : qsp 1 mois\r\n\r\n\r\n"));
        QVERIFY(platform::holdsSecretText(clipboard())); // kept by no clipboard manager
        // The transfer's close writes the settings file.
        QVERIFY(QFile::exists(settingsFile()));

        // Unchecked, line 0 stays empty: the main program will not take it by itself.
        open();
        showActive();
        button(QStringLiteral("transfert"))->click();
        QCOMPARE(clipboard().text(), QStringLiteral("VIDALCD->\r\n"));
        // A temporary QSettings is written and destroyed before the next open() reads the file.
        QSettings(settingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("Drugdesk/VIDALCD->"), QStringLiteral("non"));
        open();
        showActive();
        button(QStringLiteral("transfert"))->click();
        // With the setting "non" and an empty memo, only the line break is left.
        QCOMPARE(clipboard().text(), QStringLiteral("\r\n"));
    }

    void help_opensThePageShippedWhenThePracticeHasNone()
    {
        open();
        const QString page = m_home->practice() + QStringLiteral("/drugdesk.htm");
        // The practice has no help page, so the window must write the one it ships.
        QFile::remove(page);
        child<QAction>(QStringLiteral("AideItem"))->trigger();
        // The launcher opens the page in the practice directory, not the shipped copy.
        QCOMPARE(m_launcher.documents, QStringList{page});
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The written file is the help page, identified by its title.
        QVERIFY(file.readAll().contains("<title>Aide de Drugdesk</title>"));
    }

    // The product line as the pharmacist reads it: the common name, the brand after it unless the setting
    // says otherwise; a line typed by hand stays as typed.
    void add_commonNameWithTheBrand_settingKept()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        // Brand after the common name is on by default.
        auto *brandAfter = child<QCheckBox>(QStringLiteral("marqueapresdci"));
        QCOMPARE(brandAfter->text(), QStringLiteral("Nom de marque &après la DCI"));
        QVERIFY(brandAfter->isChecked());
        // A line typed by hand, which the add must leave as typed.
        child<QPlainTextEdit>(QStringLiteral("ordonnance"))
            ->setPlainText(QStringLiteral("\n- Doliprane 1 g\n"));
        type(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        button(QStringLiteral("ajout"))->click();
        // The new product line goes after the existing text.
        QCOMPARE(memo(),
                 QStringLiteral("\n- Doliprane 1 g\n- PARACÉTAMOL 500 mg, gélule (PARADÉMO) : \n\n\n"));

        brandAfter->click();
        child<QLineEdit>(QStringLiteral("Edit1"))->setText(QStringLiteral("metfodémo"));
        pick(results()->item(0)->text());
        button(QStringLiteral("ajout"))->click();
        // Unticked, the line gives the common name only, with no brand in brackets.
        QVERIFY2(memo().endsWith(
                     QStringLiteral("\n- METFORMINE (CHLORHYDRATE DE) 850 mg, comprimé pelliculé : \n\n\n")),
                 qPrintable(memo()));
        m_window->close();
        // Closing writes the setting as "non".
        QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat)
                     .value(QStringLiteral("Drugdesk/Nom de marque après la DCI"))
                     .toString(),
                 QStringLiteral("non"));
        open();
        // A new window reads it back unticked.
        QVERIFY(!child<QCheckBox>(QStringLiteral("marqueapresdci"))->isChecked());
    }

    // A second product of the same substance is refused with a message naming the substance and both
    // products.
    void add_sameSubstanceTwice_alertNamesBoth()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        // "parademo" lists both strengths, so both can be picked from one search.
        type(QStringLiteral("parademo"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        button(QStringLiteral("ajout"))->click();
        const QString before = memo();
        pick(Parademo1000);
        button(QStringLiteral("ajout"))->click();
        // The whole message is pinned: the substance, both product names and how to force the
        // prescription.
        QCOMPARE(alerts(),
                 QStringList{QStringLiteral(
                     "Même substance prescrite deux fois : PARACÉTAMOL.\nPARADÉMO 500 mg, gélule et "
                     "PARADÉMO 1000 mg, comprimé en contiennent tous deux.\nLe produit n'est pas "
                     "ajouté ; pour le prescrire quand même, mettez le niveau d'alerte à 0.")});
        QCOMPARE(memo(), before);
        // Only the first product's code is in the list.
        QCOMPARE(m_window->session().codeList(), QStringLiteral("9001401"));
    }

    // "Substitution" marks the product line holding the cursor, by keyboard, and shows the mention of the
    // line the cursor is on; the mention goes before the product's name and leaves with the answer.
    void substitution_marksTheProductLineAtTheCursor()
    {
        clipboard().setText(Request);
        open();
        showActive();
        QTRY_VERIFY(m_window->session().hasProfile());
        auto *combo = child<QComboBox>(QStringLiteral("nonsubstituable"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The four mentions, in the order that the Up and Down keys move through.
        QCOMPARE(items, L({"Substituable", "Non substituable (MTE)", "Non substituable (EFG)",
                           "Non substituable (CIF)"}));
        // Each item carries its own tooltip and accessible text, read through the item data roles.
        QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("Non substituable, MTE : marge thérapeutique étroite"));
        QCOMPARE(combo->itemData(2, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Non substituable, EFG : enfant de moins de 6 ans, pas de générique à forme "
                                "adaptée"));
        QVERIFY(combo->toolTip().contains(QStringLiteral("CIF : contre-indication formelle à un excipient")));
        bool labelled = false;
        for (QLabel *l : m_window->findChildren<QLabel *>())
            labelled = labelled || (l->buddy() == combo && l->text() == QStringLiteral("Subs&titution"));
        QVERIFY(labelled);

        type(QStringLiteral("parademo 500"));
        pick(QStringLiteral("PARADÉMO 500 mg, gélule"));
        radio(QStringLiteral("quantite"), QStringLiteral("qsp 8 jours"))->click();
        radio(QStringLiteral("nbre"), QStringLiteral("1 cp"))->click();
        radio(QStringLiteral("horaire"), QStringLiteral("le soir"))->click();
        radio(QStringLiteral("periode"), QStringLiteral("pendant 8 jours"))->click();
        // The memo's blocks are now: 0 empty, 1 the product line, 2 empty, 3 "1 cp le soir pendant
        // 8 jours".
        button(QStringLiteral("ajout"))->click();

        // The cursor on the dosage line: its product line is marked.
        auto *edit = child<QPlainTextEdit>(QStringLiteral("ordonnance"));
        // Block 3 is the dosage line.
        edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(3)));
        combo->setFocus();
        // Down moves from "Substituable" to MTE and marks the product line above the cursor,
        // before the product's name.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(memo(),
                 QStringLiteral("\n- non substituable (MTE) PARACÉTAMOL 500 mg, gélule (PARADÉMO) : qsp 8 "
                                "jours\n\n1 cp le soir pendant 8 jours\n\n"));
        // A second Down replaces MTE with EFG instead of adding a second mention.
        QTest::keyClick(combo, Qt::Key_Down);
        QVERIFY(memo().startsWith(QStringLiteral("\n- non substituable (EFG) PARACÉTAMOL")));

        // Elsewhere the box shows the line's own state; on a line of no product, nothing is marked.
        edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(0)));
        // The first line carries no mention, so the box shows "Substituable".
        QCOMPARE(combo->currentIndex(), 0);
        const QString marked = memo();
        // On a line with no product, Down changes nothing: the memo stays, the box goes back to 0
        // and the doctor is told where to place the cursor.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(memo(), marked);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(alerts(),
                 QStringList{QStringLiteral(
                     "Placez le curseur sur la ligne du produit (celle qui commence par « - ») puis "
                     "choisissez la mention.")});
        edit->setTextCursor(QTextCursor(edit->document()->findBlockByNumber(1)));
        // On the product line, the box shows its mention, EFG at index 2.
        QCOMPARE(combo->currentIndex(), 2);
        QTest::keyClick(combo, Qt::Key_Up);
        QTest::keyClick(combo, Qt::Key_Up);
        // Two Ups reach "Substituable" and remove the mention.
        QVERIFY(memo().startsWith(QStringLiteral("\n- PARACÉTAMOL 500 mg")));
        QTest::keyClick(combo, Qt::Key_Down);
        button(QStringLiteral("transfert"))->click();
        // Default settings leave the header out, so the answer starts with a line break and keeps
        // the MTE mention.
        QVERIFY(clipboard().text().startsWith(QStringLiteral(
            "\r\n- non substituable (MTE) PARACÉTAMOL 500 mg, gélule (PARADÉMO) : qsp 8 jours\r\n")));
    }
};

// Creates the application and runs the private slots in declaration order, with init() and
// cleanup() around each test.
QTEST_MAIN(DrugdeskWindowTest)
#include "tst_drugdesk_window.moc"
