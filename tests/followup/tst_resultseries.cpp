// Which results feed which series and in which unit, the practice's own table, and the text a report files.
#include "LabFiles.h"
#include "followup/ResultFile.h"
#include "followup/ResultFiling.h"
#include "followup/ResultSeries.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;

// Registers LabResult with Qt's meta-type system, which QTest::addColumn<LabResult> and QFETCH
// need to store and read rows of that type.
Q_DECLARE_METATYPE(praxo::followup::LabResult)

namespace {

// Builds a result for one analysis, with no second value or unit unless given. The type defaults
// to "N", which the rows below treat as numeric; the "text result" row passes "A" to get the
// non-numeric remark instead.
LabResult result(const QString &label, const QString &code, const QString &value, const QString &unit,
                 const QString &value2 = {}, const QString &unit2 = {}, const QString &type = u"N"_qs)
{
    LabResult r;
    r.label = label;
    r.code = code;
    r.type = type;
    r.value = value;
    r.unit = unit;
    r.value2 = value2;
    r.unit2 = unit2;
    return r;
}

// Header row the parser requires as the first non-comment line: six tab-separated column names, so
// every data row must have six cells.
const QString Header = u"serie\tunite\tdecimales\tcodes\tlibelles\tconversions\n"_qs;
// Same header with a seventh "loinc" column, needed before any row can carry a LOINC code.
const QString HeaderWithLoinc = u"serie\tunite\tdecimales\tcodes\tlibelles\tconversions\tloinc\n"_qs;

// Like result() but also sets a LOINC code. The type defaults to "NM", which counts as numeric;
// the row at 137 passes "CE" and gets a non-numeric remark.
LabResult coded(const QString &loinc, const QString &label, const QString &code, const QString &value,
                const QString &unit, const QString &type = u"NM"_qs)
{
    LabResult r = result(label, code, value, unit, {}, {}, type);
    r.loinc = loinc;
    return r;
}

} // namespace

