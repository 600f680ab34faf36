// Reading laboratory result files: reports one after the other, every encoding laboratories use, the
// leniencies real files need, and the reasons a file or a report is refused.
#include "LabFiles.h"
#include "followup/ResultFile.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace praxo;
using namespace praxo::followup;
using test::labFile;
using test::LabHeader;
using test::labReport;

namespace {

// Fixed reference date passed to every reader, so two-digit years and date checks give the same
// answer whatever day the tests run.
const QDate Today(2025, 3, 20);

// Encodes through a QStringEncoder opened by encoding name, for the encodings QString has no
// direct method for.
QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder enc(encoding);
    return enc.encode(text);
}

} // namespace

class ResultFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three reports in one file, each with its own header: the second has a different patient code
    // and name and a blank line before it, the third an empty patient code, its own sample date
    // and only a result line. Each report must keep its own header fields, text and items, with no
    // refusal.
    void severalReports_eachWithItsHeader()
    {
        LabHeader a;
        LabHeader b;
        b.code = u"P4522"_qs;
        b.nom = u"MARTIN"_qs;
        b.prenom = u"Paul"_qs;
        b.request = u"250312-0043"_qs;
        LabHeader c;
        c.code.clear(); // the sender's patient code may be empty
        c.nom = u"LEROY"_qs;
        c.prenom = u"Jeanne"_qs;
        c.sampled = u"13/03/2025"_qs;
        QStringList second = labReport(b, {u"Numération normale."_qs}, {});
        second.prepend(QString()); // a blank line between two reports
        const QString text = labFile({labReport(a, test::freeText(), test::glucoseAndHaemoglobin()), second,
                                      labReport(c, {}, {u"RES|Créatinine|CREA|N|8,2|mg/l|6|12||F|"_qs})});

        const ResultFileContents f = readResultText(text, Today);
        QVERIFY(f.fileRefusal.isEmpty());
        QVERIFY(f.refusals.isEmpty());
        QCOMPARE(f.reports.size(), 3);
        const LabReport &r1 = f.reports[0];
        QCOMPARE(r1.nom, u"DUPONT"_qs);
        QCOMPARE(r1.prenom, u"Marie"_qs);
        QCOMPARE(r1.birthDates, QList<QDate>{QDate(1950, 3, 12)});
        QCOMPARE(r1.sampleDate, QDate(2025, 3, 12));
        QCOMPARE(r1.requestNumber, u"250312-0042"_qs);
        QCOMPARE(r1.laboratoryName(), u"LABORATOIRE DES LILAS"_qs);
        QCOMPARE(r1.text, test::freeText());
        QVERIFY(r1.hasStructuredPart);
        // items holds results and comments in file order, four here with the comment third;
        // results() returns only the three results, as pointers.
        QCOMPARE(r1.items.size(), 4);
        QCOMPARE(r1.items[2].kind, LabItem::Kind::Comment);
        QCOMPARE(r1.items[2].comment, u"Contrôle conseillé dans 3 mois"_qs);
        QCOMPARE(r1.results().size(), 3);
        QCOMPARE(r1.results()[0]->unit2, u"mmol/l"_qs);
        QVERIFY(r1.complete);
        // firstLine counts from one: the first report starts on the file's first line.
        QCOMPARE(r1.firstLine, 1);

        const LabReport &r2 = f.reports[1];
        QCOMPARE(r2.patientCode, u"P4522"_qs);
        QCOMPARE(r2.nom, u"MARTIN"_qs);
        QCOMPARE(r2.text, QStringList{u"Numération normale."_qs});
        QVERIFY(!r2.hasStructuredPart);
        QVERIFY(r2.items.isEmpty());

        const LabReport &r3 = f.reports[2];
        QCOMPARE(r3.patientCode, QString());
        QCOMPARE(r3.nom, u"LEROY"_qs);
        QCOMPARE(r3.sampleDate, QDate(2025, 3, 13));
        QCOMPARE(r3.results().size(), 1);
        QCOMPARE(r3.results()[0]->label, u"Créatinine"_qs);
        // The third report has a result line but no free text, so text stays empty instead of
        // taking the result line.
        QVERIFY(r3.text.isEmpty());
    }

    // The same report in every encoding, with accented names and units; encoding is the name the
    // reader reports, and plain ISO-8859-1 bytes are expected to be reported as Windows-1252.
    void encodings_readTheSameReport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");

        LabHeader h;
        h.nom = u"LEFÈVRE"_qs;
        h.prenom = u"Hélène"_qs;
        const QStringList lab{u"RES|Glycémie|GLY|N|5,6|mmol/l|3,9|6,1||F|"_qs,
                              u"RES|Créatinine|CREA|N|72|µmol/l|45|90||F|"_qs};
        const QString text = labFile({labReport(h, {u"Résultats validés par le Dr Bérénice Gaël."_qs}, lab)});
        // Windows-1252 has the typographic apostrophe where ISO-8859-1 has a control character.
        const QString curly = labFile(
            {labReport(h, {u"Résultats validés par le Dr Bérénice Gaël ; l’hémolyse est légère."_qs}, lab)});
        QString mac = text;
        mac.replace(u"\r\n"_qs, u"\r"_qs); // the old Mac line end

        QTest::newRow("ISO-8859-1") << text.toLatin1() << u"Windows-1252"_qs;
        QTest::newRow("Windows-1252") << encoded(curly, "windows-1252") << u"Windows-1252"_qs;
        QTest::newRow("UTF-8") << text.toUtf8() << u"UTF-8"_qs;
        // The UTF-8 byte order mark must be dropped, or the name comparisons below would fail on a
        // leading character.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << u"UTF-8"_qs;
        // QStringEncoder writes no byte order mark by default, so the mark is prepended by hand,
        // FF FE for little-endian and FE FF for big-endian.
        QTest::newRow("UTF-16 LE with BOM") << encoded(text, "UTF-16LE").prepend("\xFF\xFE") << u"UTF-16"_qs;
        QTest::newRow("UTF-16 BE with BOM") << encoded(text, "UTF-16BE").prepend("\xFE\xFF") << u"UTF-16"_qs;
        // The Mac Roman row also has bare CR line ends.
        QTest::newRow("Mac Roman, CR line ends") << encoded(mac, "macintosh") << u"Mac Roman"_qs;
    }

    void encodings_readTheSameReport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        const ResultFileContents f = readResultBytes(bytes, Today);
        QCOMPARE(f.fileRefusal, QString());
        QCOMPARE(f.encoding, encoding);
        QCOMPARE(f.reports.size(), 1);
        const LabReport &r = f.reports[0];
        QCOMPARE(r.nom, u"LEFÈVRE"_qs);
        QCOMPARE(r.prenom, u"Hélène"_qs);
        // startsWith, because the Windows-1252 row's line goes on past this text.
        QVERIFY2(r.text.value(0).startsWith(u"Résultats validés par le Dr Bérénice Gaël"_qs),
                 qPrintable(r.text.value(0)));
        QCOMPARE(r.results().size(), 2);
        QCOMPARE(r.results()[0]->label, u"Glycémie"_qs);
        QCOMPARE(r.results()[1]->unit, u"µmol/l"_qs);
    }

    // The same report as Windows-1252 with CR LF and as UTF-8 with LF must give the same
    // 64-character fingerprint, while changing one result value from 11,2 to 11,8 must change it.
    void fingerprint_followsContentNotEncoding()
    {
        const QString text =
            labFile({labReport(LabHeader(), test::freeText(), test::glucoseAndHaemoglobin())});
        QString lf = text;
        lf.replace(u"\r\n"_qs, u"\n"_qs);
        const QString a = readResultBytes(encoded(text, "windows-1252"), Today).reports.value(0).fingerprint;
        const QString b = readResultBytes(lf.toUtf8(), Today).reports.value(0).fingerprint;
        QCOMPARE(a.size(), 64);
        QCOMPARE(a, b);
        QString corrected = text;
        corrected.replace(u"|11,2|"_qs, u"|11,8|"_qs);
        QVERIFY(readResultText(corrected, Today).reports.value(0).fingerprint != a);
    }

    // Blanks around header and result fields are trimmed, marks match whatever their case and
    // inner blanks, and a result line with fewer fields leaves the missing ones empty. The first
    // twelve lines are the header; the "tex" line becomes a comment item, the second item here.
    void lenient_blanksCaseAndLineEnds()
    {
        // Lowercase marks with blanks in them, header lines and result fields padded, LF line ends, the
        // structured part's end and the file's end mark written the way the program sends its own letters.
        const QStringList lines{u"  P4521  "_qs,
                                u"DUPONT   "_qs,
                                u" Marie"_qs,
                                QString(),
                                QString(),
                                u"75011 PARIS"_qs,
                                u" 12/03/1950 "_qs,
                                QString(),
                                u"0042"_qs,
                                u"12/03/2025 08:15"_qs,
                                u"LAB01   LABORATOIRE DES LILAS"_qs,
                                QString(),
                                u"Texte libre   "_qs,
                                u"  ****lab****"_qs,
                                u" res | Glycémie | GLY | N | 1,05 | g/l "_qs,
                                u"tex|à jeun|"_qs,
                                u"**** fin lab ****"_qs,
                                u"****Fin****"_qs,
                                u"****FIN FICHIER****"_qs};
        // Joined with LF alone, no CR.
        const ResultFileContents f = readResultText(lines.join(u'\n'), Today);
        QCOMPARE(f.refusals.size(), 0);
        QCOMPARE(f.reports.size(), 1);
        const LabReport &r = f.reports[0];
        QCOMPARE(r.patientCode, u"P4521"_qs);
        QCOMPARE(r.nom, u"DUPONT"_qs);
        QCOMPARE(r.prenom, u"Marie"_qs);
        QCOMPARE(r.sampleDate, QDate(2025, 3, 12));
        QCOMPARE(r.laboratoryName(), u"LABORATOIRE DES LILAS"_qs);
        QCOMPARE(r.text, QStringList{u"Texte libre"_qs});
        QCOMPARE(r.items.size(), 2);
        const LabResult &g = r.items[0].result;
        QCOMPARE(g.label, u"Glycémie"_qs);
        QCOMPARE(g.value, u"1,05"_qs);
        QCOMPARE(g.unit, u"g/l"_qs);
        QCOMPARE(g.low, QString()); // missing trailing fields
        QCOMPARE(r.items[1].comment, u"à jeun"_qs);
        QVERIFY(r.complete);
        QVERIFY(r.remarks.isEmpty());
    }

    // A header of only ten lines with a result line straight after still gives a report with its
    // sample date and result, but marked incomplete, with remarks naming the short header and the
    // possibly missing end.
    void lenient_missingMarksAndLines()
    {
        LabHeader h;
        // Result lines without the structured part's marks, a header cut after its tenth line, no end mark.
        QStringList lines = h.lines().mid(0, 10);
        lines << u"RES|Hémoglobine|HB|N|13,5|g/dl|12|16||F"_qs;
        const ResultFileContents f = readResultText(lines.join(u"\r\n"_qs), Today);
        QCOMPARE(f.reports.size(), 1);
        const LabReport &r = f.reports[0];
        QCOMPARE(r.sampleDate, QDate(2025, 3, 12));
        QCOMPARE(r.sender, QString());
        // The eleventh and twelfth lines are missing: nothing is taken from the body for them.
        QCOMPARE(r.recipient, QString());
        QCOMPARE(r.results().size(), 1);
        QCOMPARE(r.results()[0]->value, u"13,5"_qs);
        QVERIFY(!r.complete);
        QVERIFY(r.remarks.join(u'\n').contains(u"peut-être incomplet"_qs));
        QVERIFY(r.remarks.join(u'\n').contains(u"en-tête de 10 lignes"_qs));

        // A structured part that never ends, in a report that does.
        QStringList open = labReport(h, {}, {});
        // Index 12 is the first line after the twelve-line header, so the structured part opens
        // there and its end mark never comes; the report still counts as complete since its own
        // end mark follows, and a remark names the missing FINLAB.
        open.insert(12, u"****LAB****"_qs);
        open.insert(13, u"RES|Hémoglobine|HB|N|13,5|g/dl|12|16||F"_qs);
        const LabReport o = readResultText(labFile({open}), Today).reports.value(0);
        QCOMPARE(o.results().size(), 1);
        QVERIFY(o.complete);
        QVERIFY(o.remarks.join(u'\n').contains(u"FINLAB"_qs));
    }

    // fileRefusal rejects the whole file before any report is kept; reportRefusal rejects one
    // report while others stay, and reports is how many remain. The good-and-bad row keeps its
    // first report and refuses only the second.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileRefusal");
        QTest::addColumn<QString>("reportRefusal");
        QTest::addColumn<int>("reports");

        LabHeader noDate;
        noDate.sampled = u"hier"_qs;
        QTest::newRow("empty") << QByteArray() << u"fichier vide"_qs << QString() << 0;
        QTest::newRow("blank lines only") << QByteArray("\r\n  \r\n") << u"fichier vide"_qs << QString() << 0;
        // The literal holds NUL bytes, so its length, 9 characters of text plus 3 bytes, is passed
        // explicitly; without it QByteArray would stop at the first NUL.
        QTest::newRow("binary") << QByteArray("%PDF-1.4\n\0\0\x01", 12) << u"fichier binaire"_qs << QString()
                                << 0;
        // After the FF FE mark three bytes remain, one and a half UTF-16 code units, so the text
        // cannot be decoded.
        QTest::newRow("UTF-16 cut in a character")
            << QByteArray("\xFF\xFE\x41\x00\x42", 5) << u"texte UTF-16 invalide"_qs << QString() << 0;
        QTest::newRow("sample date unreadable")
            << labFile({labReport(noDate, {}, {})}).toUtf8() << QString()
            << u"date du prélèvement illisible à la dixième ligne de l'en-tête : « hier »"_qs << 0;
        // Only three header lines come before the end mark, so the report is refused as an
        // incomplete header and none remains.
        QTest::newRow("header cut short") << QByteArray("P1\r\nDUPONT\r\nMarie\r\n****FIN****\r\n")
                                          << QString() << u"en-tête incomplet"_qs << 0;
        QTest::newRow("one good report, one bad")
            << labFile({labReport(LabHeader(), {}, {}), labReport(noDate, {}, {})}).toUtf8() << QString()
            << u"date du prélèvement illisible"_qs << 1;
        // One byte over MaxResultFileBytes is enough to refuse the file.
        QTest::newRow("too big") << QByteArray(MaxResultFileBytes + 1, 'x') << u"trop gros"_qs << QString()
                                 << 0;
    }

    // Refusal messages are checked by containment, since they carry more text than the expected
    // fragment.
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileRefusal);
        QFETCH(QString, reportRefusal);
        QFETCH(int, reports);
        const ResultFileContents f = readResultBytes(bytes, Today);
        if (fileRefusal.isEmpty())
            QCOMPARE(f.fileRefusal, QString());
        else
            QVERIFY2(f.fileRefusal.contains(fileRefusal), qPrintable(f.fileRefusal));
        QCOMPARE(f.reports.size(), reports);
        if (reportRefusal.isEmpty()) {
            QVERIFY(f.refusals.isEmpty());
        } else {
            QCOMPARE(f.refusals.size(), 1);
            QVERIFY2(f.refusals[0].reason.contains(reportRefusal), qPrintable(f.refusals[0].reason));
        }
    }

    void refusals_nameTheLineOfTheReport()
    {
        LabHeader noDate;
        noDate.sampled = u"inconnue"_qs;
        const QString text =
            labFile({labReport(LabHeader(), {u"a"_qs, u"b"_qs}, {}), labReport(noDate, {}, {})});
        const ResultFileContents f = readResultText(text, Today);
        QCOMPARE(f.refusals.size(), 1);
        QCOMPARE(f.refusals[0].firstLine,
                 16); // 12 header lines, 2 of text, the end mark, then the next report
    }

    // A path that does not exist gives a file refusal starting "lecture impossible" rather than an
    // empty result.
    void readFile_refusesWhatItCannotOpen()
    {
        QTemporaryDir dir;
        const ResultFileContents missing = readResultFile(dir.filePath(u"absent.hpr"_qs), Today);
        QVERIFY2(missing.fileRefusal.startsWith(u"lecture impossible"_qs), qPrintable(missing.fileRefusal));
    }

    // number() reads a comma or point decimal and a blank thousands separator, and gives nothing
    // for "< 0,5" or text. outOfRange keeps the laboratory's flag upper-cased, gives none for N,
    // and otherwise compares with the limits: 11,2 below 12 gives L, 2,4 above 2,0 gives H.
    // rangeText keeps limits as written: "(low - high)", "(< high)" with only high, "(> low)" with
    // only low, empty with neither.
    void numbersAndFlags_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("flag");
        // A QVariant column lets an invalid variant mean that no number is expected.
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QString>("outOfRange");
        QTest::addColumn<QString>("range");

        QTest::newRow("comma decimal, lab's flag") << u"1,32"_qs << u"0,70"_qs << u"1,10"_qs << u"H"_qs
                                                   << QVariant(1.32) << u"H"_qs << u"(0,70 - 1,10)"_qs;
        QTest::newRow("point decimal") << u"0.95"_qs << u"0.70"_qs << u"1.10"_qs << QString()
                                       << QVariant(0.95) << QString() << u"(0.70 - 1.10)"_qs;
        QTest::newRow("no flag given, below the range") << u"11,2"_qs << u"12"_qs << u"16"_qs << QString()
                                                        << QVariant(11.2) << u"L"_qs << u"(12 - 16)"_qs;
        QTest::newRow("no flag given, above an upper limit only")
            << u"2,4"_qs << QString() << u"2,0"_qs << QString() << QVariant(2.4) << u"H"_qs << u"(< 2,0)"_qs;
        QTest::newRow("lab says normal") << u"11,2"_qs << u"12"_qs << u"16"_qs << u"N"_qs << QVariant(11.2)
                                         << QString() << u"(12 - 16)"_qs;
        QTest::newRow("lab's flag kept as given") << u"2,9"_qs << u"3,5"_qs << u"5,0"_qs << u"ll"_qs
                                                  << QVariant(2.9) << u"LL"_qs << u"(3,5 - 5,0)"_qs;
        QTest::newRow("thousands with a blank") << u"7 500"_qs << u"4000"_qs << u"10000"_qs << QString()
                                                << QVariant(7500.0) << QString() << u"(4000 - 10000)"_qs;
        QTest::newRow("below detection")
            << u"< 0,5"_qs << QString() << u"5"_qs << QString() << QVariant() << QString() << u"(< 5)"_qs;
        QTest::newRow("text") << u"positif"_qs << QString() << QString() << QString() << QVariant()
                              << QString() << QString();
        QTest::newRow("lower limit only")
            << u"95"_qs << u"60"_qs << QString() << QString() << QVariant(95.0) << QString() << u"(> 60)"_qs;
    }

    void numbersAndFlags()
    {
        QFETCH(QString, value);
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QString, flag);
        QFETCH(QVariant, number);
        QFETCH(QString, outOfRange);
        QFETCH(QString, range);
        LabResult r;
        r.value = value;
        r.low = low;
        r.high = high;
        r.flag = flag;
        const std::optional<double> n = r.number();
        QCOMPARE(n.has_value(), number.isValid());
        if (n)
            QCOMPARE(*n, number.toDouble());
        QCOMPARE(r.outOfRange(), outOfRange);
        QCOMPARE(r.rangeText(), range);
    }

    // readHprimDates returns every date the text can mean, judged against Today: "50" gives only
    // 1950, as 2050 lies after 20/03/2025, while "20" gives both 1920 and 2020. Points and dashes
    // also separate, a trailing time is ignored, and a day that does not exist, empty text or a
    // request number gives no date.
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QDate>>("dates");

        QTest::newRow("four digits") << u"12/03/1950"_qs << QList<QDate>{QDate(1950, 3, 12)};
        QTest::newRow("two digits, one century possible")
            << u"12/03/50"_qs << QList<QDate>{QDate(1950, 3, 12)};
        QTest::newRow("two digits, both centuries possible")
            << u"01/02/20"_qs << QList<QDate>{QDate(1920, 2, 1), QDate(2020, 2, 1)};
        QTest::newRow("points and a time") << u"12.03.2025 08:30"_qs << QList<QDate>{QDate(2025, 3, 12)};
        QTest::newRow("dashes, one-digit day") << u"2-3-2025"_qs << QList<QDate>{QDate(2025, 3, 2)};
        QTest::newRow("no such day") << u"31/02/2025"_qs << QList<QDate>{};
        QTest::newRow("empty") << QString() << QList<QDate>{};
        QTest::newRow("a request number") << u"250312-0042"_qs << QList<QDate>{};
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QList<QDate>, dates);
        QCOMPARE(readHprimDates(text, Today), dates);
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(ResultFileTest)
#include "tst_resultfile.moc"
