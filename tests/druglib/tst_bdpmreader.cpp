// The BDPM reader on the agency files' quirks, the text folding behind search, and the clinical tables.
#include "TemporaryHome.h"
#include "druglib/BdpmReader.h"
#include "druglib/ClinicalTables.h"
#include "druglib/Text.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace praxo::druglib;

namespace {

// The encoding is read right after construction, before any line, so the reader must settle it for
// the whole file up front.
QList<QStringList> readAll(const QByteArray &bytes, FileEncoding *encoding = nullptr)
{
    BdpmLineReader reader(bytes);
    if (encoding)
        *encoding = reader.encoding();
    QList<QStringList> lines;
    BdpmLine line;
    while (reader.next(line))
        lines.append(line.fields);
    return lines;
}

} // namespace

class TestBdpmReader : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home;

private Q_SLOTS:
    void initTestCase() {}

    void rowShape_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("error");
        // The expected width is two columns. A short row and trailing empty columns pass; a third
        // column with text is refused and blamed on a tab inside a field.
        QTest::newRow("as the agency writes") << QStringList{u"1"_s, u"2"_s} << QString();
        QTest::newRow("short row") << QStringList{u"1"_s} << QString();
        QTest::newRow("trailing empty fields")
            << QStringList{u"1"_s, u"2"_s, QString(), QString()} << QString();
        QTest::newRow("tab inside a field")
            << QStringList{u"1"_s, u"2"_s, u"3"_s}
            << u"3 colonnes au lieu de 2 (tabulation dans un champ ?) : ligne refusée"_s;
        // Exactly kMaxBdpmFieldLength characters pass and one more is refused. The message states
        // 32769 against 32768, so the limit is 32768.
        QTest::newRow("longest field taken")
            << QStringList{u"1"_s, QString(kMaxBdpmFieldLength, u'x')} << QString();
        QTest::newRow("field beyond any real one")
            << QStringList{u"1"_s, QString(kMaxBdpmFieldLength + 1, u'x')}
            << u"colonne 2 de 32769 caractères, bien au-delà des 32768 admis : ligne refusée"_s;
    }

    void rowShape()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, error);
        // The second argument is the column count the file should have, echoed as "au lieu de 2"
        // in the message.
        QCOMPARE(bdpmRowShapeError(fields, 2), error);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("firstFields");
        QTest::addColumn<int>("lines");
        // CR LF, a bare LF and a bare CR each end a line. A last line with no end still counts.
        QTest::newRow("CR LF") << QByteArray("a\tb\r\nc\r\n") << QStringList{u"a"_s, u"b"_s} << 2;
        QTest::newRow("LF, no final end") << QByteArray("a\tb\nc") << QStringList{u"a"_s, u"b"_s} << 2;
        QTest::newRow("CR alone") << QByteArray("a\tb\rc\r") << QStringList{u"a"_s, u"b"_s} << 2;
        // A CR that is not part of a CR LF becomes a blank inside the field ("a\rx" gives "a x").
        // The doubled CR before LF adds no line, so the count stays 2.
        QTest::newRow("stray CR in a CR LF file")
            << QByteArray("a\rx\tb\r\r\nc\r\n") << QStringList{u"a x"_s, u"b"_s} << 2;
        // Fields are trimmed, and a trailing tab yields an empty last field rather than being
        // dropped.
        QTest::newRow("padded fields, trailing empty field")
            << QByteArray("  a \t b\t\n") << QStringList{u"a"_s, u"b"_s, QString()} << 1;
        // A control byte inside a field turns into a blank (0x01 in "a\x01z" gives "a z"). The
        // 0x7f at the end of "b\x7f" leaves just "b".
        QTest::newRow("control characters")
            << QByteArray("a\x01z\tb\x7f") << QStringList{u"a z"_s, u"b"_s} << 1;
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, firstFields);
        QFETCH(int, lines);
        const auto read = readAll(bytes);
        QCOMPARE(read.size(), lines);
        // Only the first line's fields are compared; the line count covers the rest.
        QCOMPARE(read.first(), firstFields);
    }

    void encodingIsChosenPerFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        // Bytes that fail as UTF-8 make the reader use Windows-1252 for the whole file.
        QTest::newRow("Windows-1252")
            << QByteArray("PARAC\xc9TAMOL \x9c\x80") << int(FileEncoding::Windows1252);
        QTest::newRow("UTF-8") << QByteArray("PARAC\xc3\x89TAMOL \xc5\x93\xe2\x82\xac")
                               << int(FileEncoding::Utf8);
        // The BOM must be dropped, since the first field has to start with the letter P.
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xef\xbb\xbfPARAC\xc3\x89TAMOL \xc5\x93\xe2\x82\xac") << int(FileEncoding::Utf8);
    }
    void encodingIsChosenPerFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        FileEncoding found;
        const auto lines = readAll(bytes, &found);
        QCOMPARE(int(found), encoding);
        QCOMPARE(lines.first().first(), u"PARACÉTAMOL œ€"_s);
    }

    void invalidUtf8IsWindows1252()
    {
        // Overlong slash, an encoded surrogate, a cut sequence: all refused as UTF-8.
        QVERIFY(!isValidUtf8("\xc0\xaf"));
        QVERIFY(!isValidUtf8("\xed\xa0\x80"));
        QVERIFY(!isValidUtf8("ab\xc3"));
        QVERIFY(!isValidUtf8("\xf4\x90\x80\x80"));
        QVERIFY(isValidUtf8("\xf0\x9f\x92\x8a"));
        // fromCallerText accepts either form. Bytes that fail as UTF-8 are read as Windows-1252,
        // valid ones as UTF-8, and both give "été".
        QCOMPARE(fromCallerText("\xe9t\xe9"), u"été"_s);
        QCOMPARE(fromCallerText("\xc3\xa9t\xc3\xa9"), u"été"_s);
        // A character with no Windows-1252 byte (≥ here) becomes a single "?". This is what the
        // fuzz entry's length check relies on.
        QCOMPARE(toWin1252(u"œ € ≥"), QByteArray("\x9c \x80 ?"));
    }

    void prices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // -1: no price
        QTest::newRow("decimal comma") << u"2,18"_s << 2.18;
        // With several commas, the test expects the last one to be the decimal mark and the
        // earlier ones to be thousands marks, so "1,466,29" reads as 1466.29.
        QTest::newRow("thousands comma") << u"1,466,29"_s << 1466.29;
        QTest::newRow("thousands blank") << u"1 466,29"_s << 1466.29;
        QTest::newRow("decimal point") << u"12.5"_s << 12.5;
        QTest::newRow("whole") << u"7"_s << 7.0;
        QTest::newRow("empty") << QString() << -1.0;
        QTest::newRow("words") << u"gratuit"_s << -1.0;
        // Bare commas and a negative amount give no price at all rather than zero.
        QTest::newRow("commas only") << u",,,"_s << -1.0;
        QTest::newRow("negative") << u"-3,00"_s << -1.0;
    }
    void prices()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto price = parseBdpmPrice(text);
        if (value < 0) {
            QVERIFY(!price);
        } else {
            QVERIFY(price);
            // QCOMPARE on doubles is fuzzy, so a value parsed from text matches the literal
            // despite rounding.
            QCOMPARE(*price, value);
        }
    }

    void ratesDatesAndCodes()
    {
        // A blank goes before each % and after each semicolon: "65%;30 %" becomes "65 %; 30 %".
        QCOMPARE(normalizedRates(u"65%;30 %"_s), u"65 %; 30 %"_s);
        QCOMPARE(normalizedRates(u"100%"_s), u"100 %"_s);
        // Compact and ISO dates are shown as day/month/year. A date already in that form is kept
        // even with an implausible year.
        QCOMPARE(displayDate(u"20190612"_s), u"12/06/2019"_s);
        QCOMPARE(displayDate(u"2026-03-02"_s), u"02/03/2026"_s);
        QCOMPARE(displayDate(u"29/11/2924"_s), u"29/11/2924"_s);
        // EAN-13 weighting of the twelve leading digits: the odd positions sum to 13 and the even
        // ones to 15, so 13 + 3×15 = 58, and 10 − 8 gives 2.
        QCOMPARE(ean13CheckDigit(u"340099001101"_s), 2);
        QVERIFY(isCisCode(u"60000001"_s));
        // Seven digits fail. A fullwidth digit fails as well, though Unicode counts it as a digit.
        QVERIFY(!isCisCode(u"6000001"_s));
        QVERIFY(!isCisCode(u"6000000１"_s));
    }

    void rows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("reason"); // empty: accepted
        // The older eleven-column presentation layout. Its eleventh field, 2,14, must come out as
        // the public price in rows().
        const QStringList eleven{u"90000014"_s, u"9001401"_s,    u"boîte"_s,         u"Présentation active"_s,
                                 QString(),     u"12/03/2015"_s, u"3400990014013"_s, u"oui"_s,
                                 u"65 %"_s,     u"1,12"_s,       u"2,14"_s};
        QTest::newRow("presentation, older 11 columns") << u"cip"_s << eleven << QString();
        // Refusal reasons quote the bad code between French guillemets. The import report shows
        // the same wording per skipped line.
        QTest::newRow("presentation, bad CIP7")
            << u"cip"_s << QStringList{u"90000014"_s, u"90014X1"_s} << u"code CIP7 invalide « 90014X1 »"_s;
        QTest::newRow("specialty, bad CIS")
            << u"cis"_s << QStringList{u"9000001"_s, u"NOM"_s} << u"code CIS invalide « 9000001 »"_s;
        QTest::newRow("specialty, no name")
            << u"cis"_s << QStringList{u"90000011"_s} << u"dénomination absente"_s;
        // A composition row may have an empty dosage.
        QTest::newRow("composition, empty dosage")
            << u"compo"_s
            << QStringList{u"90000021"_s, u"comprimé"_s, u"10011"_s, u"AMOXICILLINE"_s, QString()}
            << QString();
        // The generic type must be a digit, so the word in the fourth field is refused.
        QTest::newRow("generic, type not a digit")
            << u"gener"_s << QStringList{u"1001"_s, u"G"_s, u"90000011"_s, u"générique"_s, u"1"_s}
            << u"type de générique invalide « générique »"_s;
        // A row ending after the type is accepted, with no sort value.
        QTest::newRow("generic, absent sort")
            << u"gener"_s << QStringList{u"1001"_s, u"G"_s, u"90000011"_s, u"4"_s} << QString();
    }
    void rows()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, fields);
        QFETCH(QString, reason);
        QString found;
        if (kind == u"cip") {
            PresentationRow r;
            found = parsePresentation(fields, r);
            // publicPrice is dereferenced only on acceptance, so an accepted eleven-column row
            // must carry a price.
            if (found.isEmpty())
                QCOMPARE(*r.publicPrice, 2.14);
        } else if (kind == u"cis") {
            SpecialtyRow r;
            found = parseSpecialty(fields, r);
        } else if (kind == u"compo") {
            CompositionRow r;
            found = parseComposition(fields, r);
        } else {
            GenericRow r;
            found = parseGeneric(fields, r);
        }
        QCOMPARE(found, reason);
    }

    void foldingIgnoresCaseAndAccents()
    {
        // Folding upper-cases, strips accents, squeezes runs of blanks to one and trims both ends.
        QCOMPARE(foldForSearch(u"  Ibuprofène   ALPHADÉMO "), u"IBUPROFENE ALPHADEMO"_s);
        // Ligatures and ß are spelled out: œ becomes OE, Æ becomes AE and ß becomes SS.
        QCOMPARE(foldForSearch(u"fœtale Æ ß ï"), u"FOETALE AE SS I"_s);
        const QStringList line = foldedWords(u"Allergie aux pénicillines (urticaire)");
        // A singular query must find the plural word of the line.
        QVERIFY(containsWords(line, foldedWords(u"PÉNICILLINE")));
        // A ¿ left by a lost apostrophe must not hide the word after it.
        QVERIFY(containsWords(foldedWords(u"ÉTHYLSUCCINATE D¿ÉRYTHROMYCINE"), foldedWords(u"érythromycine")));
        // A name buried inside a longer word must not match, while the same name as a separate
        // word does.
        QVERIFY(!containsWords(foldedWords(u"DIHYDROCODÉINE"), foldedWords(u"CODÉINE")));
        QVERIFY(containsWords(foldedWords(u"CHLORHYDRATE DE METFORMINE"), foldedWords(u"METFORMINE")));
    }

    void clinicalTable_skipsBadRowsAndRefusesBadHeader()
    {
        // Index 1 of the table list must be the interactions table; the next line pins that order.
        const ClinicalTableInfo &interactions = clinicalTableInfos().at(1);
        QCOMPARE(QString::fromLatin1(interactions.fileName), u"praxo-interactions.tsv"_s);
        ClinicalTables tables;
        const QByteArray good("# commentaire\nsource\tTh\xc3\xa9saurus\t2026\n"
                              "protagoniste_a\tprotagoniste_b\tniveau\trisque\tconduite\n"
                              "A\tB\tContre-indication\trisque 1\tconduite\n"
                              "A\tC\tprécaution d'emploi\trisque 2\n"
                              "A\tD\tgrave\trisque 3\t\n"
                              "\n"
                              "A\t\t6\trisque 4\t\n");
        const TableReadResult r = readClinicalTable(interactions, good, tables);
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.title, u"Thésaurus"_s);
        QCOMPARE(r.edition, u"2026"_s);
        QCOMPARE(r.rows, 2);
        QCOMPARE(r.skipped.size(), size_t(2));
        QCOMPARE(r.skipped.at(0).line, 6);
        QCOMPARE(r.skipped.at(0).reason, u"niveau inconnu « grave »"_s);
        QCOMPARE(r.skipped.at(1).line, 8);
        QCOMPARE(tables.interactions.at(1).level, int(LevelPrecaution));

        // A header that does not match refuses the whole table with an error rather than skipping
        // rows.
        const TableReadResult bad =
            readClinicalTable(interactions, QByteArray("source\tT\t1\na\tb\tc\n"), tables);
        QVERIFY(bad.error.contains(u"en-tête attendu"_s));
    }
};

QTEST_GUILESS_MAIN(TestBdpmReader)
#include "tst_bdpmreader.moc"
