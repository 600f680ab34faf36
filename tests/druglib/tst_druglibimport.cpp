// Importing BDPM-layout files: every quirk read, bad lines reported, a failed import keeps the old base.
#include "DruglibFixtures.h"
#include "TemporaryHome.h"

#include "druglib/BdpmImporter.h"
#include "druglib/ClinicalTables.h"
#include "druglib/VdlSession.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace praxo::druglib;
using namespace Qt::StringLiterals;

namespace {

// Returns null when the report has no summary for that file name. Most callers dereference it
// directly, so the file must be there.
const FileSummary *summaryOf(const ImportReport &report, const QString &file)
{
    for (const FileSummary &f : report.files)
        if (f.file == file)
            return &f;
    return nullptr;
}

// One value from the imported file, read through its own connection.
QVariant valueIn(const QString &path, const QString &sql)
{
    // The database handle lives in an inner block so that it is destroyed before removeDatabase.
    // Qt warns when a connection is removed while a handle to it is still alive.
    QVariant value;
    {
        // The fixed connection name "check" means that two calls must not overlap.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            // A failed open, a failed query or an empty result all leave an invalid QVariant.
            if (q.exec(sql) && q.next())
                value = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(u"check"_s);
    return value;
}

} // namespace

class TestDruglibImport : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home;
    QString m_sampleDb;
    ImportReport m_sample;

private Q_SLOTS:
    void initTestCase()
    {
        // The sample is imported once for the whole class. Several tests read this database, and
        // one copies it.
        m_sampleDb = m_home.path() + u"/sample/drugs.sqlite"_s;
        m_sample = importBdpm(QStringLiteral(PRAXO_SAMPLE_DIR), m_sampleDb);
        QVERIFY2(m_sample.ok, qPrintable(m_sample.error));
    }

    void sample_countsAndEncodings()
    {
        QVERIFY(m_sample.skipped.empty());
        QCOMPARE(m_sample.specialties, 34);
        QCOMPARE(m_sample.presentations, 37);
        QCOMPARE(m_sample.compositions, 50);
        QCOMPARE(m_sample.genericRows, 18);
        // The encoding is chosen per file, and the sample mixes Windows-1252 and UTF-8 files.
        QCOMPARE(summaryOf(m_sample, u"CIS_bdpm.txt"_s)->encoding, u"Windows-1252"_s);
        QCOMPARE(summaryOf(m_sample, u"CIS_CIP_bdpm.txt"_s)->encoding, u"UTF-8"_s);
        QCOMPARE(summaryOf(m_sample, u"CIS_CPD_bdpm.txt"_s)->blank, 2);
        QCOMPARE(summaryOf(m_sample, u"CIS_GENER_bdpm.txt"_s)->orphans, 3);
        // The source date also appears inside the database name checked next.
        QCOMPARE(m_sample.sourceDate, u"15/10/2026"_s);
        QCOMPARE(m_sample.databaseName, u"Base publique des médicaments du 15/10/2026 (échantillon)"_s);
        QCOMPARE(valueIn(m_sampleDb, u"SELECT value FROM meta WHERE key = 'schema_version'"_s).toInt(), 1);
    }

