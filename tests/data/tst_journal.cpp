// The journal of changes on both engines: a row for each kind of change, rows that cannot be altered, none
// lost when two workstations write at once.
#include "TestEnvironment.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DatabaseCopy.h"
#include "data/Journal.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace praxo;
using data::Engine;
using data::JournalEntry;

// The fixture is built once per engine through `execOnBothEngines`. Before each test, `init` gives
// it a new temporary home, a new database and the practice schema, and `cleanup` drops them
// afterwards.
class JournalTest : public QObject
{
    Q_OBJECT

public:
    explicit JournalTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    // Kept so the worker processes can open the same database.
    QString m_url;

    // Posts one patient row through `Table`, setting four fields. The first test expects one
    // creation row for each of these fields, in this order.
    void addPatient(double number)
    {
        data::Table t(*m_db, patients::practiceTable(patients::tables::Donnees));
        t.open();
        t.insert();
        t.setValue(QStringLiteral("Nom"), QStringLiteral("Dupré"));
        t.setValue(QStringLiteral("Prénom"), QStringLiteral("Anaïs"));
        t.setValue(patients::FileNumber, number);
        t.setValue(QStringLiteral("Année"), 1970.0);
        t.post();
    }

    // Oldest first, for reading the test in order.
    QList<JournalEntry> history(double number)
    {
        QList<JournalEntry> rows = m_db->journal().forFileNumber(number);
        // The journal's order is reversed here, so the rows read oldest first.
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        // The PostgreSQL runs need the admin URL from the environment; without it, each test is
        // skipped.
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        m_url = test::freshDatabaseUrl(m_engine, m_home->path(), QStringLiteral("tst_journal"));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        m_db->createSchema(patients::practiceTables());
    }

    void cleanup()
    {
        // The database is closed before its temporary home is removed.
        m_db.reset();
        m_home.reset();
    }

    // Lengths are counted four UTF-16 units at a time: a character outside the basic plane (two units)
    // counts once wherever it falls across those groups, and the units just outside the surrogate range
    // count as the characters they are.
    void characterCount_countsCodePoints_data()
    {
        // The rows are shared with the UTF-8 size test, which ignores `expected`.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        const QString clef = QString::fromUcs4(U"\U0001D11E"); // two UTF-16 units
        QTest::newRow("vide") << QString() << qint64(0);
        // Every accented letter and `œ` here is one UTF-16 unit, so 31 units give 31 characters.
        QTest::newRow("accents") << QStringLiteral("Fièvre à 39° depuis hier, œdème") << qint64(31);
        // Puts the pair at every position from 0 to 8 among 8 basic-plane units: 10 units, 9
        // characters. For `at` = 3 the pair takes units 3 and 4, across the first four-unit
        // boundary.
        for (int at = 0; at < 9; ++at)
            QTest::addRow("clef à la position %d", at)
                << QString(at, u'x') + clef + QString(8 - at, u'y') << qint64(9);
        // Two pairs and three letters: 7 units, 5 characters.
        QTest::newRow("deux clefs accolées") << clef + clef + QStringLiteral("abc") << qint64(5);
        // Long enough for each lane's counter to be emptied several times along the way.
        QTest::newRow("mémo d'un mégaoctet")
            << (clef + QStringLiteral("ab")).repeated(300000) << qint64(900000);
        // U+D7FF, U+E000 and U+FFFF count once each. U+DBFF followed by U+DFFF is one pair, so the
        // total is 4.
        QTest::newRow("voisines des moitiés")
            << QString(QChar(0xD7FF)) + QChar(0xE000) + QChar(0xFFFF) + QChar(0xDBFF) + QChar(0xDFFF)
            << qint64(4);
        // 300,001 units is not a multiple of four. Each euro sign is three UTF-8 bytes.
        QTest::newRow("euros en nombre") << QString(300001, QChar(0x20AC)) << qint64(300001);
        // The code points where UTF-8 goes from one to two bytes and from two to three:
        // 1+2+2+3+3+3 = 14 bytes, 6 characters.
        QTest::newRow("bornes des tailles UTF-8") << QString(QChar(0x7F)) + QChar(0x80) + QChar(0x7FF) +
                                                         QChar(0x800) + QChar(0xD7FF) + QChar(0xE000)
                                                  << qint64(6);
    }

