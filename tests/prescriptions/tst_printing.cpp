// Printing to real PDF files read back with pdftotext: pages, copies, positions, file names and failures.
#include "Fakes.h"
#include "PdfText.h"

#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/PageFit.h"
#include "prescriptions/PrintFonts.h"
#include "prescriptions/ui/PrintOutput.h"
#include "prescriptions/ui/PrintPreview.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace praxo::prescriptions::ui;
using namespace Qt::StringLiterals;
using test::PdfPage;
using test::PdfWord;

namespace {

// Keeps the order of show and close calls. A test can then check that the waiting notice opened
// and closed once around a print, and stayed untouched when a question stopped it.
class RecordingNotice final : public PrintNotice
{
public:
    QStringList events;
    void showNotice() override { events << u"show"_s; }
    void closeNotice() override { events << u"close"_s; }
};

// Prints through a real PDF device, refusing the jobs whose number is listed.
class RefusingOutput final : public PageOutput
{
public:
    explicit RefusingOutput(const QString &folder) : m_device(folder) {}
    QList<int> refused;
    bool printJob(const Page &page, const JobInfo &job, QString *error) override
    {
        // Jobs are counted from 1 and the count rises before the check, so refused = {2} lets the
        // first job through and stops the second, the duplicate of a two-copy print. A refused job
        // sets an error naming its title and returns false; every other job goes to the PDF folder
        // device.
        if (refused.contains(++m_jobs)) {
            *error = u"L'imprimante a refusé le travail d'impression « %1 »."_s.arg(job.title());
            return false;
        }
        return printPageJob(m_device, page, job, error);
    }
    // The sheet is A4 whichever jobs are refused, so layout and fitting match the ordinary PDF
    // output.
    std::optional<Sheet> sheet() override { return Sheet::a4(); }

private:
    PdfFolderDevice m_device;
    int m_jobs = 0;
};

// Members are built in declaration order, and this order relies on it. The settings file lives
// under home, the composer takes the prompter, patient and catalog, and print takes references to
// ten of the members above it. Moving a member below one of its users would hand that user an
// unbuilt object.
struct Fixture
{
    test::TemporaryHome home;
    QSettings settings{home.path() + u"/praxo.ini"_s, QSettings::IniFormat};
    platform::ScriptedPrompter prompter;
    test::FakePatient patient;
    test::FakeCatalog catalog;
    Composer composer{prompter, patient, catalog};
    test::MemoryArchive archive;
    PrintOutput output{settings};
    RecordingNotice notice;
    FontMetricsMeasurer measure;
    // The fixed clock dates every file 2024-03-12 and prints Le: 12/03/2024. Ages are reckoned
    // from it too, so a patient born 12/03/1948 is 76.
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 12), QTime(10, 30))};
    shell::HeaderSettings header;
    shell::MarginSettings margins;
    PrintCommands print{composer, patient,  archive, output, notice,
                        measure,  prompter, clock,   header, margins};
    QString pdfDir = home.path() + u"/pdf"_s;

    // Creating the folder and pointing the output at it makes every print a PDF file under pdfDir,
    // unless a test changes the folder.
    Fixture()
    {
        QDir().mkpath(pdfDir);
        output.setPdfFolder(pdfDir);
    }
    // Names come sorted, so expected lists put duplicata before original.
    QStringList files() const { return QDir(pdfDir).entryList(QDir::Files, QDir::Name); }
    QList<PdfPage> pdf(const QString &name) const { return test::readPdf(pdfDir + u"/"_s + name); }
    // The single page of a one-page file.
    PdfPage page(const QString &name) const
    {
        const auto pages = pdf(name);
        // Any other page count returns an empty page, so later finds fail rather than read the
        // wrong page.
        return pages.size() == 1 ? pages.first() : PdfPage();
    }
};

// File names follow the pattern name - document - date - copy, built from the fake patient and the
// fixed clock.
const QString original = u"MARTIN Élise - Ordonnance - 2024-03-12 - original.pdf"_s;
const QString duplicate = u"MARTIN Élise - Ordonnance - 2024-03-12 - duplicata.pdf"_s;
const QString association = u"Membre d'une association agréée par l'administration fiscale"_s;

// Where a layout position lands on an A4 PDF page.
QPointF fitted(QPointF layout)
{
    // Tests write expected positions in layout units. Mapping them through the same A4 fit the
    // printing uses gives PDF coordinates to compare with the positions read back.
    return PageFit::onto(Sheet::a4()).map(layout);
}

// Both coordinates must lie within the tolerance. On failure the found and expected points are
// logged, since QVERIFY alone shows only the expression.
bool near(const std::optional<QPointF> &found, QPointF expected, double tolerance = 1.0)
{
    if (!found) {
        qWarning() << "text not found, expected at" << expected;
        return false;
    }
    if (qAbs(found->x() - expected.x()) <= tolerance && qAbs(found->y() - expected.y()) <= tolerance)
        return true;
    qWarning() << "found at" << *found << "expected at" << expected;
    return false;
}

enum class Command { Normal, Cent, Certificat };

// A memo that puts every kind of item on the pages of each command: both zones of the two-zone form, a
// renewal mention, the association notice, the patient's lines under his name, the e-mail line.
void fillEveryItem(Fixture &f)
{
    f.header.email = u"cabinet.dupont@exemple.fr"_s;
    f.patient.known.sexe = u"Feminin"_s;
    f.patient.known.birth = QDate(1985, 11, 5);
    f.patient.known.weight = DatedMeasure{QDate(2024, 2, 1), u"61"_s};
    f.patient.known.height = DatedMeasure{QDate(2024, 2, 1), u"168"_s};
    f.composer.setMemoText(u"- DOLIPRANE 1 g \n1 cp 3 fois par jour pendant 5 jours\n<non 100%>\n"_s);
    f.composer.setDrugText(u"KARDEGIC 75"_s);
    f.composer.setChoice(ChoiceGroup::Arenouv, 1);
    f.composer.validate();
}

