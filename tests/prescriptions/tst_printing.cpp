// Printing to real PDF files read back with pdftotext: pages, copies, positions, file names and failures.
#include "Fakes.h"
#include "PdfText.h"

#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"
#include "prescriptions/PrintFonts.h"
#include "prescriptions/ui/PrintOutput.h"

#include <QDir>
#include <QSettings>
#include <QTest>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace Qt::StringLiterals;
using test::PdfPage;
using test::PdfWord;

namespace {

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
        if (refused.contains(++m_jobs)) {
            *error = u"L'imprimante a refusé le travail d'impression « %1 »."_s.arg(job.title());
            return false;
        }
        return printPageJob(m_device, page, job, error);
    }

private:
    PdfFolderDevice m_device;
    int m_jobs = 0;
};

struct Fixture
{
    test::PrivateHome home;
    QSettings settings{home.path() + u"/praxo.ini"_s, QSettings::IniFormat};
    platform::ScriptedPrompter prompter;
    test::FakePatient patient;
    test::FakeCatalog catalog;
    Composer composer{prompter, patient, catalog};
    test::MemoryArchive archive;
    PrintOutput output{settings};
    RecordingNotice notice;
    FontMetricsMeasurer measure;
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 12), QTime(10, 30))};
    shell::HeaderSettings header;
    shell::MarginSettings margins;
    PrintCommands print{composer, patient,  archive, output, notice,
                        measure,  prompter, clock,   header, margins};
    QString pdfDir = home.path() + u"/pdf"_s;

    Fixture()
    {
        QDir().mkpath(pdfDir);
        output.setPdfFolder(pdfDir);
    }
    QStringList files() const { return QDir(pdfDir).entryList(QDir::Files, QDir::Name); }
    QList<PdfPage> pdf(const QString &name) const { return test::readPdf(pdfDir + u"/"_s + name); }
    // The single page of a one-page file.
    PdfPage page(const QString &name) const
    {
        const auto pages = pdf(name);
        return pages.size() == 1 ? pages.first() : PdfPage();
    }
};

const QString original = u"MARTIN Élise - Ordonnance - 2024-03-12 - original.pdf"_s;
const QString duplicate = u"MARTIN Élise - Ordonnance - 2024-03-12 - duplicata.pdf"_s;
const QString association = u"Membre d'une association agréée par l'administration fiscale"_s;

bool near(const std::optional<QPointF> &found, QPoint expected, double tolerance = 1.0)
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

} // namespace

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
    void fonts_areTimesMetricCompatible();
    void pdfFiles_neverOverwritten();
    void pdfFiles_patientNameCannotLeaveTheFolder();
    void failure_missingPdfFolder_keepsMemo();
    void failure_noSuchPrinter_keepsMemo();
    void failure_secondCopyRefused_keepsMemo();
    void failure_archive_printsNothing();
};

void TestPrinting::normal_withoutRenewal_onePage()
{
    Fixture f;
    f.composer.setMemoText(u"- AMOXICILLINE 1 g \n\n1 cp matin et soir pendant 8 jours\nquatrième ligne\n"_s);
    QVERIFY(f.print.printNormal());

    QCOMPARE(f.files(), QStringList{original});
    const PdfPage p = f.page(original);
    QCOMPARE(qRound(p.size.height()), 3508); // A4 at 300 dpi
    QVERIFY(near(p.find(u"- AMOXICILLINE 1 g"_s), {350, 1400}));
    QVERIFY(near(p.find(u"1 cp matin et soir pendant 8 jours"_s), {350, 1520}));
    QVERIFY(near(p.find(u"quatrième ligne"_s), {350, 1580}));
    QVERIFY(near(p.find(u"MARTIN Élise"_s), {1250, 1000}));
    QVERIFY(near(p.find(f.header.identifiant), {280, 100}));
    QVERIFY(near(p.find(u"Le: 12/03/2024"_s), {1950, 400}));
    QVERIFY(!p.find(u"DUPLICATA"_s));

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
    QVERIFY(f.print.printNormal());

    QCOMPARE(f.files(), (QStringList{duplicate, original}));
    const PdfPage first = f.page(original);
    const PdfPage copy = f.page(duplicate);
    QVERIFY(near(first.find(u"Ordonnance à renouveler: 2 fois"_s), {1200, 3300}));
    QVERIFY(!first.find(u"DUPLICATA"_s));
    QVERIFY(near(copy.find(u"DUPLICATA"_s), {1250, 1200}));
    QVERIFY(near(copy.find(u"Ordonnance à renouveler: 2 fois"_s), {1200, 3300}));
    QVERIFY(near(copy.find(u"- KARDEGIC 75"_s), {350, 1400}));
    QVERIFY(near(copy.find(u"MARTIN Élise"_s), {1250, 1000}));
    // The renewal mention outlives the print.
    QCOMPARE(f.composer.renewalMention(), u"Ordonnance à renouveler: 2 fois"_s);
}