    void characterCount_countsCodePoints()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QCOMPARE(data::characterCount(text), expected);
    }

    // An append proves the box held the stored text by this size: it must be the engine's byte count.
    void utf8Size_isTheEncodedSize_data() { characterCount_countsCodePoints_data(); }
    void utf8Size_isTheEncodedSize()
    {
        QFETCH(QString, text);
        // Checked against Qt's own encoding. The pair in "voisines des moitiés" must come out as
        // one 4-byte sequence.
        QCOMPARE(data::utf8Size(text), qint64(text.toUtf8().size()));
    }

    // Runs one consult row through insert, edit, stored-text update and removal. Then it checks
    // the journal's action, table and field for each row, in order.
    void eachKindOfChange_isRecorded()
    {
        addPatient(7);
        data::Table consult(*m_db, patients::practiceTable(patients::tables::Consult));
        consult.open();
        consult.insert();
        consult.setValue(patients::FileNumber, 7.0);
        consult.setValue(QStringLiteral("Consultation"), QStringLiteral("Fièvre."));
        consult.post();
        consult.edit();
        consult.setValue(QStringLiteral("Nomprénom"), QStringLiteral("DUPRÉ Anaïs"));
        consult.post();
        // A change made through `updateStoredText` is recorded as an "ajout" on that field, not as
        // a modification.
        consult.updateStoredText(QStringLiteral("Consultation"), [](const QString &stored) {
            return stored + QStringLiteral("\nÉruption 🙂.");
        });
        consult.remove();

        const QList<JournalEntry> rows = history(7);
        QStringList seen;
        for (const JournalEntry &e : rows)
            seen << e.action + QLatin1Char(' ') + e.table + QLatin1Char(' ') + e.field;
        // The first four rows are the patient fields from `addPatient`. A removal has one row with
        // an empty field.
        const QStringList expected{QStringLiteral("création donnees.db Nom"),
                                   QStringLiteral("création donnees.db Prénom"),
                                   QStringLiteral("création donnees.db N°Dossier"),
                                   QStringLiteral("création donnees.db Année"),
                                   QStringLiteral("création CONSULT.DB N°Dossier"),
                                   QStringLiteral("création CONSULT.DB Consultation"),
                                   QStringLiteral("modification CONSULT.DB Nomprénom"),
                                   QStringLiteral("ajout CONSULT.DB Consultation"),
                                   QStringLiteral("suppression CONSULT.DB ")};
        QCOMPARE(seen, expected);
        for (const JournalEntry &e : rows) {
            // Each row carries the workstation, the system user, a time within two minutes of now
            // and file number 7.
            QCOMPARE(e.workstation, data::workstationName());
            QCOMPARE(e.user, data::operatingSystemUser());
            QVERIFY(qAbs(e.when.secsTo(QDateTime::currentDateTimeUtc())) < 120);
            QCOMPARE(e.fileNumber.toDouble(), 7.0);
        }
        // Texts: lengths in characters and the hash of the new value, never the value itself.
        const JournalEntry &created = rows[5];
        QCOMPARE(created.lengthBefore, 0);
        QCOMPARE(created.lengthAfter, 7);
        QCOMPARE(created.hash, data::textHash(QStringLiteral("Fièvre.")));
        const JournalEntry &appended = rows[7];
        QCOMPARE(appended.lengthBefore, 7);
        // "\nÉruption 🙂." is 1 + 8 + 1 + 1 + 1 = 12 characters, so 7 before and 19 after.
        QCOMPARE(appended.lengthAfter, 7 + 12); // the emoji is one character
        // The hash is of the added text only, not of the whole memo.
        QCOMPARE(appended.hash, data::textHash(QStringLiteral("\nÉruption 🙂.")));
        QSqlQuery q = m_db->query();
        // Neither the detail nor the fingerprint column holds any of the memo's words.
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Détail\" LIKE '%Fièvre%' OR "
                              "\"Empreinte\" LIKE '%Fièvre%'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // The word lists are no patient's record.
        data::Table words(*m_db, patients::practiceTable(patients::tables::MotsMed));
        words.open();
        words.insert();
        words.setValue(QStringLiteral("Mots"), QStringLiteral("angine"));
        words.post();
        // The word list insert above adds no journal row.
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Table\" = 'MOTSMED.DB'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // A short field's values before and after are kept; a memo keeps only its sizes and hash, and an append
    // the first words added, which is what the history shows.
    void shortValuesAndFirstWordsAdded_areKept()
    {
        // `addPatient` sets Année to 1970, which is the year's value before.
        addPatient(8);
        data::Table who(*m_db, patients::practiceTable(patients::tables::Donnees));
        who.open();
        QVERIFY(who.locate(patients::FileNumber, 8.0));
        who.edit();
        who.setValue(QStringLiteral("Téléphone"), QStringLiteral("0102030405"));
        who.setValue(QStringLiteral("Année"), 1971.0);
        who.post();
        data::Table consult(*m_db, patients::practiceTable(patients::tables::Consult));
        consult.open();
        consult.insert();
        consult.setValue(patients::FileNumber, 8.0);
        consult.setValue(QStringLiteral("Consultation"), QStringLiteral("Fièvre."));
        consult.post();
        consult.appendStoredText(QStringLiteral("Consultation"), [](const data::StoredTextEnd &) {
            return QStringLiteral("\r\nAngine rouge, pas de fausses membranes, amoxicilline six jours");
        });

        // Keyed by action and field. In oldest-first order, a later row for the same key replaces
        // an earlier one.
        QHash<QString, JournalEntry> last;
        for (const JournalEntry &e : history(8))
            last[e.action + QLatin1Char(' ') + e.field] = e;
        const JournalEntry phone = last.value(QStringLiteral("modification Téléphone"));
        // Téléphone was never set, so its value before is empty.
        QCOMPARE(phone.valueBefore, QString());
        QCOMPARE(phone.valueAfter, QStringLiteral("0102030405"));
        const JournalEntry year = last.value(QStringLiteral("modification Année"));
        QCOMPARE(year.valueBefore, QStringLiteral("1970"));
        QCOMPARE(year.valueAfter, QStringLiteral("1971"));
        const JournalEntry memo = last.value(QStringLiteral("création Consultation"));
        // A memo keeps no value after, only its hash.
        QVERIFY(memo.valueAfter.isEmpty());
        QCOMPARE(memo.hash, data::textHash(QStringLiteral("Fièvre.")));
        const JournalEntry added = last.value(QStringLiteral("ajout Consultation"));
        // The leading line break is dropped, and the text is cut before "jours" and ended with an
        // ellipsis.
        QCOMPARE(added.valueAfter,
                 QStringLiteral("Angine rouge, pas de fausses membranes, amoxicilline six…"));
        QCOMPARE(added.lengthBefore, 7);
    }

    // A journal written before the value columns gets them at the next start; its rows still read.
    void journalOfAnEarlierVersion_getsTheValueColumns()
    {
        // Drops the two value columns, so the journal looks as an earlier version left it.
        QSqlQuery q = m_db->query();
        for (const char *column : {"Valeur avant", "Valeur après"})
            QVERIFY2(q.exec(QStringLiteral("ALTER TABLE \"JOURNAL\" DROP COLUMN \"%1\"")
                                .arg(QString::fromUtf8(column))),
                     qPrintable(q.lastError().text()));
        m_db->journal().setEnabled(true);
        addPatient(9); // written as the earlier version wrote
        // The second `createSchema` adds the columns back. The row for patient 9 was written
        // before that.
        m_db->createSchema(patients::practiceTables());
        data::Table who(*m_db, patients::practiceTable(patients::tables::Donnees));
        who.open();
        QVERIFY(who.locate(patients::FileNumber, 9.0));
        who.edit();
        who.setValue(QStringLiteral("Nom"), QStringLiteral("Duprez"));
        who.post();
        const QList<JournalEntry> rows = history(9);
        QCOMPARE(rows.first().action, data::journal::creation());
        QVERIFY(rows.first().valueAfter.isEmpty());
        // The edit made after the schema update has its values before and after.
        QCOMPARE(rows.last().valueBefore, QStringLiteral("Dupré"));
        QCOMPARE(rows.last().valueAfter, QStringLiteral("Duprez"));
    }

    // Rows written while a report is filed say so.
    void rowsOfAFiling_carryItsDetail()
    {
        addPatient(4);
        data::Table ante(*m_db, patients::practiceTable(patients::tables::Ante));
        ante.open();
        {
            // While `filing` lives, the rows written carry the lab filing detail. The block ends
            // it before the edit below.
            const data::JournalDetail filing(m_db->journal(), data::journal::labFiling());
            ante.insert();
            ante.setValue(patients::FileNumber, 4.0);
            ante.setValue(QStringLiteral("Bilans"), QStringLiteral("HB 13"));
            ante.post();
        }
        ante.edit();
        ante.setValue(QStringLiteral("Bilans"), QStringLiteral("HB 14"));
        ante.post();
        const QList<JournalEntry> rows = history(4);
        // The next-to-last row belongs to the filed insert, and the last to the later edit.
        QCOMPARE(rows[rows.size() - 2].detail, data::journal::labFiling());
        QCOMPARE(rows.last().detail, QString());
    }

    // Each statement tries to change or empty the journal, and each must be refused.
    void journalRows_cannotBeChangedOrRemoved_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("modification") << "UPDATE \"JOURNAL\" SET \"Action\" = 'rien'";
        QTest::newRow("effacement") << "DELETE FROM \"JOURNAL\"";
        QTest::newRow("vidage") << "TRUNCATE \"JOURNAL\"";
    }
    void journalRows_cannotBeChangedOrRemoved()
    {
        QFETCH(QString, sql);
        if (m_engine == Engine::SQLite && sql.startsWith(QLatin1String("TRUNCATE")))
            QSKIP("no TRUNCATE in SQLite");
        addPatient(1);
        const int before = int(m_db->journal().forFileNumber(1).size());
        QVERIFY(before > 0);
        QSqlQuery q = m_db->query();
        // Refused means `exec` returns false; the count below shows that nothing was removed.
        QVERIFY(!q.exec(sql));
        QCOMPARE(int(m_db->journal().forFileNumber(1).size()), before);
        // And the rows survive a schema update.
        m_db->createSchema(patients::practiceTables());
        QCOMPARE(int(m_db->journal().forFileNumber(1).size()), before);
    }

    void aRefusedPost_leavesNoJournalRow()
    {
        addPatient(3);
        const qsizetype before = m_db->journal().forFileNumber(3).size();
        data::Table t(*m_db, patients::practiceTable(patients::tables::Donnees));
        t.open();
        t.insert();
        t.setValue(QStringLiteral("Nom"), QStringLiteral("Sans prénom"));
        t.setValue(patients::FileNumber, 3.0);
        // A second insert for file number 3 is refused by `post`; `cancel` drops the pending row.
        QVERIFY_THROWS_EXCEPTION(data::DataError, t.post());
        t.cancel();
        // None of the refused insert's field rows stay in the journal.
        QCOMPARE(m_db->journal().forFileNumber(3).size(), before);
    }

    void twoWorkstationsAtOnce_loseNoRow()
    {
        // One consult row for patient 1, which both workers edit. The block closes this `Table`
        // before they start.
        addPatient(1);
        {
            data::Table consult(*m_db, patients::practiceTable(patients::tables::Consult));
            consult.open();
            consult.insert();
            consult.setValue(patients::FileNumber, 1.0);
            consult.post();
        }
        const int perWorker = 40;
        QList<QProcess *> workers;
        for (int w = 0; w < 2; ++w) {
            auto *p = new QProcess(this);
            // These arguments match what `main` expects after --worker: URL, name, count.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--worker"), m_url, QString::number(w), QString::number(perWorker)});
            QVERIFY(p->waitForStarted());
            workers << p;
        }
        int posted = 0;
        for (QProcess *p : workers) {
            // Each worker gets up to two minutes; a failure shows its stderr.
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            // Each worker prints on stdout how many of its posts went through.
            posted += p->readAllStandardOutput().trimmed().toInt();
        }
        int appends = 0, posts = 0;
        for (const JournalEntry &e : m_db->journal().forFileNumber(1)) {
            if (e.action == data::journal::append())
                ++appends;
            if (e.action == data::journal::modification() && e.field == QStringLiteral("Nomprénom"))
                ++posts;
        }
        // Appends are never refused, so both workers together leave 2 × 40 ajout rows.
        QCOMPARE(appends, 2 * perWorker);
        // Every post that went through has its row (a post refused as changed meanwhile has none).
        QVERIFY(posted >= perWorker);
        QCOMPARE(posts, posted);
        data::Table consult(*m_db, patients::practiceTable(patients::tables::Consult));
        consult.open();
        // Every appended line is still in the memo, so no append was lost to the other
        // workstation.
        QCOMPARE(consult.text(QStringLiteral("Consultation")).count(QStringLiteral("ligne")), 2 * perWorker);
    }

    void copy_bringsTheJournalAlongWithoutDuplicates()
    {
        addPatient(5);
        test::TemporaryHome other;
        const QString toUrl =
            test::freshDatabaseUrl(m_engine, other.path(), QStringLiteral("tst_journal_copie"));
        data::Database to(data::DatabaseUrl::parse(toUrl));
        QString log;
        QTextStream out(&log);
        // The first copy goes into a new empty database and must carry exactly the source's rows
        // for patient 5.
        QVERIFY(data::copyDatabase(*m_db, to, patients::practiceTables(), false, out).ok);
        const qsizetype once = to.journal().forFileNumber(5).size();
        QCOMPARE(once, m_db->journal().forFileNumber(5).size());
        // Copied again over itself: the rows already there are not added twice.
        QVERIFY(data::copyDatabase(*m_db, to, patients::practiceTables(), true, out).ok);
        const QList<JournalEntry> after = to.journal().forFileNumber(5);
        QSet<QString> refs;
        for (const JournalEntry &e : after)
            refs.insert(e.reference);
        // Each reference occurs once, so no copied row was added twice.
        QCOMPARE(qsizetype(refs.size()), after.size());
        QVERIFY(after.size() > once); // the replacement itself is recorded
    }

    // A backup made before the program had one of its tables still restores: that table is left empty.
    void copy_fromADatabaseOlderThanATable_leavesItEmpty()
    {
        addPatient(5);
        // Dropping SUIVI from the source makes it look like a database from before that table
        // existed.
        m_db->exec(QStringLiteral("DROP TABLE %1").arg(data::Database::quote(patients::tables::Suivi)));
        test::TemporaryHome other;
        data::Database to(data::DatabaseUrl::parse(
            test::freshDatabaseUrl(m_engine, other.path(), QStringLiteral("tst_journal_ancienne"))));
        QString log;
        QTextStream out(&log);
        const data::CopyReport r = data::copyDatabase(*m_db, to, patients::practiceTables(), false, out);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY2(log.contains(QStringLiteral("SUIVI.DB : absente de la source, laissée vide")),
                 qPrintable(log));
        // The target still gets the table, left empty.
        QVERIFY(to.hasTable(patients::tables::Suivi));
        data::Table identity(to, patients::practiceTable(patients::tables::Donnees));
        identity.open();
        // The other tables are still copied.
        QVERIFY(identity.locate(patients::FileNumber, 5.0));
    }
};