    void sample_quirksRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected");
        // Each row pairs a query on the sample database with the single value it must return.
        QTest::newRow("Windows-1252 name, padding trimmed")
            << u"SELECT name FROM specialty WHERE cis = '90000011'"_s
            << QVariant(u"PARADÉMO 1000 mg, comprimé"_s);
        QTest::newRow("leading blanks of the holder")
            << u"SELECT holders FROM specialty WHERE cis = '90000011'"_s
            << QVariant(u"LABORATOIRES DÉMO ALPHA"_s);
        QTest::newRow("UTF-8 label") << u"SELECT label FROM presentation WHERE cip7 = '9001301'"_s
                                     << QVariant(u"tube(s) polypropylène de 8 comprimé(s)"_s);
        // The eleven-column presentation row is kept with its price and no fee.
        QTest::newRow("short row kept")
            << u"SELECT public_price FROM presentation WHERE cip7 = '9001401'"_s << QVariant(2.14);
        // SQLite returns 1 for a true IS NULL. That is not a double, so it is compared as the text
        // "1".
        QTest::newRow("short row, no fee")
            << u"SELECT fee IS NULL FROM presentation WHERE cip7 = '9001401'"_s << QVariant(1);
        QTest::newRow("thousands comma")
            << u"SELECT price FROM presentation WHERE cip7 = '9020101'"_s << QVariant(1466.29);
        // Two presentations of 90000011 write their rate differently, and both are stored
        // normalised.
        QTest::newRow("rates written two ways")
            << u"SELECT group_concat(rates, '|') FROM presentation WHERE cis = '90000011'"_s
            << QVariant(u"65 %|65 %"_s);
        QTest::newRow("impossible date kept")
            << u"SELECT declaration_date FROM presentation WHERE cip7 = '9021101'"_s
            << QVariant(u"29/11/2924"_s);
        QTest::newRow("abrogated presentation")
            << u"SELECT active FROM presentation WHERE cip7 = '9021101'"_s << QVariant(0);
        // The ¿ left in place of a lost apostrophe is stored as it stands.
        QTest::newRow("conversion loss kept")
            << u"SELECT substance FROM composition WHERE substance_code = '10042'"_s
            << QVariant(u"ÉTHYLSUCCINATE D¿ÉRYTHROMYCINE"_s);
        QTest::newRow("stray CR dropped")
            << u"SELECT condition FROM prescribing_condition WHERE cis = '90000031'"_s
            << QVariant(u"liste I"_s);
        QTest::newRow("ATC from CIS_MITM")
            << u"SELECT atc FROM specialty WHERE cis = '90000071'"_s << QVariant(u"B01AA03"_s);
        // The SA and FT lines of 90000031 must give a single link to METFORMINE, not two.
        QTest::newRow("SA and FT both resolved") << u"SELECT count(*) FROM cis_agent c JOIN agent a ON a.id "
                                                    u"= c.agent_id WHERE c.cis = '90000031' AND "
                                                    "a.name = 'METFORMINE'"_s
                                                 << QVariant(1);
        QTest::newRow("class through its substance") << u"SELECT count(*) FROM cis_agent c JOIN agent a ON "
                                                        u"a.id = c.agent_id WHERE c.cis = '90000071' AND "
                                                        "a.name = 'ANTIVITAMINES K'"_s
                                                     << QVariant(1);
        // The class must be reached even from the salt name that holds the ¿.
        QTest::newRow("class through a mangled salt name")
            << u"SELECT count(*) FROM cis_agent c JOIN agent a ON a.id = c.agent_id WHERE c.cis = '90000052' "
               u"AND "
               "a.name = 'MACROLIDES (SAUF SPIRAMYCINE)'"_s
            << QVariant(1);
        QTest::newRow("dosage text of the sample")
            << u"SELECT count(*) FROM dosage WHERE cis = '90000011'"_s << QVariant(2);
    }
    void sample_quirksRead()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        const QVariant found = valueIn(m_sampleDb, sql);
        // Doubles are compared as numbers so that text formatting plays no part. Everything else
        // is compared as text, which lets an integer 1 match "1".
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(found.toDouble(), expected.toDouble());
        else
            QCOMPARE(found.toString(), expected.toString());
    }

    void badLines_reportedAndSkipped()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        QVERIFY(druglibtest::copySample(folder));
        // CIS_CIP_bdpm.txt has 37 lines: the additions are lines 38 to 40.
        QVERIFY(
            druglibtest::appendTo(folder + u"/CIS_CIP_bdpm.txt"_s,
                                  "9000001\t9009901\tx\n90000011\t9001101\tdouble\n90009999\t9009902\tx\n"));
        QVERIFY(druglibtest::appendTo(folder + u"/CIS_bdpm.txt"_s, "90000099\t\r\n"));
        const ImportReport r = importBdpm(folder, dir.filePath(u"drugs.sqlite"_s));
        QVERIFY2(r.ok, qPrintable(r.error));
        // Still 37: all three appended presentation rows are refused, yet the import as a whole
        // succeeds.
        QCOMPARE(r.presentations, 37);
        QCOMPARE(r.skipped.size(), size_t(4));
        QStringList seen;
        for (const SkippedLine &s : r.skipped)
            seen.append(u"%1:%2:%3"_s.arg(s.file).arg(s.line).arg(s.reason));
        // Reports come file by file, each in line order. A duplicate CIP7 is refused rather than
        // replacing the first row, and a presentation whose specialty is unknown is refused too.
        QCOMPARE(seen, (QStringList{u"CIS_bdpm.txt:35:dénomination absente"_s,
                                    u"CIS_CIP_bdpm.txt:38:code CIS invalide « 9000001 »"_s,
                                    u"CIS_CIP_bdpm.txt:39:code CIP7 9001101 déjà lu plus haut"_s,
                                    u"CIS_CIP_bdpm.txt:40:spécialité 90009999 absente de CIS_bdpm.txt"_s}));
    }

    void builtInTables_usedWhenFolderHasNone()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        // The copy has no praxo- files.
        QVERIFY(druglibtest::copySample(folder, false));
        const QString db = dir.filePath(u"drugs.sqlite"_s);
        const ImportReport r = importBdpm(folder, db);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The interactions then come from tables flagged builtIn.
        QVERIFY(summaryOf(r, u"praxo-interactions.tsv"_s)->builtIn);
        // There is no summary for a dosage table at all, so the dosage table stays empty.
        QVERIFY(!summaryOf(r, u"praxo-posologies.tsv"_s));
        QVERIFY(valueIn(db, u"SELECT count(*) FROM interaction"_s).toInt() >= 10);
        QCOMPARE(valueIn(db, u"SELECT count(*) FROM dosage"_s).toInt(), 0);
    }

    void failedImport_keepsPreviousDatabase_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // empty: the file is removed
        QTest::addColumn<QString>("error");
        // Each case spoils one file of a folder whose first import succeeded.
        QTest::newRow("an HTML page instead of the specialties")
            << u"CIS_bdpm.txt"_s
            << QByteArray("<!DOCTYPE html>\n<html><body><p>Service indisponible</p></body></html>\n")
            << u"CIS_bdpm.txt ne semble pas être un fichier de la base publique des médicaments"_s;
        QTest::newRow("compositions cut to garbage")
            << u"CIS_COMPO_bdpm.txt"_s << QByteArray("90000011\tcomprimé\n9000\n\xff\xfe\n")
            << u"CIS_COMPO_bdpm.txt ne semble pas"_s;
        // An empty content means the file is only removed, so the import finds it missing.
        QTest::newRow("presentations missing")
            << u"CIS_CIP_bdpm.txt"_s << QByteArray() << u"Fichier manquant dans"_s;
        QTest::newRow("practice table with a wrong header")
            << u"praxo-interactions.tsv"_s << QByteArray("source\tT\t1\na\tb\tniveau\nX\tY\t8\n")
            << u"en-tête attendu"_s;
        QTest::newRow("practice table without its source")
            << u"praxo-interactions.tsv"_s
            << QByteArray("protagoniste_a\tprotagoniste_b\tniveau\trisque\nX\tY\t8\tr\n")
            << u"praxo-interactions.tsv ligne 1 : la première ligne doit donner la source de la table"_s;
        // A source line needs both a title and an edition.
        QTest::newRow("source without edition")
            << u"praxo-allergies.tsv"_s << QByteArray("source\tNos allergies\nterme\tcibles\nx\tY\n")
            << u"titre ou édition absent de la ligne « source »"_s;
        QTest::newRow("practice table with its header only")
            << u"praxo-interactions.tsv"_s
            << QByteArray("# vide\nsource\tT\t1\nprotagoniste_a\tprotagoniste_b\tniveau\trisque\tconduite\n")
            << u"praxo-interactions.tsv : aucune ligne utilisable, table refusée"_s;
        // A file of blank lines only counts as empty. This differs from a header with no rows,
        // which gives "aucune ligne utilisable".
        QTest::newRow("practice table of blank lines")
            << u"praxo-insuffisance-renale.tsv"_s << QByteArray("\r\n\r\n")
            << u"praxo-insuffisance-renale.tsv : fichier vide, table refusée"_s;
        QTest::newRow("dosage table with no row")
            << u"praxo-posologies.tsv"_s << QByteArray("source\tT\t1\ncis\tposologie\n")
            << u"praxo-posologies.tsv : aucune ligne utilisable"_s;
    }
    void failedImport_keepsPreviousDatabase()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        // The database sits in its own subfolder, so the end of the test can list exactly what the
        // import left there.
        const QString db = dir.filePath(u"base/drugs.sqlite"_s);
        QVERIFY(druglibtest::copySample(folder));
        QVERIFY(importBdpm(folder, db).ok);
        // The bytes of the good database are kept to show that the failed import did not touch
        // them.
        const QByteArray before = druglibtest::readBytes(db);
        QVERIFY(!before.isEmpty());

        // Removing first makes appendTo write a fresh file holding only the test content.
        QFile::remove(folder + u'/' + file);
        if (!content.isEmpty())
            QVERIFY(druglibtest::appendTo(folder + u'/' + file, content));
        const ImportReport r = importBdpm(folder, db);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        // The previous database must survive byte for byte.
        QCOMPARE(druglibtest::readBytes(db), before);
        // No working or backup file may be left beside it.
        QCOMPARE(QDir(dir.filePath(u"base"_s)).entryList(QDir::Files), QStringList{u"drugs.sqlite"_s});
    }

    // An empty table file cannot hold a header: refused like any other empty table.
    void practiceTable_zeroBytes_refused()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        QVERIFY(druglibtest::copySample(folder));
        QFile empty(folder + u"/praxo-grossesse.tsv"_s);
        // Truncating leaves a zero-byte praxo-grossesse.tsv in place of the copied one.
        QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        empty.close();
        const ImportReport r = importBdpm(folder, dir.filePath(u"drugs.sqlite"_s));
        QVERIFY(!r.ok);
        QVERIFY2(r.error.startsWith(u"praxo-grossesse.tsv : fichier vide, table refusée"_s),
                 qPrintable(r.error));
        // With no earlier import, a refused one leaves no database behind.
        QVERIFY(!QFile::exists(dir.filePath(u"drugs.sqlite"_s)));
    }

    void clinicalRows_keptToTheirLimits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("reason"); // empty: taken
        // The clearance must lie from 1 to 150 ml/min, and a comma decimal such as 45,5 is read.
        QTest::newRow("clearance at the lowest")
            << u"praxo-insuffisance-renale.tsv"_s << QByteArray("X\t1\t") << QString();
        QTest::newRow("clearance written with a comma")
            << u"praxo-insuffisance-renale.tsv"_s << QByteArray("X\t45,5\t") << QString();
        QTest::newRow("clearance at the highest")
            << u"praxo-insuffisance-renale.tsv"_s << QByteArray("X\t150\t") << QString();
        QTest::newRow("clearance above") << u"praxo-insuffisance-renale.tsv"_s << QByteArray("X\t151\t")
                                         << u"clairance « 151 » hors des valeurs admises (1 à 150 ml/min)"_s;
        // Non-whole values are compared against the bounds too, so 0,5 falls below 1.
        QTest::newRow("clearance below") << u"praxo-insuffisance-renale.tsv"_s << QByteArray("X\t0,5\t")
                                         << u"clairance « 0,5 » hors des valeurs admises (1 à 150 ml/min)"_s;
        QTest::newRow("clearance not a number") << u"praxo-insuffisance-renale.tsv"_s
                                                << QByteArray("X\tnan\t") << u"clairance invalide « nan »"_s;
        // A week must lie from 1 to 42.
        QTest::newRow("week 42") << u"praxo-grossesse.tsv"_s << QByteArray("X\tnote\t42") << QString();
        QTest::newRow("week 43") << u"praxo-grossesse.tsv"_s << QByteArray("X\tnote\t43")
                                 << u"semaine « 43 » hors des valeurs admises (1 à 42)"_s;
        QTest::newRow("level out of the four")
            << u"praxo-interactions.tsv"_s << QByteArray("X\tY\t5\trisque") << u"niveau inconnu « 5 »"_s;
    }
    void clinicalRows_keptToTheirLimits()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, row);
        QFETCH(QString, reason);
        const ClinicalTableInfo *info = nullptr;
        for (const ClinicalTableInfo &i : clinicalTableInfos())
            if (file == QLatin1String(i.fileName))
                info = &i;
        QVERIFY(info);
        ClinicalTables tables;
        // A valid first row goes before the tested one, so the table is never refused as empty.
        const QByteArray first = info->table == ClinicalTable::Interactions ? "Z\tZ\t8\tr"
                                 : info->table == ClinicalTable::Renal      ? "Z\t10\t"
                                                                            : "Z\tnote\t";
        const QByteArray content =
            "source\tT\t1\n" + QByteArray(info->columns) + "\n" + first + "\n" + row + "\n";
        const TableReadResult r = readClinicalTable(*info, content, tables);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.title, u"T"_s);
        QCOMPARE(r.rowLines.front(), 3);
        if (reason.isEmpty()) {
            QCOMPARE(r.rows, 2);
        } else {
            QCOMPARE(r.rows, 1);
            QCOMPARE(r.skipped.size(), size_t(1));
            QCOMPARE(r.skipped.front().line, 4);
            QCOMPARE(r.skipped.front().reason, reason);
        }
    }

    // Each table's source goes into the database; a copy of the sample is still the sample.
    void tableSources_recorded()
    {
        // Every table taken from the sample gives this one summary line.
        QCOMPARE(m_sample.clinicalTables, u"tables cliniques : échantillon livré avec Praxo"_s);
        // The per-table meta value holds three tab-separated parts: a kind, the title and the
        // edition.
        QCOMPARE(valueIn(m_sampleDb, u"SELECT value FROM meta WHERE key = 'table:praxo-grossesse.tsv'"_s)
                     .toString(),
                 u"échantillon\tÉchantillon livré avec Praxo\toctobre 2026"_s);
        QCOMPARE(valueIn(m_sampleDb, u"SELECT value FROM meta WHERE key = 'clinical_tables'"_s).toString(),
                 m_sample.clinicalTables);

        QTemporaryDir dir;
        const QString folder = dir.filePath(u"bdpm"_s);
        QVERIFY(druglibtest::copySample(folder, false));
        // The practice's own allergies table, its edition written in UTF-8 bytes.
        QVERIFY(druglibtest::appendTo(folder + u"/praxo-allergies.tsv"_s,
                                      "source\tAllergies du cabinet\t3e \xc3\xa9"
                                      "dition\nterme\tcibles\n"
                                      "augmentin\tAMOXICILLINE\n"));
        const ImportReport r = importBdpm(folder, dir.filePath(u"drugs.sqlite"_s));
        QVERIFY2(r.ok, qPrintable(r.error));
        // Tables supplied without a praxo- file still count as the sample.
        QVERIFY(summaryOf(r, u"praxo-classes.tsv"_s)->sample);
        QVERIFY(!summaryOf(r, u"praxo-allergies.tsv"_s)->sample);
        // Tables that share a source are grouped under one label, and the groups are separated by
        // " ; ".
        QCOMPARE(r.clinicalTables,
                 u"tables cliniques : classes, interactions, insuffisance rénale, grossesse : "
                 "échantillon livré avec Praxo ; allergies : Allergies du cabinet, 3e édition"_s);
    }

    // A database imported before the tables stated their source: their origin is unknown, never taken for
    // the practice's own.
    void olderDatabase_tablesOfUnknownOrigin()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"drugs.sqlite"_s);
        // A copy of the sample database, edited to look like one imported before the tables stated
        // their source.
        QVERIFY(QFile::copy(m_sampleDb, db));
        {
            QSqlDatabase older = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"older"_s);
            older.setDatabaseName(db);
            QVERIFY(older.open());
            QSqlQuery q(older);
            // The per-table source rows are removed, and the summary is set to the old wording.
            QVERIFY(q.exec(u"DELETE FROM meta WHERE key LIKE 'table:%'"_s));
            QVERIFY(q.exec(
                u"UPDATE meta SET value = 'tables cliniques livrées avec Praxo (échantillon)' WHERE key = "
                "'clinical_tables'"_s));
        }
        QSqlDatabase::removeDatabase(u"older"_s);
        // The session gets the copied file whatever base it asks for, and after ini it must have
        // that file open.
        VdlSession session([&](DrugBase) { return db; });
        session.ini(u"VCD"_s);
        QVERIFY(session.database().isOpen());
        // One line per table is expected, with tab-separated fields.
        const QStringList lines = session.clinicalTables().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        // Without a source row, a table's origin reads "inconnue", and the old summary is kept as
        // its description.
        QCOMPARE(lines.first(),
                 u"praxo-classes.tsv\tinconnue\ttables cliniques livrées avec Praxo (échantillon)\t"_s);
        // The name shown joins the import's name and the old table wording with an em dash.
        QCOMPARE(session.databaseName(),
                 u"Base publique des médicaments du 15/10/2026 (échantillon) — tables "
                 "cliniques livrées avec Praxo (échantillon)"_s);
    }

    void leftoversOfAKilledImport_removed()
    {
        QTemporaryDir dir;
        const QString db = dir.filePath(u"drugs.sqlite"_s);
        // A file named like an import's working file beside the target. A later import must remove
        // it.
        QVERIFY(druglibtest::appendTo(db + u".import-AbC123"_s, "half a database"));
        QVERIFY(importBdpm(QStringLiteral(PRAXO_SAMPLE_DIR), db).ok);
        // Afterwards only drugs.sqlite remains in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"drugs.sqlite"_s});
    }

    void progress_runsFromZeroToHundred()
    {
        QTemporaryDir dir;
        QList<int> percents;
        const ImportReport r = importBdpm(QStringLiteral(PRAXO_SAMPLE_DIR), dir.filePath(u"drugs.sqlite"_s),
                                          [&](const QString &, int percent) { percents.append(percent); });
        QVERIFY(r.ok);
        // Progress must start at 0 and end at 100.
        QCOMPARE(percents.first(), 0);
        QCOMPARE(percents.last(), 100);
        // Each step must be at least the one before; equal steps are allowed.
        for (qsizetype i = 1; i < percents.size(); ++i)
            QVERIFY(percents.at(i) >= percents.at(i - 1));
    }
};

QTEST_GUILESS_MAIN(TestDruglibImport)
#include "tst_druglibimport.moc"