// A patient and a prescriber with everything a pharmacist looks for, and a line marked non-substitutable.
void fillPharmacistFacts(Fixture &f)
{
    f.header.rpps = u"10003456786"_s;
    f.header.assuranceMaladie = u"751234568"_s;
    f.header.email = u"cabinet.dupont@exemple.fr"_s;
    f.patient.known.sexe = u"Masculin"_s;
    f.patient.known.birth = QDate(1948, 3, 12);
    f.patient.known.weight = DatedMeasure{QDate(2024, 1, 10), u"72"_s};
    f.patient.known.height = DatedMeasure{QDate(2023, 9, 1), u"175"_s};
    f.composer.setMemoText(u"- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) \n\n"
                           "1 cp 3 fois par jour pendant 5 jours\n"_s);
}

bool run(Fixture &f, Command command)
{
    switch (command) {
    case Command::Normal:
        return f.print.printNormal();
    case Command::Cent:
        return f.print.printCent();
    case Command::Certificat:
        return f.print.printCertificate();
    }
    // Reached only if command holds a value outside the three enumerators.
    return false;
}

DocumentKind kindOf(Command command)
{
    return command == Command::Normal ? DocumentKind::Ordonnance
           : command == Command::Cent ? DocumentKind::Ordonnance100
                                      : DocumentKind::Certificat;
}

// 595 x 842 points, 210 x 297 mm.
bool isA4(const QSizeF &pixels)
{
    // Page sizes come in 300-dpi pixels: 210 mm is 2480.3 pixels and 297 mm is 3507.9, hence the
    // two-pixel tolerance.
    return qAbs(pixels.width() - 2480) < 2 && qAbs(pixels.height() - 3508) < 2;
}

// Every word and every drop of ink at least 4 mm inside each edge of an A4 page.
bool insideTheSafeArea(const QString &file)
{
    const auto pages = test::readPdf(file);
    const auto images = test::renderPdf(file, 75);
    // A missing file, or a render whose page count differs from the text's, fails the check.
    if (pages.isEmpty() || images.size() != pages.size()) {
        qWarning() << "unreadable" << file;
        return false;
    }
    const double edge = millimetres(4);
    for (const PdfPage &page : pages) {
        if (!isA4(page.size)) {
            qWarning() << "not A4:" << page.size;
            return false;
        }
        const QRectF safe = QRectF(QPointF(0, 0), page.size).adjusted(edge, edge, -edge, -edge);
        for (const PdfWord &w : page.words)
            if (!safe.contains(w.box)) {
                qWarning() << w.text << w.box << "outside" << safe;
                return false;
            }
    }
    const int band = int(4 / 25.4 * 75); // pixels at 75 dpi
    for (const QImage &image : images)
        for (int y = 0; y < image.height(); ++y) {
            // Each rendered pixel is read as one grey byte, with 0 as black.
            const uchar *row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                const bool inBand =
                    x < band || y < band || x >= image.width() - band || y >= image.height() - band;
                if (inBand && row[x] < 160) {
                    qWarning() << "ink at" << x << y << "of" << image.size() << "at 75 dpi";
                    return false;
                }
            }
        }
    return true;
}

} // namespace

// Each slot builds its own Fixture, so every test starts with an empty PDF folder, archive and
// prompter.
class TestPrinting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normal_withoutRenewal_onePage();
    void normal_withRenewal_addsDuplicata();
    void normal_emptyMemo();
    void header_widerLineCentredOnTheDefault();
    void marginsAndScales_moveTheText_data();
    void marginsAndScales_moveTheText();
    void cent_twoSeparators();
    void certificate();
    void fonts_embeddedAndSelectable();
    void sheet_extremeSettings_data();
    void sheet_extremeSettings();
    void cent_duplicataClearOfTheRules_data();
    void cent_duplicataClearOfTheRules();
    void preview_paintsWhatPrints_data();
    void preview_paintsWhatPrints();
    void readmeSamples();
    void printerMargins_pageFitsThePrintableArea();
    void pdfFiles_neverOverwritten();
    void pdfFiles_patientNameCannotLeaveTheFolder();
    void failure_missingPdfFolder_keepsMemo();
    void failure_noSuchPrinter_keepsMemo();
    void failure_secondCopyRefused_keepsMemo();
    void failure_archive_printsNothing();
    void mentions_patientAndPrescriberOnEveryDocument_data();
    void mentions_patientAndPrescriberOnEveryDocument();
    void childWithoutWeight_askedStoredAndPrinted();
    void childWithoutWeight_stoppedOrLeftEmpty();
};

void TestPrinting::normal_withoutRenewal_onePage()
{
    Fixture f;
    // The second memo line is empty, so the third line lands at 1520 and the fourth at 1580: at
    // the default settings, lines step 60 layout units down from 1400.
    f.composer.setMemoText(u"- AMOXICILLINE 1 g \n\n1 cp matin et soir pendant 8 jours\nquatrième ligne\n"_s);
    QVERIFY(f.print.printNormal());

    QCOMPARE(f.files(), QStringList{original});
    const PdfPage p = f.page(original);
    QVERIFY(isA4(p.size));
    QVERIFY(near(p.find(u"- AMOXICILLINE 1 g"_s), fitted({350, 1400})));
    QVERIFY(near(p.find(u"1 cp matin et soir pendant 8 jours"_s), fitted({350, 1520})));
    QVERIFY(near(p.find(u"quatrième ligne"_s), fitted({350, 1580})));
    QVERIFY(near(p.find(u"MARTIN Élise"_s), fitted({1250, 1000})));
    QVERIFY(near(p.find(f.header.identifiant), fitted({280, 100})));
    QVERIFY(near(p.find(u"Le: 12/03/2024"_s), fitted({1950, 400})));
    QVERIFY(!p.find(u"DUPLICATA"_s));

    // A successful print empties the memo and archives its text with line ends turned into CR LF.
    // It also shows and closes the notice, and asks nothing.
    QVERIFY(f.composer.memoText().isEmpty());
    QCOMPARE(f.archive.records.value(42).prescription,
             u"- AMOXICILLINE 1 g \r\n\r\n1 cp matin et soir pendant 8 jours\r\nquatrième ligne\r\n"_s);
    QCOMPARE(f.archive.records.value(42).nomPrenom, u"MARTIN Élise"_s);
    QCOMPARE(f.notice.events, (QStringList{u"show"_s, u"close"_s}));
    QVERIFY(f.prompter.asked().isEmpty());
}

