// The import of a practice's Paradox tables on both engines: texts, memos, dates and numbers kept, the
// counter above every imported number, and nothing written when the import cannot be made.
#include "ParadoxFixture.h"
#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "paradox/ParadoxImporter.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <paradox.h>
}

using namespace praxo;
using data::Engine;
using data::Table;
using paradox::ImportReport;
using paradox::ParadoxImporter;
using test::SamplePractice;

// One instance runs every slot against one engine. init gives each slot a fresh home, database and
// Paradox folder, and cleanup drops them, so no slot sees another's data.
class ParadoxImportTest : public QObject
{
    Q_OBJECT

public:
    explicit ParadoxImportTest(Engine engine) : m_engine(engine) {}

private:
    // Set at construction; slots for PostgreSQL are skipped when no admin URL is configured.
    Engine m_engine;
    std::unique_ptr<test::TemporaryHome> m_home;
    // Reset before each runImportCommand call and reopened from m_url afterwards, so the test
    // holds no connection of its own while the command runs.
    std::unique_ptr<data::Database> m_db;
    QString m_url;
    // The folder the importer reads; test tables are written or damaged here before import().
    QString m_folder;

    // Schema definition of a practice table, used for its file name, fields and link field.
    const data::TableDef &def(const QString &name) { return patients::practiceTable(name); }

    // Stands for the verified backup the command takes before a replace.
    int m_kept = 0;
    // Lets a slot make the backup step fail, to check that a replace is then refused.
    bool m_keepSucceeds = true;
    // Backup callback given to runImportCommand. It ignores the stream, counts its calls in m_kept
    // and answers m_keepSucceeds; slots compare m_kept to see whether the command asked for a
    // backup.
    const paradox::KeepPractice keep = [this](QTextStream &) {
        ++m_kept;
        return m_keepSucceeds;
    };

    // Runs a new importer on m_folder against m_db. Exceptions (ImportError, PracticeNotEmpty,
    // ImportCancelled) reach the caller unchanged.
    ImportReport import(bool replace = false)
    {
        ParadoxImporter importer(*m_db);
        return importer.run(m_folder, replace);
    }

    // Matches the report's file name to the schema's without regard to case, since the folder
    // mixes "ante.db" and "ANTE.DB". If no report matches, it returns one shared default report,
    // so checks on it fail instead of reading a dangling reference.
    const paradox::TableReport &tableReport(const ImportReport &r, const QString &table)
    {
        for (const auto &t : r.tables)
            if (t.fileName.compare(def(table).fileName, Qt::CaseInsensitive) == 0)
                return t;
        static paradox::TableReport none;
        return none;
    }

