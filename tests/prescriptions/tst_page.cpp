// The prescriptions tab as the doctor uses it: controls, composing with the mouse, the buttons' states,
// printing.
#include "Fakes.h"
#include "KeyTyping.h"
#include "PdfText.h"

#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/SampleHeader.h"
#include "prescriptions/SettingsGroups.h"
#include "prescriptions/ui/Choosers.h"
#include "prescriptions/ui/PrescriptionsPage.h"
#include "prescriptions/ui/TImprime.h"
#include "prescriptions/ui/Tordonnance.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace praxo::prescriptions::ui;
using namespace Qt::StringLiterals;

namespace {

// Answers every font request with an empty optional, whatever the current font or parent, so the
// header editor built by the fixture never receives a chosen font.
class NoFontPicker final : public FontPicker
{
public:
    std::optional<QFont> pickFont(const QFont &, QWidget *) override { return std::nullopt; }
};

// Builds one prescriptions page over fakes rooted in a temporary home, and gives the tests lookups
// for its controls, its PDF folder and the PDF text. Members are initialised in declaration order,
// so `home` must come before `settings` and `pdfDir`, which read its path. They are destroyed in
// reverse order, so `page` goes before `headerEditor`, which its header callback reaches through
// `this`.
struct Fixture
{
    // Temporary directory whose path roots the settings file, the PDF folder and the practice
    // folder that the template test uses.
    test::TemporaryHome home;
    QSettings settings{home.path() + u"/praxo.ini"_s, QSettings::IniFormat};
    platform::ScriptedPrompter prompter;
    // Fixed clock, so the date inside printed file names is known in advance, as the expected file
    // name in normalPrint_emptiesTheMemo requires.
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 12), QTime(9, 0))};
    test::FakePatient patient;
    test::FakeCatalog catalog;
    // In-memory archive; the tests read its `calls` count and its `records` map to see whether,
    // and what, a print stored.
    test::MemoryArchive archive;
    shell::HeaderSettings header;
    shell::MarginSettings margins;
    // Scripted chooser: each dialog pops its answer from `answers` and is logged in `shown`, so a
    // test must enqueue one answer per dialog it opens.
    test::ScriptedFileChooser chooser;
    QString pdfDir = home.path() + u"/pdf"_s;
    NoFontPicker fonts;
    // Built only when `guardHeader` is set; stays null otherwise, and nothing in the fixture
    // reaches it then.
    std::unique_ptr<Tordonnance> headerEditor;
    // Declared after `headerEditor` so it is destroyed first, while the editor its callback uses
    // still exists.
    std::unique_ptr<PrescriptionsPage> page;

    // With `guardHeader`, the page asks the real header editor before printing the sample header;
    // `headerConfirmed` is what an earlier run may have left in the settings.
    explicit Fixture(bool guardHeader = false, bool headerConfirmed = false)
    {
        // The folder is created before its path goes into the settings; failedPrint_keepsTheMemo
        // deletes it to make a print fail.
        QDir().mkpath(pdfDir);
        writePdfFolder(settings, pdfDir);
        if (headerConfirmed)
            writeHeaderConfirmed(settings);
        // The services hold the fixture's own fakes, and the chooser is passed by address.
        PrescriptionsServices services{prompter, clock,   patient,  catalog, archive,
                                       header,   margins, settings, &chooser};
        if (guardHeader) {
            headerEditor = std::make_unique<Tordonnance>(prompter, fonts);
            // The lambda captures `this`, so the page's header check runs the real editor against
            // the fixture's `header` and `settings`.
            services.editHeader = [this] { return headerEditor->editHeader(header, settings); };
        }
        page = std::make_unique<PrescriptionsPage>(services);
        // Shown before any test drives it, so visibility checks and modal dialogs opened over the
        // page behave as they do for the doctor.
        page->show();
    }
    // Looks a control up by object name anywhere under the page. On a miss it logs the name and
    // returns null, so the failure log says which name was not found.
    template <typename T> T *child(const QString &name) const
    {
        T *w = page->findChild<T *>(name);
        if (!w)
            qWarning() << "no control" << name;
        return w;
    }
    // The memo and the drug field are found by their object names as they stand.
    QPlainTextEdit *memo() const { return child<QPlainTextEdit>(u"ordonnanc"_s); }
    QLineEdit *drug() const { return child<QLineEdit>(u"Edit6"_s); }
    QAbstractButton *button(const QString &name) const { return child<QAbstractButton>(name); }
    // Returns the first radio button under the named group whose caption matches exactly, or null
    // after a warning naming both item and group.
    QRadioButton *radio(const QString &group, const QString &text) const
    {
        for (QRadioButton *r : child<QGroupBox>(group)->findChildren<QRadioButton *>())
            if (r->text() == text)
                return r;
        qWarning() << "no item" << text << "in" << group;
        return nullptr;
    }
    // Normal and Certif. are expected to switch together. A mismatch is only logged, and the
    // result is Normal's state alone.
    bool printEnabled() const
    {
        const bool normal = button(u"normal"_s)->isEnabled();
        if (normal != button(u"certif"_s)->isEnabled())
            qWarning() << "Normal and Certif. disagree";
        return normal;
    }
    // Lists only regular files, sorted by name, so tests can compare names and counts after
    // several prints.
    QStringList files() const { return QDir(pdfDir).entryList(QDir::Files, QDir::Name); }
    // Returns the text of the first page of a PDF in the folder, or an empty string when the
    // reader finds no page.
    QString text(const QString &file) const
    {
        const auto pages = test::readPdf(pdfDir + u"/"_s + file);
        return pages.isEmpty() ? QString() : pages.first().text();
    }
};