void TestPrinting::normal_withRenewal_addsDuplicata()
{
    Fixture f;
    f.composer.setDrugText(u"KARDEGIC 75"_s);
    f.composer.setChoice(ChoiceGroup::Arenouv, 1);
    f.composer.validate();
    // The validated line carries a renewal, which adds a duplicate: two files, with the duplicata
    // sorting first. The DUPLICATA mark is on the copy only, while the renewal mention, drug line
    // and name sit at the same places on both.
    QVERIFY(f.print.printNormal());

    QCOMPARE(f.files(), (QStringList{duplicate, original}));
    const PdfPage first = f.page(original);
    const PdfPage copy = f.page(duplicate);
    QVERIFY(near(first.find(u"Ordonnance à renouveler: 2 fois"_s), fitted({1200, 3300})));
    QVERIFY(!first.find(u"DUPLICATA"_s));
    QVERIFY(near(copy.find(u"DUPLICATA"_s), fitted({1250, 1200})));
    QVERIFY(near(copy.find(u"Ordonnance à renouveler: 2 fois"_s), fitted({1200, 3300})));
    QVERIFY(near(copy.find(u"- KARDEGIC 75"_s), fitted({350, 1400})));
    QVERIFY(near(copy.find(u"MARTIN Élise"_s), fitted({1250, 1000})));
    // The renewal mention outlives the print.
    QCOMPARE(f.composer.renewalMention(), u"Ordonnance à renouveler: 2 fois"_s);
}

void TestPrinting::normal_emptyMemo()
{
    Fixture f;
    // An empty memo still prints a page with the name and the association notice, and still
    // archives an empty prescription.
    QVERIFY(f.print.printNormal());
    const PdfPage p = f.page(original);
    QVERIFY(near(p.find(u"MARTIN Élise"_s), fitted({1250, 1000})));
    QVERIFY(near(p.find(association), fitted({400, 3500})));
    QVERIFY(f.archive.records.contains(42));
    QCOMPARE(f.archive.records.value(42).prescription, QString());
}

void TestPrinting::header_widerLineCentredOnTheDefault()
{
    Fixture f;
    f.header.identifiant = u"Docteur Jean-Baptiste DUPONT-MARTIN"_s;
    f.margins.gauche = 250; // room on the left for the wider line
    QVERIFY(f.print.printCertificate());
    const PdfPage p = f.page(u"MARTIN Élise - Certificat - 2024-03-12 - original.pdf"_s);
    const auto start = p.find(f.header.identifiant);
    QVERIFY(start);
    // The drawn line's centre falls where the default line's centre falls: 380 + W(default) / 2, fitted
    // onto the sheet with everything else.
    const double scale = PageFit::onto(Sheet::a4()).scale;
    const FontSpec font{12, true, false, false};
    const double centre =
        fitted({380 + f.measure.width(shell::HeaderSettings().identifiant, font) / 2, 0}).x();
    // The measured width is in layout units, and the fit's scale turns it into PDF units like the
    // position that was found.
    const double width = f.measure.width(f.header.identifiant, font) * scale;
    QVERIFY(qAbs(start->x() + width / 2 - centre) <= 1.0);
    // The last word on the same line (its top within 2 of the first word's) must end where the
    // measured width says, within 3, so the drawn line is as wide as measured.
    const PdfWord *last = nullptr;
    for (const auto &w : p.words)
        if (w.text == u"DUPONT-MARTIN"_s && qAbs(w.box.top() - start->y()) < 2)
            last = &w;
    QVERIFY(last);
    QVERIFY(qAbs(last->box.right() - (start->x() + width)) <= 3.0);
}

void TestPrinting::marginsAndScales_moveTheText_data()
{
    QTest::addColumn<shell::MarginSettings>("margins");
    QTest::addColumn<QPoint>("line3");
    QTest::addColumn<QPoint>("name");
    QTest::addColumn<QPoint>("renewal");
    QTest::addColumn<QPoint>("ville");
    QTest::addColumn<QPoint>("identifiant");

    QTest::newRow("no side margins") << shell::MarginSettings{0, 0, 50, 100, 100} << QPoint(200, 1580)
                                     << QPoint(1250, 1000) << QPoint(1200, 3300) << QPoint(1900, 100)
                                     << QPoint(130, 100);
    QTest::newRow("defaults") << shell::MarginSettings{} << QPoint(350, 1580) << QPoint(1250, 1000)
                              << QPoint(1200, 3300) << QPoint(1750, 100) << QPoint(280, 100);
    QTest::newRow("bottom margin 100")
        << shell::MarginSettings{150, 150, 100, 100, 100} << QPoint(350, 1580) << QPoint(1250, 1000)
        << QPoint(1200, 3100) << QPoint(1750, 100) << QPoint(280, 100);
    QTest::newRow("scales") << shell::MarginSettings{0, 0, 150, 105, 110} << QPoint(210, 1540 + 3 * 66)
                            << QPoint(1312, 1100) << QPoint(1260, 3850 - 600) << QPoint(1995, 110)
                            << QPoint(136, 110);
    QTest::newRow("scales and margins")
        << shell::MarginSettings{100, 50, 150, 105, 110} << QPoint(310, 1540 + 3 * 66) << QPoint(1312, 1100)
        << QPoint(1260, 3850 - 600) << QPoint(1945, 110) << QPoint(236, 110);
}

void TestPrinting::marginsAndScales_moveTheText()
{
    QFETCH(shell::MarginSettings, margins);
    QFETCH(QPoint, line3);
    QFETCH(QPoint, name);
    QFETCH(QPoint, renewal);
    QFETCH(QPoint, ville);
    QFETCH(QPoint, identifiant);
    Fixture f;
    f.margins = margins;
    f.composer.setMemoText(u"ligne0\nligne1\nligne2\nligne3 AMOXICILLINE\n"_s);
    f.composer.setDrugText(u"X"_s);
    f.composer.setChoice(ChoiceGroup::Arenouv, 1);
    f.composer.validate();
    QVERIFY(f.print.printNormal());

    for (const QString &file : {original, duplicate}) {
        const PdfPage p = f.page(file);
        QVERIFY(near(p.find(u"ligne3 AMOXICILLINE"_s), fitted(line3)));
        QVERIFY(near(p.find(u"MARTIN Élise"_s), fitted(name)));
        QVERIFY(near(p.find(u"Ordonnance à renouveler: 2 fois"_s), fitted(renewal)));
        QVERIFY(near(p.find(u"75000 PARIS"_s), fitted(ville)));
        QVERIFY(near(p.find(f.header.identifiant), fitted(identifiant)));
    }
}

