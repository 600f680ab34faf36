// Real Paradox tables made outside this project, read where they lie: every file version and field type they
// hold, their texts compared with what the C library's iconv makes of the same bytes.
#include "ParadoxFixture.h"
#include "paradox/CodePages.h"
#include "paradox/MemoFile.h"
#include "paradox/ParadoxTable.h"

#include <QFile>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <iconv.h>
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

using namespace praxo;
using paradox::FieldKind;
using paradox::ParadoxTable;

namespace {

// Reference decoding: asks iconv for "CP" plus the number, for example "CP850" for 850, and
// converts to UTF-8. Failures return marker strings that a QCOMPARE will print instead of
// aborting. The output buffer allows four bytes per input byte plus four, which covers UTF-8 for
// any single-byte code page.
QString viaIconv(const QByteArray &bytes, int codePage)
{
    const QByteArray name = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QStringLiteral("<no converter>");
    QByteArray out(bytes.size() * 4 + 4, '\0');
    // iconv takes a non-const pointer to its input even though it only reads it.
    char *in = const_cast<char *>(bytes.constData());
    char *at = out.data();
    size_t inLeft = size_t(bytes.size()), outLeft = size_t(out.size());
    const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        return QStringLiteral("<not convertible>");
    // The length comes from how far the output pointer advanced, since iconv does not terminate
    // its output.
    return QString::fromUtf8(out.constData(), at - out.constData());
}

// The same file through pxlib alone: field names and the raw bytes of the alpha fields, record by record.
struct RawTable
{
    QList<QByteArray> names;
    // Non-alpha fields get an empty entry, so the field index f means the same here and in
    // ParadoxTable.
    QList<QList<QByteArray>> alphas; // per record, per field (empty for other types)

    // If pxlib cannot open the file, both lists come back empty, so the size comparisons in the
    // test fail rather than crash.
    static RawTable read(const QString &path)
    {
        RawTable raw;
        pxdoc_t *doc = PX_new();
        const QByteArray file = QFile::encodeName(path);
        if (PX_open_file(doc, file.constData()) < 0) {
            PX_delete(doc);
            return raw;
        }
        const int fields = PX_get_num_fields(doc);
        for (int f = 0; f < fields; ++f)
            raw.names << QByteArray(PX_get_field(doc, f)->px_fname);
        // One buffer of the table's record size is reused for every record.
        QByteArray record(PX_get_recordsize(doc), '\0');
        for (int r = 0; r < PX_get_num_records(doc); ++r) {
            PX_get_record(doc, r, record.data());
            QList<QByteArray> row;
            // Field offsets are summed from the declared lengths in field order; for example, with
            // lengths 20 and 8 the second field starts at byte 20.
            int offset = 0;
            for (int f = 0; f < fields; ++f) {
                const pxfield_t *field = PX_get_field(doc, f);
                const char *at = record.constData() + offset;
                // strnlen stops at the first zero byte or at the field length, so a full-width
                // text with no terminator is taken whole and an empty field gives an empty array.
                row << (field->px_ftype == pxfAlpha
                            ? QByteArray(at, qsizetype(strnlen(at, size_t(field->px_flen))))
                            : QByteArray());
                offset += field->px_flen;
            }
            raw.alphas << row;
        }
        PX_close(doc);
        PX_delete(doc);
        return raw;
    }
};

} // namespace

class ParadoxSamplesTest : public QObject
{
    Q_OBJECT

private:
    QString m_dir;

    QString path(const QString &name) const { return m_dir + QLatin1Char('/') + name; }

    // Opens the sample or fails the test.
    void open(ParadoxTable &table, const QString &name, int codePage = paradox::DefaultCodePage)
    {
        QString error;
        QVERIFY2(table.open(path(name), &error, codePage), qPrintable(error));
    }

    // A missing field name stops the whole run with qFatal, because a negative index would
    // otherwise be used to index the field list.
    int field(const ParadoxTable &table, const QString &name)
    {
        const int i = table.fieldIndex(name);
        if (i < 0)
            qFatal("no field %s", qPrintable(name));
        return i;
    }

private Q_SLOTS:
    // When no samples directory is configured, every test in this class is skipped instead of
    // failed.
    void initTestCase()
    {
        m_dir = test::paradoxSamplesDir();
        if (m_dir.isEmpty())
            QSKIP("the sample Paradox tables are not there (PRAXO_PARADOX_SAMPLES)");
    }