    // Returns -1 when the query yields no row, e.g. when the table was never created.
    qint64 count(const QString &table)
    {
        QSqlQuery q = m_db->query();
        q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(data::Database::quote(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // Gives each identity record as "NomPrénom/number" in the table's own order, or an empty list
    // when there is none; the do-while reads the current record before moving on.
    QStringList names()
    {
        Table t(*m_db, def(patients::tables::Donnees));
        t.open();
        QStringList out;
        if (!t.hasRecord())
            return out;
        do
            out << t.text(QStringLiteral("NomPrénom")) + QLatin1Char('/') + t.text(patients::FileNumber);
        while (t.next());
        return out;
    }

    // Patient `number`'s record of a per-patient table, as the main window's linked cursor shows it.
    void show(Table &t, double number)
    {
        // Opening is needed before locate; the check names the table file when the patient is not
        // found.
        t.open();
        QVERIFY2(t.locate(patients::FileNumber, number), qPrintable(t.def().fileName));
    }

    qint64 nextFileNumber()
    {
        // Each call takes a number from the counter, so a slot calls it only once, as its last
        // check of the counter.
        return m_db->incrementCounter(def(patients::tables::Numero), patients::FileNumber);
    }

    // Replaces the sample identity table by patients "PATIENT 1"... numbered 1..count; returns its path.
    QString writeNumberedPatients(int count)
    {
        QList<QVariantList> many;
        for (int i = 1; i <= count; ++i)
            many << QVariantList{QStringLiteral("PATIENT %1").arg(i),
                                 QStringLiteral("PATIENT"),
                                 QString::number(i),
                                 double(i),
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 1970.0,
                                 {},
                                 {},
                                 {}};
        const QString path = QDir(m_folder).filePath(QStringLiteral("Donnees.DB"));
        QFile::remove(path);
        test::writePracticeTable(m_folder, QStringLiteral("Donnees.DB"), patients::tables::Donnees, 1252,
                                 many);
        return path;
    }

    // A sample table made outside the project put in the folder under a practice file name, its memo file
    // beside it, fields renamed as asked.
    void placeSample(const QString &sample, const QString &as,
                     const QList<QPair<QByteArray, QByteArray>> &renames = {})
    {
        // Every file sharing the target's base name is removed first, whatever its extension, so
        // an old memo file cannot pair with the sample. The table bytes go through renameFields,
        // and a memo file found beside the sample is copied under the target's base name with
        // ".MB".
        const QDir samples(test::paradoxSamplesDir());
        QDir folder(m_folder);
        const QString base = QFileInfo(as).completeBaseName();
        for (const QString &old : folder.entryList({base + u".*"_qs}, QDir::Files))
            QVERIFY(folder.remove(old));
        QFile in(samples.filePath(sample));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(folder.filePath(as));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(test::renameFields(in.readAll(), renames));
        const QString sampleBase = QFileInfo(sample).completeBaseName();
        for (const QString &memo : samples.entryList({sampleBase + u".mb"_qs}, QDir::Files))
            QVERIFY(QFile::copy(samples.filePath(memo), folder.filePath(base + u".MB"_qs)));
    }

    // Per-patient records that name no patient.
    qint64 orphans()
    {
        // Sums, over the tables that have a link field, the records whose link is null. A query
        // that returns no row counts as 1, so a table that is missing shows as an orphan rather
        // than as 0.
        qint64 n = 0;
        for (const data::TableDef &t : patients::practiceTables()) {
            if (t.linkField.isEmpty())
                continue;
            QSqlQuery q = m_db->query();
            q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL")
                       .arg(data::Database::quote(t.name), data::Database::quote(t.linkField)));
            n += q.next() ? q.value(0).toLongLong() : 1;
        }
        return n;
    }

    // Overwrites bytes of a written table file.
    void patch(const QString &fileName, qint64 at, const QByteArray &bytes)
    {
        // Seeks to the absolute byte offset and overwrites in place; the file keeps its length
        // unless the bytes run past its end.
        QFile f(QDir(m_folder).filePath(fileName));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(at));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void init()
    {
        // PostgreSQL slots need an admin URL; SQLite always runs.
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        // A new database per slot, named after this test, so slots never share records.
        m_url = test::freshDatabaseUrl(m_engine, m_home->path(), QStringLiteral("tst_paradoximport"));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        m_folder = m_home->path() + QStringLiteral("/paradox");
        QDir().mkpath(m_folder);
        // The backup counters are reset here because the member initialisers run only once per
        // instance.
        m_kept = 0;
        m_keepSucceeds = true;
    }

    void cleanup()
    {
        // The database is closed before the home whose path its URL was made from is removed.
        m_db.reset();
        m_home.reset();
    }

    // A table or memo file that is no regular file: refused by name, never waited for nor read without end;
    // the other tables are imported.
    void oddTableOrMemoFile_refusedByName_data()
    {
        // Each row names the file to replace, how to replace it, and the words the report must
        // give for it.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("table, lien vers un tube") << u"ANTE.DB"_qs << u"tube"_qs << u"un tube nommé"_qs;
        QTest::newRow("table, dossier") << u"ANTE.DB"_qs << u"dossier"_qs << u"un dossier"_qs;
        QTest::newRow("mémo, lien vers /dev/zero")
            << u"ANTE.MB"_qs << u"zéro"_qs << u"un périphérique (mode caractère)"_qs;
        QTest::newRow("mémo, lien vers un tube") << u"ANTE.MB"_qs << u"tube"_qs << u"un tube nommé"_qs;
    }

    void oddTableOrMemoFile_refusedByName()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // The sample writes names in mixed case, so the real entry is looked up without regard to
        // case before it is replaced.
        SamplePractice::write(m_folder, 1252);
        QString path;
        for (const QString &e : QDir(m_folder).entryList(QDir::Files))
            if (e.compare(file, Qt::CaseInsensitive) == 0)
                path = QDir(m_folder).filePath(e);
        QVERIFY(!path.isEmpty());
        QVERIFY(QFile::remove(path));
        // The named pipe is made in the home, outside the Paradox folder, and reached through a
        // symbolic link placed under the table's name.
        const QString aside = m_home->path() + u"/tube"_qs;
        if (kind == u"dossier"_qs)
            QVERIFY(QDir().mkdir(path));
        else if (kind == u"zéro"_qs)
            QVERIFY(::symlink("/dev/zero", QFile::encodeName(path).constData()) == 0);
        else
            QVERIFY(::mkfifo(QFile::encodeName(aside).constData(), 0600) == 0 &&
                    ::symlink(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) ==
                        0);

        // Reaching this line shows the import neither waited on the pipe nor read the device
        // without end. The reason may be in the error or in the notes, so both are searched.
        const ImportReport r = import();
        const paradox::TableReport &ante = tableReport(r, patients::tables::Ante);
        const QString said = ante.error + ante.notes.join(u'\n');
        QVERIFY2(said.contains(reason), qPrintable(said));
        // Refusing ANTE leaves the rest: the identity table is still imported.
        QVERIFY(tableReport(r, patients::tables::Donnees).imported());
        QVERIFY(count(patients::tables::Donnees) > 0);
    }

    void practice_isImportedFaithfully_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::newRow("Windows-1252") << 1252;
        QTest::newRow("DOS 850") << 850;
    }
    void practice_isImportedFaithfully()
    {
        QFETCH(int, codePage);
        // The same sample practice is written in each code page; everything below must read back
        // identically.
        SamplePractice::write(m_folder, codePage);
        const ImportReport report = import();
        // Nothing skipped, and every record read was written.
        QVERIFY2(report.totalSkipped() == 0, qPrintable(report.toText()));
        QCOMPARE(report.totalRead(), report.totalWritten());

        // Same name twice: both kept, ordered by file number; accents folded in the order.
        QStringList expected{u"DURAND Émile/1"_qs, u"LEFÈVRE François/12"_qs, u"MARTIN Zoé/2"_qs,
                             u"MARTIN Zoé/7"_qs};
        // The expected list for 850 lacks this patient; Œ is not in code page 850.
        if (codePage == 1252)
            expected.prepend(u"CŒUR Gaëlle/5"_qs);
        QCOMPARE(names(), expected);

        Table id(*m_db, def(patients::tables::Donnees));
        show(id, 1);
        QCOMPARE(id.text(QStringLiteral("Nom")), u"DURAND"_qs);
        QCOMPARE(id.text(QStringLiteral("Prénom")), u"Émile"_qs);
        QCOMPARE(id.text(QStringLiteral("Téléphone")), u"01-23-45-67-89"_qs);
        QCOMPARE(id.text(QStringLiteral("Adresse")), SamplePractice::address());
        QCOMPARE(id.text(QStringLiteral("Profession")), u"Ingénieur"_qs);
        // Day and year come back as numbers, not as text.
        QCOMPARE(id.value(QStringLiteral("Jour")).toDouble(), 3.0);
        QCOMPARE(id.value(QStringLiteral("Année")).toDouble(), 1950.0);
        QCOMPARE(id.text(QStringLiteral("Medecins spécialistes")), QString());
        QCOMPARE(id.text(QStringLiteral("SS")), u"1500475011234-56"_qs);
        // Nothing of the national identity comes from a Paradox folder: a provisional identity.
        QCOMPARE(id.text(patients::fields::StatutIdentite), u"Provisoire"_qs);
        QCOMPARE(id.text(patients::fields::NomNaissance), QString());
        // Patient 7 has the specialist text and an empty day, which must stay null rather than
        // become 0.
        QVERIFY(id.locate(patients::FileNumber, 7.0));
        QCOMPARE(id.text(QStringLiteral("Medecins spécialistes")), u"Dr Lefèbvre, cardiologue"_qs);
        QVERIFY(id.value(QStringLiteral("Jour")).isNull());

        Table ante(*m_db, def(patients::tables::Ante));
        show(ante, 1);
        QCOMPARE(ante.text(QStringLiteral("Antécédents médicaux")), SamplePractice::history());
        QCOMPARE(ante.text(QStringLiteral("Bilans")), SamplePractice::results());
        QCOMPARE(ante.text(QStringLiteral("Antécédents chirugicaux")), QString());
        QCOMPARE(ante.text(QStringLiteral("Allergies médicamenteuses")), u"Pénicilline"_qs);

        Table consult(*m_db, def(patients::tables::Consult));
        show(consult, 1);
        QCOMPARE(consult.text(QStringLiteral("Consultation")), SamplePractice::consultation());
        QCOMPARE(consult.text(QStringLiteral("Nomprénom")), u"DURAND Émile"_qs);

        Table ttt(*m_db, def(patients::tables::Ttt));
        show(ttt, 1);
        QCOMPARE(ttt.text(QStringLiteral("Vaccinations")), u"DT Polio 01/02/2003\r\nGrippe 15/10/2004"_qs);

        Table stat(*m_db, def(patients::tables::Stat));
        show(stat, 1);
        QCOMPARE(stat.text(QStringLiteral("Poids")), SamplePractice::weights());
        QCOMPARE(stat.text(QStringLiteral("Max")), u"13\r14"_qs);
        // The expected value for patient 1 is 1899-12-30; patient 2 has a real date, and patient 7
        // none.
        QCOMPARE(stat.value(QStringLiteral("Début grossesse")).toDate(), QDate(1899, 12, 30));
        QCOMPARE(stat.text(QStringLiteral("Clearance")), u"85"_qs);
        QVERIFY(stat.locate(patients::FileNumber, 2.0));
        QCOMPARE(stat.value(QStringLiteral("Début grossesse")).toDate(), QDate(2003, 5, 6));
        QVERIFY(stat.locate(patients::FileNumber, 7.0));
        QVERIFY(stat.value(QStringLiteral("Début grossesse")).isNull());

        Table arch(*m_db, def(patients::tables::Arch));
        show(arch, 1);
        QCOMPARE(arch.text(QStringLiteral("Prescription")), SamplePractice::prescription());
        QCOMPARE(arch.text(QStringLiteral("Consultation")), u"Fièvre 39\r\nToux"_qs);
        QCOMPARE(arch.value(QStringLiteral("Copies")).toInt(), 2);

        Table am(*m_db, def(patients::tables::Am));
        show(am, 2);
        QCOMPARE(am.text(QStringLiteral("Type d'AM")), u"R G"_qs);

        Table motif(*m_db, def(patients::tables::Motif));
        // Motif has no link field, so it is read in table order from the first record rather than
        // located.
        motif.open();
        QCOMPARE(motif.text(QStringLiteral("Motif")), u"Certificat de non contre-indication"_qs);
        QVERIFY(motif.next());
        QCOMPARE(motif.text(QStringLiteral("Motif")), u"Fièvre"_qs);
        QCOMPARE(count(patients::tables::Praxo), 1);

        // The record left by a deleted patient keeps its number out of reach.
        QCOMPARE(report.counter, qint64(SamplePractice::largestFileNumber));
        QCOMPARE(count(patients::tables::Numero), 1);
        // The counter resumes just above the imported value.
        QCOMPARE(nextFileNumber(), qint64(SamplePractice::largestFileNumber + 1));
    }