void TestPrinting::cent_twoSeparators()
{
    Fixture f;
    f.composer.setMemoText(
        u"- DOLIPRANE \n\n<non 100%>\n- KARDEGIC \n<non 100%>\n- SPASFON \n2 cps le soir\n"_s);
    f.composer.insertSeparator(); // the buttons come back at the end of the print
    // Chopping off the separator text that insertSeparator appended leaves the memo as first
    // typed, with its two separators, while the buttons stay disabled until the print ends.
    f.composer.setMemoText(f.composer.memoText().chopped(u"<non 100%>\n"_s.size()));
    QVERIFY(!f.composer.printButtonsEnabled());
    QVERIFY(f.print.printCent());
    QVERIFY(f.composer.printButtonsEnabled());
    // The expected top of the mark follows the measured line height of its font, so the
    // expectation tracks the font in use.
    const double duplicataTop = std::floor(595 - 4 - f.measure.lineHeight({14, true, true, false}));

    const QString first = u"MARTIN Élise - Ordonnance 100% - 2024-03-12 - original.pdf"_s;
    const QString copy = u"MARTIN Élise - Ordonnance 100% - 2024-03-12 - duplicata.pdf"_s;
    QCOMPARE(f.files(), (QStringList{copy, first}));
    for (const QString &file : {first, copy}) {
        const PdfPage p = f.page(file);
        QVERIFY(near(p.find(u"Prescriptions relatives au traitement"_s), fitted({450, 670})));
        QVERIFY(near(p.find(u"- DOLIPRANE"_s), fitted({300, 900})));
        QVERIFY(
            near(p.find(u"<non 100%>"_s), fitted({300, 1040}))); // the first separator is an ordinary line
        QVERIFY(near(p.find(u"- KARDEGIC"_s), fitted({300, 1110})));
        QVERIFY(near(p.find(u"Prescriptions sans relation avec"_s), fitted({450, 1020 + 280})));
        QVERIFY(near(p.find(u"- SPASFON"_s), fitted({300, 1230 + 350})));
        QVERIFY(near(p.find(u"2 cps le soir"_s), fitted({300, 1230 + 420})));
        QVERIFY(near(p.find(association), fitted({400, 3500})));
        // The dividing separator is not printed, so the single separator in the text is the first
        // one. The association notice also appears only once.
        QCOMPARE(p.text().count(u"<non 100%>"_s), 1);
        QCOMPARE(p.text().count(u"Membre d'une association"_s), 1);
        QVERIFY(near(p.find(u"MARTIN Élise"_s), fitted({1950 - 150, 455}))); // in the header's corner
    }
    QVERIFY(!f.page(first).find(u"DUPLICATA"_s));
    // Raised from 550 so that the first rule no longer crosses it.
    QVERIFY(near(f.page(copy).find(u"DUPLICATA"_s), fitted({1400, duplicataTop})));
    // The archive keeps the dividing separator, with CR LF line ends.
    QVERIFY(f.archive.records.value(42).prescription.contains(u"\r\n<non 100%>\r\n- SPASFON \r\n"_s));
}

void TestPrinting::certificate()
{
    Fixture f;
    f.composer.setMemoText(u"ne présente pas de contre-indication\nà la pratique du tennis."_s);
    // The inserted separator prints on the certificate as an ordinary memo line, at 1740 under the
    // two typed lines. enablePrintButtons restores the buttons, which insertSeparator leaves
    // disabled.
    f.composer.insertSeparator();
    f.composer.enablePrintButtons();
    QVERIFY(f.print.printCertificate());

    const QString file = u"MARTIN Élise - Certificat - 2024-03-12 - original.pdf"_s;
    QCOMPARE(f.files(), QStringList{file});
    const PdfPage p = f.page(file);
    QVERIFY(near(p.find(u"Je soussigné Docteur Jean DUPONT Déclare avoir examiné M(me)MARTIN Élise"_s),
                 fitted({350, 1300})));
    const auto follows = p.find(u"et constaté ce qui suit:"_s);
    // The follow-on line starts a little right of the body's left edge, between 350 and 370, one
    // 70-unit step below the first line; the body lines below also step by 70.
    QVERIFY(follows && follows->x() > fitted({350, 0}).x() && follows->x() < fitted({370, 0}).x() &&
            qAbs(follows->y() - fitted({0, 1370}).y()) <= 1);
    QVERIFY(near(p.find(u"ne présente pas de contre-indication"_s), fitted({350, 1600})));
    QVERIFY(near(p.find(u"à la pratique du tennis."_s), fitted({350, 1670})));
    QVERIFY(near(p.find(u"<non 100%>"_s), fitted({350, 1740})));
    QVERIFY(near(p.find(u"Certificat fait à la demande de l'intéressé(e) et remis en main propre"_s),
                 fitted({350, 3350})));
    QVERIFY(near(p.find(u"pour faire valoir ce que de droit."_s), fitted({350, 3420})));
    QVERIFY(!p.find(u"DUPLICATA"_s));

    // Certificates are not archived, yet the memo is still emptied.
    QCOMPARE(f.archive.calls, 0);
    QVERIFY(f.composer.memoText().isEmpty());
}

