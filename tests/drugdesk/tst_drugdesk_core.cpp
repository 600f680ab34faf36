// The companion without its window: the request read into the patient profile, the texts it writes, its
// settings, and the session on the sample drug database (search, sheet, the checks in order and their
// refusals).
#include "DrugdeskFixture.h"
#include "TemporaryHome.h"

#include "drugdesk/CompanionSession.h"
#include "drugdesk/DrugdeskSettings.h"
#include "drugdesk/NonSubstitution.h"
#include "drugdesk/PatientRequest.h"
#include "drugdesk/Prescription.h"
#include "platform/ScriptedPrompter.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace praxo;
using namespace praxo::drugdesk;
using namespace Qt::StringLiterals;
using drugdesktest::importSample;
using drugdesktest::L;
using drugdesktest::SpyLibrary;

// PatientFields and DosageChoices are used as data-driven column types, which requires registering
// them with the meta-type system.
Q_DECLARE_METATYPE(praxo::drugdesk::PatientFields)
Q_DECLARE_METATYPE(praxo::drugdesk::DosageChoices)

namespace praxo::drugdesk {
// Field-by-field equality for QCOMPARE, declared in the library's namespace so that
// argument-dependent lookup finds it.
bool operator==(const PatientFields &a, const PatientFields &b)
{
    return a.sex == b.sex && a.age == b.age && a.height == b.height && a.weight == b.weight &&
           a.pregnancy == b.pregnancy && a.clearance == b.clearance && a.allergies == b.allergies;
}
// QTest finds this by argument-dependent lookup to print both values when a QCOMPARE on
// PatientFields fails. The six strings go through the multi-argument arg, so a percent sign inside
// a value is not taken as a placeholder.
char *toString(const PatientFields &f)
{
    return QTest::toString(QStringLiteral("sex %1 age '%2' height '%3' weight '%4' weeks '%5' clearance '%6' "
                                          "allergies '%7'")
                               .arg(f.sex)
                               .arg(f.age, f.height, f.weight, f.pregnancy, f.clearance, f.allergies));
}
} // namespace praxo::drugdesk

namespace {

// Builds PatientFields in the order sex, age, height, weight, weeks, clearance, allergies. The sex
// is 1, 0 or -1 as the request lines carry it, the other values are text as typed, and allergies
// are one entry per line, each ended by a line feed.
PatientFields fields(int sex, const char *age, const char *height, const char *weight, const char *weeks,
                     const char *clearance, const QString &allergies = QString())
{
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    return PatientFields{sex, s(age), s(height), s(weight), s(weeks), s(clearance), allergies};
}

// Product codes as productCode cuts them from result lines; choose finds each one in the results
// of a single fixed search.
const QString Simva = QStringLiteral("9004101");
const QString Clari = QStringLiteral("9005101");
const QString Ibu = QStringLiteral("9006101");
const QString Keto = QStringLiteral("9006301");
const QString Amoxi = QStringLiteral("9002101");
const QString Metfo = QStringLiteral("9003101");
const QString Isotre = QStringLiteral("9013101");
const QString Parademo500 = QStringLiteral("9001401");
const QString Parademo1000 = QStringLiteral("9001101");
const QString AmoxiAlpha = QStringLiteral("9002201");

// The notice shown once per session when the clinical tables come from the sample. notices()
// removes it so that other tests need not expect it.
const QString SampleNotice =
    QStringLiteral("Les tables cliniques sont celles de l'échantillon livré avec Praxo : les vérifications "
                   "des interactions, "
                   "de l'insuffisance rénale, de la grossesse et des allergies ne portent que sur les "
                   "quelques substances de "
                   "cet échantillon : l'absence d'alerte ne veut pas dire l'absence de risque.");

} // namespace

class DrugdeskCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TemporaryHome> m_home;
    // Records each library call as a line starting with its name followed by its arguments;
    // callNames keeps only the names, and the real library stays reachable as real.
    SpyLibrary m_library;
    platform::ScriptedPrompter m_prompter;
    // Rebuilt in init, so the profile, the code list and the once-a-session notice start fresh in
    // each test.
    std::unique_ptr<CompanionSession> m_session;
    int m_row = -1; // the result row last chosen

    // A product made current the way a click in the result list makes it.
    void choose(const QString &code)
    {
        // Every product code the tests choose must appear in the results of this one search;
        // otherwise the helper fails, naming the code.
        m_session->search(QStringLiteral("démo"));
        for (int i = 0; i < m_session->products().size(); ++i)
            if (productCode(m_session->products().at(i)) == code) {
                // Selection makes the product current; m_row then tells addition() which row and
                // entry to hand in.
                QVERIFY(m_session->select(i, false));
                m_row = i;
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no product ") + code));
    }

    // Builds what the window passes on Add: the fields shown, the alert level, and the chosen row
    // and its entry. As the rows below name them, index 4 is level 8, index 3 is level 6, and 0
    // turns the checks off.
    CompanionSession::Addition addition(const PatientFields &f, int levelIndex = 4)
    {
        CompanionSession::Addition a;
        a.fields = f;
        a.alertLevelIndex = levelIndex;
        a.hasSearchText = true;
        // The result-list entry of the product chosen: the product's name.
        a.selectedEntry =
            m_row < 0 ? QStringLiteral("PRODUIT") : resultEntry(m_session->products().at(m_row));
        // With no product chosen the row is -1 and the entry is a placeholder name.
        a.selectedRow = m_row;
        return a;
    }

    // A profile made from the fields, as the window does at its activation.
    void profileOf(PatientFields f)
    {
        // Empty text holds no marker, so readRequest changes no field, reports no error (false)
        // and builds the profile from the fields as given.
        QVERIFY(!m_session->readRequest(QString(), f));
        QVERIFY(m_session->hasProfile());
    }

    // The messages of the checks, without the once-a-session notice on the sample tables (tested on its own).
    QStringList notices() const
    {
        QStringList out = m_prompter.notices();
        // removeAll drops every copy, so tests count only the messages of their own checks.
        out.removeAll(SampleNotice);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The sample drug database is imported once into the temporary home and opened anew by
        // each test.
        m_home = std::make_unique<test::TemporaryHome>();
        QVERIFY(importSample());
    }
    void init()
    {
        m_row = -1;
        // The spy and the prompter outlive each session, so their records are emptied before the
        // next session opens.
        m_library.calls.clear();
        m_prompter.clear();
        m_session = std::make_unique<CompanionSession>(m_library, m_prompter, m_home->practice());
        // The spy is cleared before this opening, so the opening's calls are still in the list
        // when a test reads it.
        QVERIFY(m_session->openDatabase(Base::VidalCd).startsWith(QStringLiteral("Base initialisée: ")));
    }
    // close runs even after a failed test, so the next init always starts from a closed base.
    void cleanup() { m_session->close(); }

    // ---- the request block -------------------------------------------------------------------------------

    void readRequestBlock_data()
    {
        // Each row reads 'text' into a copy of 'before' and expects the found flag, the error
        // message and the fields after reading.
        QTest::addColumn<QString>("text");
        QTest::addColumn<PatientFields>("before");
        QTest::addColumn<bool>("found");
        QTest::addColumn<PatientFields>("after");
        QTest::addColumn<QString>("error");

        // Default-constructed fields stand for a window that nothing has filled yet; rows
        // expecting 'start' after reading describe a reading that changed nothing.
        const PatientFields start;
        // Allergies come back separated by line feeds, each line ended by one, whereas the block
        // carries them with CRLF.
        const PatientFields filled = fields(1, "34", "165", "60", "12", "85,5",
                                            QStringLiteral("Allergie à la pénicilline\nsulfamides\n"));
        QTest::newRow("whole block") << QStringLiteral("->VIDALCD\r\n1\r\n34\r\n165\r\n60\r\n12\r\n85,5\r\n"
                                                       "Allergie à la pénicilline\r\nsulfamides\r\n")
                                     << start << true << filled << QString();
        QTest::newRow("line feeds only, no allergy")
            << QStringLiteral("->VIDALCD\n0\n70\n178\n81\n0\n0\n") << start << true
            << fields(0, "70", "178", "81", "0", "0") << QString();
        // Allergy lines are appended after those already in the fields rather than replacing them.
        QTest::newRow("a second request adds its allergies after those listed")
            << QStringLiteral("->VIDALCD\r\n1\r\n34\r\n165\r\n60\r\n12\r\n85,5\r\naspirine\r\n") << filled
            << true
            << fields(1, "34", "165", "60", "12", "85,5",
                      QStringLiteral("Allergie à la pénicilline\nsulfamides\naspirine\n"))
            << QString();
        // No marker: found is false, there is no error, and nothing is read.
        QTest::newRow("no marker: nothing changes")
            << QStringLiteral("1\r\n34\r\n") << filled << false << filled << QString();
        QTest::newRow("sex -1 leaves no item selected")
            << QStringLiteral("->VIDALCD\r\n-1\r\n\r\n\r\n\r\n0\r\n0\r\n") << start << true
            << fields(-1, "", "", "", "0", "0") << QString();
        QTest::newRow("marker not on line 0: line 1 is read all the same")
            << QStringLiteral("Bonjour\r\n->VIDALCD\r\n1\r\n") << start << true << start
            << QStringLiteral("Le sexe reçu de Praxo (« ->VIDALCD ») n'est pas reconnu.");
        // An unknown sex stops the reading before the age, so no field changes.
        QTest::newRow("sex out of the list")
            << QStringLiteral("->VIDALCD\r\n2\r\n34\r\n") << start << true << start
            << QStringLiteral("Le sexe reçu de Praxo (« 2 ») n'est pas reconnu.");
        QTest::newRow("block cut after the weight: what came stays")
            << QStringLiteral("->VIDALCD\r\n1\r\n34\r\n165\r\n60\r\n") << start << true
            << fields(1, "34", "165", "60", "0", "0")
            << QStringLiteral("La demande reçue de Praxo est incomplète : la ligne 5 (grossesse) manque.");
        // The marker without even a line end: the first missing line is 1, the sex.
        QTest::newRow("marker alone")
            << QStringLiteral("->VIDALCD") << start << true << start
            << QStringLiteral("La demande reçue de Praxo est incomplète : la ligne 1 "
                              "(sexe) manque.");
    }
    void readRequestBlock()
    {
        QFETCH(QString, text);
        QFETCH(PatientFields, before);
        QFETCH(bool, found);
        QFETCH(PatientFields, after);
        QFETCH(QString, error);
        PatientFields f = before;
        const RequestReading reading = praxo::drugdesk::readRequestBlock(text, f);
        // found and error are separate: a block can be found and still carry an error, as three
        // rows show.
        QCOMPARE(reading.found, found);
        QCOMPARE(reading.error, error);
        QCOMPARE(f, after);
    }

    // Every value is optional: empty (a series never filled in the main program) or "0" is unknown and
    // passes 0; only what is not a number, or no clearance, is refused, naming the box.
    void profileValues_data()
    {
        // A row either expects an error, in which case the list and the clearance are not used, or
        // it expects the whole values age, height, weight and weeks, and the clearance as a float.
        QTest::addColumn<PatientFields>("fields");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("ageHeightWeightWeeks");
        QTest::addColumn<float>("clearance");

        // A decimal comma is read as a decimal point: '85,5' gives 85.5.
        QTest::newRow("French decimal comma") << fields(1, "34", "165", "60", "12", "85,5") << QString()
                                              << QList<int>{34, 165, 60, 12} << 85.5f;
        // Blanks around any value are trimmed before parsing.
        QTest::newRow("blanks around numbers")
            << fields(0, " 34", "165 ", "60", "0", " 0 ") << QString() << QList<int>{34, 165, 60, 0} << 0.0f;
        // The sex is the one value with no unknown: -1 is refused.
        QTest::newRow("no sex") << fields(-1, "34", "165", "60", "0", "0")
                                << QStringLiteral("Aucun sexe n'est choisi (M ou F).") << QList<int>()
                                << 0.0f;
        // Empty and '0' are both unknown and pass as 0.
        QTest::newRow("no height nor weight recorded: unknown")
            << fields(0, "34", "", "", "0", "0") << QString() << QList<int>{34, 0, 0, 0} << 0.0f;
        QTest::newRow("height and weight 0 typed: unknown, as the boxes' default says")
            << fields(0, "34", "0", "0", "0", "0") << QString() << QList<int>{34, 0, 0, 0} << 0.0f;
        QTest::newRow("every box empty")
            << fields(1, "", "", "", "", "") << QString() << QList<int>{0, 0, 0, 0} << 0.0f;
        // The weight is rounded to a whole number: 70.5 gives 71 and 72,4 gives 72.
        QTest::newRow("weight with decimals, as the series keeps it")
            << fields(0, "34", "165", "70.5", "0", "0") << QString() << QList<int>{34, 165, 71, 0} << 0.0f;
        QTest::newRow("weight with a comma")
            << fields(0, "34", "165", "72,4", "0", "0") << QString() << QList<int>{34, 165, 72, 0} << 0.0f;
        QTest::newRow("clearance with a point")
            << fields(0, "34", "165", "72", "0", "45.5") << QString() << QList<int>{34, 165, 72, 0} << 45.5f;
        // The clearance range is closed at both ends: 1 and 150 pass, while 150,5 and 0,5 do not.
        QTest::newRow("clearance at the upper limit")
            << fields(0, "34", "165", "72", "0", "150") << QString() << QList<int>{34, 165, 72, 0} << 150.0f;
        QTest::newRow("clearance 1") << fields(0, "34", "165", "72", "0", "1") << QString()
                                     << QList<int>{34, 165, 72, 0} << 1.0f;
        QTest::newRow("height not a number")
            << fields(0, "34", "1m72", "60", "0", "0")
            << QStringLiteral("Taille : « 1m72 » n'est pas un nombre.") << QList<int>() << 0.0f;
        QTest::newRow("weight not a number")
            << fields(0, "34", "165", "72 kg", "0", "0")
            << QStringLiteral("Poids : « 72 kg » n'est pas un nombre.") << QList<int>() << 0.0f;
        QTest::newRow("age not a number")
            << fields(0, "trente", "165", "72", "0", "0")
            << QStringLiteral("Age (années) : « trente » n'est pas un nombre.") << QList<int>() << 0.0f;
        // A negative value parses but is refused with its own message, which points to 0 for
        // unknown.
        QTest::newRow("negative height")
            << fields(0, "34", "-170", "60", "0", "0")
            << QStringLiteral("Taille : « -170 » ne peut pas être négatif ; laissez 0 si la valeur n'est pas "
                              "connue.")
            << QList<int>() << 0.0f;
        const QString outside = QStringLiteral(
            "Clairance (ml/min) : « %1 » est hors des valeurs d'une clairance (de 1 à 150 ml/min). Écrivez "
            "ici la clairance de la créatinine en ml/min, non la créatininémie ; laissez 0 si elle n'est pas "
            "connue.");
        // 250 is out of range. The message, built from one template with the text as typed, asks
        // for a clearance rather than a serum creatinine.
        QTest::newRow("serum creatinine in the clearance box")
            << fields(0, "34", "165", "72", "0", "250") << outside.arg(u"250") << QList<int>() << 0.0f;
        QTest::newRow("clearance just above the range")
            << fields(0, "34", "165", "72", "0", "150,5") << outside.arg(u"150,5") << QList<int>() << 0.0f;
        QTest::newRow("clearance below 1")
            << fields(0, "34", "165", "72", "0", "0,5") << outside.arg(u"0,5") << QList<int>() << 0.0f;
        // Two commas make the text unparsable, so it is refused as not a number rather than as out
        // of range.
        QTest::newRow("clearance not a number")
            << fields(0, "34", "165", "72", "0", "45,5,1")
            << QStringLiteral("Clairance (ml/min) : « 45,5,1 » n'est pas un nombre.") << QList<int>() << 0.0f;
        // An empty clearance is unknown, like 0, and is not refused.
        QTest::newRow("empty clearance box: unknown")
            << fields(0, "34", "165", "72", "0", "") << QString() << QList<int>{34, 165, 72, 0} << 0.0f;
    }
    void profileValues()
    {
        QFETCH(PatientFields, fields);
        QFETCH(QString, error);
        QFETCH(QList<int>, ageHeightWeightWeeks);
        QFETCH(float, clearance);
        // The result holds either the parsed values or an error text, never both; the test checks
        // which alternative is held before reading it.
        const auto values = praxo::drugdesk::profileValues(fields);
        if (error.isEmpty()) {
            QVERIFY(std::holds_alternative<ProfileValues>(values));
            const ProfileValues &v = std::get<ProfileValues>(values);
            QCOMPARE((QList<int>{v.age, v.height, v.weight, v.pregnancy}), ageHeightWeightWeeks);
            QCOMPARE(v.clearance, clearance);
        } else {
            QVERIFY(std::holds_alternative<QString>(values));
            QCOMPARE(std::get<QString>(values), error);
        }
    }

    void activationWatch_readsOnFirstActivationAndReturnsFromOwnWindows()
    {
        using Focus = ActivationWatch::Focus;
        // focusMoved returns true only when the window should read the clipboard: on its first
        // activation, and on a return from another of its own windows, but not after the user has
        // been elsewhere. skipNextReturn cancels one such return.
        ActivationWatch w;
        QVERIFY(w.focusMoved(Focus::Window));          // first showing
        QVERIFY(!w.focusMoved(Focus::OtherOwnWindow)); // a message box opens
        QVERIFY(w.focusMoved(Focus::Window));          // ... and closes
        QVERIFY(!w.focusMoved(Focus::Elsewhere));      // the doctor goes to another program
        QVERIFY(!w.focusMoved(Focus::Window));         // and comes back: the clipboard is his
        w.focusMoved(Focus::OtherOwnWindow);
        w.skipNextReturn(); // the box of a failed reading
        QVERIFY(!w.focusMoved(Focus::Window));
        // The skip lasts for one return only: the next return from one of its own windows reads
        // again.
        w.focusMoved(Focus::OtherOwnWindow);
        QVERIFY(w.focusMoved(Focus::Window));
    }

    // ---- texts -------------------------------------------------------------------------------------------

    void searchLines_data()
    {
        // A library result line carries the product code in the seven characters after the first
        // eight, then a blank, then the name up to the first colon, then the presentation.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("entry");
        QTest::newRow("library line")
            << QStringLiteral("900000619006101 IBUDÉMO 400 mg, comprimé pelliculé: "
                              "plaquette(s)")
            << QStringLiteral("9006101") << QStringLiteral("IBUDÉMO 400 mg, comprimé pelliculé");
        // Without a colon the entry is empty, while the code is still cut by position.
        QTest::newRow("no colon: empty entry, code kept")
            << QStringLiteral("900000619006101 IBUDÉMO") << QStringLiteral("9006101") << QString();
        // The colon at index 4 falls before the name starts, so the entry is empty even though a
        // later colon follows the name.
        QTest::newRow("first colon before the name")
            << QStringLiteral("9000:0619006101 IBU: x") << QStringLiteral("9006101") << QString();
        // A line too short for the full code gives whatever is there from index 8, with no error.
        QTest::newRow("short line") << QStringLiteral("90000061900") << QStringLiteral("900") << QString();
    }
    void searchLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, code);
        QFETCH(QString, entry);
        QCOMPARE(productCode(line), code);
        QCOMPARE(resultEntry(line), entry);
    }

    void genericShown_data()
    {
        // The generic shown is the answer's fourth tab-separated field, and only when a tab
        // follows it; an answer without tabs is shown as it is.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no generic") << QStringLiteral("Pas de réponse") << QStringLiteral("Pas de réponse");
        QTest::newRow("fourth field")
            << QStringLiteral("G1\tPARACÉTAMOL 1 g\t0\tPARACÉTAMOL ALPHADÉMO 1 g\t9001201"
                              "\t90000012\t1")
            << QStringLiteral("PARACÉTAMOL ALPHADÉMO 1 g");
        // Four fields and no tab after the last: nothing is shown.
        QTest::newRow("no tab after it") << QStringLiteral("G1\tlabel\t0\tNAME") << QString();
    }
    void genericShown()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QCOMPARE(praxo::drugdesk::genericShown(answer), shown);
    }

    void interactionMessage_namesBothProtagonists()
    {
        // Twelve tab-separated fields, as the interaction call returns them; fields 2, 3 and 4
        // make the message.
        const QString eight = QStringLiteral("8\tContre-indication\tSIMVASTATINE\tCLARITHROMYCINE\tRisque "
                                             "majoré\tx\t9004101\tS\t9005101\tC\t1\tt\n");
        const QString six = QStringLiteral("6\tAssociation déconseillée\tIBUPROFÈNE\tKÉTOPROFÈNE\tRisque "
                                           "ulcérigène\tx\t9006101\tI\t9006301\tK\t1\tt\n");
        // The first argument is the level-8 answer; when it holds an interaction, its fields are
        // used.
        QCOMPARE(interactionMessage(eight, eight),
                 QStringLiteral("Contre-indication: SIMVASTATINE-CLARITHROMYCINE: Risque majoré"));
        // When the level-8 answer is the no-interaction text, the level-6 answer's fields are
        // used, and the message still begins with the contraindication label whatever that
        // answer's field 1 says.
        QCOMPARE(interactionMessage(QStringLiteral("Pas d'interaction."), six),
                 QStringLiteral("Contre-indication: IBUPROFÈNE-KÉTOPROFÈNE: Risque ulcérigène"));
    }

    // Each row gives the dosage choices, whether the dosage comes from the sheet, the text copied
    // from it, and the product block expected. The block is the product line ending ' : ' plus any
    // quantity, then a blank line, then a dosage line followed by a blank only when a dosage is
    // complete.
    void productLines_data()
    {
        QTest::addColumn<DosageChoices>("choices");
        QTest::addColumn<bool>("fromSheet");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("lines");

        const QString entry = QStringLiteral("- PARADÉMO 500 mg, gélule : ");
        QTest::newRow("everything chosen")
            << DosageChoices{4, 2, 3, 0} << false << QString()
            << QStringList{entry + QStringLiteral("qsp 1 mois"), QString(),
                           QStringLiteral("1 cp matin et soir pendant 8 jours"), QString()};
        // Two of the three dosage choices are not enough for a dosage line. With no quantity the
        // product line ends at ' : ', and the block is that line and two blanks.
        QTest::newRow("two of three dosage groups: no dosage line")
            << DosageChoices{std::nullopt, 2, 3, std::nullopt} << false << QString()
            << QStringList{entry, QString(), QString()};
        // From the sheet, the copied text is the dosage and the period choice is appended to it;
        // the first choice still adds the quantity.
        QTest::newRow("dosage from the sheet with a period")
            << DosageChoices{0, std::nullopt, std::nullopt, 5} << true << QStringLiteral("2 g par jour")
            << QStringList{entry + QStringLiteral("1 flacon"), QString(),
                           QStringLiteral("2 g par jour en cas de besoin"), QString()};
        // Nothing copied from the sheet means no dosage line, even with a period chosen.
        QTest::newRow("dosage from the sheet, nothing copied")
            << DosageChoices{std::nullopt, std::nullopt, std::nullopt, 5} << true << QString()
            << QStringList{entry, QString(), QString()};
    }
    void productLines()
    {
        QFETCH(DosageChoices, choices);
        QFETCH(bool, fromSheet);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, lines);
        QCOMPARE(praxo::drugdesk::productLines(QStringLiteral("PARADÉMO 500 mg, gélule"), choices, fromSheet,
                                               clipboard),
                 lines);
    }

    void answerBlock_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("block");
        QTest::newRow("marker on the reserved line")
            << QStringLiteral("\n- A : \n\n") << true << QStringLiteral("VIDALCD->\r\n- A : \r\n\r\n");
        QTest::newRow("without the marker line 0 stays empty")
            << QStringLiteral("\n- A : \n\n") << false << QStringLiteral("\r\n- A : \r\n\r\n");
        QTest::newRow("text typed on line 0 is kept")
            << QStringLiteral("Bilan sanguin\n- A : ") << true
            << QStringLiteral("VIDALCD->\r\nBilan sanguin\r\n- A : \r\n");
        // An emptied memo still gives the marker line, so the main program sees an answer with no
        // lines.
        QTest::newRow("emptied by hand") << QString() << true << QStringLiteral("VIDALCD->\r\n");
    }
    void answerBlock()
    {
        QFETCH(QString, memo);
        QFETCH(bool, marker);
        QFETCH(QString, block);
        QCOMPARE(praxo::drugdesk::answerBlock(memo, marker), block);
    }

    // ---- settings ----------------------------------------------------------------------------------------

    void settings_defaultsWhenAbsentOrEmpty()
    {
        // Loading from a missing file gives every default and must not create the file.
        const QString file = m_home->config() + QStringLiteral("/absent.ini");
        const DrugdeskSettings s = loadSettings(file);
        QCOMPARE(s.alertLevelIndex, 4);
        QVERIFY(!s.dosageOnly && !s.patientTab && !s.answerMarker);
        QCOMPARE(s.base, Base::VidalCd);
        QCOMPARE(s.separator, QStringLiteral("<non 100%>"));
        QVERIFY(s.brandAfterCommonName);
        QVERIFY2(!QFile::exists(file), "reading must not create the file");

        const QString empty = m_home->config() + QStringLiteral("/empty.ini");
        {
            QSettings w(empty, QSettings::IniFormat);
            w.beginGroup(QStringLiteral("Drugdesk"));
            // Every key is present but empty, and each one falls back to its default as if it were
            // missing.
            for (const char *key : {"Niveau d'Alerte", "Posologie seule", "Base", "Fiche Patient",
                                    "VIDALCD->", "100%", "Nom de marque après la DCI"})
                w.setValue(QString::fromUtf8(key), QString());
        }
        const DrugdeskSettings e = loadSettings(empty);
        QCOMPARE(e.alertLevelIndex, 4);
        QCOMPARE(e.separator, QStringLiteral("<non 100%>"));
        QVERIFY(e.brandAfterCommonName);
    }

    void settings_readAsWritten_data()
    {
        // The level, the base and the yes text for the four check boxes are written as text; the
        // rows expect the level index, the base and the checked state read back.
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<int>("levelIndex");
        QTest::addColumn<Base>("expectedBase");
        QTest::addColumn<bool>("checked");
        QTest::newRow("values of the program") << "2"
                                               << "TVS"
                                               << "oui" << 2 << Base::Tvs << true;
        // Only the exact base text selects the default base, so a lowercase spelling gives TVS.
        // Only the exact lowercase yes word checks a box.
        QTest::newRow("any other base is TVS, any other text unchecks") << "0"
                                                                        << "vidalcd"
                                                                        << "OUI" << 0 << Base::Tvs << false;
        // A level that is not a whole number, or one outside the list such as 7, keeps the default
        // index 4.
        QTest::newRow("level not a whole number keeps the default") << "huit"
                                                                    << "VidalCD"
                                                                    << "non" << 4 << Base::VidalCd << false;
        QTest::newRow("level out of the list keeps the default") << "7"
                                                                 << "VidalCD"
                                                                 << "oui" << 4 << Base::VidalCd << true;
    }
    void settings_readAsWritten()
    {
        QFETCH(QString, level);
        QFETCH(QString, base);
        QFETCH(QString, yes);
        QFETCH(int, levelIndex);
        QFETCH(Base, expectedBase);
        QFETCH(bool, checked);
        const QString file = m_home->config() + QStringLiteral("/read.ini");
        // Removed first, so values left by an earlier row cannot leak into this one.
        QFile::remove(file);
        {
            QSettings w(file, QSettings::IniFormat);
            w.beginGroup(QStringLiteral("Drugdesk"));
            w.setValue(QStringLiteral("Niveau d'Alerte"), level);
            w.setValue(QStringLiteral("Base"), base);
            for (const char *key :
                 {"Posologie seule", "Fiche Patient", "VIDALCD->", "Nom de marque après la DCI"})
                w.setValue(QString::fromUtf8(key), yes);
            // The separator is read back as written, whatever it contains.
            w.setValue(QStringLiteral("100%"), QStringLiteral("-- ALD --"));
        }
        const DrugdeskSettings s = loadSettings(file);
        QCOMPARE(s.alertLevelIndex, levelIndex);
        QCOMPARE(s.base, expectedBase);
        QCOMPARE(s.dosageOnly, checked);
        QCOMPARE(s.patientTab, checked);
        QCOMPARE(s.answerMarker, checked);
        QCOMPARE(s.brandAfterCommonName, checked);
        QCOMPARE(s.separator, QStringLiteral("-- ALD --"));
    }

    void settings_writtenAsText_andFailureSaid()
    {
        // The file sits in a folder that does not exist yet, and saving still succeeds.
        const QString file = m_home->config() + QStringLiteral("/Praxo/new.ini");
        DrugdeskSettings s;
        s.alertLevelIndex = 3;
        s.base = Base::Tvs;
        s.answerMarker = true;
        s.brandAfterCommonName = false;
        QString error;
        QVERIFY(saveSettings(file, s, &error));
        QSettings r(file, QSettings::IniFormat);
        r.beginGroup(QStringLiteral("Drugdesk"));
        // Values are stored as text: the level index as its digits, the base by name, the check
        // boxes as yes or no words, and the default separator unchanged.
        QCOMPARE(r.value(QStringLiteral("Niveau d'Alerte")).toString(), QStringLiteral("3"));
        QCOMPARE(r.value(QStringLiteral("Base")).toString(), QStringLiteral("TVS"));
        QCOMPARE(r.value(QStringLiteral("VIDALCD->")).toString(), QStringLiteral("oui"));
        QCOMPARE(r.value(QStringLiteral("Fiche Patient")).toString(), QStringLiteral("non"));
        QCOMPARE(r.value(QStringLiteral("100%")).toString(), QStringLiteral("<non 100%>"));
        QCOMPARE(r.value(QStringLiteral("Nom de marque après la DCI")).toString(), QStringLiteral("non"));

        // A folder where the file should be: it cannot be written, whoever runs the test.
        const QString inTheWay = m_home->path() + QStringLiteral("/taken.ini");
        // A directory at the file's path makes the save fail and fills the error text.
        QDir().mkpath(inTheWay);
        QVERIFY(!saveSettings(inTheWay, s, &error));
        QVERIFY(error.startsWith(QStringLiteral("Les réglages de Drugdesk n'ont pas pu être enregistrés")));
    }

    // ---- the session on the sample database --------------------------------------------------------------

    void status_whenTheDatabaseIsMissing()
    {
        // The spy was cleared before init opened the base, so the list begins with that opening
        // and shows the open base closed before the missing one is tried.
        QCOMPARE(m_session->switchDatabase(Base::Tvs), QStringLiteral("Base non initialisée"));
        QCOMPARE(m_library.callNames(), (L({"ini", "clinicalTables", "dataBaseName", "dataBaseName", "close",
                                            "ini", "clinicalTables", "dataBaseName"})));
        // Switching back reports the base name and the source of its clinical tables.
        QCOMPARE(
            m_session->switchDatabase(Base::VidalCd),
            QStringLiteral("Base initialisée: Base publique des médicaments du 15/10/2026 (échantillon) — "
                           "tables cliniques : échantillon livré avec Praxo"));
    }

    void search_twoCharactersOrMore()
    {
        // A single character is too short: search gives std::nullopt and lists no results.
        QVERIFY(!m_session->search(QStringLiteral("i")));
        const std::optional<QList<ResultItem>> items = m_session->search(QStringLiteral("ibu"));
        QVERIFY(items);
        QVERIFY(std::any_of(items->begin(), items->end(), [](const ResultItem &r) {
            return r.shown == QStringLiteral("IBUDÉMO 400 mg, comprimé pelliculé");
        }));
        // One display item per product line that the session keeps.
        QCOMPARE(items->size(), m_session->products().size());
        m_library.calls.clear();
        // Repeating the same search asks the library once, with a single products call.
        m_session->search(QStringLiteral("ibu"));
        QCOMPARE(m_library.calls, QStringList{QStringLiteral("products ibu")});
        // A search that matches nothing returns an empty list rather than std::nullopt.
        QVERIFY(m_session->search(QStringLiteral("zzz"))->isEmpty());
    }

    void select_writesTheSheetAndFindsTheGeneric()
    {
        m_session->search(QStringLiteral("parad"));
        int index = -1;
        // The index is found by code, so the test does not depend on the product's position in the
        // results.
        for (int i = 0; i < m_session->products().size(); ++i)
            if (productCode(m_session->products().at(i)) == Parademo1000)
                index = i;
        QVERIFY(index >= 0);
        m_library.calls.clear();
        const std::optional<CompanionSession::Sheet> sheet = m_session->select(index, true);
        QVERIFY(sheet);
        // Selecting with true calls cip, doc and genericGroup on the product's code, in that
        // order.
        QCOMPARE(m_library.calls, (L({"cip 9001101", "doc 9001101 8", "genericGroup 9001101"})));
        QCOMPARE(sheet->generic, QStringLiteral("PARACÉTAMOL ALPHADÉMO 1 g, comprimé"));
        QFile file(sheet->file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray html = file.readAll();
        QVERIFY(html.contains("</html>\r\n"));
        // The sheet's line ends are CRLF only: every line feed belongs to a CRLF, and no bare pair
        // of line feeds appears.
        QVERIFY(!html.contains("\n\n") && html.count('\n') == html.count("\r\n"));
        QCOMPARE(m_session->currentCode(), Parademo1000);

        m_session->search(QStringLiteral("paradémo 500"));
        // Selecting the same row twice works, and a product with no generic shows the library's
        // no-answer text.
        QVERIFY(m_session->select(0, false));
        QCOMPARE(m_session->select(0, false)->generic, QStringLiteral("Pas de réponse"));
        // An index past the results gives std::nullopt.
        QCOMPARE(m_session->select(99, false), std::nullopt);
    }

    void select_sheetNotWritten_keepsTheNewCode()
    {
        const QString folder = m_home->path() + QStringLiteral("/nosheet");
        // A directory made at the sheet's file name blocks writing the sheet.
        QDir().mkpath(folder + QStringLiteral("/Praxo.htm"));
        CompanionSession session(m_library, m_prompter, folder);
        session.openDatabase(Base::VidalCd);
        session.search(QStringLiteral("ibu"));
        // select fails and says so once, but the product still becomes current, so a later add
        // uses its code.
        QCOMPARE(session.select(0, false), std::nullopt);
        QCOMPARE(session.currentCode(), productCode(session.products().first()));
        QCOMPARE(notices().size(), 1);
        QVERIFY(notices().first().startsWith(QStringLiteral("La fiche produit n'a pas pu être écrite")));
    }

    void readRequest_releasesThenBuildsTheProfileWithItsAllergies()
    {
        m_library.calls.clear();
        PatientFields f;
        // readRequest returns false when the reading succeeded; the empty line between the two
        // allergies is skipped.
        QVERIFY(!m_session->readRequest(QStringLiteral("->VIDALCD\r\n1\r\n34\r\n165\r\n60\r\n0\r\n85,5\r\n"
                                                       "Allergie à la pénicilline\r\n\r\nsulfamides\r\n"),
                                        f));
        QVERIFY(m_session->hasProfile());
        const QStringList names = m_library.callNames();
        // Patient and prescription profiles are both released before anything else. Then comes one
        // substance lookup and one setPatientAllergies per non-empty allergy line.
        QCOMPARE(names, (L({"releaseAllPatients", "releaseAllOrdos", "createPatient", "allergySubstances",
                            "setPatientAllergies", "allergySubstances", "setPatientAllergies"})));
        // The sex goes to the library as a letter and the clearance with a decimal point: '85,5'
        // becomes 85.5.
        QCOMPARE(m_library.calls.at(2), QStringLiteral("createPatient F 34 165 60 0 85.5"));
        QCOMPARE(m_library.calls.at(3), QStringLiteral("allergySubstances Allergie à la pénicilline"));
        for (int i : {4, 6}) {
            // The third word of each setPatientAllergies call is the allergy code handed over, and
            // both are eight characters long.
            const QString code = m_library.calls.at(i).section(QLatin1Char(' '), 2);
            QCOMPARE(code.size(), 8);
            QVERIFY(code != QStringLiteral("00000000"));
        }
    }

    void readRequest_unusableValue_reportedAndNoProfile()
    {
        // A profile already exists, so the test shows that a failed reading releases it instead of
        // keeping the old one.
        profileOf(fields(0, "34", "165", "60", "0", "0"));
        m_library.calls.clear();
        PatientFields f;
        // true means the reading found an error. The height cannot be parsed, so after the
        // releases no patient is created.
        QVERIFY(m_session->readRequest(
            QStringLiteral("->VIDALCD\r\n1\r\n34\r\n1m65\r\n60\r\n0\r\n0\r\naspirine\r\n"), f));
        QVERIFY(!m_session->hasProfile());
        QCOMPARE(m_library.callNames(), (L({"releaseAllPatients", "releaseAllOrdos"})));
        // The fields are still read, allergy included, so the window shows what came and the
        // doctor can correct it.
        QCOMPARE(f.allergies, QStringLiteral("aspirine\n"));
        QCOMPARE(notices(),
                 QStringList{QStringLiteral("Taille : « 1m65 » n'est pas un nombre.\nLe profil du "
                                            "patient n'est pas créé : corrigez l'onglet Patient puis "
                                            "cliquez sur OK.")});

        // Adding now refuses: the profile released by that reading is never handed to the library.
        m_prompter.clear();
        m_library.calls.clear();
        choose(Parademo500);
        m_library.calls.clear();
        // With no profile, add creates no prescription, leaves the code list empty and shows one
        // message.
        QCOMPARE(m_session->add(addition(f)), QStringList());
        QVERIFY(!m_library.callNames().contains(QStringLiteral("createOrdo")));
        QCOMPARE(m_session->codeList(), QString());
        QCOMPARE(notices().size(), 1);
        QVERIFY(notices().first().startsWith(QStringLiteral("Le profil du patient n'a pas pu être créé")));
    }

    // A patient whose height and weight were never recorded (the request's lines empty) is a patient all the
    // same: the profile is made with them unknown and a product goes in.
    void readRequest_withoutHeightOrWeight_productAdded()
    {
        // Empty height and weight lines go to the library as 0: 'createPatient F 34 0 0 0 0'.
        PatientFields f;
        QVERIFY(!m_session->readRequest(QStringLiteral("->VIDALCD\r\n1\r\n34\r\n\r\n\r\n0\r\n0\r\n"), f));
        QVERIFY(m_session->hasProfile());
        QVERIFY(notices().isEmpty());
        QVERIFY(m_library.calls.contains(QStringLiteral("createPatient F 34 0 0 0 0")));
        choose(Parademo500);
        // An accepted product returns its block, here three lines, and its code joins the list.
        QCOMPARE(m_session->add(addition(f)).size(), 3);
        QCOMPARE(m_session->codeList(), Parademo500);
        QVERIFY(notices().isEmpty());
    }

    void readRequest_unrecognisedAllergy_keptAndListed()
    {
        PatientFields f =
            fields(0, "60", "175", "80", "0", "0",
                   QStringLiteral("Allergie à la pénicilline\nrhume des foins\nallergie Amoxidémo\n"));
        // Each allergy line is looked up. The brand line is recognised, and the line matching no
        // substance, class or product is listed as unrecognised.
        profileOf(f);
        QCOMPARE(m_session->unrecognisedAllergies(), QStringList{QStringLiteral("rhume des foins")});
        // Only the first character of each handed-over code is kept. There is one call per line,
        // three in all, the unrecognised line included.
        QStringList codes;
        for (const QString &call : std::as_const(m_library.calls))
            if (call.startsWith(QStringLiteral("setPatientAllergies ")))
                codes << call.section(QLatin1Char(' '), 2).left(1);
        // The brand is recognised; the line matching nothing is still handed to the profile.
        QCOMPARE(codes, (L({"T", "U", "B"})));
        f.allergies = QStringLiteral("Allergie à la pénicilline\n");
        // A new profile built from the recognised line alone empties the unrecognised list.
        profileOf(f);
        QVERIFY(m_session->unrecognisedAllergies().isEmpty());
    }

    void add_interaction_refusedWithTheProtagonists()
    {
        const PatientFields f = fields(0, "60", "175", "80", "0", "0");
        profileOf(f);
        choose(Simva);
        QCOMPARE(m_session->add(addition(f)).size(), 3);
        choose(Clari);
        m_library.calls.clear();
        // Level 8: the contraindication refuses Clari, and the prescription is released.
        QCOMPARE(m_session->add(addition(f)), QStringList());
        QCOMPARE(m_library.callNames(), (L({"createOrdo", "iam1", "iam1", "duplicate", "releaseAllOrdos"})));
        // The interaction call receives the level, the new code, and the code list with the new
        // code appended: 8, then Clari's code, then Simva's code followed by Clari's.
        QCOMPARE(m_library.calls.at(1), QStringLiteral("iam1 8 9005101 90041019005101"));
        QCOMPARE(notices().size(), 1);
        // The message names the new product's substance first.
        QVERIFY2(
            notices().first().startsWith(QStringLiteral("Contre-indication: CLARITHROMYCINE-SIMVASTATINE: ")),
            qPrintable(notices().first()));
        QCOMPARE(m_session->codeList(), Simva);
    }

    void add_interactionBelowLevelEight_stillNamed()
    {
        const PatientFields f = fields(0, "60", "175", "80", "0", "0");
        profileOf(f);
        choose(Ibu);
        // Index 3 is level 6; Ibu is added first.
        m_session->add(addition(f, 3));
        choose(Keto);
        QCOMPARE(m_session->add(addition(f, 3)), QStringList());
        // At level 8 the library finds nothing: the message takes the fields of the level-6 answer.
        QCOMPARE(m_library.real.iam1(8, Keto, Ibu + Keto), noInteraction());
        // The level-6 answer has twelve tab-separated fields, and the message is built from its
        // fields 2, 3 and 4.
        const QStringList six = m_library.real.iam1(6, Keto, Ibu + Keto).split(QLatin1Char('\t'));
        QCOMPARE(six.size(), 12);
        QCOMPARE(notices(), QStringList{QStringLiteral("Contre-indication: ") + six.at(2) + QLatin1Char('-') +
                                        six.at(3) + QStringLiteral(": ") + six.at(4)});
        QVERIFY(!six.at(2).isEmpty() && !six.at(3).isEmpty());
    }

    void add_levelZero_makesNoCheck()
    {
        // A profile that would trip the pregnancy, kidney and allergy checks, to show that level 0
        // skips them all.
        PatientFields f = fields(1, "30", "160", "55", "12", "20", QStringLiteral("pénicilline"));
        profileOf(f);
        choose(Simva);
        m_session->add(addition(f, 0));
        choose(Clari);
        m_library.calls.clear();
        QCOMPARE(m_session->add(addition(f, 0)).first(),
                 QStringLiteral("- CLARITHROMYCINE 500 mg, comprimé pelliculé (CLARIDÉMO) : "));
        // Only the prescription and the common name are asked for: no interaction, renal,
        // pregnancy, duplicate or allergy call is made.
        QCOMPARE(m_library.callNames(), (L({"createOrdo", "commonName"})));
        QCOMPARE(m_session->codeList(), Simva + Clari);
        QVERIFY(notices().isEmpty());
    }

    void add_patientChecks_data()
    {
        // profile builds the library patient, and shown is what the window holds when Add is
        // clicked. alerts are the messages expected in order, and checks are the library calls
        // made, without createOrdo and releaseAllOrdos.
        QTest::addColumn<QString>("product");
        QTest::addColumn<PatientFields>("profile");
        QTest::addColumn<PatientFields>("shown");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QStringList>("checks");

        const PatientFields renal = fields(0, "70", "170", "70", "0", "29");
        // Clearance 29 in the profile: the kidney call comes between the interaction and duplicate
        // calls, and its alert refuses the product.
        QTest::newRow("clearance under the limit") << Metfo << renal << renal
                                                   << L({"Contre-indication du produit liée à l'insuffisance "
                                                         "rénale"})
                                                   << L({"iam1", "renal", "duplicate"});
        // A box now showing 0 means unknown, so there is no kidney call. Once accepted, the
        // product gets a second interaction call and its common name.
        QTest::newRow("clearance 0 skips the kidney check")
            << Metfo << renal << fields(0, "70", "170", "70", "0", "0") << QStringList()
            << L({"iam1", "duplicate", "iam1", "commonName"});
        // An empty box is not the same as 0: the kidney check still runs against the profile's 29.
        QTest::newRow("an emptied clearance box does not skip it")
            << Metfo << renal << fields(0, "70", "170", "70", "0", "")
            << L({"Contre-indication du produit "
                  "liée à l'insuffisance rénale"})
            << L({"iam1", "renal", "duplicate"});
        const PatientFields pregnant = fields(1, "30", "160", "60", "12", "0");
        QTest::newRow("pregnancy") << Isotre << pregnant << pregnant
                                   << L({"Contre-indication du produit liée à la grossesse"})
                                   << L({"iam1", "pregnancy", "duplicate"});
        const PatientFields allergic =
            fields(1, "30", "160", "60", "0", "0", QStringLiteral("Allergie à la pénicilline\n"));
        // The allergy check runs after the duplicate check.
        QTest::newRow("allergy") << Amoxi << allergic << allergic << L({"Allergie au produit"})
                                 << L({"iam1", "duplicate", "allergies"});
        const PatientFields brand =
            fields(1, "30", "160", "60", "0", "0", QStringLiteral("allergie Amoxidémo\n"));
        // An allergy written as a brand covers another product that has the same substance.
        QTest::newRow("allergy written as a brand, another product of its substance")
            << AmoxiAlpha << brand << brand << L({"Allergie au produit"})
            << L({"iam1", "duplicate", "allergies"});
        const PatientFields both = fields(1, "30", "160", "60", "30", "0", QStringLiteral("AINS\n"));
        // Both checks run and both alerts are shown, in the order of the calls: pregnancy, then
        // allergy.
        QTest::newRow("two alerts, two messages in order")
            << Ibu << both << both
            << L({"Contre-indication du produit liée à la grossesse", "Allergie au produit"})
            << L({"iam1", "pregnancy", "duplicate", "allergies"});
    }
    void add_patientChecks()
    {
        QFETCH(QString, product);
        QFETCH(PatientFields, profile);
        QFETCH(PatientFields, shown);
        QFETCH(QStringList, alerts);
        QFETCH(QStringList, checks);
        profileOf(profile);
        // A product is already on the prescription, so the checks below run against a non-empty
        // list.
        choose(Parademo500);
        QCOMPARE(m_session->add(addition(shown)).size(), 3);
        choose(product);
        m_library.calls.clear();
        const QStringList lines = m_session->add(addition(shown));
        QStringList made = m_library.callNames();
        // The two dropped calls are left out of the comparison, so the list holds only the checks.
        made.removeAll(QStringLiteral("createOrdo"));
        made.removeAll(QStringLiteral("releaseAllOrdos"));
        QCOMPARE(made, checks);
        QCOMPARE(notices(), alerts);
        // Any alert refuses the product: no lines are returned, the code stays off the list, and
        // the prescription is released.
        QCOMPARE(lines.isEmpty(), !alerts.isEmpty());
        QCOMPARE(m_session->codeList(), alerts.isEmpty() ? Parademo500 + product : Parademo500);
        QCOMPARE(m_library.callNames().contains(QStringLiteral("releaseAllOrdos")), !alerts.isEmpty());
    }

    // An allergy the library cannot recognise leaves every product unchecked for it: each is refused, with
    // the line to rewrite, until the doctor rewrites it.
    void add_unrecognisedAllergy_refusedUntilRewritten()
    {
        // One recognised line and one that the library cannot place.
        PatientFields f =
            fields(1, "30", "160", "60", "0", "0", QStringLiteral("sulfamides\nallergie au Zyrtec\n"));
        profileOf(f);
        choose(Parademo500);
        // Even a product with no known risk is refused, and the message quotes the unrecognised
        // line.
        QCOMPARE(m_session->add(addition(f)), QStringList());
        QCOMPARE(
            notices(),
            QStringList{QStringLiteral(
                "Allergie non reconnue, non vérifiée : « allergie au Zyrtec ».\nLe produit n'est pas ajouté "
                ": "
                "écrivez l'allergie par le nom de la substance, de la classe ou du médicament sur l'onglet "
                "Patient (Paramètres, « Voir la fiche Patient ») puis cliquez sur OK.")});
        QCOMPARE(m_session->codeList(), QString());
        // An allergy found in the product comes first: its own message.
        choose(QStringLiteral("9014101"));
        m_prompter.clear();
        m_session->add(addition(f));
        QCOMPARE(notices(), QStringList{QStringLiteral("Allergie au produit")});

        // A substance name unknown to the sample tables is just as unrecognised.
        f.allergies = QStringLiteral("sulfamides\ncétirizine\n");
        profileOf(f);
        choose(Parademo500);
        m_prompter.clear();
        QCOMPARE(m_session->add(addition(f)), QStringList());
        QVERIFY(notices().first().contains(QStringLiteral("« cétirizine »")));
        // Once every line is recognised, rebuilding the profile lets the same product in.
        f.allergies = QStringLiteral("sulfamides\n");
        profileOf(f);
        QCOMPARE(m_session->add(addition(f)).size(), 3);
        QCOMPARE(m_session->codeList(), Parademo500);
    }

    // The alert level keeps deciding what refuses a product; an interaction below it, or a kidney limit left
    // unchecked by a clearance not known, lets the product in with a notice kept in its sheet, never
    // silently.
    void add_interactionBelowTheLevel_addedWithANotice_data()
    {
        // Each row prescribes the products in before, then product. It expects whether the product
        // is added, a fragment of the notice text, the status-bar brief joined by ' ; ', and the
        // clearance used in both the profile and the fields.
        QTest::addColumn<int>("levelIndex");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("brief"); // for the status bar
        QTest::addColumn<QString>("clearance");

        const QString Warfa = QStringLiteral("9007101");
        const QString none = QStringLiteral("0");
        // The full notice expected when Warfa follows Ibu at level 8: the interaction is below
        // that level, so the product goes in with this text.
        const QString avkNsaid = QStringLiteral(
            "Interaction sous le niveau d'alerte, produit ajouté : Association déconseillée : ANTIVITAMINES "
            "K "
            "et ANTI-INFLAMMATOIRES NON STÉROÏDIENS (avec IBUDÉMO 400 mg, comprimé pelliculé) : Augmentation "
            "du risque hémorragique de l'antivitamine K (agression de la muqueuse gastroduodénale par les "
            "anti-inflammatoires non stéroïdiens). Conduite à tenir : Si l'association ne peut être évitée, "
            "surveillance clinique étroite, voire biologique.");
        const QString withIbu =
            QStringLiteral("Interaction : Association déconseillée avec IBUDÉMO 400 mg (voir la fiche)");
        QTest::newRow("anticoagulant after an anti-inflammatory, level 8")
            << 4 << QStringList{Ibu} << Warfa << true << avkNsaid << withIbu << none;
        // With two earlier interacting products, the notice counts the others, while the brief
        // names only the first.
        QTest::newRow("after two anti-inflammatories: the others counted")
            << 4 << QStringList{Ibu, Keto} << Warfa << true
            << QStringLiteral("(et 1 autre interaction de niveau inférieur)") << withIbu << none;
        QTest::newRow("precaution only")
            << 4 << QStringList{Warfa} << Parademo500 << true
            << QStringLiteral(": Précaution d'emploi : PARACÉTAMOL et ANTIVITAMINES K (avec WARFADÉMO")
            << QStringLiteral("Interaction : Précaution d'emploi avec WARFADÉMO 5 mg (voir la fiche)")
            << none;
        // At level 6 the same pair is refused, and no notice is kept.
        QTest::newRow("level 6 still refuses")
            << 3 << QStringList{Ibu} << Warfa << false << QString() << QString() << none;
        // Level 0 checks nothing, so nothing is noticed either.
        QTest::newRow("level 0: every check off, nothing said")
            << 0 << QStringList{Ibu} << Warfa << true << QString() << QString() << none;
        QTest::newRow("no interaction, no notice")
            << 4 << QStringList{Ibu} << Amoxi << true << QString() << QString() << none;

        const QString metformin = QStringLiteral(
            "Insuffisance rénale non vérifiée, produit ajouté : la clairance du patient n'est pas connue. "
            "METFODÉMO 850 mg, comprimé pelliculé : METFORMINE contre-indiqué si la clairance est inférieure "
            "à 30 ml/min. Contre-indiquée si le débit de filtration glomérulaire est inférieur à 30 ml/min.");
        const QString unchecked =
            QStringLiteral("Insuffisance rénale non vérifiée : clairance inconnue (voir la fiche)");
        // A product with a kidney limit and a clearance of 0 or empty goes in with a notice saying
        // it was not checked.
        QTest::newRow("kidney limit, clearance 0: not checked, said")
            << 4 << QStringList() << Metfo << true << metformin << unchecked << none;
        QTest::newRow("kidney limit, clearance box empty")
            << 4 << QStringList() << Metfo << true << metformin << unchecked << QString();
        // A known clearance above the limit is checked and passes without a notice.
        QTest::newRow("kidney limit, clearance known above it")
            << 4 << QStringList() << Metfo << true << QString() << QString() << QStringLiteral("45");
        QTest::newRow("kidney limit at level 0: nothing checked nor said")
            << 0 << QStringList() << Metfo << true << QString() << QString() << none;
        // A product with no kidney limit says nothing about an unknown clearance.
        QTest::newRow("no kidney limit, clearance 0: nothing said")
            << 4 << QStringList() << Parademo500 << true << QString() << QString() << none;
    }
    void add_interactionBelowTheLevel_addedWithANotice()
    {
        QFETCH(int, levelIndex);
        QFETCH(QStringList, before);
        QFETCH(QString, product);
        QFETCH(bool, added);
        QFETCH(QString, notice);
        QFETCH(QString, clearance);
        PatientFields f = fields(0, "60", "175", "80", "0", "0");
        // Set before profileOf, so the library profile and the shown fields carry the same
        // clearance.
        f.clearance = clearance;
        profileOf(f);
        for (const QString &code : before) {
            choose(code);
            // Every product in before must be accepted; a refusal here would spoil the row.
            QCOMPARE(m_session->add(addition(f, levelIndex)).size(), 3);
        }
        choose(product);
        // Whether the returned lines are empty is the refusal flag.
        QCOMPARE(m_session->add(addition(f, levelIndex)).isEmpty(), !added);
        QCOMPARE(m_session->codeList(), before.join(QString()) + (added ? product : QString()));
        QFETCH(QString, brief);
        QStringList texts, briefs;
        for (const ProductNotice &n : m_session->lastNotices()) {
            texts << n.text();
            briefs << n.brief;
        }
        const QString told = texts.join(QLatin1Char('\n'));
        // Briefs are joined with ' ; ' and texts with line feeds. notice is only a fragment, so
        // the full text is searched for it.
        QCOMPARE(briefs.join(QStringLiteral(" ; ")), brief);
        QVERIFY2(told.contains(notice), qPrintable(told));
        QCOMPARE(told.isEmpty(), notice.isEmpty());
        // The notice is no message box: the doctor is not stopped.
        if (added)
            QVERIFY(notices().isEmpty());

        QFile sheet(m_session->sheetFile());
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(sheet.readAll());
        // The sheet carries a notice block exactly when a notice is expected, and that block holds
        // each notice body HTML-escaped.
        QCOMPARE(html.contains(QStringLiteral("<div id=\"avis\"")), !notice.isEmpty());
        if (!notice.isEmpty()) {
            for (const ProductNotice &n : m_session->lastNotices())
                QVERIFY(html.contains(n.body.toHtmlEscaped()));
            // Shown again with the product's sheet, until the prescription is cleared.
            choose(Parademo500);
            choose(product);
            QFile again(m_session->sheetFile());
            QVERIFY(again.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(again.readAll()).contains(QStringLiteral("<div id=\"avis\"")));
            // Clearing the prescription drops the notices, and the product's sheet no longer shows
            // them.
            m_session->clearPrescription();
            QVERIFY(m_session->lastNotices().isEmpty());
            choose(product);
            QFile cleared(m_session->sheetFile());
            QVERIFY(cleared.open(QIODevice::ReadOnly));
            QVERIFY(!QString::fromUtf8(cleared.readAll()).contains(QStringLiteral("<div id=\"avis\"")));
        }
    }

    void add_withoutSelection_writesNothingButKeepsTheCode()
    {
        const PatientFields f = fields(0, "60", "175", "80", "0", "0");
        profileOf(f);
        choose(Parademo500);
        CompanionSession::Addition a = addition(f);
        // Without search text nothing is written, yet the current code still joins the list.
        a.hasSearchText = false;
        QCOMPARE(m_session->add(a), QStringList());
        choose(Simva);
        a = addition(f);
        // The same happens with no entry selected: Simva's code joins the list, which then holds
        // both codes.
        a.selectedEntry.reset();
        QCOMPARE(m_session->add(a), QStringList());
        QCOMPARE(m_session->codeList(), Parademo500 + Simva);
    }

    // After "Efface" the product still selected goes through the checks and joins the code list: a
    // contraindicated pair is refused whichever order the products come in.
    void add_afterClear_checksTheProductStillSelected()
    {
        const PatientFields f = fields(0, "60", "175", "80", "0", "0");
        profileOf(f);
        choose(Simva);
        QCOMPARE(m_session->add(addition(f)).size(), 3);
        // Clearing empties the code list and the current code, but the addition still carries the
        // row and entry chosen before.
        m_session->clearPrescription();
        QCOMPARE(m_session->codeList(), QString());
        QCOMPARE(m_session->currentCode(), QString());
        m_library.calls.clear();
        QCOMPARE(m_session->add(addition(f)).first(),
                 QStringLiteral("- SIMVASTATINE 20 mg, comprimé pelliculé sécable (SIMVADÉMO) : "));
        // The first call creates the prescription from the profile and the product's code:
        // createOrdo, then the profile, then Simva's code.
        QCOMPARE(m_library.calls.first(),
                 QStringLiteral("createOrdo %1 %2").arg(m_session->profile()).arg(Simva));
        QCOMPARE(m_session->codeList(), Simva);
        QCOMPARE(m_session->currentCode(), Simva);
        choose(Clari);
        // The pair is refused in this order too.
        QCOMPARE(m_session->add(addition(f)), QStringList());
        QVERIFY(notices().first().startsWith(
            QStringLiteral("Contre-indication: CLARITHROMYCINE-SIMVASTATINE: ")));
        QCOMPARE(m_session->codeList(), Simva);

        // Cleared with nothing selected since: nothing to check, nothing written, no code.
        m_session->clearPrescription();
        // No row and no entry after clearing: no library call at all, and no code.
        CompanionSession::Addition none = addition(f);
        none.selectedEntry.reset();
        none.selectedRow.reset();
        m_library.calls.clear();
        QCOMPARE(m_session->add(none), QStringList());
        QVERIFY(m_library.calls.isEmpty());
        QCOMPARE(m_session->codeList(), QString());
    }

    // The sample tables cover a few substances: the first add of the session says so, once, before any alert.
    void add_sampleTables_noticeOnceASession()
    {
        const PatientFields f = fields(0, "60", "175", "80", "0", "0");
        profileOf(f);
        choose(Simva);
        m_session->add(addition(f));
        choose(Clari);
        m_session->add(addition(f));
        // The raw prompter list, not notices(): the sample notice comes first, then the
        // contraindication.
        const QStringList all = m_prompter.notices();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.first(), SampleNotice);
        QVERIFY(all.last().startsWith(QStringLiteral("Contre-indication: ")));
        // The message boxes carry the companion's caption.
        QCOMPARE(m_prompter.asked().first().caption, QStringLiteral("Drugdesk"));

        // The next session shows it again.
        CompanionSession again(m_library, m_prompter, m_home->practice());
        again.openDatabase(Base::VidalCd);
        m_prompter.clear();
        PatientFields same = f;
        // A new session shows the notice again on its first add; the empty request builds its
        // profile.
        again.readRequest(QString(), same);
        again.search(QStringLiteral("parad"));
        again.select(0, false);
        again.add(addition(f));
        QCOMPARE(m_prompter.notices(), QStringList{SampleNotice});
        again.close();
    }

    void coverageNotice_data()
    {
        // Each line of the tables text is a file name, its source key, a label and a date,
        // separated by tabs; the five clinical files decide the notice.
        QTest::addColumn<QString>("tables");
        QTest::addColumn<QString>("notice"); // empty: none
        const QString sample = QStringLiteral("\téchantillon\tÉchantillon livré avec Praxo\toctobre 2026\n");
        const QString own = QStringLiteral("\tcabinet\tThésaurus du cabinet\t2026-09\n");
        const QStringList files =
            L({"praxo-classes.tsv", "praxo-interactions.tsv", "praxo-insuffisance-renale.tsv",
               "praxo-grossesse.tsv", "praxo-allergies.tsv"});
        QString allSample, allOwn, mixed;
        for (const QString &file : files) {
            allSample += file + sample;
            allOwn += file + own;
            mixed += file + (file.contains(QStringLiteral("grossesse")) ? sample : own);
        }
        QTest::newRow("sample") << allSample << SampleNotice;
        // The dosage file is not one of the five, so its sample source raises no notice.
        QTest::newRow("the practice's own")
            << allOwn + QStringLiteral("praxo-posologies.tsv") + sample << QString();
        // When only some clinical tables come from the sample, the notice names them in
        // parentheses.
        QTest::newRow("one table of the sample")
            << mixed
            << QStringLiteral(
                   "Les tables cliniques (grossesse) sont celles de l'échantillon livré avec Praxo : les "
                   "vérifications des interactions, de l'insuffisance rénale, de la grossesse et des "
                   "allergies ne portent que sur les quelques substances de cet échantillon : l'absence "
                   "d'alerte ne veut pas dire l'absence de risque.");
        QTest::newRow("no database") << QString() << QString();
        // A source marked unknown gives a notice that asks for a new import.
        QTest::newRow("imported before tables had a source")
            << QStringLiteral("praxo-classes.tsv\tinconnue\ttables cliniques livrées avec Praxo\t\n")
            << QStringLiteral(
                   "La base des médicaments ne dit pas d'où viennent ses tables cliniques (elle a été "
                   "importée par une version précédente) : si ce sont celles de l'échantillon livré avec "
                   "Praxo, les vérifications des interactions, de l'insuffisance rénale, de la grossesse "
                   "et des allergies ne portent que sur les quelques substances de cet échantillon : "
                   "l'absence d'alerte ne veut pas dire l'absence de risque.\nRéimportez la base pour "
                   "le savoir.");
    }
    void coverageNotice()
    {
        QFETCH(QString, tables);
        QFETCH(QString, notice);
        // std::nullopt means no notice; value_or turns it into the empty text the rows use.
        QCOMPARE(praxo::drugdesk::coverageNotice(tables).value_or(QString()), notice);
    }

    // Two presentations of one product read the same name: the presentation tells them apart; a product no
    // longer marketed always shows its state.
    void resultItems_toldApart()
    {
        // Display text per result: the name alone when it is unique, the presentation added after
        // a dash when names repeat, the code after 'CIP' added when name and presentation both
        // repeat, and a withdrawn presentation always shown.
        const QStringList lines = L({"900000119001101 PARADÉMO 1000 mg, comprimé: plaquette de 8",
                                     "900000119001102 PARADÉMO 1000 mg, comprimé: plaquette de 100",
                                     "900000149001401 PARADÉMO 500 mg, gélule: plaquette de 16",
                                     "900000779007701 X: boîte", "900000789007801 X: boîte",
                                     "900002119021101 FUROSÉDÉMO 40 mg: [Présentation abrogée] boîte de 30"});
        const QList<ResultItem> items = resultItems(lines);
        QStringList shown, entries;
        for (const ResultItem &r : items) {
            shown << r.shown;
            entries << r.entry;
        }
        QCOMPARE(shown, L({"PARADÉMO 1000 mg, comprimé — plaquette de 8",
                           "PARADÉMO 1000 mg, comprimé — plaquette de 100", "PARADÉMO 500 mg, gélule",
                           "X — boîte — CIP 9007701", "X — boîte — CIP 9007801",
                           "FUROSÉDÉMO 40 mg — [Présentation abrogée] boîte de 30"}));
        // The entry is always the bare name, whatever the display adds.
        QCOMPARE(entries, L({"PARADÉMO 1000 mg, comprimé", "PARADÉMO 1000 mg, comprimé",
                             "PARADÉMO 500 mg, gélule", "X", "X", "FUROSÉDÉMO 40 mg"}));
        // The tip carries the name and presentation even when the display shows the name alone.
        QCOMPARE(items.at(2).tip, QStringLiteral("PARADÉMO 500 mg, gélule — plaquette de 16"));
    }

    void agencyPage_builtFromTheCisOnly_data()
    {
        // A page address is built only from exactly eight ASCII digits. Anything else, including
        // digits of another script, gives std::nullopt.
        QTest::addColumn<QString>("cis");
        QTest::addColumn<QString>("url");
        QTest::newRow("eight digits")
            << QStringLiteral("90000011")
            << QStringLiteral(
                   "https://base-donnees-publique.medicaments.gouv.fr/extrait.php?specid=90000011");
        QTest::newRow("seven digits") << QStringLiteral("9000001") << QString();
        QTest::newRow("query appended") << QStringLiteral("9000001&x") << QString();
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٩٠٠٠٠٠١١") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void agencyPage_builtFromTheCisOnly()
    {
        QFETCH(QString, cis);
        QFETCH(QString, url);
        QCOMPARE(agencyPageUrl(cis).value_or(QString()), url);
    }
    // ---- common name, repeated substance, non-substitution
    // ---------------------------------------------------

    void brandOf_data()
    {
        // The brand is the words before the first word that starts with a digit, or before the
        // first comma when no strength comes first; a name that starts with its strength has no
        // brand.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("brand");
        QTest::newRow("one word") << u"DOLIPRANE 1000 mg, comprimé"_s << u"DOLIPRANE"_s;
        QTest::newRow("two strengths")
            << u"AUGMENTIN 1 g/125 mg, poudre pour suspension buvable"_s << u"AUGMENTIN"_s;
        QTest::newRow("a generic: substance and laboratory")
            << u"PARACÉTAMOL BÊTADÉMO 1 g, comprimé effervescent sécable"_s << u"PARACÉTAMOL BÊTADÉMO"_s;
        // A digit inside a word does not end the brand; only a word that starts with a digit does.
        QTest::newRow("a digit inside a word of the brand")
            << u"VITAMINE B12 DÉMO 1000 microgrammes, solution"_s << u"VITAMINE B12 DÉMO"_s;
        QTest::newRow("no strength: up to the comma") << u"VASELINE DÉMO, pommade"_s << u"VASELINE DÉMO"_s;
        QTest::newRow("starts with its strength") << u"5 FLUOROURACILE, solution"_s << QString();
    }
    void brandOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, brand);
        QCOMPARE(praxo::drugdesk::brandOf(name), brand);
    }

    void prescribedName_data()
    {
        // The first argument is the listed name and the second is the library's common-name
        // answer. With brandAfter, the brand of the listed name follows the answer in parentheses;
        // a no-answer text or an empty answer keeps the listed name unchanged, with no brand
        // added.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("brandAfter");
        QTest::addColumn<QString>("name");
        const QString wording = u"PARACÉTAMOL 1000 mg, comprimé"_s;
        QTest::newRow("brand after") << wording << true << u"PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE)"_s;
        QTest::newRow("wording alone") << wording << false << wording;
        QTest::newRow("no wording: the name as listed")
            << u"Pas de réponse"_s << true << u"DOLIPRANE 1000 mg, comprimé"_s;
        QTest::newRow("empty answer") << QString() << true << u"DOLIPRANE 1000 mg, comprimé"_s;
    }
    void prescribedName()
    {
        QFETCH(QString, answer);
        QFETCH(bool, brandAfter);
        QFETCH(QString, name);
        QCOMPARE(praxo::drugdesk::prescribedName(u"DOLIPRANE 1000 mg, comprimé"_s, answer, brandAfter), name);
    }

    // The product line names the product by the library's own wording, the brand after it unless unchecked.
    void add_productLine_isTheLibrarysCommonName_data()
    {
        // Each row gives a product, whether the brand follows, and the product line expected: '-
        // ', the common name, the brand in parentheses when asked for, then ' : '.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("brandAfter");
        QTest::addColumn<QString>("line");
        QTest::newRow("a group's common name")
            << Parademo500 << true << u"- PARACÉTAMOL 500 mg, gélule (PARADÉMO) : "_s;
        QTest::newRow("without the brand") << Parademo500 << false << u"- PARACÉTAMOL 500 mg, gélule : "_s;
        // For a composition, the common name lists its parts joined by ' + '.
        QTest::newRow("the moieties of a composition")
            << u"9002301"_s << true
            << u"- AMOXICILLINE 1 g + ACIDE CLAVULANIQUE 125 mg, poudre pour suspension buvable "
               u"(AMOXICILLINE/ACIDE CLAVULANIQUE ALPHADÉMO) : "_s;
        // For a generic, the brand is its substance and laboratory words.
        QTest::newRow("a generic of a group")
            << AmoxiAlpha << true
            << u"- AMOXICILLINE 1 g, comprimé dispersible (AMOXICILLINE ALPHADÉMO) : "_s;
    }
    void add_productLine_isTheLibrarysCommonName()
    {
        QFETCH(QString, code);
        QFETCH(bool, brandAfter);
        QFETCH(QString, line);
        const PatientFields f = fields(0, "60", "175", "80", "0", "0");
        profileOf(f);
        choose(code);
        CompanionSession::Addition a = addition(f);
        a.brandAfterCommonName = brandAfter;
        const QStringList lines = m_session->add(a);
        // value(0) gives an empty string when the product is refused, so the comparison fails
        // instead of the access going out of range.
        QCOMPARE(lines.value(0), line);
        // The same wording as the library hands any caller.
        QVERIFY(lines.value(0).startsWith(u"- "_s + m_library.real.commonName(code)));
    }

    // One active substance in two products is refused as the other checks refuse, naming it and both
    // products, whichever comes first; different substances pass.
    void add_sameSubstanceTwice_refusedNamingBoth_data()
    {
        // Each row adds first, then second, and expects the refusal message, or none when the
        // substances differ. The message names the substance and both products, or says the
        // product is already there when both are the same.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("gélule then comprimé")
            << Parademo500 << Parademo1000
            << u"Même substance prescrite deux fois : PARACÉTAMOL.\nPARADÉMO 500 mg, gélule et PARADÉMO 1000 "
               u"mg, "
               u"comprimé en contiennent tous deux.\nLe produit n'est pas ajouté ; pour le prescrire quand "
               u"même, "
               u"mettez le niveau d'alerte à 0."_s;
        QTest::newRow("comprimé then gélule")
            << Parademo1000 << Parademo500
            << u"Même substance prescrite deux fois : PARACÉTAMOL.\nPARADÉMO 1000 mg, comprimé et PARADÉMO "
               u"500 mg, "
               u"gélule en contiennent tous deux.\nLe produit n'est pas ajouté ; pour le prescrire quand "
               u"même, "
               u"mettez le niveau d'alerte à 0."_s;
        QTest::newRow("the same product again")
            << Parademo500 << Parademo500
            << u"Même substance prescrite deux fois : PARACÉTAMOL.\nPARADÉMO 500 mg, gélule figure déjà dans "
               u"l'ordonnance.\nLe produit n'est pas ajouté ; pour le prescrire quand même, mettez le niveau "
               u"d'alerte à 0."_s;
        QTest::newRow("different substances") << Parademo500 << Metfo << QString();
    }
    void add_sameSubstanceTwice_refusedNamingBoth()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        const PatientFields f = fields(0, "60", "175", "80", "0", "0");
        profileOf(f);
        choose(first);
        QCOMPARE(m_session->add(addition(f)).size(), 3);
        choose(second);
        const QStringList lines = m_session->add(addition(f));
        // notices() filters out only the sample notice, so exactly this one message or none is
        // expected.
        QCOMPARE(notices(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(lines.isEmpty(), !message.isEmpty());
        QCOMPARE(m_session->codeList(), message.isEmpty() ? first + second : first);
        if (message.isEmpty())
            return;
        // At level 0 nothing is checked: the doctor who means it prescribes both.
        QCOMPARE(m_session->add(addition(f, 0)).size(), 3);
        QCOMPARE(m_session->codeList(), first + second);
    }

    void nonSubstitution_data()
    {
        // Reasons 0, 1 and 2 give the three mentions shown in the rows, MTE, EFG and CIF; -1
        // removes any mention.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("reason"); // -1: unmarked
        QTest::addColumn<QString>("marked");
        const QString line = u"- PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) : qsp 8 jours"_s;
        QTest::newRow("MTE")
            << line << 0
            << u"- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) : qsp 8 jours"_s;
        QTest::newRow("EFG")
            << line << 1
            << u"- non substituable (EFG) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) : qsp 8 jours"_s;
        // A line already marked with one of the three has its mention replaced, not doubled.
        QTest::newRow("another reason replaces the mention")
            << u"- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) : "_s << 2
            << u"- non substituable (CIF) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) : "_s;
        QTest::newRow("unmarked") << u"- non substituable (CIF) KARDEGIC 75 mg : "_s << -1
                                  << u"- KARDEGIC 75 mg : "_s;
        QTest::newRow("a line typed by hand")
            << u"- Doliprane : 1 boîte"_s << 0 << u"- non substituable (MTE) Doliprane : 1 boîte"_s;
        // A parenthesised word outside the three is not recognised, so a new mention goes in front
        // of it.
        QTest::newRow("a reason not of the three is no mention")
            << u"- non substituable (XYZ) A : "_s << 0
            << u"- non substituable (MTE) non substituable (XYZ) A : "_s;
        // Lines not starting with '- ' are not product lines and stay as they are.
        QTest::newRow("not a product line")
            << u"1 cp matin et soir pendant 8 jours"_s << 0 << u"1 cp matin et soir pendant 8 jours"_s;
    }
    void nonSubstitution()
    {
        QFETCH(QString, line);
        QFETCH(int, reason);
        QFETCH(QString, marked);
        // The -1 column becomes std::nullopt.
        const std::optional<int> r = reason < 0 ? std::nullopt : std::optional<int>(reason);
        QCOMPARE(withNonSubstitution(line, r), marked);
        // The marked line reads back the reason that was set, except for non-product lines, which
        // read back as none.
        QCOMPARE(nonSubstitutionOf(marked), line.startsWith(u"- "_s) ? r : std::nullopt);
    }

    void productLineAt_data()
    {
        // Each row gives a line index into the memo below and the index of the product line whose
        // block holds it, or -1.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("productLine");
        QTest::newRow("the product line") << 1 << 1;
        // The blank and dosage lines under a product line belong to it.
        QTest::newRow("the blank line under it") << 2 << 1;
        QTest::newRow("its dosage line") << 3 << 1;
        QTest::newRow("the line reserved for the marker") << 0 << -1;
        // The separator and the line after it belong to no product.
        QTest::newRow("the separator") << 5 << -1;
        QTest::newRow("the line after the separator") << 6 << -1;
        QTest::newRow("the second product") << 7 << 7;
        // An index past the end also gives -1.
        QTest::newRow("out of the text") << 20 << -1;
    }
    void productLineAt()
    {
        QFETCH(int, index);
        QFETCH(int, productLine);
        const QStringList lines{QString(), u"- PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) : "_s,
                                QString(), u"1 cp le soir pendant 8 jours"_s,
                                QString(), u"<non 100%>"_s,
                                QString(), u"- AMLODIPINE (BESILATE D') 5 mg, gélule (AMLOR) : "_s};
        QCOMPARE(praxo::drugdesk::productLineAt(lines, index), productLine);
    }
};

// No window is shown: the companion's core runs under the GUI-less test main.
QTEST_GUILESS_MAIN(DrugdeskCoreTest)
#include "tst_drugdesk_core.moc"
