// What a prescription must carry besides the drugs: the prescriber's numbers and their check, the patient's
// sex, age and recent measures, and the non-substitution mention.
#include "prescriptions/Barcode.h"
#include "prescriptions/NonSubstitution.h"
#include "prescriptions/PatientMentions.h"
#include "prescriptions/PrescriberNumbers.h"
#include "shell/Settings.h"

#include <QTest>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace Qt::StringLiterals;

// Registers the optional reason as a metatype so the markedLine rows can hold it in a column and
// QFETCH can read it back. An empty optional stands for an unmarked line.
Q_DECLARE_METATYPE(std::optional<praxo::prescriptions::SubstitutionReason>)

class TestPrescriptionMentions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void luhn_data();
    void luhn();
    void numberWarnings_data();
    void numberWarnings();
    void sampleNumbers_passTheirOwnCheck();
    void code128_patternOfTheDigits();

    void ageWording_data();
    void ageWording();
    void recentMeasure_data();
    void recentMeasure();
    void identityMention_data();
    void identityMention();
    void measuresMention_latestRecentOnly();
    void weightNeeded_data();
    void weightNeeded();
    void acceptedWeight_data();
    void acceptedWeight();

    void markedLine_data();
    void markedLine();
    void productLineFor_data();
    void productLineFor();
};

// The Luhn check traced on the RPPS row: from the right, every second digit is doubled and a
// doubled value above nine loses nine, so 8, 6, 4, 0, 0 give 7+3+8+0+0 = 18. The other digits give
// 6+7+5+3+0+1 = 22, and 40 is a multiple of ten, so the number is valid. Typing 9 for 8 makes that
// doubled digit 9 instead of 7 and the sum 42, which fails.
void TestPrescriptionMentions::luhn_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("valid");
    QTest::newRow("RPPS") << u"10003456786"_s << true;
    QTest::newRow("RPPS, one digit mistyped") << u"10003456796"_s << false;
    // Swapping 5 and 6 moves each digit into the other's doubling slot and the sum becomes 39, so
    // a transposition is caught as well.
    QTest::newRow("RPPS, two digits swapped") << u"10003465786"_s << false;
    // The nine-digit number checks the same way: 24 from the undoubled digits plus 16 from the
    // doubled ones makes 40.
    QTest::newRow("health insurance number") << u"751234568"_s << true;
    QTest::newRow("health insurance, mistyped") << u"751234566"_s << false;
    QTest::newRow("health insurance, swapped") << u"751243568"_s << false;
    QTest::newRow("doubled digit above nine") << u"59"_s << true; // 5*2 = 10 -> 1, + 9
    QTest::newRow("all zeros") << u"00000000000"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("letter") << u"1000345678A"_s << false;
}

void TestPrescriptionMentions::luhn()
{
    QFETCH(QString, digits);
    QFETCH(bool, valid);
    QCOMPARE(luhnValid(digits), valid);
}

// Each row feeds one of the two warning functions. Spaces are ignored and an empty field draws no
// warning. A letter draws the digits-only message rather than a key error, and the length message
// counts the digits actually typed.
void TestPrescriptionMentions::numberWarnings_data()
{
    QTest::addColumn<bool>("rpps");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said"); // a piece of the warning; empty when none is given

    QTest::newRow("RPPS right") << true << u"10003456786"_s << QString();
    QTest::newRow("RPPS with spaces") << true << u"1 00034 56786"_s << QString();
    QTest::newRow("RPPS empty") << true << QString() << QString();
    QTest::newRow("RPPS mistyped") << true << u"10003456796"_s << u"clé de contrôle fausse"_s;
    QTest::newRow("RPPS swapped") << true << u"10003465786"_s << u"clé de contrôle fausse"_s;
    QTest::newRow("RPPS too short") << true << u"1000345678"_s << u"doit compter 11 chiffres (10 saisis)"_s;
    QTest::newRow("RPPS too long") << true << u"100034567860"_s << u"doit compter 11 chiffres (12 saisis)"_s;
    QTest::newRow("RPPS letters") << true << u"1000345678O"_s << u"que des chiffres"_s;
    // A valid 11-digit RPPS is still the wrong length for the other number.
    QTest::newRow("AM given an RPPS")
        << false << u"10003456786"_s << u"doit compter 9 chiffres (11 saisis)"_s;
    QTest::newRow("AM right") << false << u"751234568"_s << QString();
    // The assurance-maladie warning names the field and quotes the typed number between French
    // quotes.
    QTest::newRow("AM mistyped") << false << u"751234566"_s << u"N° Assurance Maladie « 751234566 »"_s;
}