void TestPrinting::fonts_embeddedAndSelectable()
{
    Fixture f;
    f.composer.setDrugText(u"X"_s);
    // Even with choice 0 of the renewal group a duplicate is written here, and the font check
    // reads it for its four faces.
    f.composer.setChoice(ChoiceGroup::Arenouv, 0);
    f.composer.validate();
    QVERIFY(f.print.printNormal());

    // The duplicate uses the four faces: regular lines, bold header and name, italic notices, the mark.
    const auto fonts = test::pdfFontTable(f.pdfDir + u"/"_s + duplicate);
    QStringList names;
    // Every font must be embedded. The names are compared after sorting, with duplicates dropped
    // because a face may be listed more than once.
    for (const auto &font : fonts) {
        QVERIFY2(font.embedded, qPrintable(font.name));
        names << font.name;
    }
    // The family name is compared with its spaces removed, as in the PDF font names. Either of two
    // serif families is accepted, whichever the machine provides.
    const QString family = printFamily().remove(u' ');
    QVERIFY2(family == u"TimesNewRoman"_s || family == u"LiberationSerif"_s, qPrintable(family));
    names.sort();
    // The empty face stands for the regular weight, whose PDF name is the bare family.
    const QStringList faces{u"-Bold"_s, u"-BoldItalic"_s, u"-Italic"_s, QString()};
    QStringList expected;
    for (const QString &face : faces)
        expected << family + face;
    expected.sort();
    names.removeDuplicates();
    QCOMPARE(names, expected);

    // The text reads back in reading order, accents and all.
    f.composer.setMemoText(u"première ligne\ndeuxième ligne\ntroisième ligne"_s);
    QVERIFY(f.print.printCertificate());
    QProcess text;
    // With '-', pdftotext writes to standard output. Each expected line must be found after the
    // previous one; a missing line gives indexOf's -1, which fails against the starting value of
    // -1.
    text.start(u"pdftotext"_s,
               {f.pdfDir + u"/MARTIN Élise - Certificat - 2024-03-12 - original.pdf"_s, u"-"_s});
    QVERIFY(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    qsizetype at = -1;
    for (const QString &line :
         {u"Je soussigné Docteur Jean DUPONT Déclare avoir examiné M(me)MARTIN Élise"_s,
          u"et constaté ce qui suit:"_s, u"première ligne"_s, u"deuxième ligne"_s, u"troisième ligne"_s,
          u"Certificat fait à la demande de l'intéressé(e) et remis en main propre"_s,
          u"pour faire valoir ce que de droit."_s, association}) {
        const qsizetype next = out.indexOf(line);
        QVERIFY2(next > at, qPrintable(line + u"\n"_s + out));
        at = next;
    }
}

void TestPrinting::mentions_patientAndPrescriberOnEveryDocument_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("Normal") << Command::Normal;
    QTest::newRow("100%") << Command::Cent;
    QTest::newRow("Certif.") << Command::Certificat;
}

void TestPrinting::mentions_patientAndPrescriberOnEveryDocument()
{
    QFETCH(Command, command);
    Fixture f;
    fillPharmacistFacts(f);
    // Nothing is asked: on the fixed clock the man is 76, and his weight from 10/01/2024 is recent
    // enough for an adult.
    QVERIFY(run(f, command));
    QVERIFY(f.prompter.asked().isEmpty());
    QVERIFY(!f.files().isEmpty());
    // The mention is part of the text: the last prescription's viewer shows it from the archive.
    if (command != Command::Certificat)
        QVERIFY(f.archive.records.value(f.patient.number)
                    .prescription.startsWith(u"- non substituable (MTE) PARACÉTAMOL 1000 mg"_s));

    for (const QString &file : f.files()) {
        const QString path = f.pdfDir + u"/"_s + file;
        const PdfPage page = f.page(file);
        const QString text = page.text();
        // Each file must carry the name, the identity and measures lines, both prescriber numbers,
        // the e-mail line and the marked drug line. The height typed as 175 is printed with cm
        // added.
        for (const QString &said :
             {u"MARTIN Élise"_s, u"Homme, né le 12/03/1948, 76 ans"_s, u"Poids : 72 kg, taille : 175 cm"_s,
              u"N° RPPS : 10003456786"_s, u"N° AM : 751234568"_s, u"E-mail : cabinet.dupont@exemple.fr"_s,
              u"- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE)"_s})
            QVERIFY2(text.contains(said), qPrintable(file + u": "_s + said + u"\n"_s + text));
        // The mentions read under the name (on the certificate, under the sentence that names him).
        const auto name = page.find(command == Command::Certificat ? u"Je soussigné"_s : u"MARTIN Élise"_s);
        const auto mention = page.find(u"Homme, né le 12/03/1948, 76 ans"_s);
        QVERIFY(name && mention);
        QVERIFY2(mention->y() > name->y(), qPrintable(file));
        QVERIFY2(insideTheSafeArea(path), qPrintable(file));

        // readBarcodes returns nothing when its tools cannot run, which fails with its own
        // message. Each page must give one entry holding exactly the two numbers, sorted so their
        // order on the page does not matter.
        const auto codes = test::readBarcodes(path);
        QVERIFY2(codes, "pdftoppm or zbarimg cannot run");
        QCOMPARE(codes->size(), 1);
        QStringList read = codes->first();
        read.sort();
        QCOMPARE(read, (QStringList{u"10003456786"_s, u"751234568"_s}));
    }
}

void TestPrinting::childWithoutWeight_askedStoredAndPrinted()
{
    Fixture f;
    f.patient.known.sexe = u"Feminin"_s;
    f.patient.known.birth = QDate(2020, 1, 5);
    f.patient.known.weight = DatedMeasure{QDate(2024, 1, 20), u"15"_s}; // seven weeks old: too old
    f.composer.setMemoText(u"- AMOXICILLINE 250 mg/5 ml \n"_s);
    // Two answers are queued. The word is refused with a notice; then 16,5 is accepted, stored
    // with the clock's date and printed with kg added.
    f.prompter.queueInput(u"seize"_s);
    f.prompter.queueInput(u"16,5"_s);
    QVERIFY(f.print.printNormal());

    const auto &asked = f.prompter.asked();
    QCOMPARE(asked.size(), 3); // the question, the notice on a word, the question again
    QCOMPARE(asked.at(0).kind, u"input"_s);
    QVERIFY2(asked.at(0).text.contains(u"MARTIN Élise a 4 ans"_s), qPrintable(asked.at(0).text));
    QCOMPARE(asked.at(1).kind, u"notice"_s);
    QVERIFY2(asked.at(1).text.contains(u"« seize » n'est pas un poids"_s), qPrintable(asked.at(1).text));
    QCOMPARE(f.patient.storedWeights, (QList<DatedMeasure>{{QDate(2024, 3, 12), u"16,5"_s}}));

    const QString text = f.page(original).text();
    QVERIFY2(text.contains(u"Femme, née le 05/01/2020, 4 ans"_s) && text.contains(u"Poids : 16,5 kg"_s),
             qPrintable(text));

    // Weighed today: the next print asks nothing.
    f.prompter.clear();
    f.composer.setMemoText(u"- AMOXICILLINE 250 mg/5 ml \n"_s);
    QVERIFY(f.print.printCent());
    QVERIFY(f.prompter.asked().isEmpty());
    QCOMPARE(f.patient.storedWeights.size(), 1);
}