using test::typeText;

// Finds a menu entry by exact text in the tool button's menu; returns null after a warning when
// none matches.
QAction *menuItem(QToolButton *button, const QString &text)
{
    for (QAction *a : button->menu()->actions())
        if (a->text() == text)
            return a;
    qWarning() << "no item" << text;
    return nullptr;
}

} // namespace

// Every slot builds its own Fixture, so no settings, files or fake state carry over from one test
// to the next.
class TestPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls_namesCaptionsAndHints();
    void composing_withTheMouse();
    void typedLetter_raisesTheContraindication();
    void pickedDrug_fillsTheField();
    void usualPosology_tickWithEmptyField();
    void buttons_followTheStateTable();
    void hprim_followsTheMemo();
    void normalPrint_emptiesTheMemo();
    void failedPrint_keepsTheMemo();
    void templates_fromTheButtons();
    void printNotice();
    void preview_showsWhatTheCommandPrints_data();
    void preview_showsWhatTheCommandPrints();
    void preview_followsThePrintButtons();
    void sampleHeader_beforeTheFirstPrint_data();
    void sampleHeader_beforeTheFirstPrint();
    void sampleHeader_confirmedBefore_printsAtOnce();
    void sampleHeader_noticeQuotesOnlyTheLinesStillFromTheSample();
    void nonSubstitutable_buttonMarksTheCaretsDrug();
    void preview_saysWhatFallsOffTheSheetWhenItOpens();
};

// Checks the object names, group titles, tooltips and captions that the rest of the tests and the
// doctor rely on.
void TestPage::controls_namesCaptionsAndHints()
{
    Fixture f;
    QVERIFY(f.memo());
    QCOMPARE(f.memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!f.memo()->tabChangesFocus());
    QVERIFY(f.drug());
    // Pairs of group object name and expected title; `nepas` must have an empty title.
    const QList<std::pair<QString, QString>> groups = {
        {u"quantite"_s, u"Quantité"_s},   {u"nbre"_s, u"Nombre"_s},           {u"horaire"_s, u"Horaire"_s},
        {u"periode"_s, u"Période"_s},     {u"arenouv"_s, u"A renouveler:"_s}, {u"nepas"_s, QString()},
        {u"radioposo"_s, u"&Posologie"_s}};
    for (const auto &[name, caption] : groups)
        QCOMPARE(f.child<QGroupBox>(name)->title(), caption);
    QVERIFY(f.radio(u"horaire"_s, u"matin,midi et soir"_s));
    // The `nbre` group must hold exactly eight choices.
    QCOMPARE(f.child<QGroupBox>(u"nbre"_s)->findChildren<QRadioButton *>().size(), 8);

    const QList<std::pair<QString, QString>> hints = {
        {u"Ok"_s, u"Validation Médicament"_s},
        {u"annulation"_s, u"Annulation Saisie"_s},
        {u"separateur"_s, u"séparateur 100%/non 100%"_s},
        {u"IEButton23"_s, u"Dernière ordonnance"_s},
        {u"vidal"_s, u"Drugdesk : base des médicaments"_s},
        {u"hprim"_s, u"Envoyer un message HPRIM"_s},
        {u"bilans"_s, u"Charger un bilan"_s},
        {u"chargerCertificat"_s, u"Charger un modèle de certificat"_s},
        {u"enregistrerBilan"_s, u"Enregistrer un Bilan comme modèle"_s},
        {u"enregistrerCertificat"_s, u"Enregistrer un certificat comme modèle"_s},
        {u"normal"_s, u"Impression"_s},
        {u"cent"_s, u"Impression 100%"_s},
        {u"certif"_s, u"Impression des Certificats Médicaux et Bilans"_s}};
    for (const auto &[name, hint] : hints)
        QCOMPARE(f.button(name)->toolTip(), hint);
    QCOMPARE(f.button(u"bilans"_s)->text(), u"Bilans"_s);
    QCOMPARE(f.button(u"normal"_s)->text(), u"Normal"_s);
    QCOMPARE(f.button(u"cent"_s)->text(), u"100%"_s);
    QCOMPARE(f.button(u"certif"_s)->text(), u"Certif."_s);
    QVERIFY(!f.button(u"vidal"_s)->isEnabled());

    // At least one label must read "Choix" and have the drug field as its buddy, so its shortcut
    // leads to that field.
    bool choixLabel = false;
    for (const QLabel *l : f.page->findChildren<QLabel *>())
        choixLabel |= l->text() == u"Choix"_s && l->buddy() == f.drug();
    QVERIFY(choixLabel);
}

