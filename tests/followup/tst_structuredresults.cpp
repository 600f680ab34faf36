// The structured forms of laboratory results (HPRIM Santé records, HL7 ORU^R01 segments): a file of each
// written as laboratories write them, the format told by content, and each malformed line refused by name.
#include "followup/LabFormat.h"
#include "followup/ResultFile.h"
#include "followup/ResultFiling.h"
#include "followup/ResultSeries.h"

#include <QFile>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;

// Reads laboratory result files in the HL7 and HPRIM Santé structured forms through
// readResultBytes, readLabText and findLabFormat, and checks the ResultFileContents they return:
// reports with their patient, request and items, one refusal per faulty line, and a whole-file
// refusal when two formats are mixed. The two sample files are compared field by field, then
// planFiling turns a report into memo lines, series entries, remarks and out-of-range lines. Small
// messages are built from the shared segment strings below. The hl7 and hprimSante helpers append
// a second sound report, so each malformed-line row also checks that a refusal spares the rest.
// LabFormat is registered as a metatype so QTest can hold it in a data column.
Q_DECLARE_METATYPE(praxo::followup::LabFormat)

namespace {

// Reference date handed to every read of a file; fixing it keeps date-dependent outcomes the same
// from run to run, such as the birth date 20300101 being refused because it lies after this date.
const QDate Today(2025, 3, 20);

// Loads a sample file as raw bytes from the build-defined directory, so the reader itself must
// tell the encoding, Latin-1 or UTF-8 as the two rows of sameReportsInEitherFormat say; a missing
// file aborts the whole run through qFatal rather than failing one test.
QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(PRAXO_LAB_FILES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return f.readAll();
}

// Shared HL7 segments of one minimal ORU^R01 message: a header with the usual encoding characters
// ^~\& after the field separator, a patient, a request sampled at 08:30 on 14/03/2025, and a
// numeric result below its 12-16 range, flagged L.
const QString Msh = u"MSH|^~\\&|SIL|LABO^LAB01|PRAXO|DR|20250314||ORU^R01|1|P|2.5"_qs;
const QString Pid = u"PID|1||P1||DUPONT^Marie||19500312|F"_qs;
const QString Obr = u"OBR|1|42||NFS|||202503140830"_qs;
const QString Obx = u"OBX|1|NM|HB^Hémoglobine||11.2|g/dl|12-16|L|||F"_qs;
// HPRIM Santé counterparts: the H record declares its separators right after its type, and P
// carries the patient; the OBR and OBX strings above are used in HPRIM Santé files too.
const QString Header = u"H|~^\\&|F||LAB01^LABO||||||P|H2.2|202503141230"_qs;
const QString Patient = u"P|1|P1|||DUPONT^Marie||19500312|F"_qs;

// A second, sound report after the faulty line: its refusal stops only its own report.
QString hl7(const QStringList &segments)
{
    return (segments +
            QStringList{Msh, u"PID|1||P2||MARTIN^Paul||19800101|M"_qs, u"OBR|1|43||X|||20250314"_qs, Obx})
        .join(u'\r');
}

QString hprimSante(const QStringList &records)
{
    return (QStringList{Header} + records +
            QStringList{u"P|2|P2|||MARTIN^Paul||19800101|M"_qs, u"OBR|1|43||X|||20250314"_qs, Obx, u"L|1"_qs})
        .join(QStringLiteral("\r\n"));
}

} // namespace

class StructuredResultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameReportsInEitherFormat_data()
    {
        // Both sample files hold the same two reports; only the HL7 one gives a social security
        // number, so that column is empty for the HPRIM Santé row.
        QTest::addColumn<QString>("file");
        QTest::addColumn<LabFormat>("format");
        QTest::addColumn<QString>("socialSecurity");
        QTest::newRow("HPRIM Santé, Latin-1, CR LF") << u"lilas.hps"_qs << LabFormat::HprimSante << QString();
        QTest::newRow("HL7, UTF-8, CR") << u"lilas.hl7"_qs << LabFormat::Hl7 << u"250037512345612"_qs;
    }

    void sameReportsInEitherFormat()
    {
        QFETCH(QString, file);
        QFETCH(LabFormat, format);
        QFETCH(QString, socialSecurity);
        // A sound file must yield neither a file-wide refusal nor any per-line refusal, whichever
        // encoding and line ends it uses.
        const ResultFileContents f = readResultBytes(fixture(file), Today);
        QCOMPARE(f.fileRefusal, QString());
        QCOMPARE(f.refusals.size(), 0);
        // f.format is optional: it holds the single format found for the whole file, and is left
        // empty when the file is refused whole, as mixedFormats_refusedWhole checks.
        QCOMPARE(f.format, std::optional<LabFormat>(format));
        QCOMPARE(f.reports.size(), 2);

        const LabReport &a = f.reports[0];
        QCOMPARE(a.format, format);
        QCOMPARE(a.nom, u"DUPONT"_qs);
        QCOMPARE(a.prenom, u"Marie"_qs);
        QCOMPARE(a.birthName, u"BERNARD"_qs);
        QCOMPARE(a.sex, u"F"_qs);
        QCOMPARE(a.patientCode, u"P4521"_qs);
        QCOMPARE(a.socialSecurity, socialSecurity);
        QCOMPARE(a.birthDates, QList<QDate>{QDate(1950, 3, 12)});
        // patientAsWritten joins surname and first name and writes the single birth date day
        // first: 19500312 in the file reads 12/03/1950.
        QCOMPARE(a.patientAsWritten(), u"DUPONT Marie, né(e) le 12/03/1950"_qs);
        QCOMPARE(a.requestNumber, u"250314-0042"_qs);
        QCOMPARE(a.sampleDate, QDate(2025, 3, 14));
        QCOMPARE(a.sampleDateText, u"14/03/2025 08:30"_qs);
        // sender keeps the laboratory's code and name together; laboratoryName gives the name
        // alone, without the leading code.
        QCOMPARE(a.sender, u"LAB01 LABORATOIRE DES LILAS"_qs);
        QCOMPARE(a.laboratoryName(), u"LABORATOIRE DES LILAS"_qs);
        // The patient's comment goes with the report's text, the result's after the result.
        QCOMPARE(a.text, QStringList{u"Patiente à jeun depuis 12 heures"_qs});
        QVERIFY(a.complete);
        QCOMPARE(a.remarks, QStringList());
        QCOMPARE(a.fingerprint.size(), 64);

        // Items follow file order and mix results with comments: the first result carries only a
        // LOINC code, the second only a local code, and the comment at index 2 sits between the
        // provisional and the final glucose results.
        QCOMPARE(a.items.size(), 5);
        const LabResult &hb = a.items[0].result;
        QCOMPARE(hb.loinc, u"718-7"_qs);
        QCOMPARE(hb.code, QString());
        QCOMPARE(hb.label, u"Hémoglobine"_qs);
        QCOMPARE(hb.type, u"NM"_qs);
        // Values are given back with a decimal comma: 11.2 in the HL7 file reads 11,2.
        QCOMPARE(hb.value, u"11,2"_qs);
        QCOMPARE(hb.unit, u"g/dl"_qs);
        // rangeText puts the bounds in parentheses as (low - high); a range given only as a
        // maximum, as in the second report, reads (< 2,00).
        QCOMPARE(hb.rangeText(), u"(12 - 16)"_qs);
        QCOMPARE(hb.outOfRange(), u"L"_qs);
        QCOMPARE(hb.finality, LabResult::Finality::Final);
        const LabResult &first = a.items[1].result;
        QCOMPARE(first.code, u"GLY"_qs);
        QCOMPARE(first.loinc, QString());
        QCOMPARE(first.value, u"1,05"_qs);
        // The same test arrives twice, first provisional at 1,05 and then final at 1,02; both stay
        // as separate items.
        QCOMPARE(first.finality, LabResult::Finality::Provisional);
        QCOMPARE(a.items[2].kind, LabItem::Kind::Comment);
        QCOMPARE(a.items[2].comment, u"Résultat à confirmer par le biologiste"_qs);
        QCOMPARE(a.items[3].result.value, u"1,02"_qs);
        QCOMPARE(a.items[3].result.finality, LabResult::Finality::Final);

        const LabReport &b = f.reports[1];
        QCOMPARE(b.nom, u"LE GALL"_qs);
        QCOMPARE(b.prenom, u"Hervé"_qs);
        QCOMPARE(b.birthName, QString());
        QCOMPARE(b.requestNumber, u"250314-0043"_qs);
        QCOMPARE(b.text, QStringList());
        // results() yields pointers to the result items only, skipping comment items, which is why
        // index 0 is dereferenced.
        QCOMPARE(b.results().size(), 1);
        QCOMPARE(b.results()[0]->rangeText(), u"(< 2,00)"_qs);
        QCOMPARE(b.results()[0]->outOfRange(), u"H"_qs);

        // Both results of the test are kept in the text, the final one named; the series takes the final.
        const FilingPlan plan = planFiling(a, ResultSeriesMap::builtIn());
        // Each memo line reads label : value unit (range), followed by the finality when the
        // report carries both forms of one test.
        QVERIFY2(
            plan.memoLines.contains(u"Glycémie à jeun : 1,05 g/l (0,70 - 1,10) (résultat provisoire)"_qs),
            qPrintable(plan.memoLines.join(u'\n')));
        QVERIFY2(plan.memoLines.contains(u"Glycémie à jeun : 1,02 g/l (0,70 - 1,10) (résultat définitif)"_qs),
                 qPrintable(plan.memoLines.join(u'\n')));
        // The series receive the value rewritten for them: 11,2 g/dl enters Hb as 112, and the
        // glucose enters Glycémies with a decimal point as 1.02; only the final glucose value goes
        // in, not the provisional one.
        QCOMPARE(plan.seriesEntries,
                 (QList<QPair<QString, QString>>{{u"Hb"_qs, u"112"_qs}, {u"Glycémies"_qs, u"1.02"_qs}}));
        // The remark tells the user why the provisional value is missing from the series.
        QCOMPARE(plan.remarks,
                 QStringList{u"Glycémie à jeun : résultat provisoire, le résultat définitif est "
                             u"reporté dans la série Glycémies"_qs});
        // outOfRange lists only flagged results, each as label, value, unit, flag and range.
        QCOMPARE(plan.outOfRange, QStringList{u"Hémoglobine 11,2 g/dl L (12 - 16)"_qs});
    }

    void provisionalAlone_goesIntoItsSeries()
    {
        // The last OBX field, P, marks the result provisional; with no final result to take its
        // place, it is the one filed in the series.
        const QString text =
            (QStringList{Msh, Pid, Obr, u"OBX|1|NM|GLY^Glycémie||1.05|g/l|||||P"_qs}).join(u'\r');
        const ResultFileContents f = readLabText(text, Today);
        QCOMPARE(f.reports.size(), 1);
        const FilingPlan plan = planFiling(f.reports[0], ResultSeriesMap::builtIn());
        QCOMPARE(plan.seriesEntries, (QList<QPair<QString, QString>>{{u"Glycémies"_qs, u"1.05"_qs}}));
        QVERIFY(plan.memoLines.contains(u"Glycémie : 1,05 g/l (résultat provisoire)"_qs));
    }

    void formatToldByContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<LabFormat>("format");
        // Each row gives text whose format must be told from its first meaningful line.
        QTest::newRow("HL7 message") << Msh + u"\r"_qs + Pid << LabFormat::Hl7;
        // A batch opened by FHS and BHS before the first MSH is still HL7, and LF line ends are
        // accepted in place of CR.
        QTest::newRow("HL7 batch, LF") << u"FHS|^~\\&|SIL\nBHS|^~\\&|SIL\n"_qs + Msh << LabFormat::Hl7;
        // Blank lines before the header are passed over before the format is judged.
        QTest::newRow("HPRIM Santé after blank lines") << u"\r\n\r\n"_qs + Header << LabFormat::HprimSante;
        // The H record declares its own separators, here ! as field separator, and is still
        // recognised as HPRIM Santé.
        QTest::newRow("HPRIM Santé, other separators") << u"H!~^\\&!F"_qs << LabFormat::HprimSante;
        QTest::newRow("HPRIM text") << u"P1\r\nDUPONT\r\nMarie\r\n"_qs << LabFormat::HprimText;
        // An H followed only by the bar, with no encoding characters after it, is not taken as an
        // HPRIM Santé header; the lines read as HPRIM text.
        QTest::newRow("a name that starts with H") << u"H|\r\nHUGO\r\n"_qs << LabFormat::HprimText;
    }

    void formatToldByContent()
    {
        QFETCH(QString, text);
        QFETCH(LabFormat, format);
        const FormatFinding found = findLabFormat(text);
        QCOMPARE(found.format, format);
        // mixedLine stays 0 when no line of another format is found.
        QCOMPARE(found.mixedLine, 0);
    }

    // Separators as declared, escapes undone, coded and structured values read.
    void valuesAsMeant_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");

        QTest::newRow("escaped separators")
            << (QStringList{Msh, Pid, Obr,
                            u"OBX|1|ST|X^Aspect \\F\\ \\S\\ \\T\\ \\R\\ \\E\\||clair\\.br\\net||||||F"_qs})
                   .join(u'\r')
            << u"Aspect | ^ & ~ \\"_qs << u"clair net"_qs << QString();
        QTest::newRow("hexadecimal escape")
            << (QStringList{Msh, Pid, Obr, u"OBX|1|NM|X^Ur\\XE9\\e||5.1|mmol/l|||||F"_qs}).join(u'\r')
            << u"Urée"_qs << u"5,1"_qs << u"mmol/l"_qs;
        // This MSH declares # as field separator and !, $, * and @ as component, repetition,
        // escape and subcomponent characters; the escape *S* gives back the component character !,
        // and the repetition 11.2$11.3 reads as two values joined by a space.
        QTest::newRow("declared separators of their own")
            << (QStringList{u"MSH#!$*@#SIL#LABO#P#D#2025##ORU!R01#1#P#2.5"_qs,
                            u"PID#1##P1##DUPONT!Marie##19500312"_qs, u"OBR#1#42##X###20250314"_qs,
                            u"OBX#1#NM#HB!Hb *S* total##11.2$11.3#g/dl#####F"_qs})
                   .join(u'\r')
            << u"Hb ! total"_qs << u"11,2 11,3"_qs << u"g/dl"_qs;
        // A coded CE value shows its text, the second component, not its code A+.
        QTest::newRow("coded value")
            << (QStringList{Msh, Pid, Obr, u"OBX|1|CE|GS^Groupe||A+^A positif^L||||||F"_qs}).join(u'\r')
            << u"Groupe"_qs << u"A positif"_qs << QString();
        // A structured SN value joins comparator and number with no space: <^5 reads <5.
        QTest::newRow("structured number")
            << (QStringList{Msh, Pid, Obr, u"OBX|1|SN|CRP^CRP||<^5|mg/l|||||F"_qs}).join(u'\r') << u"CRP"_qs
            << u"<5"_qs << u"mg/l"_qs;
        // In HPRIM Santé an A record continues the record before it: the OBX value 'Bilan ' and
        // the A line's 'normal' join into one value.
        QTest::newRow("HPRIM Santé line continued")
            << (QStringList{Header, Patient, u"OBR|1|42||X|||20250314"_qs,
                            u"OBX|1|TX|CR^Conclusion||Bilan "_qs, u"A|normal|||||F"_qs, u"L|1"_qs})
                   .join(QStringLiteral("\r\n"))
            << u"Conclusion"_qs << u"Bilan normal"_qs << QString();
    }

    void valuesAsMeant()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, unit);
        const ResultFileContents f = readLabText(text, Today);
        QCOMPARE(f.refusals.size(), 0);
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.reports[0].results().size(), 1);
        const LabResult &r = *f.reports[0].results()[0];
        QCOMPARE(r.label, label);
        QCOMPARE(r.value, value);
        QCOMPARE(r.unit, unit);
    }

    void pendingAndUndoneTests_saidInTheText()
    {
        // OBX status I (pending) and X (not done) results carry no value; they become comment
        // items naming the test, so only the first result stays a result.
        const QString text = (QStringList{Msh, Pid, Obr, Obx, u"OBX|2|NM|GLY^Glycémie||||||||I"_qs,
                                          u"OBX|3|NM|TSH^TSH||||||||X"_qs})
                                 .join(u'\r');
        const ResultFileContents f = readLabText(text, Today);
        QCOMPARE(f.refusals.size(), 0);
        QCOMPARE(f.reports.size(), 1);
        const LabReport &r = f.reports[0];
        QCOMPARE(r.results().size(), 1);
        QCOMPARE(r.items.size(), 3);
        QCOMPARE(r.items[1].comment, u"Glycémie : résultat en attente"_qs);
        QCOMPARE(r.items[2].comment, u"TSH : analyse non réalisée"_qs);
    }

    // Sent over the network, a message comes framed by a start and an end character.
    void framedMessage_read()
    {
        // The frame opens with \x0b and closes with \x1c and a CR; both the format finder and the
        // reader must see past these characters.
        const QString text = u"\x0b"_qs + (QStringList{Msh, Pid, Obr, Obx}).join(u'\r') + u"\r\x1c\r"_qs;
        QCOMPARE(findLabFormat(text).format, LabFormat::Hl7);
        const ResultFileContents f = readLabText(text, Today);
        QCOMPARE(f.refusals.size(), 0);
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.reports[0].results().size(), 1);
    }

    void severalRequestsOfOneSample_oneReport()
    {
        // Three requests with number 42: the first two share one sample time and make one report
        // with two results, while the third, sampled the next day, starts a second report.
        const QString text =
            (QStringList{Msh, Pid, Obr, Obx, u"OBR|2|42||BIOCHIMIE|||202503140830"_qs,
                         u"OBX|1|NM|GLY^Glycémie||1.0|g/l|||||F"_qs, u"OBR|3|42||HEMOSTASE|||20250315"_qs,
                         u"OBX|1|NM|TP^TP||95|%|||||F"_qs})
                .join(u'\r');
        const ResultFileContents f = readLabText(text, Today);
        QCOMPARE(f.reports.size(), 2);
        QCOMPARE(f.reports[0].results().size(), 2);
        QCOMPARE(f.reports[1].sampleDate, QDate(2025, 3, 15));

        // One message a request group: still one report.
        const QString messages =
            (QStringList{Msh, Pid, Obr, Obx, Msh, Pid, u"OBR|1|42||BIOCHIMIE|||202503140830"_qs,
                         u"OBX|1|NM|GLY^Glycémie||1.0|g/l|||||F"_qs, Msh,
                         u"PID|1||P2||MARTIN^Paul||19800101"_qs, Obr, Obx})
                .join(u'\r');
        // Each MSH repeats the patient and request 42 at the same time, so the first two messages
        // merge into one report; the third carries request 42 for another patient and makes the
        // second report.
        const ResultFileContents g = readLabText(messages, Today);
        QCOMPARE(g.reports.size(), 2);
        QCOMPARE(g.reports[0].results().size(), 2);
        QCOMPARE(g.reports[1].nom, u"MARTIN"_qs);
    }

    void malformed_refusedByLine_data()
    {
        // Each row gives the text, the line where the refusal starts, and the exact French reason,
        // which names the HL7 segment or HPRIM Santé record first.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");

        // Encoding characters that are not accepted, whether unknown or given twice, refuse the
        // message at its MSH line; the reason quotes the field between its bars.
        QTest::newRow("HL7 encoding characters unknown")
            << hl7({u"MSH|ab1&|SIL|LABO|||2025||ORU^R01|1|P|2.5"_qs, Pid, Obr, Obx}) << 1
            << u"segment MSH : caractères de codage inconnus « |ab1&| » (MSH-2, attendus ^~\\&)"_qs;
        QTest::newRow("HL7 encoding characters twice")
            << hl7({u"MSH|^^\\&|SIL|LABO|||2025||ORU^R01|1|P|2.5"_qs, Pid, Obr, Obx}) << 1
            << u"segment MSH : caractères de codage inconnus « |^^\\&| » (MSH-2, attendus ^~\\&)"_qs;
        // Only ORU^R01 messages carry results; another message type is refused at its MSH.
        QTest::newRow("HL7 message without results")
            << hl7({u"MSH|^~\\&|SIL|LABO|||2025||ADT^A01|1|P|2.5"_qs, Pid}) << 1
            << u"segment MSH : message de type « ADT^A01 », qui ne porte pas de résultats (ORU^R01 attendu)"_qs;
        QTest::newRow("segment before any message")
            << hl7({u"FHS|^~\\&|SIL"_qs, Pid}) << 2 << u"segment PID : segment hors d'un message (MSH)"_qs;
        QTest::newRow("result without test")
            << hl7({Msh, Pid, Obr, u"OBX|1|NM|||5.2|g/l"_qs}) << 4
            << u"segment OBX : résultat sans analyse (ni code ni libellé)"_qs;
        QTest::newRow("result without value")
            << hl7({Msh, Pid, Obr, u"OBX|1|NM|GLY^Glycémie|||g/l"_qs}) << 4
            << u"segment OBX : résultat sans valeur (analyse « Glycémie »)"_qs;
        // When the test has only a code and no label, the reason names it by the code, 718-7.
        QTest::newRow("coded result without value")
            << hl7({Msh, Pid, Obr, u"OBX|1|NM|718-7^^LN||"_qs}) << 4
            << u"segment OBX : résultat sans valeur (analyse « 718-7 »)"_qs;
        QTest::newRow("result outside a request")
            << hl7({Msh, Pid, Obx}) << 3 << u"segment OBX : résultat hors d'une demande (OBR)"_qs;
        QTest::newRow("request without patient")
            << hl7({Msh, Obr, Obx}) << 2 << u"segment OBR : demande sans patient avant elle"_qs;
        // Sample dates must read YYYYMMDD or YYYYMMDDHHMM; a day-first date is refused, and so is
        // an OBR with no date field at all.
        QTest::newRow("sample date unreadable")
            << hl7({Msh, Pid, u"OBR|1|42||NFS|||14/03/2025"_qs, Obx}) << 3
            << u"segment OBR : date du prélèvement illisible « 14/03/2025 » "
               u"(attendue AAAAMMJJ ou AAAAMMJJHHMM)"_qs;
        QTest::newRow("sample date missing") << hl7({Msh, Pid, u"OBR|1|42||NFS"_qs, Obx}) << 3
                                             << u"segment OBR : date du prélèvement absente"_qs;
        // 19501312 has month 13 and 20300101 lies after the reference date; both get the same
        // unreadable-date reason.
        QTest::newRow("birth date impossible")
            << hl7({Msh, u"PID|1||P1||DUPONT^Marie||19501312"_qs, Obr, Obx}) << 2
            << u"segment PID : date de naissance illisible « 19501312 » "
               u"(attendue AAAAMMJJ)"_qs;
        QTest::newRow("birth date to come")
            << hl7({Msh, u"PID|1||P1||DUPONT^Marie||20300101"_qs, Obr, Obx}) << 2
            << u"segment PID : date de naissance illisible « 20300101 » "
               u"(attendue AAAAMMJJ)"_qs;
        // A segment that uses # while the MSH declared | is refused as unreadable.
        QTest::newRow("segment with another separator")
            << hl7({Msh, Pid, Obr, u"OBX#1#NM#HB##11"_qs}) << 4
            << u"segment OBX : segment illisible, sans le séparateur | "
               u"du message"_qs;

        // Too few encoding characters refuse the file's only header, joined with LF; with that
        // header refused, the file yields no report at all.
        QTest::newRow("HPRIM Santé encoding characters unknown")
            << (QStringList{u"H|~^|F"_qs, Patient, Obr, Obx}.join(u'\n')) << 1
            << u"enregistrement H : caractères de codage inconnus « ~^ » (attendus ~^\\&)"_qs;
        // A value made only of blanks counts as no value.
        QTest::newRow("HPRIM Santé result without value")
            << hprimSante({Patient, Obr, u"OBX|1|NM|GLY^Glycémie^L||  |g/l"_qs}) << 4
            << u"enregistrement OBX : résultat sans valeur (analyse « Glycémie »)"_qs;
        // HPRIM Santé birth dates must also read YYYYMMDD; the day-first 12031950 is refused.
        QTest::newRow("HPRIM Santé birth date unreadable")
            << hprimSante({u"P|1|P1|||DUPONT^Marie||12031950|F"_qs, Obr, Obx}) << 2
            << u"enregistrement P : date de naissance illisible « 12031950 » (attendue AAAAMMJJ)"_qs;
        // A line with no bar is named by its first ten characters in capitals: Hémoglobine shows
        // as HÉMOGLOBIN.
        QTest::newRow("HPRIM Santé line without separator")
            << hprimSante({Patient, Obr, u"Hémoglobine 11,2 g/dl"_qs}) << 4
            << u"enregistrement HÉMOGLOBIN : ligne illisible, sans séparateur |"_qs;
    }

    void malformed_refusedByLine()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const ResultFileContents f = readLabText(text, Today);
        // A per-line refusal never turns into a file refusal; exactly one refusal is expected,
        // starting at the row's line.
        QCOMPARE(f.fileRefusal, QString());
        QCOMPARE(f.refusals.size(), 1);
        QCOMPARE(f.refusals[0].firstLine, line);
        QCOMPARE(f.refusals[0].reason, reason);
        // The file's other report is read all the same.
        const bool oneFileHeader = text.startsWith(u"H|~^|"_qs);
        QCOMPARE(f.reports.size(), oneFileHeader ? 0 : 1);
        if (!oneFileHeader)
            QCOMPARE(f.reports[0].nom, u"MARTIN"_qs);
    }

    void mixedFormats_refusedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        // When lines of a second format follow the first, the whole file is refused, the reason
        // naming both formats and the line where the second begins.
        QTest::newRow("HL7 then HPRIM Santé")
            << (QStringList{Msh, Pid, Obr, Obx, Header, Patient}).join(u'\r')
            << u"fichier mêlant deux formats : HL7, puis HPRIM Santé à la ligne 5 ; aucun compte rendu n'en "
               u"est "
               u"lu"_qs;
        QTest::newRow("HPRIM Santé then HL7") << (QStringList{Header, Patient, Msh}).join(u'\n')
                                              << u"fichier mêlant deux formats : HPRIM Santé, puis HL7 à la "
                                                 u"ligne 3 ; aucun compte rendu n'en est "
                                                 u"lu"_qs;
        QTest::newRow("HPRIM text then HL7")
            << u"P1\r\nDUPONT\r\nMarie\r\n\r\n\r\n\r\n12/03/1950\r\n\r\n42\r\n14/03/2025\r\nLAB\r\nDR\r\n"_qs +
                   Msh
            << u"fichier mêlant deux formats : HPRIM texte, puis HL7 à la ligne 13 ; aucun compte rendu n'en "
               u"est lu"_qs;
        QTest::newRow("HL7 then an HPRIM text mark")
            << (QStringList{Msh, Pid, Obr, Obx, u"****FIN****"_qs}).join(u'\r')
            << u"fichier mêlant deux formats : HL7, puis HPRIM texte à la ligne 5 ; aucun compte rendu n'en "
               u"est "
               u"lu"_qs;
    }

    void mixedFormats_refusedWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        const ResultFileContents f = readLabText(text, Today);
        QCOMPARE(f.fileRefusal, refusal);
        QVERIFY(f.reports.isEmpty());
        // A file refused whole keeps no format.
        QVERIFY(!f.format);
    }

    void hprimSanteWithoutEndRecord_saidPossiblyCut()
    {
        // An HPRIM Santé file that ends without its L record still yields its report, marked
        // incomplete, with a remark naming the missing end record.
        const QString text = (QStringList{Header, Patient, Obr, Obx}).join(u'\n');
        const ResultFileContents f = readLabText(text, Today);
        QCOMPARE(f.reports.size(), 1);
        QVERIFY(!f.reports[0].complete);
        QVERIFY(f.reports[0].remarks.join(u' ').contains(u"enregistrement de fin (L)"_qs));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(StructuredResultsTest)
#include "tst_structuredresults.moc"