void TestPrinting::childWithoutWeight_stoppedOrLeftEmpty()
{
    Fixture f;
    f.patient.known.birth = QDate(2020, 1, 5);
    const QString memo = u"- AMOXICILLINE 250 mg/5 ml \n"_s;
    f.composer.setMemoText(memo);

    // Cancelled: nothing archived, printed or stored.
    f.prompter.queueInput(std::nullopt);
    QVERIFY(!f.print.printCertificate());
    QVERIFY(f.files().isEmpty());
    QCOMPARE(f.archive.calls, 0);
    QCOMPARE(f.composer.memoText(), memo);
    QVERIFY(f.patient.storedWeights.isEmpty());

    // The weight cannot be stored: said, nothing printed.
    f.patient.failWeight = true;
    f.prompter.queueInput(u"16"_s);
    QVERIFY(!f.print.printNormal());
    QVERIFY(f.prompter.notices().last().contains(u"n'a pas pu être enregistré"_s));
    QVERIFY(f.files().isEmpty());
    QCOMPARE(f.composer.memoText(), memo);

    // Left empty: the doctor prints without the weight.
    f.prompter.queueInput(u""_s);
    QVERIFY(f.print.printNormal());
    const QString text = f.page(original).text();
    // With no sex known the line reads Né(e), and no Poids line is printed.
    QVERIFY2(text.contains(u"Né(e) le 05/01/2020, 4 ans"_s) && !text.contains(u"Poids"_s), qPrintable(text));
}

void TestPrinting::sheet_extremeSettings_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<shell::MarginSettings>("margins");
    QTest::addColumn<QString>("warning"); // the edge the question names, empty when none is asked

    // The ends of every track bar of "Marges (mm)".
    const QList<std::tuple<const char *, shell::MarginSettings, QString>> settings = {
        {"defaults", {}, QString()},
        {"margins 0", {0, 0, 0, 100, 100}, QString()},
        {"margins 600", {600, 600, 600, 100, 100}, QString()},
        {"spacing 500", {150, 150, 50, 500, 100}, u"(bord droit)"_s},
        {"line spacing 200", {150, 150, 50, 100, 200}, u"(bas de la feuille)"_s},
        {"everything at its top", {600, 600, 600, 500, 200}, u"(bord droit)"_s},
    };
    // Every command is paired with every setting, giving 18 rows named command, setting.
    const std::pair<const char *, Command> commands[] = {
        {"Normal", Command::Normal}, {"100%", Command::Cent}, {"Certif.", Command::Certificat}};
    for (const auto &[commandName, command] : commands)
        for (const auto &[name, margins, warning] : settings)
            QTest::addRow("%s, %s", commandName, name) << command << margins << warning;
}

void TestPrinting::sheet_extremeSettings()
{
    QFETCH(Command, command);
    QFETCH(shell::MarginSettings, margins);
    QFETCH(QString, warning);
    Fixture f;
    f.margins = margins;
    fillEveryItem(f);
    const QString memo = f.composer.memoText();

    // Settings that fit print at once, ask nothing and keep every file inside the 4 mm safe area.
    if (warning.isEmpty()) {
        QVERIFY(run(f, command));
        QVERIFY(f.prompter.asked().isEmpty());
        QVERIFY(!f.files().isEmpty());
        for (const QString &file : f.files())
            QVERIFY2(insideTheSafeArea(f.pdfDir + u"/"_s + file), qPrintable(file));
        return;
    }

    // Said before anything is archived or printed; "Non" leaves everything as it was.
    f.prompter.queueNo();
    QVERIFY(!run(f, command));
    QCOMPARE(f.prompter.asked().size(), 1);
    const QString question = f.prompter.asked().first().text;
    QVERIFY2(question.contains(u"sortirait de la feuille"_s) && question.contains(warning),
             qPrintable(question));
    QVERIFY(question.endsWith(u"Imprimer quand même ?"_s));
    QVERIFY(f.files().isEmpty());
    QCOMPARE(f.archive.calls, 0);
    QVERIFY(f.notice.events.isEmpty());
    QCOMPARE(f.composer.memoText(), memo);

    // Answering yes prints despite the overflow, and the memo is emptied. The certificate gives
    // one file; each form gives two, because the validated line carries a renewal.
    f.prompter.queueYes();
    QVERIFY(run(f, command));
    QCOMPARE(f.files().size(), command == Command::Certificat ? 1 : 2);
    QVERIFY(f.composer.memoText().isEmpty());
}

void TestPrinting::cent_duplicataClearOfTheRules_data()
{
    QTest::addColumn<int>("intervalle");
    QTest::newRow("100 %") << 100;
    QTest::newRow("110 %") << 110;
    QTest::newRow("150 %") << 150;
}

void TestPrinting::cent_duplicataClearOfTheRules()
{
    QFETCH(int, intervalle);
    Fixture f;
    f.margins.intervalle = intervalle;
    f.composer.setMemoText(u"- DOLIPRANE \n"_s);
    f.prompter.queueYes(); // larger line spacings may push the foot off the sheet
    QVERIFY(f.print.printCent());
    const QString file = f.pdfDir + u"/MARTIN Élise - Ordonnance 100% - 2024-03-12 - duplicata.pdf"_s;
    const auto pages = test::readPdf(file);
    // Rendered at 150 dpi, so each row y is doubled into the 300-dpi pixels that the word boxes
    // use.
    const auto images = test::renderPdf(file, 150);
    QCOMPARE(images.size(), 1);

    // The rules are the rows dark across more than half the page, in 300-dpi pixels.
    const QImage &image = images.first();
    QList<std::pair<double, double>> rules;
    // A row counts as part of a rule when more than half its pixels are darker than 128. A row
    // touching the previous band extends it, so each rule becomes one band from top to bottom.
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        int dark = 0;
        for (int x = 0; x < image.width(); ++x)
            dark += row[x] < 128;
        if (dark < image.width() / 2)
            continue;
        if (!rules.isEmpty() && rules.last().second == 2.0 * y)
            rules.last().second = 2.0 * (y + 1);
        else
            rules.append({2.0 * y, 2.0 * (y + 1)});
    }
    QCOMPARE(rules.size(), 2);

    const PdfWord *mark = nullptr;
    for (const PdfWord &w : pages.first().words)
        if (w.text == u"DUPLICATA"_s)
            mark = &w;
    QVERIFY(mark);
    for (const auto &[top, bottom] : rules)
        QVERIFY2(mark->box.bottom() < top || mark->box.top() > bottom,
                 qPrintable(u"DUPLICATA %1-%2, rule %3-%4"_s.arg(mark->box.top())
                                .arg(mark->box.bottom())
                                .arg(top)
                                .arg(bottom)));
    // Besides clearing both rules, the mark must sit entirely above the first one.
    QVERIFY(mark->box.bottom() < rules.first().first);
}