// Composes one drug with the mouse and checks the memo text, the cleared controls, the patient
// record and the focus request.
void TestPage::composing_withTheMouse()
{
    Fixture f;
    QSignalSpy focus(f.page.get(), &PrescriptionsPage::focusToTabsRequested);
    f.memo()->setPlainText(u"Ordonnance du jour"_s);
    QTest::keyClicks(f.drug(), u"AMOXICILLINE 1 g"_s);
    f.radio(u"nbre"_s, u"1 cp"_s)->click();
    f.radio(u"horaire"_s, u"matin et soir"_s)->click();
    f.radio(u"periode"_s, u"pendant 8 jours"_s)->click();
    f.radio(u"arenouv"_s, u"2 fois"_s)->click();
    f.button(u"Ok"_s)->click();

    // The drug line comes after the text already there, with a dash and a trailing space, then a
    // blank line, the posology line joined with single spaces, and blank lines after it. The
    // renewal choice does not appear in the memo.
    QCOMPARE(f.memo()->toPlainText(),
             u"Ordonnance du jour\n- AMOXICILLINE 1 g \n\n1 cp matin et soir pendant 8 jours\n\n\n"_s);
    QCOMPARE(f.page->composer().renewalMention(), u"Ordonnance à renouveler: 2 fois"_s);
    QCOMPARE(f.drug()->text(), QString());
    // After Ok every radio button on the page is unchecked again; the message names the one still
    // ticked.
    for (QRadioButton *r : f.page->findChildren<QRadioButton *>())
        QVERIFY2(!r->isChecked(), qPrintable(r->text()));
    // Both patient fields receive the drug name prefixed with a carriage return.
    QCOMPARE(f.patient.consultation, u"\rAMOXICILLINE 1 g"_s);
    QCOMPARE(f.patient.traitement, u"\rAMOXICILLINE 1 g"_s);
    // Exactly one request to hand focus back to the tabs follows a validation.
    QCOMPARE(focus.size(), 1);

    // The doctor's typing and the composer's lines make one memo.
    f.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.memo(), u"note libre"_s);
    QCOMPARE(f.page->memoLines().last(), u"note libre"_s);
}

// Typing in the drug field checks the text against the patient's history. "U" occurs in "Ulcère",
// so a single notice appears and the field is emptied.
void TestPage::typedLetter_raisesTheContraindication()
{
    Fixture f;
    f.patient.antecedents = u"Ulcère\r\nHTA"_s;
    QTest::keyClicks(f.drug(), u"U"_s);
    QCOMPARE(f.prompter.notices(),
             QStringList{u"Attention !\nIl y a une contre-indication à l'utilisation du médicament\nU"_s});
    QCOMPARE(f.drug()->text(), QString());
    // The history holds no lowercase "h", so the letter stays and no second notice appears.
    QTest::keyClicks(f.drug(), u"h"_s); // case-sensitive: "HTA" does not hold it
    QCOMPARE(f.drug()->text(), u"h"_s);
    QCOMPARE(f.prompter.notices().size(), 1);
}

// A picked drug fills the drug field with its name. The second pick, whose posology is empty,
// makes Ok ask one question; answering No leaves the memo empty and still clears the field.
void TestPage::pickedDrug_fillsTheField()
{
    Fixture f;
    f.page->drugPicked({u"PREVISCAN 20 mg"_s, u"1 cp le soir"_s, u"A"_s});
    QCOMPARE(f.drug()->text(), u"PREVISCAN 20 mg"_s);
    f.page->drugPicked({u"ASPIRINE 500"_s, QString(), u"B"_s});
    f.prompter.queueNo();
    f.button(u"Ok"_s)->click();
    QCOMPARE(f.prompter.asked().size(), 1);
    QCOMPARE(f.memo()->toPlainText(), QString());
    QCOMPARE(f.drug()->text(), QString());
}