void TestPrinting::normal_emptyMemo()
{
    Fixture f;
    f.margins.bas = 100; // brings the association mention onto the A4 sheet
    QVERIFY(f.print.printNormal());
    const PdfPage p = f.page(original);
    QVERIFY(near(p.find(u"MARTIN Élise"_s), {1250, 1000}));
    QVERIFY(near(p.find(association), {400, 3300}));
    QVERIFY(f.archive.records.contains(42));
    QCOMPARE(f.archive.records.value(42).prescription, QString());
}

void TestPrinting::header_widerLineCentredOnTheDefault()
{
    Fixture f;
    f.header.identifiant = u"Docteur Jean-Baptiste DUPONT-MARTIN"_s;
    QVERIFY(f.print.printCertificate());
    const PdfPage p = f.page(u"MARTIN Élise - Certificat - 2024-03-12 - original.pdf"_s);
    const auto start = p.find(f.header.identifiant);
    QVERIFY(start);
    // The drawn line's centre falls where the default line's centre falls: 280 + W(default) / 2.
    const FontSpec font{12, true, false, false};
    const double centre = 280 + f.measure.width(shell::HeaderSettings().identifiant, font) / 2;
    const double width = f.measure.width(f.header.identifiant, font);
    QVERIFY(qAbs(start->x() + width / 2 - centre) <= 1.0);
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
        QVERIFY(near(p.find(u"ligne3 AMOXICILLINE"_s), line3));
        QVERIFY(near(p.find(u"MARTIN Élise"_s), name));
        QVERIFY(near(p.find(u"Ordonnance à renouveler: 2 fois"_s), renewal));
        QVERIFY(near(p.find(u"75000 PARIS"_s), ville));
        QVERIFY(near(p.find(f.header.identifiant), identifiant));
    }
}

void TestPrinting::cent_twoSeparators()
{
    Fixture f;
    f.margins.bas = 100;
    f.composer.setMemoText(
        u"- DOLIPRANE \n\n<non 100%>\n- KARDEGIC \n<non 100%>\n- SPASFON \n2 cps le soir\n"_s);
    f.composer.insertSeparator(); // the buttons come back at the end of the print
    f.composer.setMemoText(f.composer.memoText().chopped(u"<non 100%>\n"_s.size()));
    QVERIFY(!f.composer.printButtonsEnabled());
    QVERIFY(f.print.printCent());
    QVERIFY(f.composer.printButtonsEnabled());

    const QString first = u"MARTIN Élise - Ordonnance 100% - 2024-03-12 - original.pdf"_s;
    const QString copy = u"MARTIN Élise - Ordonnance 100% - 2024-03-12 - duplicata.pdf"_s;
    QCOMPARE(f.files(), (QStringList{copy, first}));
    for (const QString &file : {first, copy}) {
        const PdfPage p = f.page(file);
        QVERIFY(near(p.find(u"Prescriptions relatives au traitement"_s), {450, 670}));
        QVERIFY(near(p.find(u"- DOLIPRANE"_s), {300, 900}));
        QVERIFY(near(p.find(u"<non 100%>"_s), {300, 1040})); // the first separator is an ordinary line
        QVERIFY(near(p.find(u"- KARDEGIC"_s), {300, 1110}));
        QVERIFY(near(p.find(u"Prescriptions sans relation avec"_s), {450, 1020 + 280}));
        QVERIFY(near(p.find(u"- SPASFON"_s), {300, 1230 + 350}));
        QVERIFY(near(p.find(u"2 cps le soir"_s), {300, 1230 + 420}));
        QVERIFY(near(p.find(association), {400, 3300}));
        QCOMPARE(p.text().count(u"<non 100%>"_s), 1);
        QCOMPARE(p.text().count(u"Membre d'une association"_s), 1);
        QVERIFY(!p.find(u"MARTIN Élise"_s));
    }
    QVERIFY(!f.page(first).find(u"DUPLICATA"_s));
    QVERIFY(near(f.page(copy).find(u"DUPLICATA"_s), {1400, 550}));
    QVERIFY(f.archive.records.value(42).prescription.contains(u"\r\n<non 100%>\r\n- SPASFON \r\n"_s));
}