void TestPrinting::preview_paintsWhatPrints_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("Normal") << Command::Normal;
    QTest::newRow("100%") << Command::Cent;
    QTest::newRow("Certif.") << Command::Certificat;
}

void TestPrinting::preview_paintsWhatPrints()
{
    QFETCH(Command, command);
    Fixture f;
    fillEveryItem(f);
    const QString previewFile = f.home.path() + u"/apercu.pdf"_s;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        setUpForSheet(printer, Sheet::a4());
        printer.setOutputFileName(previewFile);
        paintPages(printer, f.print.pages(kindOf(command)));
    }
    QVERIFY(run(f, command));

    const auto preview = test::readPdf(previewFile);
    QStringList files = f.files();
    // Originals sort first, to match the preview's page order of original then duplicate.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.endsWith(u"original.pdf"_s) && !b.endsWith(u"original.pdf"_s);
    });
    QCOMPARE(preview.size(), files.size()); // both copies where there are two
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PdfPage printed = f.page(files.at(i));
        const PdfPage shown = preview.at(i);
        QCOMPARE(shown.size, printed.size);
        // The words must match in number, text and order, each within half a unit of the printed
        // left and top.
        QCOMPARE(shown.words.size(), printed.words.size());
        for (qsizetype w = 0; w < shown.words.size(); ++w) {
            QCOMPARE(shown.words.at(w).text, printed.words.at(w).text);
            QVERIFY(qAbs(shown.words.at(w).box.left() - printed.words.at(w).box.left()) < 0.5);
            QVERIFY(qAbs(shown.words.at(w).box.top() - printed.words.at(w).box.top()) < 0.5);
        }
    }
}

// A practice's real-looking prescriptions, on the sheet at the default settings. With PRAXO_PRINT_SAMPLES
// naming a folder, their PDF files are left there for the README's pictures (scripts/print-samples.sh).
void TestPrinting::readmeSamples()
{
    Fixture f;
    f.header = {u"Docteur Claire MOREAU"_s,
                u"Médecine Générale - Diplômée de la Faculté de Lyon"_s,
                u"N° d'inscription: 69 1 23456 7"_s,
                u"Consultations sur rendez-vous"_s,
                u"Visites à domicile le matin"_s,
                u"69003 LYON"_s,
                u"12, cours Gambetta"_s,
                u"Tél: 04 78 00 00 00"_s,
                0,
                u"10691234560"_s,
                u"691234561"_s,
                u"cabinet.moreau@exemple.fr"_s};
    f.patient.name = u"BERNARD Louise"_s;
    // Each call validates one drug line with its three dosage choices and a renewal. Both prints
    // therefore make two copies, four files in all.
    const auto validate = [&](const QString &drug, int nombre, int horaire, int periode) {
        f.composer.setDrugText(drug);
        f.composer.setChoice(ChoiceGroup::Nbre, nombre);
        f.composer.setChoice(ChoiceGroup::Horaire, horaire);
        f.composer.setChoice(ChoiceGroup::Periode, periode);
        f.composer.setChoice(ChoiceGroup::Arenouv, 1);
        f.composer.validate();
    };
    validate(u"AMOXICILLINE 1 g"_s, 2, 3, 0); // 1 cp matin et soir pendant 8 jours
    validate(u"PARACETAMOL 1 g"_s, 2, 4, 5);  // 1 cp matin,midi et soir en cas de besoin
    QVERIFY(f.print.printNormal());

    validate(u"METFORMINE 850 mg"_s, 2, 3, 4); // 1 cp matin et soir pendant 3 mois
    // The separator splits the 100% form between the METFORMINE line and the PARACETAMOL line
    // validated after it.
    f.composer.insertSeparator();
    validate(u"PARACETAMOL 1 g"_s, 2, 4, 5);
    QVERIFY(f.print.printCent());
    QVERIFY(f.prompter.asked().isEmpty());

    const QStringList all = f.files();
    QCOMPARE(all.size(), 4);
    for (const QString &file : all)
        QVERIFY2(insideTheSafeArea(f.pdfDir + u"/"_s + file), qPrintable(file));

    const QString samples = qEnvironmentVariable("PRAXO_PRINT_SAMPLES");
    if (samples.isEmpty())
        return;
    QDir().mkpath(samples);
    for (const QString &file : all) {
        // QFile::copy does not replace an existing file, so an earlier copy is removed first.
        QFile::remove(samples + u"/"_s + file);
        QVERIFY(QFile::copy(f.pdfDir + u"/"_s + file, samples + u"/"_s + file));
    }
}

// A printer that cannot print near the edges: its painter starts at the corner of the printable area, and
// the page is fitted into that area.
void TestPrinting::printerMargins_pageFitsThePrintableArea()
{
    Fixture f;
    fillEveryItem(f);
    const QString file = f.home.path() + u"/imprimante.pdf"_s;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(printResolution);
    printer.setOutputFileName(file);
    // Margins of 6, 5, 8 and 17 mm (left, top, right, bottom), with setFullPage(false), put the
    // painter's origin at the corner of the printable area.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6, 5, 8, 17),
                                      QPageLayout::Millimeter));
    printer.setFullPage(false);
    const Sheet sheet = sheetOf(printer);
    QVERIFY(isA4(sheet.paper));
    // sheetOf must report the whole A4 paper together with the printable rectangle inside it: 6 mm
    // from the left edge and 17 mm above the bottom.
    QVERIFY(qAbs(sheet.printable.left() - millimetres(6)) < 1 &&
            qAbs(sheet.printable.bottom() - (3508 - millimetres(17))) < 1);
    {
        QPainter painter(&printer);
        paintFittedPage(painter, printer, f.print.pages(DocumentKind::Ordonnance100).first());
    }
    const PdfPage page = test::readPdf(file).value(0);
    const PageFit fit = PageFit::onto(sheet);
    // Positions are fitted onto this sheet, not plain A4. The first drug line of the 100% form
    // lands where that fit puts it, and every word stays in the sheet's safe area.
    QVERIFY(near(page.find(u"- DOLIPRANE 1 g"_s), fit.map(QPointF(150 + 150, 900))));
    for (const PdfWord &w : page.words)
        QVERIFY2(sheet.safeArea().contains(w.box), qPrintable(w.text));
}