    void counter_isNeverBelowTheImportedOne()
    {
        SamplePractice::write(m_folder, 1252);
        QFile::remove(QDir(m_folder).filePath(QStringLiteral("NUMERO.DB")));
        // NUMERO.DB is rewritten with a single counter of 500, well above the largest file number
        // in the sample.
        test::writePracticeTable(m_folder, QStringLiteral("NUMERO.DB"), patients::tables::Numero, 1252,
                                 {{500.0}});
        QCOMPARE(import().counter, qint64(500));
        // The imported counter wins over the records: the report gives 500, and the next number is
        // 501.
        QCOMPARE(nextFileNumber(), qint64(501));
    }

    void missingTables_areReportedAndTheOthersImported()
    {
        SamplePractice::write(m_folder, 1252);
        QVERIFY(QFile::remove(QDir(m_folder).filePath(QStringLiteral("ante.db"))));
        QVERIFY(QFile::remove(QDir(m_folder).filePath(QStringLiteral("NUMERO.DB"))));
        // Removing ante.db and NUMERO.DB must not stop the others from being imported.
        const ImportReport report = import();
        QVERIFY(tableReport(report, patients::tables::Ante).missing);
        QVERIFY(report.toText().contains(u"ANTE.DB : table absente du dossier, non importée"_qs));
        QCOMPARE(count(patients::tables::Ante), 0);
        // The 1252 sample holds five identity records and two consultations.
        QCOMPARE(count(patients::tables::Donnees), 5);
        QCOMPARE(count(patients::tables::Consult), 2);
        // Without the counter table, the largest imported number still holds.
        QCOMPARE(nextFileNumber(), qint64(13));
    }

    void damagedFiles_areReportedByName_data()
    {
        // Each row names one way to damage Donnees.DB and the words its error must contain.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("en-tête incomplet");
        QTest::newRow("not a table") << QStringLiteral("text") << QStringLiteral("pas une table Paradox");
        QTest::newRow("header cut") << QStringLiteral("header") << QStringLiteral("en-tête incomplet");
        QTest::newRow("chain loops") << QStringLiteral("loop") << QStringLiteral("chaîne des blocs");
        QTest::newRow("password") << QStringLiteral("encrypted") << QStringLiteral("mot de passe");
        QTest::newRow("unknown code page")
            << QStringLiteral("cp4660") << QStringLiteral("page de codes 4660 inconnue");
        QTest::newRow("field sizes") << QStringLiteral("fields") << QStringLiteral("pas une table Paradox");
    }
    void damagedFiles_areReportedByName()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        SamplePractice::write(m_folder, 1252);
        // An empty MOTSMED.DB must also end with no records once Donnees.DB fails.
        test::writePracticeTable(m_folder, QStringLiteral("MOTSMED.DB"), patients::tables::MotsMed, 1252, {});
        // Enough identity records for two blocks, so the chain can loop.
        const QString path = writeNumberedPatients(60);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(0x80);
        // The header size is read from bytes 2 and 3, low byte first; the loop case writes at that
        // offset, the start of the first data block.
        const int headerSize = quint8(head[2]) | quint8(head[3]) << 8;
        if (damage == u"empty")
            f.resize(0);
        else if (damage == u"text") {
            f.resize(0);
            f.write(QByteArray("NomPrénom;Nom;Prénom\r\nDURAND Émile;DURAND;Émile\r\n").repeated(8));
        } else if (damage == u"header")
            f.resize(0x70);
        else if (damage == u"loop") {
            f.seek(headerSize);
            f.write(QByteArray("\x01\x00", 2));
        } else if (damage == u"encrypted") {
            f.seek(0x5C);
            f.write("\x12\x34\x56\x78");
        } else if (damage == u"cp4660") {
            f.seek(0x6A);
            // The bytes 0x34 0x12, read low byte first, give 0x1234, which is 4660, the code page
            // the expected reason names.
            f.write(QByteArray("\x34\x12", 2));
        } else if (damage == u"fields") {
            f.seek(0x79);
            f.write("\x07");
        }
        f.close();