// Checks the built-in series table, the value and unit conversion it performs, the validation of a
// practice's own table, and the memo lines and series entries planned for one lab report.
class ResultSeriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every series field named by fields() must be reachable by at least one label in the list. A
    // failure prints the field that no label reached.
    void shippedTable_namesEverySeries()
    {
        const ResultSeriesMap map = ResultSeriesMap::builtIn();
        QVERIFY(!map.isEmpty());
        for (const QString &field : ResultSeriesMap::fields()) {
            bool found = false;
            for (const QString &label :
                 {u"hématies"_qs, u"leucocytes"_qs, u"hémoglobine"_qs, u"hémoglobine glyquée"_qs,
                  u"vitesse de sédimentation"_qs, u"taux de prothrombine"_qs, u"cholestérol total"_qs,
                  u"glycémie"_qs, u"clairance de la créatinine"_qs, u"créatinine"_qs, u"DFG estimé"_qs,
                  u"cholestérol LDL"_qs, u"TSH"_qs, u"INR"_qs, u"PSA"_qs, u"ferritine"_qs}) {
                // The code is empty and the value is a bare "1" with no unit, so only the label
                // can select the rule.
                const SeriesRule *rule = map.ruleFor(result(label, QString(), u"1"_qs, QString()));
                found = found || (rule && rule->field == field);
            }
            QVERIFY2(found, qPrintable(field));
        }
    }

    // The expected value is a dot-decimal string, and the expected field is empty when no rule
    // applies. The remark is empty whenever the value was converted or no rule matched.
    void seriesValue_data()
    {
        QTest::addColumn<LabResult>("result");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("remark");

        QTest::newRow("glucose in g/l, comma decimal")
            << result(u"Glycémie à jeun"_qs, u"GLY"_qs, u"1,05"_qs, u"g/l"_qs) << u"Glycémies"_qs
            << u"1.05"_qs << QString();
        // 5.6 mmol/l × 0.18016 g/mmol = 1.0089 g/l.
        QTest::newRow("glucose in mmol/l") << result(u"Glucose"_qs, u"XYZ"_qs, u"5,6"_qs, u"mmol/L"_qs)
                                           << u"Glycémies"_qs << u"1.01"_qs << QString();
        // No code, and the label is in capitals, so matching by label must ignore case and
        // accents. 126 mg/dl ÷ 100 = 1.26 g/l.
        QTest::newRow("glucose in mg/dl") << result(u"GLYCEMIE"_qs, QString(), u"126"_qs, u"mg/dL"_qs)
                                          << u"Glycémies"_qs << u"1.26"_qs << QString();
        // The first unit is not recognised, so the second pair must be used: 5.83 mmol/l × 0.18016
        // = 1.0503, printed as 1.05.
        QTest::newRow("unknown first unit, second one known")
            << result(u"Glycémie"_qs, u"GLY"_qs, u"1,05"_qs, u"g/L sang"_qs, u"5,83"_qs, u"mmol/l"_qs)
            << u"Glycémies"_qs << u"1.05"_qs << QString();
        // 11.2 g/dl × 10 = 112 g/l, printed with no decimals.
        QTest::newRow("haemoglobin g/dl to g/l")
            << result(u"Hémoglobine"_qs, u"HB"_qs, u"11,2"_qs, u"g/dl"_qs) << u"Hb"_qs << u"112"_qs
            << QString();
        // 7.52 G/l × 1000 = 7520 per mm³. The next row checks that the 10*9/l spelling converts
        // the same way.
        QTest::newRow("white cells G/l to /mm3")
            << result(u"Leucocytes"_qs, u"LEUCO"_qs, u"7,52"_qs, u"G/L"_qs) << u"GB"_qs << u"7520"_qs
            << QString();
        QTest::newRow("white cells 10*9/l") << result(u"Leucocytes"_qs, QString(), u"6,1"_qs, u"10*9/l"_qs)
                                            << u"GB"_qs << u"6100"_qs << QString();
        // The unit 10^6/µl, written with the micro sign, must convert to the series unit with a
        // factor of 1.
        QTest::newRow("red cells T/l, micro sign unit")
            << result(u"Hématies"_qs, u"GR"_qs, u"4,52"_qs, u"10^6/µl"_qs) << u"GR"_qs << u"4.52"_qs
            << QString();
        // % = 0.09148 × 53 + 2.152 = 7.0
        QTest::newRow("HbA1c in mmol/mol") << result(u"HbA1c"_qs, u"A1C"_qs, u"53"_qs, u"mmol/mol"_qs)
                                           << u"HbA1c"_qs << u"7"_qs << QString();
        // Uses the same 0.3867 factor as the LDL row: 5.2 × 0.3867 = 2.011, printed as 2.01.
        QTest::newRow("cholesterol mmol/l")
            << result(u"Cholestérol total"_qs, u"CHOL"_qs, u"5,2"_qs, u"mmol/l"_qs) << u"Chol"_qs
            << u"2.01"_qs << QString();
        // The code GLY selects the glucose series even though the label names a capillary reading.
        QTest::newRow("code first, whatever the label")
            << result(u"Glycémie capillaire"_qs, u"GLY"_qs, u"0,98"_qs, u"g/l"_qs) << u"Glycémies"_qs
            << u"0.98"_qs << QString();
        QTest::newRow("clearance") << result(u"Clairance de la créatinine"_qs, u"CLCR"_qs, u"64"_qs,
                                             u"ml/min"_qs)
                                   << u"Clearance"_qs << u"64"_qs << QString();
        // An unknown unit leaves the value empty. The remark names the label, the unit, the series
        // unit and the series.
        QTest::newRow("unit that cannot be converted")
            << result(u"Glycémie"_qs, u"GLY"_qs, u"105"_qs, u"mg/ml"_qs) << u"Glycémies"_qs << QString()
            << u"Glycémie : unité « mg/ml » non convertible en g/l, valeur non reportée dans la série Glycémies"_qs;
        // A missing unit is quoted as an empty string between the guillemets, so Hb refuses it.
        // INR at 155 accepts a missing unit.
        QTest::newRow("no unit")
            << result(u"Hémoglobine"_qs, u"HB"_qs, u"13"_qs, QString()) << u"Hb"_qs << QString()
            << u"Hémoglobine : unité «  » non convertible en g/l, valeur non reportée dans la série Hb"_qs;
        // A comparison sign makes the value unreadable as a number, even with a comma decimal.
        QTest::newRow("value that is no number")
            << result(u"Glycémie"_qs, u"GLY"_qs, u"< 0,5"_qs, u"g/l"_qs) << u"Glycémies"_qs << QString()
            << u"Glycémie : valeur « < 0,5 » non numérique, non reportée dans la série Glycémies"_qs;
        // A type other than numeric refuses the value even though "90" is all digits. This remark
        // quotes the series in guillemets instead of saying "la série".
        QTest::newRow("text result")
            << result(u"Clairance de la créatinine"_qs, u"CLCR"_qs, u"90"_qs, u"ml/min"_qs, {}, {}, u"A"_qs)
            << u"Clearance"_qs << QString()
            << u"Clairance de la créatinine : valeur « 90 » non numérique, non reportée dans « Clearance »"_qs;
        // With neither code nor label known, there is no rule, no value and no remark.
        QTest::newRow("unknown code and label")
            << result(u"ASAT"_qs, u"ASAT"_qs, u"25"_qs, u"UI/l"_qs) << QString() << QString() << QString();
        // The LOINC code alone selects Hb. The dot-decimal 11.2 g/dL still gives 112.
        QTest::newRow("LOINC code, a label and a code the table does not know")
            << coded(u"718-7"_qs, u"Hémo. sang total"_qs, u"X12"_qs, u"11.2"_qs, u"g/dL"_qs) << u"Hb"_qs
            << u"112"_qs << QString();
        // The LOINC code wins over both the lab's GLY code and the glucose label, so the value
        // goes to Chol unconverted.
        QTest::newRow("LOINC code before the laboratory's own code")
            << coded(u"2093-3"_qs, u"Glycémie"_qs, u"GLY"_qs, u"2.10"_qs, u"g/l"_qs) << u"Chol"_qs
            << u"2.1"_qs << QString();
        // A LOINC code with no label and no code is enough: 0.09148 × 53 + 2.152 = 7.0, printed as
        // 7.
        QTest::newRow("LOINC code of HbA1c in mmol/mol")
            << coded(u"59261-8"_qs, QString(), QString(), u"53"_qs, u"mmol/mol"_qs) << u"HbA1c"_qs << u"7"_qs
            << QString();
        // An unknown LOINC code falls back to the label: 7.5 × 1000 = 7500.
        QTest::newRow("unknown LOINC code, label known")
            << coded(u"1234-5"_qs, u"Leucocytes"_qs, QString(), u"7.5"_qs, u"10*9/L"_qs) << u"GB"_qs
            << u"7500"_qs << QString();
        QTest::newRow("coded value is no number")
            << coded(u"718-7"_qs, u"Hémoglobine"_qs, QString(), u"12"_qs, u"g/dl"_qs, u"CE"_qs) << u"Hb"_qs
            << QString() << u"Hémoglobine : valeur « 12 » non numérique, non reportée dans la série Hb"_qs;
        // 8.2 mg/l × 8.84 = 72.5 µmol/l.
        QTest::newRow("creatinine mg/l to µmol/l")
            << result(u"Créatinine"_qs, u"CREA"_qs, u"8,2"_qs, u"mg/l"_qs) << u"Créatinine"_qs << u"72"_qs
            << QString();
        // The ASCII spelling umol/L must be accepted as the series unit, so 98 is kept as it is.
        QTest::newRow("creatinine coded, µmol/l")
            << coded(u"14682-9"_qs, u"Créat. sérique"_qs, QString(), u"98"_qs, u"umol/L"_qs)
            << u"Créatinine"_qs << u"98"_qs << QString();
        // This coded filtration rate must land in DFG, not in Clearance.
        QTest::newRow("filtration rate, not the clearance")
            << coded(u"62238-1"_qs, u"DFG (CKD-EPI)"_qs, u"DFG"_qs, u"78"_qs, u"mL/min/1.73 m2"_qs)
            << u"DFG"_qs << u"78"_qs << QString();
        // 3.1 mmol/l × 0.3867 = 1.199 g/l.
        QTest::newRow("LDL mmol/l") << result(u"LDL cholestérol"_qs, QString(), u"3,1"_qs, u"mmol/l"_qs)
                                    << u"LDL"_qs << u"1.2"_qs << QString();
        QTest::newRow("TSH µUI/ml") << result(u"TSH ultrasensible"_qs, u"TSHUS"_qs, u"2,35"_qs, u"µUI/mL"_qs)
                                    << u"TSH"_qs << u"2.35"_qs << QString();
        QTest::newRow("INR without unit")
            << result(u"INR"_qs, u"INR"_qs, u"2,6"_qs, QString()) << u"INR"_qs << u"2.6"_qs << QString();
        QTest::newRow("PSA µg/l") << coded(u"2857-1"_qs, u"PSA total"_qs, QString(), u"1.84"_qs, u"µg/L"_qs)
                                  << u"PSA"_qs << u"1.84"_qs << QString();
        QTest::newRow("ferritin ng/ml") << result(u"Ferritine"_qs, u"FERRI"_qs, u"35"_qs, u"ng/mL"_qs)
                                        << u"Ferritine"_qs << u"35"_qs << QString();
        // "Cholestérol HDL" must not match the total-cholesterol rule by its shared word. No rule
        // applies at all.
        QTest::newRow("HDL is not the total cholesterol")
            << result(u"Cholestérol HDL"_qs, u"HDL"_qs, u"0,55"_qs, u"g/l"_qs) << QString() << QString()
            << QString();
    }

    // Each row is run against the built-in table. A null rule is compared as an empty field name.
    void seriesValue()
    {
        QFETCH(LabResult, result);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, remark);
        const ResultSeriesMap map = ResultSeriesMap::builtIn();
        const SeriesValue v = map.valueFor(result);
        QCOMPARE(v.rule ? v.rule->field : QString(), field);
        QCOMPARE(v.value, value);
        QCOMPARE(v.remark, remark);
    }

    // Each row holds a table that must be refused as a whole, plus the start of the expected
    // message after the file name.
    void practiceTable_refusedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");

        // Without the header, the very first line is an error.
        QTest::newRow("no header") << u"Hb\tg/l\t0\tHB\t\t\n"_qs
                                   << u"ligne 1 : la première ligne doit nommer"_qs;
        // A series must be one of the known fields, so "Poids" is refused.
        QTest::newRow("unknown series")
            << Header + u"Poids\tkg\t1\tPDS\t\t\n"_qs << u"ligne 2 : série « Poids » inconnue"_qs;
        // A second row for the same series is refused, and the message names both line numbers.
        QTest::newRow("series twice") << Header + u"Hb\tg/l\t0\tHB\t\t\nHb\tg/l\t0\tHGB\t\t\n"_qs
                                      << u"ligne 3 : la série Hb est déjà décrite ligne 2"_qs;
        // Conversions are written unit=factor, and a factor that is not a number is refused.
        QTest::newRow("bad factor") << Header + u"Hb\tg/l\t0\tHB\t\tg/dl=dix\n"_qs
                                    << u"ligne 2 : conversion « g/dl=dix » illisible"_qs;
        // A code may belong to only one series across the whole table.
        QTest::newRow("code for two series") << Header + u"Hb\tg/l\t0\tHB\t\t\nTP\t%\t0\tHB\t\t\n"_qs
                                             << u"ligne 3 : code « HB » déjà donné à la série Hb"_qs;
        QTest::newRow("no code nor label")
            << Header + u"TP\t%\t0\t\t\t\n"_qs << u"ligne 2 : ni code ni libellé pour la série TP"_qs;
        // The decimals cell must be from 0 to 6.
        QTest::newRow("decimals out of range")
            << Header + u"TP\t%\t9\tTP\t\t\n"_qs << u"ligne 2 : nombre de décimales « 9 » hors de 0 à 6"_qs;
        QTest::newRow("empty") << u"# rien\n"_qs << u"ligne 1 : table vide"_qs;
        // The LOINC check digit is verified, so 718-6 is refused while 718-7 is accepted
        // elsewhere.
        QTest::newRow("LOINC check digit wrong") << HeaderWithLoinc + u"Hb\tg/l\t0\tHB\t\t\t718-6\n"_qs
                                                 << u"ligne 2 : code LOINC « 718-6 » invalide"_qs;
        QTest::newRow("LOINC code for two series")
            << HeaderWithLoinc + u"Hb\tg/l\t0\tHB\t\t\t718-7\nTP\t%\t0\tTP\t\t\t718-7\n"_qs
            << u"ligne 3 : code LOINC « 718-7 » déjà donné à la série Hb"_qs;
        // A row with more cells than the header has columns is refused.
        QTest::newRow("seven cells under six columns")
            << Header + u"Hb\tg/l\t0\tHB\t\t\t718-7\n"_qs << u"ligne 2 : 7 colonnes au lieu de 6"_qs;
    }

    // After any error the map is empty, and the message starts with the name passed to parse(), a
    // comma and the line number.
    void practiceTable_refusedWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString why;
        const ResultSeriesMap map = ResultSeriesMap::parse(text, u"praxo-resultats.tsv"_qs, &why);
        QVERIFY(map.isEmpty());
        QVERIFY2(why.startsWith(u"praxo-resultats.tsv, "_qs + error), qPrintable(why));
    }

    // With no practice file, forPractice() gives the built-in table, reports it as its source, and
    // sets no error.
    void practiceTable_replacesTheShippedOne()
    {
        QTemporaryDir practice;
        QString error;
        QCOMPARE(ResultSeriesMap::forPractice(practice.path(), &error).source(),
                 u"table livrée avec Praxo"_qs);
        QVERIFY(error.isEmpty());

        // The practice's file must carry the name given by practiceFileName() inside the practice
        // directory.
        QFile own(practice.filePath(ResultSeriesMap::practiceFileName()));
        QVERIFY(own.open(QIODevice::WriteOnly));
        // This practice charts the estimated filtration rate as its clearance, and nothing else.
        own.write((u"# Table du cabinet\n"_qs + Header +
                   u"Clearance\tml/min\t0\tDFG\tDFG estimé CKD-EPI\tml/min/1,73m²=1\n"_qs)
                      .toUtf8());
        own.close();
        // Once the file exists, its path becomes the source and its rows replace the built-in ones
        // entirely.
        const ResultSeriesMap map = ResultSeriesMap::forPractice(practice.path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(map.source(), own.fileName());
        // The report writes "mL/min/1,73 m2" while the table says "ml/min/1,73m²". The expected
        // factor-1 value of 78 shows that these spellings must be treated as the same unit.
        const SeriesValue dfg =
            map.valueFor(result(u"DFG estimé (CKD-EPI)"_qs, u"DFG"_qs, u"78"_qs, u"mL/min/1,73 m2"_qs));
        QVERIFY(dfg.rule);
        QCOMPARE(dfg.value, u"78"_qs);
        // Glucose was only in the built-in table, so it now has no rule.
        QVERIFY(!map.valueFor(result(u"Glycémie"_qs, u"GLY"_qs, u"1"_qs, u"g/l"_qs)).rule);

        // A broken practice file gives an empty map and an error naming the file, rather than a
        // fallback to the built-in table.
        QVERIFY(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("serie\tunite\n");
        own.close();
        QVERIFY(ResultSeriesMap::forPractice(practice.path(), &error).isEmpty());
        QVERIFY(error.contains(own.fileName()));
    }

    // Parses one sample report with a reference date and plans its filing with the built-in table.
    void filingPlan_textSeriesAndFlags()
    {
        const ResultFileContents f =
            readResultText(test::labFile({test::labReport(test::LabHeader(), {u"Biologie médicale"_qs},
                                                          test::glucoseAndHaemoglobin())}),
                           QDate(2025, 3, 20));
        QCOMPARE(f.reports.size(), 1);
        const FilingPlan plan = planFiling(f.reports[0], ResultSeriesMap::builtIn());
        // Expected layout: blank, date, blank, lab and request line, out-of-range summary,
        // section, blank, heading, then one line per result. ASAT is listed even though it feeds
        // no series. The added 7,33 mmol/l is 1.32 ÷ 0.18016 = 7.327.
        const QStringList memo{
            QString(),
            u"12/03/2025"_qs,
            QString(),
            u"Compte rendu de LABORATOIRE DES LILAS, demande n° 250312-0042"_qs,
            u"Hors limites : Glycémie à jeun 1,32 g/l H (0,70 - 1,10) ; Hémoglobine 11,2 g/dl L (12,0 - 16,0)"_qs,
            u"Biologie médicale"_qs,
            QString(),
            u"Résultats :"_qs,
            u"Glycémie à jeun : 1,32 g/l (0,70 - 1,10) H soit 7,33 mmol/l"_qs,
            u"Hémoglobine : 11,2 g/dl (12,0 - 16,0) L"_qs,
            u"Contrôle conseillé dans 3 mois"_qs,
            u"ASAT : 25 UI/l (5 - 35)"_qs};
        QCOMPARE(plan.memoLines, memo);
        // Series entries carry converted dot-decimal values: 1.32 g/l stays 1.32, and 11.2 g/dl
        // becomes 112.
        const QList<QPair<QString, QString>> entries{{u"Glycémies"_qs, u"1.32"_qs}, {u"Hb"_qs, u"112"_qs}};
        QCOMPARE(plan.seriesEntries, entries);
        QVERIFY(!plan.clearance);
        QVERIFY(plan.remarks.isEmpty());
    }

    // Two glucose results in one report, plus a clearance. With the request number cleared and no
    // out-of-range value, the report line loses its request part and the heading moves to index 4.
    void filingPlan_oneValuePerSeries()
    {
        test::LabHeader h;
        h.request.clear();
        const QStringList lab{u"RES|Glycémie|GLY|N|1,05|g/l|0,70|1,10||F|"_qs,
                              u"RES|Glycémie|GLU|N|5,83|mmol/l|3,9|6,1||P|"_qs,
                              u"RES|Clairance de la créatinine|CLCR|N|64|ml/min|||"_qs};
        const ResultFileContents f =
            readResultText(test::labFile({test::labReport(h, {}, lab)}), QDate(2025, 3, 20));
        // The second glucose is flagged P and shows "(partiel)" at index 6. The first one, at
        // index 5, is the only series entry.
        const FilingPlan plan = planFiling(f.reports.value(0), ResultSeriesMap::builtIn());
        QCOMPARE(plan.memoLines.value(3), u"Compte rendu de LABORATOIRE DES LILAS"_qs);
        QCOMPARE(plan.memoLines.value(4), u"Résultats :"_qs);
        QCOMPARE(plan.memoLines.value(6), u"Glycémie : 5,83 mmol/l (3,9 - 6,1) (partiel)"_qs);
        QCOMPARE(plan.seriesEntries.size(), 1);
        QCOMPARE(plan.seriesEntries[0].second, u"1.05"_qs);
        // The clearance is returned in its own field, not among the series entries.
        QCOMPARE(plan.clearance, std::optional<QString>(u"64"_qs));
        QCOMPARE(
            plan.remarks,
            QStringList{
                u"Glycémie : Glycémies a déjà une valeur de ce compte rendu, celle-ci n'y est pas reportée"_qs});
    }
};

// Builds the test runner without creating a QApplication, since these tests need no event loop or
// GUI.
QTEST_APPLESS_MAIN(ResultSeriesTest)
#include "tst_resultseries.moc"