void TestPrinting::certificate()
{
    Fixture f;
    f.composer.setMemoText(u"ne présente pas de contre-indication\nà la pratique du tennis."_s);
    f.composer.insertSeparator();
    f.composer.enablePrintButtons();
    QVERIFY(f.print.printCertificate());

    const QString file = u"MARTIN Élise - Certificat - 2024-03-12 - original.pdf"_s;
    QCOMPARE(f.files(), QStringList{file});
    const PdfPage p = f.page(file);
    QVERIFY(near(p.find(u"Je soussigné Docteur Jean DUPONT Déclare avoir examiné M(me)MARTIN Élise"_s),
                 {350, 1300}));
    const auto follows = p.find(u"et constaté ce qui suit:"_s);
    QVERIFY(follows && follows->x() > 350 && follows->x() < 370 && qAbs(follows->y() - 1370) <= 1);
    QVERIFY(near(p.find(u"ne présente pas de contre-indication"_s), {350, 1600}));
    QVERIFY(near(p.find(u"à la pratique du tennis."_s), {350, 1670}));
    QVERIFY(near(p.find(u"<non 100%>"_s), {350, 1740}));
    QVERIFY(near(p.find(u"Certificat fait à la demande de l'intéressé(e) et remis en main propre"_s),
                 {350, 3350}));
    QVERIFY(near(p.find(u"pour faire valoir ce que de droit."_s), {350, 3420}));
    QVERIFY(!p.find(u"DUPLICATA"_s));

    QCOMPARE(f.archive.calls, 0);
    QVERIFY(f.composer.memoText().isEmpty());
}

void TestPrinting::fonts_areTimesMetricCompatible()
{
    Fixture f;
    f.composer.setDrugText(u"X"_s);
    f.composer.setChoice(ChoiceGroup::Arenouv, 0);
    f.composer.validate();
    QVERIFY(f.print.printNormal());
    const QStringList fonts = test::pdfFonts(f.pdfDir + u"/"_s + duplicate);
    QVERIFY2(fonts.size() >= 3, qPrintable(fonts.join(u", "_s)));
    for (const QString &font : fonts)
        QVERIFY2(font.startsWith(u"LiberationSerif"_s) || font.startsWith(u"TimesNewRoman"_s),
                 qPrintable(font));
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
    QCOMPARE(f.files(), QStringList{u"_.._etc_x - Certificat - 2024-03-12 - original.pdf"_s});
}

void TestPrinting::failure_missingPdfFolder_keepsMemo()
{
    Fixture f;
    f.output.setPdfFolder(f.home.path() + u"/absent"_s);
    f.composer.setMemoText(u"- DOLIPRANE \n"_s);
    QVERIFY(!f.print.printNormal());

    QCOMPARE(f.prompter.notices(),
             QStringList{u"Le dossier PDF « %1 » n'existe pas."_s.arg(f.home.path() + u"/absent"_s)});
    QCOMPARE(f.composer.memoText(), u"- DOLIPRANE \n"_s);
    // The archive was written before the printer was reached, and stays.
    QCOMPARE(f.archive.records.value(42).prescription, u"- DOLIPRANE \r\n"_s);
    QCOMPARE(f.notice.events, (QStringList{u"show"_s, u"close"_s}));
    QVERIFY(f.files().isEmpty());
}

void TestPrinting::failure_noSuchPrinter_keepsMemo()
{
    Fixture f;
    f.output.setPdfFolder(QString());
    f.output.cups().setPrinterName(u"praxo-imprimante-absente"_s);
    f.composer.setMemoText(u"certificat"_s);
    QVERIFY(!f.print.printCertificate());
    QCOMPARE(f.prompter.notices().size(), 1);
    QVERIFY(f.prompter.notices().first().contains(u"praxo-imprimante-absente"_s) ||
            f.prompter.notices().first().startsWith(u"Aucune imprimante"_s));
    QCOMPARE(f.composer.memoText(), u"certificat"_s);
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
    QVERIFY(!print.printCent());

    QCOMPARE(f.files(), QStringList{u"MARTIN Élise - Ordonnance 100% - 2024-03-12 - original.pdf"_s});
    QCOMPARE(f.prompter.notices().size(), 1);
    QVERIFY(f.prompter.notices().first().startsWith(u"L'imprimante a refusé"_s));
    QCOMPARE(f.composer.memoLines(), (QStringList{u"ligne"_s, u"<non 100%>"_s, u"<non 100%>"_s}));
    QVERIFY(!f.composer.printButtonsEnabled()); // the command ended before its last step
}

void TestPrinting::failure_archive_printsNothing()
{
    Fixture f;
    f.archive.fail = true;
    f.composer.setMemoText(u"texte"_s);
    QVERIFY(!f.print.printNormal());
    QCOMPARE(f.prompter.notices(), QStringList{u"La table des archives ne peut pas être ouverte."_s});
    QVERIFY(f.files().isEmpty());
    QCOMPARE(f.composer.memoText(), u"texte"_s);
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
