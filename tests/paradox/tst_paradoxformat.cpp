// The pieces under the import: code pages, our memo-file reader, formatted-memo text, day numbers.
#include "ParadoxFixture.h"
#include "paradox/CodePages.h"
#include "paradox/MemoFile.h"
#include "paradox/MemoText.h"
#include "paradox/ParadoxTable.h"

#include <QTemporaryDir>
#include <QtTest>
// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

using namespace praxo;
using paradox::BlobPointer;
using paradox::MemoFile;

// Each private slot is a QtTest test case. A slot ending in _data supplies the rows for the test
// of the same name.
class ParadoxFormatTest : public QObject
{
    Q_OBJECT

private:
    // A table with one memo field whose records hold the given texts; returns the memo pointers and file.
    struct Written
    {
        QByteArray mb;
        QList<QByteArray> fields; // each record's memo field bytes
    };
    // The writer is closed when the inner scope ends, before the .MB file and the table are read
    // back. The temporary folder is removed on return, so only the copies in `out` remain.
    Written writeMemos(const QList<QByteArray> &texts, int leader)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("M.DB"));
        {
            test::PxTableWriter w(path, {{QStringLiteral("Texte"), pxfMemoBLOb, leader + 10}}, 1252);
            for (const QByteArray &t : texts)
                w.add({t});
        }
        Written out;
        QFile mb(dir.filePath(QStringLiteral("M.MB")));
        if (mb.open(QIODevice::ReadOnly))
            out.mb = mb.readAll();
        paradox::ParadoxTable table;
        QString error;
        if (!table.open(path, &error))
            qWarning() << error;
        // When the table fails to open, no fields come back; the memo-file test then fails on its
        // field count.
        for (int i = 0; i < table.recordCount(); ++i) {
            table.readRecord(i, &error);
            const BlobPointer p = table.blob(0);
            // Takes the leader and the BlobPointer::size bytes after it, which together form the
            // whole memo field.
            QByteArray field(p.leader.data(), p.leader.size() + BlobPointer::size);
            out.fields << field;
        }
        return out;
    }

