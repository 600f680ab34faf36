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
#include <QSqlQuery>
#include <QtTest>

extern "C" {
#include <paradox.h>
}

using namespace praxo;
using data::Engine;
using data::Table;
using paradox::ImportReport;
using paradox::ParadoxImporter;
using test::SamplePractice;

class ParadoxImportTest : public QObject
{
    Q_OBJECT

public:
    explicit ParadoxImportTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    QString m_url;
    QString m_folder;

    const data::TableDef &def(const QString &name) { return patients::practiceTable(name); }

    ImportReport import(bool replace = false)
    {
        ParadoxImporter importer(*m_db);
        return importer.run(m_folder, replace);
    }

    const paradox::TableReport &tableReport(const ImportReport &r, const QString &table)
    {
        for (const auto &t : r.tables)
            if (t.fileName.compare(def(table).fileName, Qt::CaseInsensitive) == 0)
                return t;
        static paradox::TableReport none;
        return none;
    }

    qint64 count(const QString &table)
    {
        QSqlQuery q = m_db->query();
        q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(data::Database::quote(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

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
        t.open();
        QVERIFY2(t.locate(patients::FileNumber, number), qPrintable(t.def().fileName));
    }

    qint64 nextFileNumber()
    {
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

    // Overwrites bytes of a written table file.
    void patch(const QString &fileName, qint64 at, const QByteArray &bytes)
    {
        QFile f(QDir(m_folder).filePath(fileName));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(at));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        m_url = test::freshDatabaseUrl(m_engine, m_home->path(), QStringLiteral("tst_paradoximport"));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
        m_folder = m_home->path() + QStringLiteral("/paradox");
        QDir().mkpath(m_folder);
    }

    void cleanup()
    {
        m_db.reset();
        m_home.reset();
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
        SamplePractice::write(m_folder, codePage);
        const ImportReport report = import();
        QVERIFY2(report.totalSkipped() == 0, qPrintable(report.toText()));
        QCOMPARE(report.totalRead(), report.totalWritten());

        // Same name twice: both kept, ordered by file number; accents folded in the order.
        QStringList expected{u"DURAND Émile/1"_qs, u"LEFÈVRE François/12"_qs, u"MARTIN Zoé/2"_qs,
                             u"MARTIN Zoé/7"_qs};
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
        QCOMPARE(id.value(QStringLiteral("Jour")).toDouble(), 3.0);
        QCOMPARE(id.value(QStringLiteral("Année")).toDouble(), 1950.0);
        QCOMPARE(id.text(QStringLiteral("Medecins spécialistes")), QString());
        QCOMPARE(id.text(QStringLiteral("SS")), u"1500475011234-56"_qs);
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
        motif.open();
        QCOMPARE(motif.text(QStringLiteral("Motif")), u"Certificat de non contre-indication"_qs);
        QVERIFY(motif.next());
        QCOMPARE(motif.text(QStringLiteral("Motif")), u"Fièvre"_qs);
        QCOMPARE(count(patients::tables::Praxo), 1);

        // The record left by a deleted patient keeps its number out of reach.
        QCOMPARE(report.counter, qint64(SamplePractice::largestFileNumber));
        QCOMPARE(count(patients::tables::Numero), 1);
        QCOMPARE(nextFileNumber(), qint64(SamplePractice::largestFileNumber + 1));
    }

    void counter_isNeverBelowTheImportedOne()
    {
        SamplePractice::write(m_folder, 1252);
        QFile::remove(QDir(m_folder).filePath(QStringLiteral("NUMERO.DB")));
        test::writePracticeTable(m_folder, QStringLiteral("NUMERO.DB"), patients::tables::Numero, 1252,
                                 {{500.0}});
        QCOMPARE(import().counter, qint64(500));
        QCOMPARE(nextFileNumber(), qint64(501));
    }

    void missingTables_areReportedAndTheOthersImported()
    {
        SamplePractice::write(m_folder, 1252);
        QVERIFY(QFile::remove(QDir(m_folder).filePath(QStringLiteral("ante.db"))));
        QVERIFY(QFile::remove(QDir(m_folder).filePath(QStringLiteral("NUMERO.DB"))));
        const ImportReport report = import();
        QVERIFY(tableReport(report, patients::tables::Ante).missing);
        QVERIFY(report.toText().contains(u"ANTE.DB : table absente du dossier, non importée"_qs));
        QCOMPARE(count(patients::tables::Ante), 0);
        QCOMPARE(count(patients::tables::Donnees), 5);
        QCOMPARE(count(patients::tables::Consult), 2);
        // Without the counter table, the largest imported number still holds.
        QCOMPARE(nextFileNumber(), qint64(13));
    }

    void damagedFiles_areReportedByName_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("en-tête incomplet");
        QTest::newRow("not a table") << QStringLiteral("text") << QStringLiteral("pas une table Paradox");
        QTest::newRow("header cut") << QStringLiteral("header") << QStringLiteral("en-tête incomplet");
        QTest::newRow("chain loops") << QStringLiteral("loop") << QStringLiteral("chaîne des blocs");
        QTest::newRow("password") << QStringLiteral("encrypted") << QStringLiteral("mot de passe");
        QTest::newRow("unknown code page") << QStringLiteral("cp4660") << QStringLiteral("page de codes 4660 inconnue");
        QTest::newRow("field sizes") << QStringLiteral("fields") << QStringLiteral("pas une table Paradox");
    }
    void damagedFiles_areReportedByName()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        SamplePractice::write(m_folder, 1252);
        test::writePracticeTable(m_folder, QStringLiteral("MOTSMED.DB"), patients::tables::MotsMed, 1252, {});
        // Enough identity records for two blocks, so the chain can loop.
        const QString path = writeNumberedPatients(60);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(0x80);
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
            f.write(QByteArray("\x34\x12", 2));
        } else if (damage == u"fields") {
            f.seek(0x79);
            f.write("\x07");
        }
        f.close();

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
        const QString path = writeNumberedPatients(100);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(0x10);
        const int headerSize = quint8(head[2]) | quint8(head[3]) << 8;
        const int blockSize = quint8(head[5]) * 1024;
        const int recordSize = quint8(head[0]) | quint8(head[1]) << 8;
        f.resize(headerSize + blockSize + blockSize / 2); // the second block cut in the middle
        f.close();