    // version holds the file version number as ParadoxTable reports it. fromHeader is false only
    // for of.db, whose code page 437 is the default passed to open, not one read from its header.
    void samples_openWithTheirVersionAndCodePage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("fromHeader");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("fields");
        QTest::newRow("Paradox 4, code page 850") << u"country.db"_qs << 9 << 850 << true << 18 << 5;
        QTest::newRow("Paradox 7, memo and graphic") << u"mushrooms.db"_qs << 12 << 1252 << true << 5 << 7;
        QTest::newRow("Paradox 7, every type") << u"TypSammlung.DB"_qs << 12 << 1252 << true << 5 << 14;
        QTest::newRow("Paradox 3.5, no code page") << u"of.db"_qs << 4 << 437 << false << 2197 << 19;
    }
    void samples_openWithTheirVersionAndCodePage()
    {
        QFETCH(QString, file);
        QFETCH(int, version);
        QFETCH(int, codePage);
        QFETCH(bool, fromHeader);
        QFETCH(int, records);
        QFETCH(int, fields);
        ParadoxTable t;
        open(t, file);
        QCOMPARE(t.fileVersion(), version);
        QCOMPARE(t.codePage(), codePage);
        QCOMPARE(t.codePageFromHeader(), fromHeader);
        QCOMPARE(t.recordCount(), records);
        // The record count stored in the header must match the number of records actually found.
        QCOMPARE(t.declaredRecordCount(), records);
        QCOMPARE(t.fields().size(), fields);
        QString error;
        // Every record is read, so a type the reader cannot decode fails here with its error text.
        for (int r = 0; r < t.recordCount(); ++r)
            QVERIFY2(t.readRecord(r, &error), qPrintable(error));
    }

    // chosen is handed to open and counts only for a table without a code page; for example,
    // country.db opened with 437 still reports 850 from its header, while of.db takes 437 or 866
    // as given.
    void samples_textsAreThoseIconvMakes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("chosen");   // for a table without code page
        QTest::addColumn<int>("codePage"); // the one its bytes are in
        QTest::newRow("country.db") << u"country.db"_qs << 437 << 850;
        QTest::newRow("mushrooms.db") << u"mushrooms.db"_qs << 437 << 1252;
        QTest::newRow("TypSammlung.DB") << u"TypSammlung.DB"_qs << 437 << 1252;
        QTest::newRow("of.db read as 437") << u"of.db"_qs << 437 << 437;
        QTest::newRow("of.db read as 866") << u"of.db"_qs << 866 << 866;
    }
    void samples_textsAreThoseIconvMakes()
    {
        QFETCH(QString, file);
        QFETCH(int, chosen);
        QFETCH(int, codePage);
        ParadoxTable t;
        open(t, file, chosen);
        QCOMPARE(t.codePage(), codePage);
        const RawTable raw = RawTable::read(path(file));
        QCOMPARE(raw.names.size(), t.fields().size());
        QCOMPARE(raw.alphas.size(), t.recordCount());
        for (int f = 0; f < t.fields().size(); ++f)
            QCOMPARE(t.fields()[f].name, viaIconv(raw.names[f], codePage));
        QString error;
        int compared = 0;
        for (int r = 0; r < t.recordCount(); ++r) {
            QVERIFY(t.readRecord(r, &error));
            for (int f = 0; f < t.fields().size(); ++f) {
                if (t.fields()[f].kind != FieldKind::Alpha)
                    continue;
                // An absent alpha value is compared as empty bytes, which is also what the raw
                // reader yields for an empty field.
                const QString ours = paradox::decode(t.alpha(f).value_or(QByteArray()), t.codePage());
                QCOMPARE(ours, viaIconv(raw.alphas[r][f], codePage));
                // Only non-empty texts are counted, so the final check fails if every comparison
                // was between empty strings.
                compared += ours.isEmpty() ? 0 : 1;
            }
        }
        QVERIFY(compared > 0);
    }

    void samples_accentedNames()
    {
        ParadoxTable cyrillic, german;
        // of.db carries no code page, so the Cyrillic names appear only when 866 is chosen;
        // TypSammlung.DB takes 1252 from its header.
        open(cyrillic, u"of.db"_qs, 866);
        QCOMPARE(cyrillic.fields()[0].name, u"Инвентарный номер"_qs);
        QCOMPARE(cyrillic.fields()[4].name, u"Дата приобретения"_qs);
        open(german, u"TypSammlung.DB"_qs);
        QCOMPARE(german.fields()[2].name, u"Währung"_qs);
        QCOMPARE(german.fields()[11].name, u"Zähler"_qs);
        QString error;
        QVERIFY(german.readRecord(2, &error));
        QCOMPARE(paradox::decode(*german.alpha(0), 1252), u"Fünfter Datensatz"_qs);
    }

    // One field of each of fourteen types: each read as its type says, the empty ones empty.
    void typeCollection_readsEveryType()
    {
        ParadoxTable t;
        open(t, u"TypSammlung.DB"_qs);
        // Each field is looked up by name, so the test does not depend on field order.
        const int number = field(t, u"Numerisch"_qs), money = field(t, u"Währung"_qs),
                  shortInt = field(t, u"Integer kurz"_qs), longInt = field(t, u"Integer lang"_qs),
                  bcd = field(t, u"BCD"_qs), date = field(t, u"Datum"_qs), stamp = field(t, u"Datum/Zeit"_qs),
                  counter = field(t, u"Zähler"_qs), binary = field(t, u"Binär"_qs),
                  memo = field(t, u"Memo"_qs);
        QCOMPARE(t.fields()[bcd].kind, FieldKind::Bcd);
        // The BCD field has a length of 17 and 6 decimal places.
        QCOMPARE(t.fields()[bcd].length, 17);
        QCOMPARE(t.fields()[bcd].decimals, 6);
        QCOMPARE(t.fields()[binary].length, 10); // no leader
        // The memo field's length is one more than the binary field's 10, in line with the
        // one-byte leader read from record 2.
        QCOMPARE(t.fields()[memo].length, 11);
        QCOMPARE(t.fields()[field(t, u"Bytes"_qs)].length, 255);

        QString error;
        QVERIFY(t.readRecord(0, &error));
        QCOMPARE(t.number(number), 40.0);
        QCOMPARE(t.number(money), 40.0);
        QCOMPARE(t.integer(shortInt), 40);
        QCOMPARE(t.integer(longInt), 40);
        QCOMPARE(t.number(bcd), 40.0);
        QCOMPARE(t.date(date), QDate(1970, 1, 1));
        QCOMPARE(t.date(stamp), QDate(1970, 1, 1));
        QCOMPARE(t.integer(counter), 1);
        // An empty binary field gives a pointer with length 0 rather than failing.
        QCOMPARE(t.blob(binary).length, 0u);

        // Record 1 has a number but no money, short integer, BCD or dates, and each empty field
        // comes back as an empty optional.
        QVERIFY(t.readRecord(1, &error)); // mostly empty
        QCOMPARE(t.number(number), 23.0);
        QVERIFY(!t.number(money));
        QVERIFY(!t.integer(shortInt));
        QVERIFY(!t.number(bcd));
        QVERIFY(!t.date(date));
        QVERIFY(!t.date(stamp));

        QVERIFY(t.readRecord(2, &error));
        QCOMPARE(t.number(number), 1.34);
        // 13.123457 has six decimals and no exact double, so a tolerance is used instead of
        // QCOMPARE.
        QVERIFY(std::fabs(*t.number(bcd) - 13.123457) < 1e-9);
        // The date is present but earlier than the first day the format can express, so it comes
        // back as a present but invalid QDate, not as empty.
        QVERIFY(!t.date(date)->isValid()); // before the first day
        const paradox::BlobPointer p = t.blob(memo);
        QCOMPARE(p.leader.size(), 1);
        QFile mb(path(u"TypSammlung.MB"_qs));
        QVERIFY(mb.open(QIODevice::ReadOnly));
        const QByteArray memoFile = mb.readAll();
        // The memo text is fetched from the .MB file using the pointer stored in the record.
        const auto text = paradox::MemoFile(memoFile).read(p, &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(paradox::decode(*text, 1252), u"Dies ist eine Memo im 'Fünften Datensat'"_qs);

        QVERIFY(t.readRecord(4, &error));
        QCOMPARE(t.number(number), -40.0);
        QCOMPARE(t.number(bcd), -40.0);
        QCOMPARE(t.integer(shortInt), -40);
        QCOMPARE(t.date(date), QDate(1999, 9, 9));
        QCOMPARE(t.date(stamp), QDate(2003, 6, 10));
    }

    // A 2.5 MB memo file: texts in slots of shared blocks beside pictures in blocks of 57 chunks.
    void bigMemoFile_textsReadBesideGraphics()
    {
        ParadoxTable t;
        open(t, u"mushrooms.db"_qs);
        QFile mb(path(u"mushrooms.mb"_qs));
        QVERIFY(mb.open(QIODevice::ReadOnly));
        const QByteArray memoFile = mb.readAll();
        const paradox::MemoFile memos(memoFile);
        QVERIFY(memos.hasValidHeader());
        const int notes = field(t, u"Notes"_qs);
        QCOMPARE(t.fields()[field(t, u"Picture"_qs)].kind, FieldKind::Graphic);
        // Expected memo lengths, one for each of the five records, in record order.
        const QList<quint32> lengths = {208, 353, 244, 407, 328};
        QString error;
        for (int r = 0; r < t.recordCount(); ++r) {
            QVERIFY(t.readRecord(r, &error));
            const paradox::BlobPointer p = t.blob(notes);
            QCOMPARE(p.length, lengths[r]);
            const auto text = memos.read(p, &error);
            QVERIFY2(text, qPrintable(error));
            // Each text read from the memo file begins with the leader bytes that are also stored
            // in the record.
            QVERIFY(text->startsWith(p.leader));
            QCOMPARE(paradox::decode(*text, 1252), viaIconv(text->toByteArray(), 1252));
        }
        QVERIFY(t.readRecord(0, &error));
        // Uses read without an error argument and checks the opening words of the first record's
        // note.
        QVERIFY(paradox::decode(*memos.read(t.blob(notes)), 1252)
                    .startsWith(u"Conocybe filaris is a common lawn mushroom"_qs));
    }
};

QTEST_GUILESS_MAIN(ParadoxSamplesTest)
#include "tst_paradoxsamples.moc"