// The usual posology choice works in two ways. Ticked while the field is empty, it adds nothing,
// and a manual choice takes over. Ticked after a drug is typed, it takes that drug's posology from
// the catalog.
void TestPage::usualPosology_tickWithEmptyField()
{
    Fixture f;
    f.catalog.posologies.insert(u"SPASFON"_s, u"2 cps 3 fois par jour"_s);
    QRadioButton *usual = f.radio(u"radioposo"_s, u"Posologie habituelle"_s);
    usual->click();
    QVERIFY(usual->isChecked());
    QTest::keyClicks(f.drug(), u"SPASFON"_s);
    // Clicking a radio button that is already checked emits no toggle, so this click changes
    // nothing.
    usual->click(); // already ticked: nothing fires
    f.radio(u"nbre"_s, u"2 cps"_s)->click();
    f.button(u"Ok"_s)->click();
    QCOMPARE(f.page->memoLines().at(2), u"2 cps  "_s);
    QVERIFY(!usual->isChecked());

    QTest::keyClicks(f.drug(), u"SPASFON"_s);
    usual->click();
    f.radio(u"periode"_s, u"en cas de besoin"_s)->click();
    f.button(u"Ok"_s)->click();
    // Each validated drug takes five memo lines: drug, blank, posology and two blanks. The second
    // posology is therefore at index 5 + 2 = 7, with the catalog text and the chosen period.
    QCOMPARE(f.page->memoLines().at(7), u"2 cps 3 fois par jour en cas de besoin"_s);
}

// Walks the enabling rules of the print buttons. Any separator in the memo disables Normal and
// Certif. but keeps 100%; cancelling, changing tab or finishing a 100% print enables them again.
void TestPage::buttons_followTheStateTable()
{
    Fixture f;
    QVERIFY(f.printEnabled()); // program start
    QVERIFY(f.button(u"cent"_s)->isEnabled());

    f.button(u"separateur"_s)->click();
    QVERIFY(!f.printEnabled());
    // The separator button writes its marker line into the memo.
    QCOMPARE(f.memo()->toPlainText(), u"<non 100%>\n"_s);
    f.button(u"annulation"_s)->click();
    QVERIFY(f.printEnabled());

    f.page->companionStarted(); // the memo holds the separator
    QVERIFY(!f.printEnabled());
    f.page->tabChanged();
    QVERIFY(f.printEnabled());

    f.page->insertSeparator(); // F12 from any tab
    QVERIFY(!f.printEnabled());
    QVERIFY(f.button(u"cent"_s)->isEnabled());
    f.button(u"cent"_s)->click();
    QVERIFY(f.printEnabled()); // end of a 100% print
    // The 100% print leaves two PDF files, matching the two pages the 100% preview shows.
    QCOMPARE(f.files().size(), 2);

    f.page->insertSeparator();
    // Printing through the page method instead of the button leaves the button states untouched.
    f.page->printNormal(); // "&Valider" in the menu: the buttons stay as they are
    QVERIFY(!f.printEnabled());
}

// The HPRIM button is enabled exactly while the memo holds text, whether the text was typed,
// erased, appended or cleared.
void TestPage::hprim_followsTheMemo()
{
    Fixture f;
    QAbstractButton *hprim = f.button(u"hprim"_s);
    QVERIFY(!hprim->isEnabled());
    QTest::keyClicks(f.memo(), u"x"_s);
    QVERIFY(hprim->isEnabled());
    QTest::keyClick(f.memo(), Qt::Key_Backspace);
    QVERIFY(!hprim->isEnabled());
    f.page->appendToMemo({u"VIDALCD"_s});
    QVERIFY(hprim->isEnabled());
    f.page->clearMemo(); // another patient
    QVERIFY(!hprim->isEnabled());
    QCOMPARE(f.memo()->toPlainText(), QString());
}

// A normal print empties the memo, writes one single-page PDF named from the patient, the kind of
// document and the date, and archives the text with CR-LF line ends.
void TestPage::normalPrint_emptiesTheMemo()
{
    Fixture f;
    QTest::keyClicks(f.memo(), u"Repos 3 jours"_s);
    f.button(u"normal"_s)->click();
    QCOMPARE(f.memo()->toPlainText(), QString());
    QCOMPARE(f.files(), QStringList{u"MARTIN Élise - Ordonnance - 2024-03-12 - original.pdf"_s});
    const auto pages = test::readPdf(f.pdfDir + u"/"_s + f.files().first());
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().find(u"Repos 3 jours"_s));
    // The archive record is read under the key 42.
    QCOMPARE(f.archive.records.value(42).prescription, u"Repos 3 jours\r\n"_s);
}

// With the PDF folder removed, the Certif. print cannot write. The memo keeps its text and exactly
// one notice explains the folder problem.
void TestPage::failedPrint_keepsTheMemo()
{
    Fixture f;
    QDir(f.pdfDir).removeRecursively();
    QTest::keyClicks(f.memo(), u"Certificat de non contre-indication"_s);
    f.button(u"certif"_s)->click();
    QCOMPARE(f.memo()->toPlainText(), u"Certificat de non contre-indication"_s);
    QCOMPARE(f.prompter.notices().size(), 1);
    QVERIFY(f.prompter.notices().first().startsWith(u"Le dossier PDF"_s));
}