// Only a piece of the warning is compared, so the wording around it may change. When no piece is
// given the warning must be empty, and in either case a failure prints the whole warning.
void TestPrescriptionMentions::numberWarnings()
{
    QFETCH(bool, rpps);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    const QString warning = rpps ? rppsWarning(typed) : assuranceMaladieWarning(typed);
    if (said.isEmpty()) {
        QVERIFY2(warning.isEmpty(), qPrintable(warning));
        return;
    }
    QVERIFY2(warning.contains(said), qPrintable(warning));
}

// A default-constructed HeaderSettings holds numbers of its own, and both checks must accept them,
// or a header left at its defaults would be flagged.
void TestPrescriptionMentions::sampleNumbers_passTheirOwnCheck()
{
    const shell::HeaderSettings sample;
    QVERIFY(rppsWarning(sample.rpps).isEmpty());
    QVERIFY(assuranceMaladieWarning(sample.assuranceMaladie).isEmpty());
}

void TestPrescriptionMentions::code128_patternOfTheDigits()
{
    const BarcodePattern rpps = code128(u"10003456786"_s);
    QVERIFY(!rpps.isEmpty());
    // A Code 128 symbol starts with a bar and ends with the stop pattern's two-module bar.
    QCOMPARE(rpps.bars.first().start, 0);
    // The last bar ends exactly at the symbol's width in modules, so no trailing space is counted
    // in it.
    QCOMPARE(rpps.bars.last().start + rpps.bars.last().width, rpps.modules);
    QCOMPARE(rpps.bars.last().width, 2);
    // Start (11), check (11) and stop (13) modules around the data's symbols, 11 modules each.
    QCOMPARE((rpps.modules - 35) % 11, 0);
    // A one-digit change must change the bars, and encoding the same digits twice must give equal
    // patterns, so the pattern depends on the text alone.
    QVERIFY(code128(u"10003456796"_s) != rpps);
    QCOMPARE(code128(u"10003456786"_s), rpps);
    // Text that Code 128 cannot carry, and empty text, give an empty pattern rather than a partial
    // one.
    QVERIFY(code128(u"é"_s).isEmpty());
    QVERIFY(code128(QString()).isEmpty());
}

// Today is fixed at 12/03/2026. The rows put the switch from months to years at the second
// birthday (2 ans against 23 mois) and from days to months at the first month. From 13/02/2026 to
// 12/03/2026 is 15 days left in February plus 12 in March, 27 days. The unit stays singular for 0
// and 1.
void TestPrescriptionMentions::ageWording_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("wording");
    const QDate today(2026, 3, 12);
    QTest::newRow("78 on his birthday") << QDate(1948, 3, 12) << today << u"78 ans"_s;
    QTest::newRow("77 the day before") << QDate(1948, 3, 13) << today << u"77 ans"_s;
    QTest::newRow("two years") << QDate(2024, 3, 12) << today << u"2 ans"_s;
    QTest::newRow("23 months") << QDate(2024, 3, 13) << today << u"23 mois"_s;
    QTest::newRow("one month") << QDate(2026, 2, 12) << today << u"1 mois"_s;
    QTest::newRow("27 days") << QDate(2026, 2, 13) << today << u"27 jours"_s;
    QTest::newRow("one day") << QDate(2026, 3, 11) << today << u"1 jour"_s;
    QTest::newRow("born today") << today << today << u"0 jour"_s;
    // Born on the 31st: a month is reached on the shorter month's last day.
    QTest::newRow("31 January to 28 February") << QDate(2026, 1, 31) << QDate(2026, 2, 28) << u"1 mois"_s;
    // A 29 February birth reaches its birthday on 28 February in a year without that day, so 2020
    // to 2023 gives 3 years, not 2.
    QTest::newRow("29 February, 28 February") << QDate(2020, 2, 29) << QDate(2023, 2, 28) << u"3 ans"_s;
    // An unknown birth date, or one after today, gives no wording at all.
    QTest::newRow("unknown birth") << QDate() << today << QString();
    QTest::newRow("birth after today") << QDate(2026, 4, 1) << today << QString();
}

