// The measurement series: entries stored in their date's place, several series at once or none, reading in
// pairs.
#include "NotesFixture.h"
#include "data/DataError.h"
#include "notes/MeasurementSeries.h"

using namespace praxo;
using data::Engine;
using notes::SeriesEntry;

// Lets QTest carry a list of SeriesEntry as a data column in readSeries_data.
Q_DECLARE_METATYPE(QList<SeriesEntry>)

class MeasurementSeriesTest : public QObject
{
    Q_OBJECT

public:
    // The engine is fixed per instance, so every slot runs once on each engine that main starts.
    explicit MeasurementSeriesTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::NotesFixture> f;
    // Name of the weight series field, shared by most slots.
    const QString Poids = QStringLiteral("Poids");

private Q_SLOTS:
    // A fresh database per slot, with patient 7 current and no stat record yet; the first slot
    // relies on that empty start.
    void init()
    {
        if (!test::NotesFixture::available(m_engine))
            QSKIP("PRAXO_TEST_PG_URL is not set");
        f = std::make_unique<test::NotesFixture>(m_engine, QStringLiteral("tst_series"));
        f->addPatient(QStringLiteral("MARTIN"), QStringLiteral("Paul"), 7);
    }
    void cleanup() { f.reset(); }

    // The first append creates patient 7's stat row and the second extends the same row. "70,5 "
    // is kept as given, trailing space included. The stored text and the shared cursor's text must
    // both match, so the cursor reflects what was posted.
    void twoWeighings_giveTwoEntriesInOrder()
    {
        QCOMPARE(f->recordCount(QStringLiteral("stat"), 7), 0);
        notes::appendSeriesEntry(f->tables->stat(), Poids, QDate(2005, 3, 12), QStringLiteral("72"));
        notes::appendSeriesEntry(f->tables->stat(), Poids, QDate(2005, 3, 12), QStringLiteral("70,5 "));
        const QString expected = QStringLiteral("12/03/2005\r72\r12/03/2005\r70,5 \r");
        QCOMPARE(f->stored(QStringLiteral("stat"), Poids, 7), expected);
        QCOMPARE(f->tables->stat().text(Poids), expected);
        QCOMPARE(f->recordCount(QStringLiteral("stat"), 7), 1);
    }

    // A second cursor on the same record appends the 13/03 entry between two appends made through
    // the shared cursor. The third append must build on the stored text rather than the shared
    // cursor's older copy, or the 13/03 entry would be lost.
    void entry_keepsWhatAnotherWorkstationAppended()
    {
        notes::appendSeriesEntry(f->tables->stat(), Poids, QDate(2005, 3, 12), QStringLiteral("72"));
        {
            // Another workstation's own cursor on the same record.
            data::Table other(*f->db, patients::practiceTable(QStringLiteral("stat.DB")));
            other.open();
            QVERIFY(other.locate(patients::FileNumber, 7));
            notes::appendSeriesEntry(other, Poids, QDate(2005, 3, 13), QStringLiteral("71"));
        }
        notes::appendSeriesEntry(f->tables->stat(), Poids, QDate(2005, 3, 14), QStringLiteral("70"));
        QCOMPARE(f->stored(QStringLiteral("stat"), Poids, 7),
                 QStringLiteral("12/03/2005\r72\r13/03/2005\r71\r14/03/2005\r70\r"));
    }