void TestPrinting::pdfFiles_neverOverwritten()
{
    Fixture f;
    f.composer.setMemoText(u"premier"_s);
    QVERIFY(f.print.printNormal());
    f.composer.setMemoText(u"second"_s);
    QVERIFY(f.print.printNormal());
    f.composer.setMemoText(u"troisième"_s);
    QVERIFY(f.print.printNormal());

    const QString base = u"MARTIN Élise - Ordonnance - 2024-03-12 - original"_s;
    // Later prints with the same name and date get (2) and (3) before the extension. A space sorts
    // before a dot, so these files list ahead of the first one, which keeps its plain name. Each
    // file keeps its own text.
    QCOMPARE(f.files(), (QStringList{base + u" (2).pdf"_s, base + u" (3).pdf"_s, base + u".pdf"_s}));
    QVERIFY(f.page(base + u".pdf"_s).find(u"premier"_s));
    QVERIFY(f.page(base + u" (2).pdf"_s).find(u"second"_s));
    QVERIFY(f.page(base + u" (3).pdf"_s).find(u"troisième"_s));
}

void TestPrinting::pdfFiles_patientNameCannotLeaveTheFolder()
{
    Fixture f;
    f.patient.name = u"../../etc/x"_s;
    QVERIFY(f.print.printCertificate());
    // The separators in the name are replaced, as the expected name shows, so the file is written
    // in the PDF folder itself.
    QCOMPARE(f.files(), QStringList{u"_.._etc_x - Certificat - 2024-03-12 - original.pdf"_s});
}

void TestPrinting::failure_missingPdfFolder_keepsMemo()
{
    Fixture f;
    f.output.setPdfFolder(f.home.path() + u"/absent"_s);
    f.composer.setMemoText(u"- DOLIPRANE \n"_s);
    QVERIFY(!f.print.printNormal());

    // The missing folder is reported once, with its path, and the memo is kept.
    QCOMPARE(f.prompter.notices(),
             QStringList{u"Le dossier PDF « %1 » n'existe pas."_s.arg(f.home.path() + u"/absent"_s)});
    QCOMPARE(f.composer.memoText(), u"- DOLIPRANE \n"_s);
    // The archive was written before the printer was reached, and stays.
    QCOMPARE(f.archive.records.value(42).prescription, u"- DOLIPRANE \r\n"_s);
    // The notice still opens and closes around the failed print.
    QCOMPARE(f.notice.events, (QStringList{u"show"_s, u"close"_s}));
    QVERIFY(f.files().isEmpty());
}

void TestPrinting::failure_noSuchPrinter_keepsMemo()
{
    Fixture f;
    // An empty PDF folder sends the print to the named CUPS printer, which does not exist.
    f.output.setPdfFolder(QString());
    f.output.cups().setPrinterName(u"praxo-imprimante-absente"_s);
    f.composer.setMemoText(u"certificat"_s);
    QVERIFY(!f.print.printCertificate());
    QCOMPARE(f.prompter.notices().size(), 1);
    // The notice wording depends on the machine's printers: it either names the missing printer or
    // says there is none.
    QVERIFY(f.prompter.notices().first().contains(u"praxo-imprimante-absente"_s) ||
            f.prompter.notices().first().startsWith(u"Aucune imprimante"_s));
    QCOMPARE(f.composer.memoText(), u"certificat"_s);
    // Setting the folder is written to the settings file, so rereading that file shows the empty
    // value.
    QSettings reread(f.home.path() + u"/praxo.ini"_s, QSettings::IniFormat);
    QCOMPARE(reread.value(u"Impression/Dossier PDF"_s).toString(), QString());
}

void TestPrinting::failure_secondCopyRefused_keepsMemo()
{
    Fixture f;
    RefusingOutput refusing(f.pdfDir);
    refusing.refused = {2};
    PrintCommands print{f.composer, f.patient,  f.archive, refusing, f.notice,
                        f.measure,  f.prompter, f.clock,   f.header, f.margins};
    f.composer.setMemoText(u"ligne\n<non 100%>\n"_s);
    f.composer.insertSeparator();
    // The original prints; the refused duplicate then stops the command with one notice.
    QVERIFY(!print.printCent());

    QCOMPARE(f.files(), QStringList{u"MARTIN Élise - Ordonnance 100% - 2024-03-12 - original.pdf"_s});
    QCOMPARE(f.prompter.notices().size(), 1);
    QVERIFY(f.prompter.notices().first().startsWith(u"L'imprimante a refusé"_s));
    // The memo keeps both separators, the typed one and the inserted one.
    QCOMPARE(f.composer.memoLines(), (QStringList{u"ligne"_s, u"<non 100%>"_s, u"<non 100%>"_s}));
    QVERIFY(!f.composer.printButtonsEnabled()); // the command ended before its last step
}

void TestPrinting::failure_archive_printsNothing()
{
    Fixture f;
    f.archive.fail = true;
    f.composer.setMemoText(u"texte"_s);
    QVERIFY(!f.print.printNormal());
    // An archive that cannot be opened stops the print before any file is written. A missing PDF
    // folder, by contrast, is met only after archiving.
    QCOMPARE(f.prompter.notices(), QStringList{u"La table des archives ne peut pas être ouverte."_s});
    QVERIFY(f.files().isEmpty());
    QCOMPARE(f.composer.memoText(), u"texte"_s);
}

// QTEST_MAIN creates a GUI application, which painting to a QPrinter and measuring fonts need.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