private Q_SLOTS:
    // A letter each code page places at its own byte: a converter opened under the wrong name, or read in the
    // wrong byte order, fails here.
    void codePages_decodeTheirOwnLetters_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("437") << 437
                             << QByteArray("Fi\x8A"
                                           "vre \x82t\x82 \x87"
                                           "a \xF8")
                             << u"Fièvre été ça °"_qs;
        QTest::newRow("850") << 850 << QByteArray("\x90MILE \xD4 N\xF8") << u"ÉMILE È N°"_qs;
        QTest::newRow("852") << 852
                             << QByteArray("\x88\xA5"
                                           "d\xA2")
                             << u"łądó"_qs;
        QTest::newRow("860") << 860 << QByteArray("S\x84o Jo\x84o") << u"São João"_qs;
        QTest::newRow("863") << 863
                             << QByteArray("\x90"
                                           "cole, \x85 Qu\x82"
                                           "bec")
                             << u"École, à Québec"_qs;
        QTest::newRow("865") << 865
                             << QByteArray("K\x9B"
                                           "benhavn")
                             << u"København"_qs;
        QTest::newRow("866") << 866 << QByteArray("\x84\xA0\xE2\xA0") << u"Дата"_qs;
        QTest::newRow("1250") << 1250
                              << QByteArray("\xB3\xB9"
                                            "d")
                              << u"łąd"_qs;
        QTest::newRow("1251") << 1251 << QByteArray("\xC4\xE0\xF2\xE0") << u"Дата"_qs;
        QTest::newRow("1252") << 1252 << QByteArray("C\x8Cur \x80 \xE9") << u"CŒur € é"_qs;
    }
    void codePages_decodeTheirOwnLetters()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Each row is checked in both directions: the bytes decode to the text, and the text
        // encodes back to the same bytes.
        QVERIFY(paradox::isKnownCodePage(codePage));
        QCOMPARE(paradox::decode(bytes, codePage), text);
        QCOMPARE(paradox::encode(text, codePage), bytes);
    }

    void codePages_unknownAndUndefined()
    {
        for (int unknown : {0, -1, 4660, 70000})
            QVERIFY2(!paradox::isKnownCodePage(unknown), qPrintable(QString::number(unknown)));
        // A byte Windows-1252 leaves undefined is shown as such, not as a guessed letter.
        QCOMPARE(paradox::decode(QByteArray("a\x81"
                                            "b"),
                                 1252),
                 u"a\uFFFDb"_qs);
        // Letters the target page lacks become '?'. A character outside the 16-bit range, two
        // QChars in a QString, gives a single '?'.
        QCOMPARE(paradox::encode(u"Œ € Д"_qs, 850), QByteArray("? ? ?"));
        QCOMPARE(paradox::encode(u"a\U0001F600b"_qs, 1252), QByteArray("a?b"));
        QCOMPARE(paradox::decode(QByteArray(), 437), QString());
    }

    void memoFile_readsWhatPxlibWrote_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0;
        // 0 and 8 bytes stay inside the 10-byte leader that writeMemos uses; 11 is one byte past
        // it.
        QTest::newRow("inside the record") << 8;
        QTest::newRow("just over the record") << 11;
        QTest::newRow("exactly 32 bytes") << 32;
        QTest::newRow("a slot of a shared block") << 300;
        QTest::newRow("longest shared") << 2047;
        QTest::newRow("a block of its own") << 5000;
        QTest::newRow("several blocks") << 20000;
    }
    void memoFile_readsWhatPxlibWrote()
    {
        QFETCH(int, length);
        // Neighbours of other sizes share the blocks, so slots are found among others.
        QList<QByteArray> texts;
        // Each tested length appears three times, among texts of 40, 3000 and 17 bytes.
        for (int n : {length, 40, length, 3000, 17, length}) {
            QByteArray t(n, '\0');
            for (int i = 0; i < n; ++i)
                t[i] = char('a' + (i * 7 + n) % 26);
            texts << t;
        }
        const Written w = writeMemos(texts, 10);
        QCOMPARE(w.fields.size(), texts.size());
        const MemoFile mb(w.mb);
        for (int i = 0; i < texts.size(); ++i) {
            const BlobPointer p = BlobPointer::fromField(w.fields[i].constData(), int(w.fields[i].size()));
            QString why;
            const auto read = mb.read(p, &why);
            QVERIFY2(read.has_value(), qPrintable(why));
            QCOMPARE(read->toByteArray(), texts[i]);
        }
    }

    void memoFile_refusesDamagedPointersAndBlocks_data()
    {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<QString>("damage");
        QTest::newRow("pointer past the end") << 300 << QStringLiteral("offset+1000000");
        QTest::newRow("pointer into the header block") << 300 << QStringLiteral("offset=0x00000010");
        QTest::newRow("slot beyond the table") << 300 << QStringLiteral("slot=70");
        QTest::newRow("length longer than the slot") << 300 << QStringLiteral("length+100");
        QTest::newRow("length of a single block wrong") << 5000 << QStringLiteral("length+1");
        QTest::newRow("single block cut short") << 5000 << QStringLiteral("truncate");
        QTest::newRow("shared block cut short") << 300 << QStringLiteral("truncate");
        QTest::newRow("wrong block type") << 5000 << QStringLiteral("blocktype");
        QTest::newRow("slot for a single block") << 5000 << QStringLiteral("slot=3");
        QTest::newRow("length without a place") << 300 << QStringLiteral("offset=0");
    }
    void memoFile_refusesDamagedPointersAndBlocks()
    {
        QFETCH(int, textLength);
        QFETCH(QString, damage);
        const Written w = writeMemos({QByteArray(textLength, 'x')}, 10);
        QByteArray mb = w.mb;
        BlobPointer p = BlobPointer::fromField(w.fields[0].constData(), int(w.fields[0].size()));
        // Clearing the low byte, which holds the slot number in a shared block, leaves the block's
        // offset.
        const quint32 block = p.offset & 0xFFFFFF00u;
        if (damage == u"offset+1000000")
            p.offset += 1000000 * 256;
        else if (damage == u"offset=0x00000010")
            p.offset = 0x10;
        else if (damage == u"slot=70")
            p.offset = block | 70;
        else if (damage == u"slot=3")
            p.offset = block | 3;
        else if (damage == u"length+100")
            p.length += 100;
        else if (damage == u"length+1")
            p.length += 1;
        else if (damage == u"truncate")
            mb.truncate(block + 200);
        else if (damage == u"blocktype")
            mb[block] = 3;
        else if (damage == u"offset=0")
            p.offset = 0;
        QString why;
        // Every kind of damage must be refused with a reason.
        QVERIFY(!MemoFile(mb).read(p, &why).has_value());
        QVERIFY(!why.isEmpty());
    }

    void formattedMemo_keepsPlainText_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("Doliprane\r\n1 cp") << 1252 << u"Doliprane\r\n1 cp"_qs;
        QTest::newRow("formatting after NUL")
            << QByteArray("Fi\xE8vre\0\x01\x02\x03", 10) << 1252 << u"Fièvre"_qs;
        QTest::newRow("rtf") << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}"
                                           "{\\colortbl ;\\red255\\green0\\blue0;}"
                                           "\\viewkind4\\uc1\\pard\\f0\\fs20 Fi\\'e8vre \\b 39\\b0\\par "
                                           "Toux\\tab s\\'e8che\\par\r\n}")
                             << 850 << u"Fièvre 39\r\nToux\tsèche"_qs;
        QTest::newRow("rtf unicode and escapes") << QByteArray("{\\rtf1\\ansi{\\*\\generator Msftedit;}"
                                                               "C\\u339?ur \\{1\\} \\\\ fin}")
                                                 << 1252 << u"Cœur {1} \\ fin"_qs;
    }
    void formattedMemo_keepsPlainText()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QCOMPARE(paradox::formattedMemoText(stored, codePage), text);
    }

    void plainMemo_dropsOnlyNul()
    {
        // The explicit length of 6 keeps the embedded NUL. Only the NUL is dropped; CR, LF and the
        // accented byte stay.
        QCOMPARE(paradox::plainMemoText(QByteArray("a\0b\r\n\x82", 6), 850), u"ab\r\né"_qs);
    }

    void dayNumbers_data()
    {
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QDate>("date");
        QTest::newRow("first day") << qint64(1) << QDate(1, 1, 1);
        QTest::newRow("day zero of the program's scale") << qint64(693594) << QDate(1899, 12, 30);
        QTest::newRow("2001") << qint64(730519) << QDate(2001, 2, 3);
    }
    void dayNumbers()
    {
        QFETCH(qint64, days);
        QFETCH(QDate, date);
        QCOMPARE(paradox::ParadoxTable::dateFromDays(days), date);
        QCOMPARE(paradox::ParadoxTable::daysFromDate(date), days);
        QCOMPARE(test::paradoxDays(date), days);
        // Day 0 and a day number far past any real date both give an invalid date.
        QVERIFY(!paradox::ParadoxTable::dateFromDays(0).isValid());
        QVERIFY(!paradox::ParadoxTable::dateFromDays(9000000).isValid());
    }
};

// Runs the suite without a GUI. The .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(ParadoxFormatTest)
#include "tst_paradoxformat.moc"