// Saves the memo as a certificate template, clears the memo and loads the same file back. A
// cancelled Bilans dialog then leaves the memo unchanged.
void TestPage::templates_fromTheButtons()
{
    Fixture f;
    QDir().mkpath(f.home.practice() + u"/Certif"_s);
    const QString file = f.home.practice() + u"/Certif/sport.txt"_s;
    f.memo()->insertPlainText(u"Apte à la pratique du ski"_s);
    // One answer is queued before each chooser dialog, since the scripted chooser consumes one per
    // dialog.
    f.chooser.answers.enqueue(file);
    f.button(u"enregistrerCertificat"_s)->click();
    QCOMPARE(f.chooser.shown.last().title, u"Enregistrement d'un modèle de Certificat"_s);
    f.page->clearMemo();
    f.chooser.answers.enqueue(file);
    f.button(u"chargerCertificat"_s)->click();
    f.chooser.answers.enqueue(std::nullopt);
    f.button(u"bilans"_s)->click();
    QCOMPARE(f.chooser.shown.last().title, u"Ouverture d'un modèle de Bilan"_s);
    // The template round trip brings the text back with a trailing newline.
    QCOMPARE(f.memo()->toPlainText(), u"Apte à la pratique du ski\n"_s);
}

// The "printing" notice is a frameless window with a bold red label that can be shown and closed.
// After a real print through the page it is hidden again.
void TestPage::printNotice()
{
    TImprime notice;
    QVERIFY(notice.windowFlags() & Qt::FramelessWindowHint);
    const QLabel *text = notice.findChild<QLabel *>(u"texte"_s);
    QCOMPARE(text->text(), u"Impression en cours"_s);
    QVERIFY(text->font().bold());
    QCOMPARE(text->palette().color(QPalette::WindowText), QColor(Qt::red));
    notice.showNotice();
    QVERIFY(notice.isVisible());
    notice.closeNotice();
    QVERIFY(!notice.isVisible());

    Fixture f;
    f.button(u"normal"_s)->click();
    QVERIFY(!f.page->findChild<TImprime *>()->isVisible());
}

// Each row names the preview menu entry, whether a renewable drug is composed first, whether
// printing starts from the preview, and the page count expected. A renewal adds a second page to
// Normal but not to Certif., and 100% always shows two pages.
void TestPage::preview_showsWhatTheCommandPrints_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("renewable");
    QTest::addColumn<bool>("printFromPreview");
    QTest::addColumn<int>("pages");
    QTest::newRow("Normal") << u"Normal"_s << false << false << 1;
    QTest::newRow("Normal, renewable, printed") << u"Normal"_s << true << true << 2;
    QTest::newRow("100%") << u"100%"_s << false << false << 2;
    QTest::newRow("100%, printed") << u"100%"_s << false << true << 2;
    QTest::newRow("Certif., printed") << u"Certif."_s << true << true << 1;
}

// Opens the preview from its menu and inspects the modal dialog while it is open. Then it either
// prints from the dialog or closes it and checks that nothing changed.
void TestPage::preview_showsWhatTheCommandPrints()
{
    QFETCH(QString, item);
    QFETCH(bool, renewable);
    QFETCH(bool, printFromPreview);
    QFETCH(int, pages);
    Fixture f;
    QToolButton *preview = f.page->previewButton();
    QCOMPARE(preview->toolTip(), u"Aperçu avant impression"_s);
    QCOMPARE(preview->accessibleName(), u"Aperçu avant impression"_s);
    QCOMPARE(preview->parentWidget(), f.button(u"normal"_s)->parentWidget()); // in "&Impression"
    QTest::keyClicks(f.memo(), u"Repos 3 jours"_s);
    if (renewable) {
        f.page->composer().setDrugText(u"KARDEGIC 75"_s);
        // Choice 0 of the renewal group makes the composed drug renewable before validation.
        f.page->composer().setChoice(ChoiceGroup::Arenouv, 0);
        f.page->composer().validate();
    }
    const QString memo = f.memo()->toPlainText();

    int shown = -1;
    QString title;
    QStringList visibleActions;
    // The zero-delay timer fires only once the dialog's modal loop is running, so the active modal
    // widget is the preview dialog.
    QTimer::singleShot(0, f.page.get(), [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        auto *widget = dialog->findChild<QPrintPreviewWidget *>();
        // Forces the preview to lay the document out now, so `pageCount` reflects what would
        // print.
        widget->updatePreview();
        shown = widget->pageCount();
        for (QAction *a : dialog->findChild<QToolBar *>()->actions())
            if (a->isVisible() && !a->text().isEmpty())
                visibleActions << a->text();
        if (printFromPreview)
            dialog->findChild<QAction *>(u"imprimerDepuisApercu"_s)->trigger();
        else
            dialog->reject();
    });
    // Blocks until the lambda above closes or prints from the dialog.
    menuItem(preview, item)->trigger();

    QCOMPARE(shown, pages);
    // The title ends with the kind of document: "Certificat", "Ordonnance 100%" or "Ordonnance".
    QVERIFY(title.endsWith(item == u"Certif."_s ? u"Certificat"_s
                           : item == u"100%"_s  ? u"Ordonnance 100%"_s
                                                : u"Ordonnance"_s));
    QVERIFY(visibleActions.contains(u"Imprimer"_s));
    // The dialog's built-in Print and Page setup actions, in their translated text, must be
    // hidden, leaving only the page's own "Imprimer" entry.
    QVERIFY(!visibleActions.contains(QCoreApplication::translate("QPrintPreviewDialog", "Print")));
    QVERIFY(!visibleActions.contains(QCoreApplication::translate("QPrintPreviewDialog", "Page setup")));
    if (!printFromPreview) {
        // Looking changes nothing.
        QVERIFY(f.files().isEmpty());
        QCOMPARE(f.archive.calls, 0);
        QCOMPARE(f.memo()->toPlainText(), memo);
        return;
    }
    // Printing from the preview writes as many files as the preview showed pages and empties the
    // memo.
    QCOMPARE(f.files().size(), pages);
    QVERIFY(f.memo()->toPlainText().isEmpty());
}