void TestPrescriptionMentions::ageWording()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(QString, wording);
    QCOMPARE(prescriptions::ageWording(birth, today), wording);
}

// The age is taken on today's date, not on the measure's. The rows place the switch at the 15th
// birthday: below it a measure is recent for less than a month (13/02 counts, 12/02 is a full
// month and does not), and from it for less than a year (12/04/2025 counts, 12/03/2025 does not).
void TestPrescriptionMentions::recentMeasure_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("measured");
    QTest::addColumn<bool>("recent");
    // Today is 12/03/2026.
    const QDate child(2022, 1, 5);
    const QDate adult(1970, 6, 1);
    QTest::newRow("child, today") << child << QDate(2026, 3, 12) << true;
    QTest::newRow("child, 13/02") << child << QDate(2026, 2, 13) << true;
    QTest::newRow("child, a month ago") << child << QDate(2026, 2, 12) << false;
    QTest::newRow("child of 14") << QDate(2011, 3, 13) << QDate(2026, 1, 1) << false;
    QTest::newRow("15 today, adult rule") << QDate(2011, 3, 12) << QDate(2026, 1, 1) << true;
    QTest::newRow("adult, 11 months") << adult << QDate(2025, 4, 12) << true;
    QTest::newRow("adult, a year ago") << adult << QDate(2025, 3, 12) << false;
    // Without a birth date the adult rule applies. A measure dated after today, or with no date,
    // is not recent.
    QTest::newRow("unknown age, adult rule") << QDate() << QDate(2025, 6, 1) << true;
    QTest::newRow("dated after today") << adult << QDate(2026, 3, 13) << false;
    QTest::newRow("no date") << adult << QDate() << false;
}

void TestPrescriptionMentions::recentMeasure()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, measured);
    QFETCH(bool, recent);
    QCOMPARE(isRecentMeasure(measured, birth, QDate(2026, 3, 12)), recent);
}

// The sex word decides the grammar: Masculin gives Homme and né, Feminin gives Femme and née, and
// an empty one drops the word and capitalises Né(e). The date is written dd/MM/yyyy and the age
// follows ageWording on 12/03/2026, so 01/07/1990 gives 35 ans and 20/09/2025 gives 5 mois.
void TestPrescriptionMentions::identityMention_data()
{
    QTest::addColumn<QString>("sexe");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("mention");
    QTest::newRow("man") << u"Masculin"_s << QDate(1948, 3, 12) << u"Homme, né le 12/03/1948, 78 ans"_s;
    QTest::newRow("woman") << u"Feminin"_s << QDate(1990, 7, 1) << u"Femme, née le 01/07/1990, 35 ans"_s;
    QTest::newRow("baby girl") << u"Feminin"_s << QDate(2025, 9, 20) << u"Femme, née le 20/09/2025, 5 mois"_s;
    QTest::newRow("sex not told") << QString() << QDate(2026, 3, 2) << u"Né(e) le 02/03/2026, 10 jours"_s;
    // Without a birth date only the sex word remains. With neither fact the mention is empty.
    QTest::newRow("no birth date") << u"Masculin"_s << QDate() << u"Homme"_s;
    QTest::newRow("nothing known") << QString() << QDate() << QString();
}