    // A hand edit leaves CR LF and no final break. After an append the text still reads as two
    // entries: 73, then 72 on 12/03/2005.
    void handEditedSeries_withoutLastBreak_staysReadable()
    {
        data::Table &stat = f->tables->stat();
        stat.edit();
        stat.setValue(Poids, QStringLiteral("01/02/2005\r\n73"));
        stat.post();
        notes::appendSeriesEntry(stat, Poids, QDate(2005, 3, 12), QStringLiteral("72"));
        const auto entries = notes::readSeries(stat.text(Poids));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].value, QStringLiteral("73"));
        QCOMPARE(entries[1].date, QStringLiteral("12/03/2005"));
        QCOMPARE(entries[1].value, QStringLiteral("72"));
    }

    // One call writes the same date into several fields of the record, here Max 13 and Min 8.
    void pressures_areStoredTogether()
    {
        notes::appendSeriesEntries(
            f->tables->stat(), QDate(2005, 3, 12),
            {{QStringLiteral("Max"), QStringLiteral("13")}, {QStringLiteral("Min"), QStringLiteral("8")}});
        QCOMPARE(f->stored(QStringLiteral("stat"), QStringLiteral("Max"), 7),
                 QStringLiteral("12/03/2005\r13\r"));
        QCOMPARE(f->stored(QStringLiteral("stat"), QStringLiteral("Min"), 7),
                 QStringLiteral("12/03/2005\r8\r"));
    }

    // "Minimum" is not a stat field, so the call throws DataError. The 13 for Max must not be
    // stored either, neither in the database nor in the cursor, and the cursor must still accept a
    // later append.
    void failedSecondSeries_storesNeitherEntry()
    {
        data::Table &stat = f->tables->stat();
        notes::appendSeriesEntry(stat, QStringLiteral("Max"), QDate(2005, 3, 11), QStringLiteral("14"));
        QVERIFY_THROWS_EXCEPTION(
            data::DataError, notes::appendSeriesEntries(stat, QDate(2005, 3, 12),
                                                        {{QStringLiteral("Max"), QStringLiteral("13")},
                                                         {QStringLiteral("Minimum"), QStringLiteral("8")}}));
        QCOMPARE(f->stored(QStringLiteral("stat"), QStringLiteral("Max"), 7),
                 QStringLiteral("11/03/2005\r14\r"));
        QCOMPARE(stat.text(QStringLiteral("Max")), QStringLiteral("11/03/2005\r14\r"));
        // The cursor is still usable afterwards.
        notes::appendSeriesEntry(stat, QStringLiteral("Max"), QDate(2005, 3, 12), QStringLiteral("13"));
        QCOMPARE(f->stored(QStringLiteral("stat"), QStringLiteral("Max"), 7),
                 QStringLiteral("11/03/2005\r14\r12/03/2005\r13\r"));
    }

    // A value set on the cursor but not yet posted (Clearance 85) is stored together with the new
    // Taille entry, not dropped.
    void entry_storesWhatTheBoxesHeldFirst()
    {
        data::Table &stat = f->tables->stat();
        stat.edit();
        stat.setValue(QStringLiteral("Clearance"), QStringLiteral("85"));
        notes::appendSeriesEntry(stat, QStringLiteral("Taille"), QDate(2005, 3, 12), QStringLiteral("178"));
        QCOMPARE(f->stored(QStringLiteral("stat"), QStringLiteral("Clearance"), 7), QStringLiteral("85"));
        QCOMPARE(f->stored(QStringLiteral("stat"), QStringLiteral("Taille"), 7),
                 QStringLiteral("12/03/2005\r178\r"));
    }

    // Text is split on CR, LF or CR LF into date/value pairs, and a trailing break adds no empty
    // entry. complete is false only when a date has no value line after it; an empty value line
    // still counts as complete.
    void readSeries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<SeriesEntry>>("expected");
        const QString d1 = QStringLiteral("12/03/2005"), d2 = QStringLiteral("02/06/2005");
        QTest::newRow("empty") << QString() << QList<SeriesEntry>{};
        QTest::newRow("as written") << QStringLiteral("12/03/2005\r72\r02/06/2005\r70.5\r")
                                    << QList<SeriesEntry>{{d1, u"72"_qs, true}, {d2, u"70.5"_qs, true}};
        QTest::newRow("shown in a box") << QStringLiteral("12/03/2005\r\n72\r\n02/06/2005\r\n70.5")
                                        << QList<SeriesEntry>{{d1, u"72"_qs, true}, {d2, u"70.5"_qs, true}};
        QTest::newRow("line feeds") << QStringLiteral("12/03/2005\n72\n")
                                    << QList<SeriesEntry>{{d1, u"72"_qs, true}};
        QTest::newRow("date without value")
            << QStringLiteral("12/03/2005\r72\r02/06/2005\r")
            << QList<SeriesEntry>{{d1, u"72"_qs, true}, {d2, QString(), false}};
        QTest::newRow("value typed empty") << QStringLiteral("12/03/2005\r\r02/06/2005\r70\r")
                                           << QList<SeriesEntry>{{d1, QString(), true}, {d2, u"70"_qs, true}};
    }
    // Each entry is compared field by field, in order.
    void readSeries()
    {
        QFETCH(QString, text);
        QFETCH(QList<SeriesEntry>, expected);
        const QList<SeriesEntry> got = notes::readSeries(text);
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].date, expected[i].date);
            QCOMPARE(got[i].value, expected[i].value);
            QCOMPARE(got[i].complete, expected[i].complete);
        }
    }

    // withSeriesEntry places the date with value 5 after the last entry whose date is not later,
    // so it falls between earlier and later dates. Other entries keep their stored breaks, while
    // the new one is written with lone CRs. With replacing set, the first entry of that date gets
    // the new value.
    void withSeriesEntry_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<QString>("expected");
        const QDate d16(2026, 12, 16);
        QTest::newRow("empty") << QString() << d16 << false << u"16/12/2026\r5\r"_qs;
        // 15/12 is earlier than 16/12, so the new entry goes at the end.
        QTest::newRow("later date: appended")
            << u"15/12/2026\r1\r"_qs << d16 << false << u"15/12/2026\r1\r16/12/2026\r5\r"_qs;
        // The new 16/12 entry goes between 15/12 and 17/12, even though it arrives last.
        QTest::newRow("earlier date arriving last") << u"15/12/2026\r1\r17/12/2026\r2\r"_qs << d16 << false
                                                    << u"15/12/2026\r1\r16/12/2026\r5\r17/12/2026\r2\r"_qs;
        QTest::newRow("before every entry") << u"17/12/2026\r2\r18/12/2026\r3\r"_qs << d16 << false
                                            << u"16/12/2026\r5\r17/12/2026\r2\r18/12/2026\r3\r"_qs;
        QTest::newRow("same date: after the one there")
            << u"16/12/2026\r1\r17/12/2026\r2\r"_qs << d16 << false
            << u"16/12/2026\r1\r16/12/2026\r5\r17/12/2026\r2\r"_qs;
        // The CR LF breaks of the stored entries survive, and only the inserted entry uses lone
        // CRs.
        QTest::newRow("box line ends kept") << u"15/12/2026\r\n1\r\n17/12/2026\r\n2"_qs << d16 << false
                                            << u"15/12/2026\r\n1\r\n16/12/2026\r5\r17/12/2026\r\n2"_qs;
        // The missing final CR is restored before the appended entry.
        QTest::newRow("last break lost, later date")
            << u"15/12/2026\r1"_qs << d16 << false << u"15/12/2026\r1\r16/12/2026\r5\r"_qs;
        // "17/12/26" is read as 2026, so 16/12/2026 goes before it.
        QTest::newRow("two-digit year read")
            << u"17/12/26\r2\r"_qs << d16 << false << u"16/12/2026\r5\r17/12/26\r2\r"_qs;
        // "hier" is not a date, and no entry is placed before it. The new 16/12 entry lands after
        // it but before 18/12.
        QTest::newRow("unreadable date: nothing goes before it")
            << u"17/12/2026\r2\rhier\r3\r18/12/2026\r4\r"_qs << d16 << false
            << u"17/12/2026\r2\rhier\r3\r16/12/2026\r5\r18/12/2026\r4\r"_qs;
        // The last date has no value. The new entry goes after that dangling date even though its
        // own date is earlier.
        QTest::newRow("lone last date: appended after") << u"17/12/2026\r2\r18/12/2026\r"_qs << d16 << false
                                                        << u"17/12/2026\r2\r18/12/2026\r16/12/2026\r5\r"_qs;
        // Only the first of the two 16/12 entries gets the new value: 4 becomes 5, and 6 stays.
        QTest::newRow("replacing: first of the date")
            << u"15/12/2026\r1\r16/12/2026\r4\r16/12/2026\r6\r17/12/2026\r2\r"_qs << d16 << true
            << u"15/12/2026\r1\r16/12/2026\r5\r16/12/2026\r6\r17/12/2026\r2\r"_qs;
        // With no 16/12 entry to replace, replacing falls back to inserting it in date order.
        QTest::newRow("replacing without that date: inserted")
            << u"15/12/2026\r1\r17/12/2026\r2\r"_qs << d16 << true
            << u"15/12/2026\r1\r16/12/2026\r5\r17/12/2026\r2\r"_qs;
    }
    void withSeriesEntry()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        QFETCH(bool, replacing);
        QFETCH(QString, expected);
        QCOMPARE(notes::withSeriesEntry(stored, date, u"5"_qs, replacing), expected);
    }

    // Many entries placed in one pass (reports filed together) give the text that placing them one after
    // the other gives, whatever the stored text's shape.
    void withSeriesEntries_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("days"); // of December 2026, in the order they arrive
        QTest::newRow("empty, out of order") << QString() << QList<int>{17, 15, 16, 15};
        QTest::newRow("all after the stored ones") << u"10/12/2026\r1\r"_qs << QList<int>{12, 11, 12};
        QTest::newRow("before, between, equal, after")
            << u"12/12/2026\r1\r14/12/2026\r2\r"_qs << QList<int>{16, 11, 14, 13, 12};
        QTest::newRow("unreadable date")
            << u"17/12/2026\r2\rhier\r3\r18/12/2026\r4\r"_qs << QList<int>{16, 19, 1};
        QTest::newRow("box line ends, last break lost")
            << u"15/12/2026\r\n1\r\n17/12/2026\r\n2"_qs << QList<int>{18, 16, 1};
        QTest::newRow("lone last date") << u"17/12/2026\r2\r18/12/2026\r"_qs << QList<int>{16, 19};
        QTest::newRow("stored out of order") << u"17/12/2026\r2\r15/12/2026\r3\r"_qs << QList<int>{16, 14};
    }
    // Builds the expected text by applying withSeriesEntry once per day in arrival order, with
    // values 100, 101 and so on, then compares it with one withSeriesEntries pass. The "empty, out
    // of order" row traces to 15:101, 15:103, 16:102, 17:100.
    void withSeriesEntries()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, days);
        QList<std::pair<QDate, QString>> entries;
        QString inTurn = stored;
        for (qsizetype i = 0; i < days.size(); ++i) {
            const QDate date(2026, 12, days[i]);
            const QString value = QString::number(100 + i);
            entries.append({date, value});
            inTurn = notes::withSeriesEntry(inTurn, date, value);
        }
        QCOMPARE(notes::withSeriesEntries(stored, entries), inTurn);
    }

    // Two appends out of date order still put 12/03 before 14/03. replaceSeriesEntries then
    // changes the 14/03 value from 70 to 71 in place instead of adding a second 14/03 entry.
    void entryOfAnEarlierDate_storedInItsPlace()
    {
        data::Table &stat = f->tables->stat();
        notes::appendSeriesEntry(stat, Poids, QDate(2005, 3, 14), QStringLiteral("70"));
        notes::appendSeriesEntry(stat, Poids, QDate(2005, 3, 12), QStringLiteral("72"));
        notes::replaceSeriesEntries(stat, QDate(2005, 3, 14), {{Poids, QStringLiteral("71")}});
        QCOMPARE(f->stored(QStringLiteral("stat"), Poids, 7),
                 QStringLiteral("12/03/2005\r72\r14/03/2005\r71\r"));
        QCOMPARE(stat.text(Poids), QStringLiteral("12/03/2005\r72\r14/03/2005\r71\r"));
    }

    // seriesLines splits on CR, and an empty piece after the final CR is not a line. So "a\rb\r"
    // gives two lines and "\r" gives a single empty line, while an empty piece between two breaks
    // is kept.
    void seriesLines_lastPieceAfterBreakIsNotALine()
    {
        QCOMPARE(notes::seriesLines(QStringLiteral("a\rb\r")), (QStringList{u"a"_qs, u"b"_qs}));
        QCOMPARE(notes::seriesLines(QStringLiteral("a\r\rb")), (QStringList{u"a"_qs, QString(), u"b"_qs}));
        QCOMPARE(notes::seriesLines(QStringLiteral("\r")), (QStringList{QString()}));
    }
};

// The application object lives for the whole run, while execOnBothEngines runs the test class once
// per engine.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<MeasurementSeriesTest>(argc, argv);
}

#include "tst_measurementseries.moc"