        const ImportReport report = import();
        const auto &t = tableReport(report, patients::tables::Donnees);
        const int kept = (blockSize - 6) / recordSize;
        QCOMPARE(t.read, 100);
        QCOMPARE(t.written, kept);
        QCOMPARE(t.skipped, 100 - kept);
        QCOMPARE(t.skips.size(), 1);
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
        patch(QStringLiteral("ante.db"), headerSize + 6 + 8 + 70 - 10, QByteArray("\xFF\x00\x00\x7F", 4));
        QVERIFY(QFile::remove(QDir(m_folder).filePath(QStringLiteral("CONSULT.MB"))));

        const ImportReport report = import();
        const auto &id = tableReport(report, patients::tables::Donnees);
        QCOMPARE(id.written, 1);
        QCOMPARE(id.skipped, 2);
        QCOMPARE(id.skips[0].reason, u"numéro de dossier absent"_qs);
        QCOMPARE(id.skips[1].reason, u"numéro de dossier 3.5 non entier"_qs);
        const auto &a = tableReport(report, patients::tables::Ante);
        QCOMPARE(a.skipped, 1);
        QCOMPARE(a.skips[0].fileNumber, 1);
        QVERIFY2(
            a.skips[0].reason.startsWith(u"mémo « Antécédents médicaux » illisible dans « ante.MB »"_qs) ||
                a.skips[0].reason.contains(u"Antécédents médicaux"_qs),
            qPrintable(a.skips[0].reason));
        const auto &c = tableReport(report, patients::tables::Consult);
        // The short consultation lives in the record and needs no memo file.
        QCOMPARE(c.written, 1);
        QCOMPARE(c.skips[0].reason, u"mémo « Consultation » dans « CONSULT.MB », fichier introuvable"_qs);
        const QString text = report.toText();
        QVERIFY(text.contains(u"enregistrement 1 (dossier 1) écarté : mémo « Antécédents médicaux »"_qs));
        QCOMPARE(count(patients::tables::Ante), 1);
    }

    void fields_areMatchedByName()
    {
        SamplePractice::write(m_folder, 1252);
        QFile::remove(QDir(m_folder).filePath(QStringLiteral("am.db")));
        {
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
        QCOMPARE(t.importedFields, QStringList({u"N°Dossier"_qs, u"Type d'AM"_qs}));
        QCOMPARE(t.skippedFields.size(), 1);
        QCOMPARE(t.skippedFields[0].name, u"Remarque"_qs);
        QVERIFY(report.toText().contains(u"champ « Remarque » non repris : alphanumérique, inconnu de Praxo"_qs));
        Table am(*m_db, def(patients::tables::Am));
        show(am, 7);
        QCOMPARE(am.text(QStringLiteral("Type d'AM")), u"CMU"_qs);
    }

    void practiceWithPatients_isReplacedOnlyWhenAsked()
    {
        SamplePractice::write(m_folder, 1252);
        import();
        Table id(*m_db, def(patients::tables::Donnees));
        show(id, 12);
        id.setValue(QStringLiteral("Profession"), u"Retraité"_qs);
        id.post();
        try {
            import();
            QFAIL("a practice holding patients was overwritten");
        } catch (const paradox::PracticeNotEmpty &e) {
            QCOMPARE(e.patients(), 5);
        }
        id.refresh();
        QCOMPARE(id.text(QStringLiteral("Profession")), u"Retraité"_qs);

        const ImportReport again = import(true);
        QCOMPARE(again.replacedPatients, 5);
        QCOMPARE(count(patients::tables::Donnees), 5);
        QCOMPARE(count(patients::tables::Ante), 2);
        id.refresh();
        QVERIFY(id.locate(patients::FileNumber, 12.0));
        QCOMPARE(id.text(QStringLiteral("Profession")), u"Maçon"_qs);
    }

    void recordsWithoutIdentity_areNotSilentlyErased()
    {
        SamplePractice::write(m_folder, 1252);
        m_db->createSchema(patients::practiceTables());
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
        importer.setProgress([&](const paradox::ImportProgress &p) { return ++calls < 8 || p.table < 3; });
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
        QVERIFY_THROWS_EXCEPTION(paradox::ImportError, import());
        QVERIFY_THROWS_EXCEPTION(paradox::ImportError,
                                 ParadoxImporter(*m_db).run(m_folder + u"/absent"_qs, false));
        QVERIFY(!m_db->hasTable(patients::tables::Donnees));
    }

    void command_printsTheReportAndRefusesAnOccupiedPractice()
    {
        SamplePractice::write(m_folder, 850);
        QString text;
        QTextStream out(&text);
        m_db.reset();
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, false, {}, out), 0);
        QVERIFY2(text.contains(u"Donnees.DB : 4 lus, 4 repris, 0 écartés"_qs), qPrintable(text));
        QVERIFY(text.contains(u"le prochain dossier portera le numéro 41"_qs));
        text.clear();
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, false, {}, out), 1);
        QVERIFY2(text.contains(u"--replace"_qs), qPrintable(text));
        text.clear();
        QCOMPARE(paradox::runImportCommand(m_folder, m_url, true, {}, out), 0);
        QVERIFY(text.contains(u"Données déjà présentes, remplacées : 4 dossiers de patients."_qs));
        text.clear();
        QCOMPARE(paradox::runImportCommand(m_folder + u"/absent"_qs, m_url, false, {}, out), 1);
        QVERIFY(text.contains(u"n'a pas été modifiée"_qs));
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(m_url));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        ParadoxImportTest t(e);
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_paradoximport.moc"