// The preview menu entries are enabled and disabled together with the matching print buttons.
void TestPage::preview_followsThePrintButtons()
{
    Fixture f;
    QToolButton *preview = f.page->previewButton();
    f.page->insertSeparator();
    QVERIFY(!menuItem(preview, u"Normal"_s)->isEnabled());
    QVERIFY(!menuItem(preview, u"Certif."_s)->isEnabled());
    QVERIFY(menuItem(preview, u"100%"_s)->isEnabled());
    f.page->tabChanged();
    QVERIFY(menuItem(preview, u"Normal"_s)->isEnabled());
    QVERIFY(menuItem(preview, u"Certif."_s)->isEnabled());
}

// Rows cover closing the header editor with OK or with its close box, with all, none or only the
// first of the eight identity fields typed, and the answer given to the question about keeping the
// sample lines.
void TestPage::sampleHeader_beforeTheFirstPrint_data()
{
    QTest::addColumn<QStringList>("typed"); // the six identity lines and two numbers, typed in the editor
    QTest::addColumn<bool>("okButton");     // else the close box
    QTest::addColumn<bool>("keepSample");   // the answer to "print the sample lines as they are?"
    QTest::addColumn<bool>("printed");

    const QStringList own{u"Docteur Anne ÉTIENNE"_s, u"Médecine générale - Faculté de Lyon"_s,
                          u"RPPS 10101010101"_s,     u"69003 LYON"_s,
                          u"12, cours Gambetta"_s,   u"Tél: 04 78 00 00 00"_s,
                          u"10003456786"_s,          u"751234568"_s};
    // All eight fields are typed, so no sample line remains, no question is asked and OK prints.
    QTest::newRow("own lines, OK") << own << true << false << true;
    QTest::newRow("own lines, close box") << own << false << false << false;
    QTest::newRow("sample kept, OK, Oui") << QStringList() << true << true << true;
    QTest::newRow("sample kept, OK, Non") << QStringList() << true << false << false;
    // Only the name is typed, so the remaining sample lines trigger the question, and Yes lets the
    // print go ahead.
    QTest::newRow("only the name, OK, Oui") << own.mid(0, 1) << true << true << true;
}