// One workstation: appends lines to patient 1's notes and posts a field, `count` times.
static int worker(const QString &url, const QString &name, int count)
{
    // Counts the posts that went through; the parent reads this from stdout.
    int posted = 0;
    try {
        data::Database db(data::DatabaseUrl::parse(url));
        data::Table consult(db, patients::practiceTable(patients::tables::Consult));
        consult.open();
        for (int i = 0; i < count; ++i) {
            // Each call adds one line tagged with `i` and the worker's name; the parent counts
            // these lines by the word "ligne".
            consult.updateStoredText(QStringLiteral("Consultation"), [&](const QString &stored) {
                return stored + QStringLiteral("ligne %1 du poste %2\n").arg(i).arg(name);
            });
            // The row is refreshed before each edit. A post can still be refused if the other
            // workstation posts in between, and the catch below leaves such a post out of the
            // count.
            consult.refresh();
            consult.edit();
            consult.setValue(QStringLiteral("Nomprénom"), QStringLiteral("poste %1 %2").arg(name).arg(i));
            try {
                consult.post();
                ++posted;
            } catch (const data::DataError &) {
                // Cancelling takes the table out of editing, so the next round can start from a
                // clean state.
                consult.cancel(); // changed on the other workstation meanwhile: told, as the doctor would be
            }
        }
    } catch (const data::DataError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    QTextStream(stdout) << posted << '\n';
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A worker call has exactly four arguments; anything else runs the tests on both engines.
    if (argc == 5 && QByteArray(argv[1]) == "--worker")
        return worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    return test::execOnBothEngines<JournalTest>(argc, argv);
}

#include "tst_journal.moc"