        // Only Donnees.DB is refused: its records are absent, Ante still gets its 2, and MotsMed
        // stays at 0.
        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Donnees);
        QVERIFY2(t.error.contains(reason), qPrintable(t.error));
        QVERIFY(report.toText().contains(u"Donnees.DB : fichier illisible ("_qs));
        QCOMPARE(count(patients::tables::Donnees), 0);
        QCOMPARE(count(patients::tables::Ante), 2);
        QCOMPARE(count(patients::tables::MotsMed), 0);
    }

    void truncatedTable_keepsItsWholeBlocksAndReportsTheRest()
    {
        SamplePractice::write(m_folder, 1252);
        // 100 patients fill more than one block, so the cut below falls after a whole first block.
        const QString path = writeNumberedPatients(100);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(0x10);
        // Header size from bytes 2 and 3, block size as byte 5 times 1024, record size from bytes
        // 0 and 1, all low byte first.
        const int headerSize = quint8(head[2]) | quint8(head[3]) << 8;
        const int blockSize = quint8(head[5]) * 1024;
        const int recordSize = quint8(head[0]) | quint8(head[1]) << 8;
        // The file keeps the header, the first block whole, and half of the second.
        f.resize(headerSize + blockSize + blockSize / 2); // the second block cut in the middle
        f.close();

        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Donnees);
        // Only the first block's records survive, 6 bytes of each block not being records. With a
        // 2048-byte block and 100-byte records, (2048 - 6) / 100 = 20 are kept.
        const int kept = (blockSize - 6) / recordSize;
        QCOMPARE(t.read, 100);
        QCOMPARE(t.written, kept);
        QCOMPARE(t.skipped, 100 - kept);
        QCOMPARE(t.skips.size(), 1);
        // The lost records are reported as one range, from the first missing one to the 100th the
        // header announced.
        QCOMPARE(t.skips[0].first, kept + 1);
        QCOMPARE(t.skips[0].last, 100);
        QVERIFY(report.toText().contains(u"fichier tronqué"_qs));
        QCOMPARE(count(patients::tables::Donnees), kept);
        // File numbers of the lost part are unknown; the counter still covers what was read.
        QCOMPARE(nextFileNumber(), qint64(qMax(kept, SamplePractice::largestFileNumber) + 1));
    }

    void damagedRecords_areSkippedWithTheirReason()
    {
        SamplePractice::write(m_folder, 850);
        // Three identity rows: one without a number, one numbered 3.5, and a good one numbered 4.
        // Only the last may be written.
        test::writePracticeTable(
            m_folder, QStringLiteral("Donnees.DB"), patients::tables::Donnees, 850,
            {{u"SANS NUMERO"_qs, u"SANS"_qs, u"Numéro"_qs, QVariant(), {}, {}, {}, {}, {}, 1970.0},
             {u"DEMI Numéro"_qs, u"DEMI"_qs, u"Numéro"_qs, 3.5, {}, {}, {}, {}, {}, 1970.0},
             {u"BON Patient"_qs, u"BON"_qs, u"Patient"_qs, 4.0, {}, {}, {}, {}, {}, 1970.0}});
        // A memo pointing past the end of its memo file, another file's memo file gone.
        QFile ante(QDir(m_folder).filePath(QStringLiteral("ante.db")));
        QVERIFY(ante.open(QIODevice::ReadOnly));
        const QByteArray bytes = ante.readAll();
        ante.close();
        const int headerSize = quint8(bytes[2]) | quint8(bytes[3]) << 8;
        // The offset is the header size plus 6, 8 and 60 bytes, which falls inside record 1 of
        // ante.db; the skip checked below names that record and its memo field.
        patch(QStringLiteral("ante.db"), headerSize + 6 + 8 + 70 - 10, QByteArray("\xFF\x00\x00\x7F", 4));
        QVERIFY(QFile::remove(QDir(m_folder).filePath(QStringLiteral("CONSULT.MB"))));

        const ImportReport report = import();
        const auto &id = tableReport(report, patients::tables::Donnees);
        QCOMPARE(id.written, 1);
        QCOMPARE(id.skipped, 2);
        // Skips are listed in record order, each with its own reason.
        QCOMPARE(id.skips[0].reason, u"numéro de dossier absent"_qs);
        QCOMPARE(id.skips[1].reason, u"numéro de dossier 3.5 non entier"_qs);
        const auto &a = tableReport(report, patients::tables::Ante);
        QCOMPARE(a.skipped, 1);
        QCOMPARE(a.skips[0].fileNumber, 1);
        // Either wording is accepted, as long as the reason names the damaged field.
        QVERIFY2(
            a.skips[0].reason.startsWith(u"mémo « Antécédents médicaux » illisible dans « ante.MB »"_qs) ||
                a.skips[0].reason.contains(u"Antécédents médicaux"_qs),
            qPrintable(a.skips[0].reason));
        const auto &c = tableReport(report, patients::tables::Consult);
        // The short consultation lives in the record and needs no memo file.
        QCOMPARE(c.written, 1);
        QCOMPARE(c.skips[0].reason, u"mémo « Consultation » dans « CONSULT.MB », fichier introuvable"_qs);
        const QString text = report.toText();
        // The report text gives the record index, the file number and the field for each skip.
        QVERIFY(text.contains(u"enregistrement 1 (dossier 1) écarté : mémo « Antécédents médicaux »"_qs));
        QCOMPARE(count(patients::tables::Ante), 1);
    }

    void fields_areMatchedByName()
    {
        SamplePractice::write(m_folder, 1252);
        QFile::remove(QDir(m_folder).filePath(QStringLiteral("am.db")));
        {
            // Field names differ in case from Praxo's, and the number is stored as pxfNumber, with
            // an extra field Praxo does not know.
            test::PxTableWriter w(QDir(m_folder).filePath(QStringLiteral("am.db")),
                                  {{QStringLiteral("Remarque"), pxfAlpha, 20},
                                   {QStringLiteral("TYPE D'AM"), pxfAlpha, 10},
                                   {QStringLiteral("n°dossier"), pxfNumber, 8}},
                                  1252);
            w.add({u"à revoir"_qs, u"CMU"_qs, 7.0});
        }
        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Am);
        QCOMPARE(t.written, 1);
        // Fields are reported in Praxo's spelling and order, even though the file number comes
        // last in the table.
        QCOMPARE(t.importedFields, QStringList({u"N°Dossier"_qs, u"Type d'AM"_qs}));
        QCOMPARE(t.skippedFields.size(), 1);
        QCOMPARE(t.skippedFields[0].name, u"Remarque"_qs);
        QVERIFY(
            report.toText().contains(u"champ « Remarque » non repris : alphanumérique, inconnu de Praxo"_qs));
        Table am(*m_db, def(patients::tables::Am));
        show(am, 7);
        QCOMPARE(am.text(QStringLiteral("Type d'AM")), u"CMU"_qs);
    }

    void samples_inPlaceOfPracticeTables_areRefused_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("as");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("field");
        // Every row's reason starts with this prefix; the rest names the fields that are missing
        // or of another type.
        const QString notExpected = u"ce n'est pas la table attendue ("_qs;
        QTest::newRow("country.db as CONSULT.DB")
            << u"country.db"_qs << u"CONSULT.DB"_qs << patients::tables::Consult << 437
            << notExpected + u"champ « N°Dossier » absent ou d'un autre type)"_qs
            << u"« Capital » (alphanumérique)"_qs;
        QTest::newRow("mushrooms.db as stat.DB")
            << u"mushrooms.db"_qs << u"stat.DB"_qs << patients::tables::Stat << 437
            << notExpected + u"champ « N°Dossier »"_qs << u"« Picture » (graphique)"_qs;
        QTest::newRow("TypSammlung.DB as am.db")
            << u"TypSammlung.DB"_qs << u"am.db"_qs << patients::tables::Am << 437
            << notExpected + u"champ « N°Dossier »"_qs << u"« BCD » (BCD)"_qs;
        QTest::newRow("of.db as Donnees.DB, read as 866")
            << u"of.db"_qs << u"Donnees.DB"_qs << patients::tables::Donnees << 866
            << notExpected + u"champs « Nom », « N°Dossier » absents ou d'un autre type)"_qs
            << u"« Инвентарный номер » (alphanumérique)"_qs;
        QTest::newRow("country.db as MOTIF.DB")
            << u"country.db"_qs << u"MOTIF.DB"_qs << patients::tables::Motif << 437
            << notExpected + u"aucun de ses champs n'est celui de Praxo : « Motif »)"_qs << u"« Name »"_qs;
    }
    // A foreign table placed under a practice file name must be refused whole, with the fields
    // found listed, while the practice's other table still imports.
    void samples_inPlaceOfPracticeTables_areRefused()
    {
        QFETCH(QString, sample);
        QFETCH(QString, as);
        QFETCH(QString, table);
        QFETCH(int, codePage);
        QFETCH(QString, reason);
        QFETCH(QString, field);
        if (test::paradoxSamplesDir().isEmpty())
            QSKIP("the sample Paradox tables are not there (PRAXO_PARADOX_SAMPLES)");
        // One table of the practice beside the sample.
        if (table == patients::tables::Donnees)
            test::writePracticeTable(m_folder, u"CONSULT.DB"_qs, patients::tables::Consult, 1252,
                                     {{1.0, {}, u"Toux"_qs}});
        else
            writeNumberedPatients(3);
        placeSample(sample, as);
        ParadoxImporter importer(*m_db);
        // The code page is forced to the row's value; the 866 row needs it for its Cyrillic field
        // names.
        importer.setCodePage(codePage);
        const ImportReport report = importer.run(m_folder, false);
        const auto &t = tableReport(report, table);
        QVERIFY(t.refused);
        QVERIFY2(t.error.startsWith(reason), qPrintable(t.error));
        QVERIFY2(t.fieldsFound.join(u", "_qs).contains(field), qPrintable(t.fieldsFound.join(u", "_qs)));
        const QString text = report.toText();
        // The report shows the reason after the file name, followed by the found fields on an
        // indented line.
        QVERIFY2(text.contains(as + u" : "_qs + reason) &&
                     text.contains(u"    champs trouvés : "_qs + t.fieldsFound[0]),
                 qPrintable(text));
        QCOMPARE(t.written, 0);
        QCOMPARE(count(table), 0);
        // No per-patient record may be left without its patient.
        QCOMPARE(orphans(), 0);
        // The practice's other table is imported all the same.
        QVERIFY(report.totalWritten() >= 1);
    }

    void sampleWithThePracticeFieldNames_isImported()
    {
        if (test::paradoxSamplesDir().isEmpty())
            QSKIP("the sample Paradox tables are not there (PRAXO_PARADOX_SAMPLES)");
        writeNumberedPatients(3);
        // Adjacent literals keep "Dossier" out of the hex escape: \xB0 followed directly by "D"
        // would be read as a longer hex escape, since D is a hex digit.
        placeSample(u"mushrooms.db"_qs, u"stat.DB"_qs,
                    {{"ID", "N\xB0"
                            "Dossier"},
                     {"Notes", "Poids"}});
        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Stat);
        QVERIFY2(t.imported(), qPrintable(report.toText()));
        // Renaming two fields is enough for the sample to import: all 5 records are written, with
        // only the renamed fields taken.
        QCOMPARE(t.written, 5);
        QCOMPARE(t.importedFields, QStringList({u"N°Dossier"_qs, u"Poids"_qs}));
        const QString text = report.toText();
        for (const QString &line :
             {u"stat.DB : 5 lus, 5 repris, 0 écartés"_qs,
              u"    fichier Paradox 7.x (version 12), page de codes 1252, celle de la table"_qs,
              u"    champs repris : « N°Dossier », « Poids »"_qs,
              u"    champ « Picture » non repris : graphique, inconnu de Praxo"_qs,
              u"    champ « ScientificName » non repris : alphanumérique, inconnu de Praxo"_qs,
              u"    champ « Glycémies » absent de la table : laissé vide"_qs})
            QVERIFY2(text.contains(line + u'\n'), qPrintable(line + u"\n---\n"_qs + text));
        Table stat(*m_db, def(patients::tables::Stat));
        // Expected lengths of the five records' Poids texts, taken from the sample's Notes memos.
        const QList<int> lengths = {208, 353, 244, 407, 328};
        for (int n = 1; n <= 5; ++n) {
            show(stat, n);
            QCOMPARE(stat.text(u"Poids"_qs).size(), lengths[n - 1]);
        }
        show(stat, 1);
        QVERIFY(stat.text(u"Poids"_qs).startsWith(u"Conocybe filaris is a common lawn mushroom"_qs));
    }

    // Fourteen field types in one table: only the file number is Praxo's, and only it decides.
    void typeCollection_onlyTheImportedFieldDecides()
    {
        if (test::paradoxSamplesDir().isEmpty())
            QSKIP("the sample Paradox tables are not there (PRAXO_PARADOX_SAMPLES)");
        writeNumberedPatients(3);
        placeSample(u"TypSammlung.DB"_qs, u"am.db"_qs,
                    {{"Numerisch", "N\xB0"
                                   "Dossier"}});
        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Am);
        QCOMPARE(t.read, 5);
        QCOMPARE(t.written, 4);
        QCOMPARE(t.skips.size(), 1);
        QCOMPARE(t.skips[0].reason, u"numéro de dossier 1.34 non entier"_qs);
        // The other 13 fields are reported as not taken over, whatever they hold.
        QCOMPARE(t.skippedFields.size(), 13);
        const QString text = report.toText();
        for (const QString &line : {u"champ « BCD » non repris : BCD, inconnu de Praxo"_qs,
                                    u"champ « Binär » non repris : binaire, inconnu de Praxo"_qs,
                                    u"champ « Datum/Zeit » non repris : date et heure, inconnu de Praxo"_qs,
                                    u"champ « Type d'AM » absent de la table : laissé vide"_qs})
            QVERIFY2(text.contains(line), qPrintable(text));
        QCOMPARE(count(patients::tables::Am), 4);
    }

    void oldFormatTable_isReadInTheChosenCodePage_data()
    {
        // An empty string stands for no code page given on the command line.
        QTest::addColumn<QString>("codePage"); // as given on the command line
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("used");
        // The DOS code pages differ in the capital letters with accents.
        QTest::newRow("none given: 437") << QString() << u"LEF╘VRE Jérôme/1"_qs << u"437"_qs;
        QTest::newRow("850 given") << u"850"_qs << u"LEFÈVRE Jérôme/1"_qs << u"850"_qs;
    }
    void oldFormatTable_isReadInTheChosenCodePage()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, name);
        QFETCH(QString, used);
        SamplePractice::write(m_folder, 1252);
        test::writePracticeTable(
            m_folder, u"Donnees.DB"_qs, patients::tables::Donnees, 850,
            {{u"LEFÈVRE Jérôme"_qs, u"LEFÈVRE"_qs, u"Jérôme"_qs, 1.0, {}, u"Lyon"_qs, {}, {}, {}, 1960.0}});
        // After makeVersion4, the header names no code page, so the importer must use the one
        // given on the command line or 437.
        test::makeVersion4(QDir(m_folder).filePath(u"Donnees.DB"_qs));
        m_db.reset();
        QString text;
        QTextStream out(&text);
        // runImportCommand opens its own connection, which is why m_db was reset just before.
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, false, codePage, out, keep), 0);
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        QVERIFY2(text.contains(
                     u"Donnees.DB : 1 lus, 1 repris, 0 écartés\n    fichier Paradox 3.5 (version 4), "
                     "page de codes %1, choisie pour l'import (la table n'en indique aucune)\n"_qs.arg(used)),
                 qPrintable(text));
        // The other tables keep the code page their header names.
        QVERIFY(text.contains(
            u"CONSULT.DB : 2 lus, 2 repris, 0 écartés\n    fichier Paradox 7.x (version 12), page de "
            "codes 1252, celle de la table\n"_qs));
        QCOMPARE(names(), QStringList{name});
        Table consult(*m_db, def(patients::tables::Consult));
        show(consult, 1);
        QCOMPARE(consult.text(u"Nomprénom"_qs), u"DURAND Émile"_qs);
    }

    void unknownCodePage_isRefusedBeforeAnything()
    {
        writeNumberedPatients(3);
        m_db.reset();
        // Both a non-number and an unknown number are refused with exit code 1.
        for (const QString &given : {u"abc"_qs, u"4660"_qs}) {
            QString text;
            QTextStream out(&text);
            QCOMPARE(paradox::runImportCommand(m_folder, m_url, false, given, out, keep), 1);
            QVERIFY2(text.contains(u"Page de codes « %1 » inconnue"_qs.arg(given)), qPrintable(text));
        }
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        // The refusal comes before any schema is made: the identity table does not even exist.
        QVERIFY(!m_db->hasTable(patients::tables::Donnees));
    }

    // One record per patient in these tables: a second one found in the old tables joins the first.
    void duplicates_inPerPatientTables_areMergedInOrder()
    {
        SamplePractice::write(m_folder, 1252);
        const QVariant none;
        for (const QString &f :
             {u"CONSULT.DB"_qs, u"CONSULT.MB"_qs, u"stat.DB"_qs, u"stat.MB"_qs, u"am.db"_qs})
            QFile::remove(QDir(m_folder).filePath(f));
        // File 1 appears three times; the fourth record has a different name and no text. The
        // expected result keeps the first name and joins the texts in record order.
        test::writePracticeTable(m_folder, u"CONSULT.DB"_qs, patients::tables::Consult, 1252,
                                 {{1.0, u"DURAND Émile"_qs, u"12/03/2001\r\nToux sèche"_qs},
                                  {2.0, none, u"Varicelle"_qs},
                                  {1.0, none, u"15/04/2001\r\nContrôle, guéri"_qs},
                                  {1.0, u"AUTRE NOM"_qs, none}});
        // The second stat record for file 1 adds fields the first lacks, and they are taken from
        // it.
        QList<QVariantList> stat = {
            {1.0, none, none, none, none, none, none, none, none, none, u"12/03/2001\r72\r"_qs},
            {1.0, none, none, none, none, none, none, none, none, u"175"_qs, u"13/04/2001\r71,5\r"_qs, none,
             none, QDate(2003, 5, 6), u"85"_qs}};
        test::writePracticeTable(m_folder, u"stat.DB"_qs, patients::tables::Stat, 1252, stat);
        // Enough patients between the two records of file 1 that the first is already written.
        QList<QVariantList> schemes = {{1.0, u"ALD"_qs}};
        // Records 2 to 599 are other patients, so file 1's second scheme, record 600, comes long
        // after its first one was written.
        for (int n = 2; n < 600; ++n)
            schemes << QVariantList{double(n), u"R G"_qs};
        schemes << QVariantList{1.0, u"CMU"_qs};
        test::writePracticeTable(m_folder, u"am.db"_qs, patients::tables::Am, 1252, schemes);
        // The link is unique in these tables: the import never writes a patient's record twice.
        m_db->createSchema(patients::practiceTables());
        for (const data::TableDef &t : patients::practiceTables())
            if (!t.linkField.isEmpty())
                m_db->exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                               .arg(data::Database::quote(u"un_"_qs + t.name), data::Database::quote(t.name),
                                    data::Database::quote(t.linkField)));

        const ImportReport report = import();
        const auto &c = tableReport(report, patients::tables::Consult);
        QCOMPARE(c.read, 4);
        // written counts every record taken, merged ones included; the table still ends with one
        // row per patient.
        QCOMPARE(c.written, 4);
        QCOMPARE(c.merged.size(), 1);
        QCOMPARE(c.merged[0].fileNumber, 1);
        QCOMPARE(c.merged[0].records, QList<int>({1, 3, 4}));
        QVERIFY2(report.toText().contains(
                     u"    dossier 1 : enregistrements 1, 3 et 4 réunis en un seul, textes mis "
                     "bout à bout dans cet ordre\n"_qs),
                 qPrintable(report.toText()));
        QCOMPARE(count(patients::tables::Consult), 2);
        QCOMPARE(count(patients::tables::Stat), 1);
        QCOMPARE(count(patients::tables::Am), 599);
        // File 1's am record keeps ALD: the first value wins over CMU, which comes later.
        QCOMPARE(tableReport(report, patients::tables::Am).merged[0].records, QList<int>({1, 600}));

        Table consult(*m_db, def(patients::tables::Consult));
        show(consult, 1);
        QCOMPARE(consult.text(u"Consultation"_qs),
                 u"12/03/2001\r\nToux sèche\r\n15/04/2001\r\nContrôle, guéri"_qs);
        QCOMPARE(consult.text(u"Nomprénom"_qs), u"DURAND Émile"_qs);
        // A series ends with its line break: the next one follows without an empty line.
        Table st(*m_db, def(patients::tables::Stat));
        show(st, 1);
        QCOMPARE(st.text(u"Poids"_qs), u"12/03/2001\r72\r13/04/2001\r71,5\r"_qs);
        QCOMPARE(st.text(u"Taille"_qs), u"175"_qs);
        QCOMPARE(st.value(u"Début grossesse"_qs).toDate(), QDate(2003, 5, 6));
        Table am(*m_db, def(patients::tables::Am));
        show(am, 1);
        QCOMPARE(am.text(u"Type d'AM"_qs), u"ALD"_qs);
    }

    void replace_withAPatientTableMissingOrUnreadable_changesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        // Each row names the damage and the prefix the error message must start with.
        QTest::addColumn<QString>("reason");
        QTest::newRow("CONSULT.DB missing") << u"missing"_qs << u"CONSULT.DB : table absente du dossier"_qs;
        QTest::newRow("CONSULT.DB unreadable") << u"garbage"_qs << u"CONSULT.DB : fichier illisible"_qs;
        QTest::newRow("CONSULT.DB of another program")
            << u"foreign"_qs << u"CONSULT.DB : ce n'est pas la table attendue"_qs;
        QTest::newRow("identity table missing")
            << u"identity"_qs << u"donnees.db : table absente du dossier"_qs;
        // Cut short: the header still announces the practice's records, none or part of them can be read.
        QTest::newRow("identity table cut after its header")
            << u"identity cut"_qs
            << u"Donnees.DB : 5 enregistrements annoncés par l'en-tête, 5 illisibles"_qs;
        QTest::newRow("CONSULT.DB cut inside its block")
            << u"consult cut"_qs << u"CONSULT.DB : 2 enregistrements annoncés par l'en-tête, 2 illisibles"_qs;
        QTest::newRow("identity table without records")
            << u"identity empty"_qs << u"Donnees.DB : aucun enregistrement lisible"_qs;
    }
    void replace_withAPatientTableMissingOrUnreadable_changesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        SamplePractice::write(m_folder, 1252);
        import();
        {
            Table id(*m_db, def(patients::tables::Donnees));
            show(id, 12);
            id.setValue(u"Profession"_qs, u"Retraité"_qs);
            id.post();
        }
        QDir dir(m_folder);
        // Cuts a table to its header plus beyondHeader bytes, reading the header size from bytes 2
        // and 3 low byte first.
        const auto cut = [&](const QString &name, int beyondHeader) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray head = f.read(4);
            QVERIFY(f.resize((quint8(head[2]) | quint8(head[3]) << 8) + beyondHeader));
        };
        if (damage == u"identity cut")
            cut(u"Donnees.DB"_qs, 0);
        else if (damage == u"consult cut")
            cut(u"CONSULT.DB"_qs, 20);
        else if (damage == u"identity empty")
            test::writePracticeTable(m_folder, u"Donnees.DB"_qs, patients::tables::Donnees, 1252, {});
        else
            dir.remove(u"CONSULT.DB"_qs);
        // Only damage names without a space lose CONSULT.MB as well.
        if (!damage.contains(u' '))
            dir.remove(u"CONSULT.MB"_qs);
        if (damage == u"garbage") {
            QFile f(dir.filePath(u"CONSULT.DB"_qs));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(5000, 'x'));
        } else if (damage == u"foreign") {
            test::PxTableWriter w(dir.filePath(u"CONSULT.DB"_qs),
                                  {{u"Nomprénom"_qs, pxfAlpha, 100}, {u"Consultation"_qs, pxfMemoBLOb, 250}},
                                  1252);
            w.add({u"DURAND Émile"_qs, u"Toux"_qs});
        } else if (damage == u"identity") {
            // For the identity case, CONSULT.DB is rewritten with one record so that only
            // Donnees.DB is missing.
            test::writePracticeTable(m_folder, u"CONSULT.DB"_qs, patients::tables::Consult, 1252,
                                     {{1.0, {}, u"Toux"_qs}});
            dir.remove(u"Donnees.DB"_qs);
        }

        // A replace that cannot refill a patient table must throw before changing anything.
        try {
            import(true);
            QFAIL("the practice was replaced with a patient table it could not refill");
        } catch (const paradox::ImportError &e) {
            QVERIFY2(e.message().startsWith(reason), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"rien n'a été importé"_qs), qPrintable(e.message()));
        }
        // No transaction may be left open after the throw, and the edited value, counts and
        // counter are all as before.
        QVERIFY(!m_db->inTransaction());
        Table id(*m_db, def(patients::tables::Donnees));
        show(id, 12);
        QCOMPARE(id.text(u"Profession"_qs), u"Retraité"_qs);
        QCOMPARE(count(patients::tables::Consult), 2);
        QCOMPARE(count(patients::tables::Ante), 2);
        QCOMPARE(count(patients::tables::Donnees), 5);

        // The command says why, and that nothing changed.
        m_db.reset();
        QString text;
        QTextStream out(&text);
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, true, {}, out, keep), 1);
        QVERIFY2(text.contains(reason) && text.contains(u"La base de données n'a pas été modifiée."_qs),
                 qPrintable(text));
        // The backup callback ran once even though the replace was then refused.
        QCOMPARE(m_kept, 1);
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        QCOMPARE(count(patients::tables::Consult), 2);
        QCOMPARE(nextFileNumber(), qint64(SamplePractice::largestFileNumber + 1));
    }

    // Data blocks of every size the format allows, memos of every length: in the record, in a slot of a
    // shared block, in a block of one or of several 4 KB chunks.
    void everyBlockSize_keepsEveryMemo_data()
    {
        QTest::addColumn<int>("kilobytes");
        for (int kb : {1, 2, 4, 8, 16, 32})
            QTest::newRow(qPrintable(u"%1 KB"_qs.arg(kb))) << kb;
    }
    void everyBlockSize_keepsEveryMemo()
    {
        QFETCH(int, kilobytes);
        const QDir dir(m_folder);
        // Lengths run from 977 up to 11724 characters over the 90 records, e.g. record 13 gives 13
        // × 977 = 12701, and 12701 mod 12000 = 701. The text is built of "é<number> " pieces and
        // then cut to the exact length.
        auto textOf = [](int i) {
            const int length = (i * 977) % 12000;
            QString t;
            for (int k = 0; t.size() < length; ++k)
                t += u"é%1 "_qs.arg(i * 31 + k);
            return t.left(length);
        };
        constexpr int Records = 90;
        {
            test::PxTableWriter w(dir.filePath(u"ANTE.DB"_qs),
                                  test::practiceLayout(def(patients::tables::Ante)), 1252,
                                  test::PxTableWriter::MemoWriter::Packed);
            // The block size is set per row, from 1 to 32 KB.
            w.setBlockSize(kilobytes);
            for (int i = 1; i <= Records; ++i)
                w.add({double(i),
                       textOf(i),
                       i % 3 == 0 ? QVariant() : QVariant(textOf(i + 7)),
                       u"Hernie"_qs,
                       {}});
        }
        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Ante);
        QVERIFY2(t.written == Records && t.skipped == 0, qPrintable(report.toText()));
        Table ante(*m_db, def(patients::tables::Ante));
        for (int i = 1; i <= Records; ++i) {
            show(ante, i);
            QCOMPARE(ante.text(u"Antécédents médicaux"_qs), textOf(i));
            QCOMPARE(ante.text(u"Bilans"_qs), i % 3 == 0 ? QString() : textOf(i + 7));
        }
    }

    // Fields of types Praxo has no use for, however damaged, never cost a record; a memo without leader and
    // a file number kept as a long integer are read.
    void fieldsOfEveryType_onlyThoseImportedDecide()
    {
        const QDir dir(m_folder);
        const QString longText = u"Consultation du 12/03/2001 : fièvre à 39°, toux. "_qs.repeated(20);
        {
            test::PxTableWriter w(dir.filePath(u"CONSULT.DB"_qs),
                                  {{u"N°Dossier"_qs, pxfLong, 4},
                                   {u"Consultation"_qs, pxfMemoBLOb, 10},
                                   {u"Photo"_qs, pxfGraphic, 11},
                                   {u"Pièce jointe"_qs, pxfBLOb, 10},
                                   {u"Empreinte"_qs, pxfBytes, 16},
                                   {u"Vu"_qs, pxfLogical, 1},
                                   {u"Heure"_qs, pxfTime, 4},
                                   {u"Quand"_qs, pxfTimestamp, 8},
                                   {u"Honoraires"_qs, pxfCurrency, 8},
                                   {u"Nomprénom"_qs, pxfAlpha, 100}},
                                  1252, test::PxTableWriter::MemoWriter::Packed);
            const QByteArray nowhere(11, '\x7F'); // a pointer far beyond the memo file
            // Graphic and BLOb pointers far past the memo file, and bytes of every kind in the
            // other unused fields. None of them may cause a skip.
            w.add({1, longText, nowhere, nowhere.left(10), QByteArray(16, '\xAB'), QByteArray(1, '\x81'),
                   QByteArray(4, '\x80'), QByteArray(8, '\xFF'), 12.5, u"DURAND Émile"_qs});
            w.add({2, u"Varicelle"_qs, {}, {}, {}, {}, {}, {}, {}, {}});
        }
        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Consult);
        QVERIFY2(t.written == 2 && t.skipped == 0, qPrintable(report.toText()));
        // The seven fields not taken are all those other than N°Dossier, Consultation and
        // Nomprénom.
        QCOMPARE(t.skippedFields.size(), 7);
        const QString text = report.toText();
        for (const QString &line : {u"champ « Photo » non repris : graphique, inconnu de Praxo"_qs,
                                    u"champ « Pièce jointe » non repris : binaire, inconnu de Praxo"_qs,
                                    u"champ « Empreinte » non repris : octets, inconnu de Praxo"_qs,
                                    u"champ « Vu » non repris : logique, inconnu de Praxo"_qs,
                                    u"champ « Heure » non repris : heure, inconnu de Praxo"_qs,
                                    u"champ « Honoraires » non repris : monétaire, inconnu de Praxo"_qs})
            QVERIFY2(text.contains(line), qPrintable(text));
        Table consult(*m_db, def(patients::tables::Consult));
        show(consult, 1);
        QCOMPARE(consult.text(u"Consultation"_qs), longText);
        QCOMPARE(consult.text(u"Nomprénom"_qs), u"DURAND Émile"_qs);
        show(consult, 2);
        QCOMPARE(consult.text(u"Consultation"_qs), u"Varicelle"_qs);
    }

    void practiceWithPatients_isReplacedOnlyWhenAsked()
    {
        SamplePractice::write(m_folder, 1252);
        import();
        // The first import is followed by an edit and an act for patient 12, so the slot can see
        // whether the next import overwrites them.
        Table id(*m_db, def(patients::tables::Donnees));
        show(id, 12);
        id.setValue(QStringLiteral("Profession"), u"Retraité"_qs);
        id.post();
        Table acts(*m_db, def(patients::tables::Actes));
        acts.open();
        acts.insert();
        acts.setValue(patients::FileNumber, 12.0);
        acts.setValue(u"Date"_qs, QDate(2025, 10, 20));
        acts.setValue(u"Acte"_qs, u"Grippe"_qs);
        acts.post();
        // Without replace, a practice with patients is refused; the exception gives the number of
        // patients held.
        try {
            import();
            QFAIL("a practice holding patients was overwritten");
        } catch (const paradox::PracticeNotEmpty &e) {
            QCOMPARE(e.patients(), 5);
        }
        id.refresh();
        QCOMPARE(id.text(QStringLiteral("Profession")), u"Retraité"_qs);
        QCOMPARE(count(patients::tables::Actes), 1);

        const ImportReport again = import(true);
        // With replace, the 5 patients are replaced, their acts are removed, and patient 12's
        // Profession returns to the Paradox value.
        QCOMPARE(again.replacedPatients, 5);
        QCOMPARE(count(patients::tables::Donnees), 5);
        // The acts of the replaced patients went with them: none counts for the patient now numbered 12.
        QCOMPARE(count(patients::tables::Actes), 0);
        QCOMPARE(count(patients::tables::Ante), 2);
        id.refresh();
        QVERIFY(id.locate(patients::FileNumber, 12.0));
        QCOMPARE(id.text(QStringLiteral("Profession")), u"Maçon"_qs);
    }

    void recordsWithoutIdentity_areNotSilentlyErased()
    {
        SamplePractice::write(m_folder, 1252);
        m_db->createSchema(patients::practiceTables());
        // A lone Ttt record for file 3, with no identity record, must still block an import made
        // without replace.
        m_db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (3)")
                       .arg(data::Database::quote(patients::tables::Ttt),
                            data::Database::quote(patients::FileNumber)));
        try {
            import();
            QFAIL("per-patient records were erased without asking");
        } catch (const paradox::PracticeNotEmpty &e) {
            QCOMPARE(e.patients(), 0);
            QVERIFY2(e.message().contains(u"sans fiche de patient"_qs), qPrintable(e.message()));
        }
        QCOMPARE(count(patients::tables::Ttt), 1);
        QCOMPARE(count(patients::tables::Donnees), 0);
    }

    void cancelledImport_leavesTheDatabaseUntouched()
    {
        SamplePractice::write(m_folder, 1252);
        import();
        {
            Table id(*m_db, def(patients::tables::Donnees));
            show(id, 12);
            id.setValue(QStringLiteral("Profession"), u"Retraité"_qs);
            id.post();
        }
        ParadoxImporter importer(*m_db);
        int calls = 0;
        // Progress continues for the first 7 calls, and after that while the table index is below
        // 3. The first call past both limits returns false, which cancels the run.
        importer.setProgress([&](const paradox::ImportProgress &p) { return ++calls < 8 || p.table < 3; });
        // Cancellation throws ImportCancelled and rolls back: no transaction stays open, and the
        // data and counter are unchanged.
        QVERIFY_THROWS_EXCEPTION(paradox::ImportCancelled, importer.run(m_folder, true));
        QVERIFY(!m_db->inTransaction());
        Table id(*m_db, def(patients::tables::Donnees));
        show(id, 12);
        QCOMPARE(id.text(QStringLiteral("Profession")), u"Retraité"_qs);
        QCOMPARE(count(patients::tables::Ante), 2);
        QCOMPARE(nextFileNumber(), qint64(SamplePractice::largestFileNumber + 1));
    }

    void folderWithoutTables_changesNothing()
    {
        // An empty folder and a missing folder are both refused.
        QVERIFY_THROWS_EXCEPTION(paradox::ImportError, import());
        QVERIFY_THROWS_EXCEPTION(paradox::ImportError,
                                 ParadoxImporter(*m_db).run(m_folder + u"/absent"_qs, false));
        // Tables under the practice's names, none of them the practice's.
        {
            // A table under the name CONSULT.DB but without N°Dossier, and a text file under the
            // identity name: neither counts as a practice table.
            test::PxTableWriter w(QDir(m_folder).filePath(u"CONSULT.DB"_qs), {{u"Pays"_qs, pxfAlpha, 20}},
                                  1252);
            w.add({u"Argentine"_qs});
        }
        QFile garbage(QDir(m_folder).filePath(u"donnees.db"_qs));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("NomPrénom;Nom\r\n");
        garbage.close();
        try {
            import();
            QFAIL("a folder without any table of the practice was imported");
        } catch (const paradox::ImportError &e) {
            // The message lists each file with its own reason.
            QVERIFY2(e.message().contains(u"n'a pu être importée :\ndonnees.db : fichier illisible ("_qs) &&
                         e.message().contains(
                             u"\nCONSULT.DB : ce n'est pas la table attendue (champ « N°Dossier »"_qs),
                     qPrintable(e.message()));
        }
        QVERIFY(!m_db->hasTable(patients::tables::Donnees));

        // The command shows what it found in each table, as after an import made, then why it refused.
        m_db.reset();
        QString text;
        QTextStream out(&text);
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, false, {}, out, keep), 1);
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        const qsizetype table = text.indexOf(u"CONSULT.DB : ce n'est pas la table attendue"_qs);
        const qsizetype version =
            text.indexOf(u"    fichier Paradox 7.x (version 12), page de codes 1252, celle de la table\n"
                         "    champs trouvés : « Pays »"_qs);
        const qsizetype reasons = text.indexOf(u"Import impossible : Aucune table"_qs);
        // The command prints what it found in each table before the refusal, and no total, since
        // nothing was imported.
        QVERIFY2(table >= 0 && version > table && reasons > version, qPrintable(text));
        QVERIFY2(text.contains(u"donnees.db : fichier illisible ("_qs), qPrintable(text));
        QVERIFY(!text.contains(u"Total :"_qs));
        QVERIFY(!m_db->hasTable(patients::tables::Donnees));
    }

    // praxo32 itself: a replace is made only after a verified backup of the practice under its passphrase,
    // and refused, changing nothing, when no passphrase is given.
    void program_keepsThePracticeBeforeReplacingIt()
    {
        if (m_engine != Engine::SQLite)
            QSKIP("the backup step is the same on both engines");
        SamplePractice::write(m_folder, 1252);
        m_db.reset();
        // Runs praxo32 with the passphrase in its environment. It returns -1 if the process runs
        // past two minutes or does not exit normally, and otherwise its exit code; standard output
        // goes into output.
        const auto praxo32 = [&](const QString &passphrase, QString &output) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"PRAXO_BACKUP_PASSPHRASE"_qs, passphrase);
            p.setProcessEnvironment(env);
            p.start(QStringLiteral(PRAXO_BIN_DIR) + u"/praxo32"_qs,
                    {u"--database"_qs, m_url, u"--import-paradox"_qs, m_folder, u"--replace"_qs});
            p.closeWriteChannel();
            if (!p.waitForFinished(120000))
                return -1;
            output = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QString text;
        // The practice is empty at first, so the replace needs no backup and writes none.
        QCOMPARE(praxo32(QString(), text), 0); // an empty practice: nothing to keep
        const QDir backups(m_home->practice() + u"/sauvegardes"_qs);
        QVERIFY(backups.entryList({u"*.praxosav"_qs}, QDir::Files).isEmpty());

        // The practice now holds patients, and without a passphrase the replace is refused with no
        // backup made.
        QCOMPARE(praxo32(QString(), text), 1);
        QVERIFY2(text.contains(u"aucune phrase de passe n'a été donnée"_qs) &&
                     text.contains(u"La base de données n'a pas été modifiée."_qs) &&
                     !text.contains(u"remplacées"_qs),
                 qPrintable(text));
        QVERIFY(backups.entryList({u"*.praxosav"_qs}, QDir::Files).isEmpty());

        // With a passphrase, the backup is written and verified before the replace, which the
        // order of the two messages checks.
        QCOMPARE(praxo32(u"cheval agrafe pile 2025"_qs, text), 0);
        QVERIFY2(text.contains(u"Sauvegarde vérifiée"_qs) && text.contains(u"remplacées"_qs),
                 qPrintable(text));
        const QStringList kept = backups.entryList({u"*.praxosav"_qs}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept.first().endsWith(u"-avant-import.praxosav"_qs), qPrintable(kept.first()));
        QVERIFY(text.indexOf(u"Sauvegarde vérifiée"_qs) < text.indexOf(u"remplacées"_qs));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
    }

    void command_printsTheReportAndRefusesAnOccupiedPractice()
    {
        SamplePractice::write(m_folder, 850);
        QString text;
        QTextStream out(&text);
        m_db.reset();
        // The first run of the command imports the 850 practice and prints the report with the
        // next file number.
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, false, {}, out, keep), 0);
        QVERIFY2(text.contains(u"Donnees.DB : 4 lus, 4 repris, 0 écartés"_qs), qPrintable(text));
        QVERIFY(text.contains(u"le prochain dossier portera le numéro 41"_qs));
        text.clear();
        // A second run without replace is refused and points to --replace.
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, false, {}, out, keep), 1);
        QVERIFY2(text.contains(u"--replace"_qs), qPrintable(text));
        text.clear();
        // No replace without the practice kept first.
        m_keepSucceeds = false;
        // A backup step that fails blocks the replace, after being called once.
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, true, {}, out, keep), 1);
        QCOMPARE(m_kept, 1);
        QVERIFY2(text.contains(u"La base de données n'a pas été modifiée."_qs), qPrintable(text));
        QVERIFY(!text.contains(u"remplacées"_qs));
        // With no backup callback at all, the replace is refused as well; m_kept does not count
        // this call.
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, true, {}, out, {}), 1);
        text.clear();
        m_keepSucceeds = true;
        // With the backup step succeeding, the replace goes through and reports the 4 patients
        // replaced.
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, true, {}, out, keep), 0);
        QCOMPARE(m_kept, 2);
        QVERIFY(text.contains(u"Données déjà présentes, remplacées : 4 dossiers de patients."_qs));
        text.clear();
        // A missing folder is refused and the database is reported unchanged.
        QCOMPARE(paradox::runImportCommand(m_folder + u"/absent"_qs, m_url, false, {}, out, keep), 1);
        QVERIFY(text.contains(u"n'a pas été modifiée"_qs));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The slots run once per engine through execOnBothEngines.
    return test::execOnBothEngines<ParadoxImportTest>(argc, argv);
}

#include "tst_paradoximport.moc"