// Clicks Normal with the header guard on. The header editor opens modally, the queued lambda types
// the given lines and closes it, and the test then checks the questions asked, the saved header,
// the confirmed flag and the printed page.
void TestPage::sampleHeader_beforeTheFirstPrint()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, okButton);
    QFETCH(bool, keepSample);
    QFETCH(bool, printed);
    Fixture f(true);
    QTest::keyClicks(f.memo(), u"Repos 3 jours"_s);
    // The Yes is queued in advance for the question about keeping the sample lines; with no queued
    // answer the scripted prompter presumably answers No, as the rows expect.
    if (keepSample)
        f.prompter.queueYes();

    // The editor boxes of the identity: name, diploma, registration, town, street, telephone, the RPPS and
    // health insurance numbers.
    const auto box = [&](qsizetype i) {
        // Maps typed index to editor box. For example, i = 3, the town, maps to lineEdit(5), while
        // 6 and 7 are the two number fields.
        const int lines[] = {0, 1, 2, 5, 6, 7};
        if (i < 6)
            return f.headerEditor->lineEdit(lines[i]);
        return i == 6 ? f.headerEditor->rppsEdit() : f.headerEditor->assuranceMaladieEdit();
    };
    bool shown = false;
    // Runs inside the editor's modal loop, so the editor is visible when it starts.
    QTimer::singleShot(0, f.page.get(), [&] {
        shown = f.headerEditor->isVisible();
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QLineEdit *edit = box(i);
            edit->setFocus();
            // Ctrl+A selects the sample text, so the typed line replaces it instead of being
            // appended.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            typeText(edit, typed.at(i));
        }
        if (okButton)
            QTest::keyClick(f.headerEditor->lineEdit(0), Qt::Key_Return);
        else
            f.headerEditor->close();
    });
    f.button(u"normal"_s)->click();

    QVERIFY(shown);
    QCOMPARE(f.prompter.asked().first().kind, u"notice"_s); // the explanation comes first
    QVERIFY(f.prompter.asked().first().text.contains(u"lignes de l'exemple"_s));
    // Fewer than eight typed fields means some sample line is still present.
    const bool samplesLeft = typed.size() < 8;
    const bool asked = f.prompter.texts().filter(u"encore celles de l'exemple"_s).size() == 1;
    // The question is asked only after OK and only while sample lines remain. With one typed line
    // and OK, both hold, so exactly one question matches.
    QCOMPARE(asked, okButton && samplesLeft);
    if (typed.size() == 1) // the question names only the sample lines still there
        QVERIFY(!f.prompter.texts().filter(u"encore celles de l'exemple"_s).first().contains(typed.first()));
    // Whatever closed the editor, the lines typed are the header now.
    for (qsizetype i = 0; i < typed.size(); ++i)
        QCOMPARE(box(i)->text(), typed.at(i));
    // The editor's first box feeds `identifiant`, which keeps the sample default when nothing was
    // typed.
    QCOMPARE(f.header.identifiant, typed.isEmpty() ? shell::HeaderSettings().identifiant : typed.first());
    // The header counts as confirmed in the settings exactly when the print went ahead.
    QCOMPARE(readHeaderConfirmed(f.settings), printed);

    if (!printed) {
        QVERIFY(f.files().isEmpty());
        QCOMPARE(f.archive.calls, 0);
        QCOMPARE(f.memo()->toPlainText(), u"Repos 3 jours"_s);
        // Only the close box brings the notice that nothing was printed.
        if (!okButton)
            QVERIFY(
                f.prompter.notices().contains(u"L'en-tête n'a pas été confirmé : rien n'a été imprimé."_s));
        return;
    }
    // The page carries the lines the doctor typed in the editor.
    QCOMPARE(f.files().size(), 1);
    const QString text = f.text(f.files().first());
    for (const QString &line : typed)
        QVERIFY2(text.contains(line), qPrintable(text));
    QVERIFY(text.contains(u"Repos 3 jours"_s));

    // Confirmed once: the next print asks nothing.
    const qsizetype before = f.prompter.asked().size();
    QTest::keyClicks(f.memo(), u"Ordonnance suivante"_s);
    f.button(u"normal"_s)->click();
    QCOMPARE(f.prompter.asked().size(), before);
    QCOMPARE(f.files().size(), 2);
}

// With the header already confirmed in the settings, Certif. prints at once. The only prompt is
// one notice giving the PDF folder and file name, and a second print adds no prompt.
void TestPage::sampleHeader_confirmedBefore_printsAtOnce()
{
    Fixture f(true, true);
    QTest::keyClicks(f.memo(), u"Repos"_s);
    f.button(u"certif"_s)->click();
    QCOMPARE(f.files().size(), 1);
    // Nothing asked; the first print of the run that went to a PDF file says where it is, once.
    QCOMPARE(f.prompter.asked().size(), 1);
    const QString told = f.prompter.notices().value(0);
    // The folder is compared in native separators, as the notice shows it.
    QVERIFY2(told.contains(QDir::toNativeSeparators(f.pdfDir)) && told.contains(f.files().first()),
             qPrintable(told));
    QTest::keyClicks(f.memo(), u"Repos"_s);
    f.button(u"certif"_s)->click();
    QCOMPARE(f.files().size(), 2);
    QCOMPARE(f.prompter.asked().size(), 1);
}

// With name and telephone replaced, the notice quotes the remaining sample lines and the two
// sample numbers with their labels, but not the replaced ones.
void TestPage::sampleHeader_noticeQuotesOnlyTheLinesStillFromTheSample()
{
    Fixture f(true);
    const shell::HeaderSettings sample;
    f.header.identifiant = u"Docteur Claire MARTIN"_s;
    f.header.telephone = u"Tél: 04 78 00 00 00"_s;
    QTest::keyClicks(f.memo(), u"Repos"_s);
    // Closing the editor through its close box leaves the header unconfirmed, and the notice
    // checked below results.
    QTimer::singleShot(0, f.page.get(), [&] { f.headerEditor->close(); });
    f.button(u"normal"_s)->click();
    const QString notice = f.prompter.notices().value(0);
    QVERIFY2(notice.contains(sample.diplome) && notice.contains(sample.ville), qPrintable(notice));
    QVERIFY2(!notice.contains(sample.identifiant) && !notice.contains(sample.telephone), qPrintable(notice));
    QVERIFY2(notice.contains(u"N° RPPS : "_s + sample.rpps) &&
                 notice.contains(u"N° Assurance Maladie : "_s + sample.assuranceMaladie),
             qPrintable(notice));

    // Every line the practice's own, the sample's numbers kept: still the sample's, and only they are quoted.
    shell::HeaderSettings header;
    // Prefixing changes all six text lines, so only the unchanged numbers count as sample lines.
    for (QString *line : {&header.identifiant, &header.diplome, &header.securite, &header.ville,
                          &header.residence, &header.telephone})
        line->prepend(u"Cabinet "_s);
    // Each sample number is returned with its label; replacing them one at a time shrinks the list
    // from two to one to none.
    QCOMPARE(
        prescriptions::sampleIdentityLines(header),
        (QStringList{u"N° RPPS : "_s + sample.rpps, u"N° Assurance Maladie : "_s + sample.assuranceMaladie}));
    header.rpps = u"10003456786"_s;
    QCOMPARE(prescriptions::sampleIdentityLines(header),
             QStringList{u"N° Assurance Maladie : "_s + sample.assuranceMaladie});
    header.assuranceMaladie = u"751234568"_s;
    QVERIFY(prescriptions::sampleIdentityLines(header).isEmpty());
}