void TestPrescriptionMentions::identityMention()
{
    QFETCH(QString, sexe);
    QFETCH(QDate, birth);
    QFETCH(QString, mention);
    PatientFacts facts;
    facts.sexe = sexe;
    facts.birth = birth;
    QCOMPARE(prescriptions::identityMention(facts, QDate(2026, 3, 12)), mention);
}

// latestMeasure keeps the entry with the latest valid date among those that have a value. Here
// 04/01/2026 beats 01/12/2025, while the later 01/02/2026 is skipped for its empty value.
void TestPrescriptionMentions::measuresMention_latestRecentOnly()
{
    const QDate today(2026, 3, 12);
    PatientFacts facts;
    facts.birth = QDate(1948, 3, 12);
    facts.weight = latestMeasure({{QDate(2026, 1, 4), u"71"_s},
                                  {QDate(2025, 12, 1), u"70"_s},
                                  {QDate(2026, 2, 1), u""_s}, // an empty value is no measure
                                  {QDate(), u"90"_s}});       // nor is an unreadable date
    QCOMPARE(facts.weight, (DatedMeasure{QDate(2026, 1, 4), u"71"_s}));
    // The weight is written with kg added. The height text below already ends in cm and is printed
    // as it stands.
    QCOMPARE(measuresMention(facts, today), u"Poids : 71 kg"_s);

    facts.height = DatedMeasure{QDate(2025, 9, 1), u"172 cm"_s};
    QCOMPARE(measuresMention(facts, today), u"Poids : 71 kg, taille : 172 cm"_s);
    // patientMentions lists the identity line and then the measures line. The sex is unset here,
    // hence Né(e).
    QCOMPARE(patientMentions(facts, today),
             (QStringList{u"Né(e) le 12/03/1948, 78 ans"_s, u"Poids : 71 kg, taille : 172 cm"_s}));

    facts.weight->date = QDate(2025, 1, 4); // older than a year: left out, the height still told
    QCOMPARE(measuresMention(facts, today), u"Taille : 172 cm"_s);
    // Once no recent measure is left, the measures line is dropped from the list rather than
    // appearing empty.
    facts.height.reset();
    QCOMPARE(patientMentions(facts, today), QStringList{u"Né(e) le 12/03/1948, 78 ans"_s});
}

// Born 02/10/2021, the child is 4 on 12/03/2026. With no weight, or with one from 20/01/2026 (over
// a month old), a weight is needed; one from 05/03/2026 is recent enough. In these rows neither an
// adult nor a patient of unknown age needs one.
void TestPrescriptionMentions::weightNeeded_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("weighed"); // invalid: no weight at all
    QTest::addColumn<bool>("needed");
    QTest::newRow("child of 4, never weighed") << QDate(2021, 10, 2) << QDate() << true;
    QTest::newRow("child of 4, weighed in January") << QDate(2021, 10, 2) << QDate(2026, 1, 20) << true;
    QTest::newRow("child of 4, weighed last week") << QDate(2021, 10, 2) << QDate(2026, 3, 5) << false;
    QTest::newRow("adult, never weighed") << QDate(1980, 1, 1) << QDate() << false;
    QTest::newRow("unknown age") << QDate() << QDate() << false;
}

void TestPrescriptionMentions::weightNeeded()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, weighed);
    QFETCH(bool, needed);
    PatientFacts facts;
    facts.birth = birth;
    // An invalid date in the row stands for a patient with no weight at all, so weight stays
    // empty.
    if (weighed.isValid())
        facts.weight = DatedMeasure{weighed, u"16"_s};
    QCOMPARE(prescriptions::weightNeeded(facts, QDate(2026, 3, 12)), needed);
}