// The non-substitutable button carries a menu of reasons. Triggering one rewrites the drug line of
// the drug the caret is in, leaving the caret and the prompter untouched.
void TestPage::nonSubstitutable_buttonMarksTheCaretsDrug()
{
    Fixture f;
    auto *button = f.page->findChild<QToolButton *>(u"nonSubstituable"_s);
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), u"Non substituable"_s);
    QVERIFY(!button->toolTip().isEmpty());
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    QMenu *menu = button->menu();
    QVERIFY(menu);
    QStringList reasons;
    for (QAction *action : menu->actions())
        if (!action->isSeparator()) {
            QVERIFY2(!action->toolTip().isEmpty(), qPrintable(action->text()));
            reasons << action->objectName();
        }
    // Separators are skipped; the reasons must appear in this order, named by their object names.
    QCOMPARE(reasons, (QStringList{u"MTE"_s, u"EFG"_s, u"CIF"_s, u"substituable"_s}));

    f.memo()->setPlainText(
        u"- DOLIPRANE 1 g \n\n1 cp 3 fois par jour\n\n- LEVOTHYROX 75 \n\n1 cp le matin\n"_s);
    // Block 6 is "1 cp le matin", the dosage of the second drug, whose name line is block 4.
    QTextCursor cursor(f.memo()->document()->findBlockByNumber(6)); // the second drug's dosage
    f.memo()->setTextCursor(cursor);
    menu->findChild<QAction *>(u"MTE"_s)->trigger();
    // The marker and the reason go in front of the drug name on block 4, not on the caret's own
    // line.
    QCOMPARE(f.page->memoLines().at(4), u"- non substituable (MTE) LEVOTHYROX 75 "_s);
    QCOMPARE(f.memo()->textCursor().blockNumber(), 6); // the caret stays for the next line
    QVERIFY(f.prompter.asked().isEmpty());
}

// When the layout runs past the right edge, the preview warns as soon as it opens, before anything
// is printed, and it does not offer to print anyway. With a narrower spacing it says nothing.
void TestPage::preview_saysWhatFallsOffTheSheetWhenItOpens()
{
    Fixture f;
    f.margins.espacement = 500; // the widest spacing: the right column runs off the sheet
    QTest::keyClicks(f.memo(), u"Repos 3 jours"_s);
    qsizetype noticesWhenShown = -1;
    // The outer zero-delay timer starts inside the preview's modal loop; the inner 50 ms one then
    // counts the notices once the preview has had time to open and warn.
    QTimer::singleShot(0, f.page.get(), [&] {
        // The notice is given over the open preview, before the doctor prints anything.
        QTimer::singleShot(50, f.page.get(), [&] {
            noticesWhenShown = f.prompter.notices().size();
            if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
    });
    menuItem(f.page->previewButton(), u"Normal"_s)->trigger();
    QCOMPARE(noticesWhenShown, 1);
    const QString notice = f.prompter.notices().first();
    QVERIFY2(notice.contains(u"sortirait de la feuille"_s) && notice.contains(u"(bord droit)"_s),
             qPrintable(notice));
    QVERIFY(!notice.contains(u"Imprimer quand même"_s));
    // Opening and closing the preview writes no file.
    QVERIFY(f.files().isEmpty());
    // Within the sheet, the preview says nothing.
    f.prompter.clear();
    f.margins.espacement = 100;
    // Queued before the trigger; it fires inside the second dialog's modal loop and closes it.
    QTimer::singleShot(50, f.page.get(), [&] {
        if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    menuItem(f.page->previewButton(), u"Normal"_s)->trigger();
    QVERIFY(f.prompter.asked().isEmpty());
}

// Builds the application and runs the private slots in order; the moc include is needed because
// the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestPage)
#include "tst_page.moc"