// Accepted weights are trimmed, keep their comma or point as typed, and lose a trailing kg. Zero,
// 160 and words are refused.
void TestPrescriptionMentions::acceptedWeight_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // null: refused
    QTest::newRow("whole") << u"16"_s << u"16"_s;
    QTest::newRow("comma") << u" 16,5 "_s << u"16,5"_s;
    QTest::newRow("point") << u"3.2"_s << u"3.2"_s;
    QTest::newRow("with its unit") << u"16 kg"_s << u"16"_s;
    QTest::newRow("zero") << u"0"_s << QString();
    QTest::newRow("too heavy") << u"160"_s << QString();
    QTest::newRow("words") << u"seize"_s << QString();
}

void TestPrescriptionMentions::acceptedWeight()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const std::optional<QString> got = prescriptions::acceptedWeight(typed);
    // A null expected string means refusal: the optional must be empty exactly then, and otherwise
    // hold the cleaned text.
    QCOMPARE(got.has_value(), !stored.isNull());
    if (got)
        QCOMPARE(*got, stored);
}

// markedLine puts non substituable (REASON) right after the leading dash, and replaces the reason
// of a line that is already marked. Given no reason it removes the mark. An unmarked line given no
// reason comes back unchanged, trailing space included.
void TestPrescriptionMentions::markedLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::optional<SubstitutionReason>>("reason");
    QTest::addColumn<QString>("marked");
    const QString line = u"- PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) "_s;
    QTest::newRow("MTE") << line << std::optional(SubstitutionReason::Mte)
                         << u"- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) "_s;
    QTest::newRow("reason changed") << u"- non substituable (MTE) LEVOTHYROX 75"_s
                                    << std::optional(SubstitutionReason::Cif)
                                    << u"- non substituable (CIF) LEVOTHYROX 75"_s;
    QTest::newRow("removed") << u"- non substituable (EFG) AMOXICILLINE"_s
                             << std::optional<SubstitutionReason>() << u"- AMOXICILLINE"_s;
    QTest::newRow("unmarked, nothing to remove") << line << std::optional<SubstitutionReason>() << line;
}

void TestPrescriptionMentions::markedLine()
{
    QFETCH(QString, line);
    QFETCH(std::optional<SubstitutionReason>, reason);
    QFETCH(QString, marked);
    QCOMPARE(prescriptions::markedLine(line, reason), marked);
    // markedReason must read back the reason just written, so marking and reading round-trip. An
    // unmarked line reads as no reason.
    QCOMPARE(markedReason(marked), reason);
}

// The caret is a line index into the memo below. A dosage line belongs to the product line above
// it, while a separator line belongs to none.
void TestPrescriptionMentions::productLineFor_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("product");
    QTest::newRow("on the product line") << 0 << 0;
    QTest::newRow("on its dosage") << 2 << 0;
    QTest::newRow("second product") << 6 << 5;
    QTest::newRow("on the separator") << 4 << -1;
    QTest::newRow("after the separator, before a product") << 8 << -1;
    QTest::newRow("past the end") << 12 << -1;
}

void TestPrescriptionMentions::productLineFor()
{
    QFETCH(int, caret);
    QFETCH(int, product);
    const QStringList lines = {
        u"- DOLIPRANE 1 g "_s, u""_s, u"1 cp 3 fois par jour"_s, u""_s, u"<non 100%>"_s,
        u"- KARDEGIC 75 "_s,   u""_s, u"1 sachet par jour"_s,
    };
    QStringList withText = lines;
    // Rows from caret 8 onward read a longer memo with a second separator at index 8 and free text
    // at 9, ten lines in all. Caret 8 therefore sits on that separator, and 12 is past the end.
    withText.insert(8, u"<non 100%>"_s);
    withText << u"texte libre"_s;
    QCOMPARE(prescriptions::productLineFor(caret < 8 ? lines : withText, caret), product);
}

// QTEST_GUILESS_MAIN is enough here because nothing in these tests paints or measures fonts.
QTEST_GUILESS_MAIN(TestPrescriptionMentions)
#include "tst_prescriptionmentions.moc"
