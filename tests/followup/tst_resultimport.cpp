// Result files filed into real practices, on SQLite and PostgreSQL: the patient matched or left to the
// doctor, the memo text and series written in one transaction, no report filed twice, files put away only
// after.
#include "LabFiles.h"
#include "TestEnvironment.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/Table.h"
#include "followup/FollowupTables.h"
#include "followup/PatientMatch.h"
#include "followup/ResultImport.h"
#include "followup/ResultInbox.h"
#include "notes/MeasurementSeries.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTextStream>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace praxo;
using namespace praxo::followup;
using data::Engine;
using test::labFile;
using test::LabHeader;
using test::labReport;

// Runs every test once per database engine, each on a fresh temporary home and database holding
// the eight Practice patients and an empty inbox folder. Tests drop lab files into the inbox, then
// either run importResultFolder, which files what it can and writes a French report, or scan a
// ResultInbox and file chosen reports into chosen records as the doctor would. They then check the
// report text, the ANTE memo, the series in stat and SUIVI, the RESULTATS rows and which files
// went to the archive folder. The metatype declaration lets LabHeader serve as a QTest data
// column.
Q_DECLARE_METATYPE(praxo::test::LabHeader)

namespace {

// One row of the practice's patient table as addPatient writes it: number is the file number, day,
// month and year the birth date, and an empty ss stores no insurance number.
struct Patient
{
    double number;
    QString nom, prenom;
    int day, month, year;
    QString ss;
};

// The practice every test starts from: namesakes told apart by their birth dates, a parent and a child
// under one insurance number, a patient recorded twice.
const QList<Patient> Practice{
    {1, u"DUPONT"_qs, u"Marie"_qs, 12, 3, 1950, u"2500375123456-12"_qs},
    {2, u"DUPONT"_qs, u"Marie"_qs, 4, 7, 1982, QString()},
    {3, u"LE GALL"_qs, u"Hervé"_qs, 1, 1, 1960, QString()},
    {4, u"MARTIN"_qs, u"Léa"_qs, 5, 5, 2015, u"1800575111222-33"_qs},
    {5, u"MARTIN"_qs, u"Paul"_qs, 10, 10, 1980, u"1800575111222-33"_qs},
    {6, u"DURAND"_qs, u"Anne"_qs, 2, 2, 1970, QString()},
    {7, u"DURAND"_qs, u"Anne"_qs, 2, 2, 1970, QString()},
    {8, u"LEFÈVRE-DURAND"_qs, u"Hélène"_qs, 20, 11, 1945, u"2451175999888-77"_qs},
};

// Builds a header naming one patient; each field not passed keeps LabHeader's default, which in
// these tests names LABORATOIRE DES LILAS and a sample taken on 12/03/2025.
LabHeader headerFor(const QString &nom, const QString &prenom, const QString &birth, const QString &ss = {})
{
    LabHeader h;
    h.nom = nom;
    h.prenom = prenom;
    h.birth = birth;
    h.ss = ss;
    return h;
}

} // namespace

class ResultImportTest : public QObject
{
    Q_OBJECT

public:
    // main runs this class through execOnBothEngines, which has to supply the engine here.
    explicit ResultImportTest(Engine engine) : m_engine(engine) {}

private:
    Engine m_engine;
    std::unique_ptr<test::TemporaryHome> m_home;
    std::unique_ptr<data::Database> m_db;
    // Fixed at 20 March 2025, 08:45, so every filing stamp reads 20/03/2025 08:45:00 and two-digit
    // years resolve against a known today.
    platform::FixedClock m_clock{QDateTime(QDate(2025, 3, 20), QTime(8, 45))};
    // Set by init under the practice folder; the folder's name holds an accent and a blank.
    QString m_inbox;

    // Inserts one patient row, filling the name fields both separately and joined by one blank, so
    // DUPONT and Marie also give NomPrénom 'DUPONT Marie'.
    void addPatient(const Patient &p)
    {
        data::Table id(*m_db, patients::practiceTable(patients::tables::Donnees));
        id.open();
        id.insert();
        id.setValue(u"Nom"_qs, p.nom);
        id.setValue(u"Prénom"_qs, p.prenom);
        id.setValue(u"NomPrénom"_qs, p.nom + u' ' + p.prenom);
        id.setValue(patients::FileNumber, p.number);
        id.setValue(u"Jour"_qs, p.day);
        id.setValue(u"Mois"_qs, p.month);
        id.setValue(u"Année"_qs, p.year);
        id.setValue(u"SS"_qs, p.ss);
        id.post();
    }

    // Reads one field of the row with this file number in the given table. The sentinel for a
    // missing row lets a test tell 'no row was written' apart from 'row with an empty field',
    // which QString() stands for.
    QString stored(const QString &table, const QString &field, double number)
    {
        data::Table t(*m_db, patients::practiceTable(table));
        t.open();
        if (!t.locate(patients::FileNumber, number))
            return u"<aucun enregistrement>"_qs;
        return t.text(field);
    }

    // Counts the RESULTATS rows: each filed report adds one, and a report skipped as already filed
    // adds none.
    int filedCount()
    {
        QSqlQuery q = m_db->query();
        q.exec(u"SELECT COUNT(*) FROM "_qs + data::Database::quote(patients::tables::Resultats));
        q.next();
        return q.value(0).toInt();
    }

    // Writes a file straight into the inbox; the name may include a subfolder, such as the archive
    // folder, which must then already exist.
    void drop(const QString &name, const QByteArray &bytes)
    {
        QFile f(QDir(m_inbox).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Lists files only, not folders, of the inbox or of one of its subfolders, sorted by name so
    // that comparisons with fixed lists hold.
    QStringList inboxFiles(const QString &sub = {})
    {
        return QDir(sub.isEmpty() ? m_inbox : QDir(m_inbox).filePath(sub)).entryList(QDir::Files, QDir::Name);
    }

    // Runs the whole automatic import of the inbox and captures its report in a string. In these
    // tests the status is 0 when everything was filed or skipped, and 1 when a file was refused or
    // a report ended in error.
    std::pair<int, QString> runImport()
    {
        QString text;
        QTextStream out(&text);
        const int status = importResultFolder(*m_db, m_inbox, m_home->practice(), m_clock, out);
        return {status, text};
    }

    // Scans the inbox without filing anything, leaving the test to file reports one by one; a
    // failed scan only warns, and the test then checks what files() holds.
    std::unique_ptr<ResultInbox> scanned()
    {
        auto inbox = std::make_unique<ResultInbox>(*m_db, m_clock, ResultSeriesMap::builtIn());
        QString error;
        if (!inbox->scan(m_inbox, &error))
            qWarning("%s", qPrintable(error));
        return inbox;
    }

    // Used to prove that a report's heading appears once in a memo after repeated runs.
    static int occurrences(const QString &text, const QString &part) { return int(text.count(part)); }

    // Reads a sample file from the lab files folder fixed at build time; a missing fixture stops
    // the whole test program, not just one test.
    static QByteArray labFixture(const QString &name)
    {
        QFile f(QStringLiteral(PRAXO_LAB_FILES "/") + name);
        if (!f.open(QIODevice::ReadOnly))
            qFatal("fixture %s missing", qPrintable(name));
        return f.readAll();
    }

private Q_SLOTS:
    // Each test gets its own home, database and inbox, so no filing of one test reaches another;
    // PostgreSQL runs are skipped when no server URL is set.
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        m_db = std::make_unique<data::Database>(data::DatabaseUrl::parse(
            test::freshDatabaseUrl(m_engine, m_home->path(), u"tst_resultimport"_qs)));
        // The practice tables must exist before addPatient writes into Donnees.
        m_db->createSchema(patients::practiceTables());
        for (const Patient &p : Practice)
            addPatient(p);
        m_inbox = m_home->practice() + u"/résultats reçus"_qs;
        QDir().mkpath(m_inbox);
    }

    void cleanup()
    {
        // The database is released before the home whose path its URL was built from.
        m_db.reset();
        m_home.reset();
    }

    // Each row gives a report header, the file numbers the matcher should propose in ascending
    // order, and the start of the reason it gives; an empty reason means the match must give none.
    void matching_data()
    {
        QTest::addColumn<LabHeader>("header");
        QTest::addColumn<QList<double>>("candidates");
        QTest::addColumn<QString>("reason");

        // Patients 1 and 2 share both names; only the birth date selects 2.
        QTest::newRow("namesake told apart by the birth date")
            << headerFor(u"DUPONT"_qs, u"Marie"_qs, u"04/07/1982"_qs) << QList<double>{2} << QString();
        QTest::newRow("the other namesake")
            << headerFor(u"DUPONT"_qs, u"Marie"_qs, u"12/03/1950"_qs) << QList<double>{1} << QString();
        // With today in 2025, the year 50 resolves to 1950; name case does not matter.
        QTest::newRow("two-digit year")
            << headerFor(u"Dupont"_qs, u"MARIE"_qs, u"12/03/50"_qs) << QList<double>{1} << QString();
        // 'Legall' must match 'LE GALL' and 'HERVE' must match 'Hervé', so blanks, case and
        // accents are ignored in the comparison.
        QTest::newRow("case, accents and blanks ignored")
            << headerFor(u"Legall"_qs, u"HERVE"_qs, u"01/01/1960"_qs) << QList<double>{3} << QString();
        QTest::newRow("hyphen and accents") << headerFor(u"LEFEVRE DURAND"_qs, u"helene"_qs, u"20/11/1945"_qs)
                                            << QList<double>{8} << QString();
        // The name is not patient 8's, yet the insurance number, written with blanks instead of a
        // hyphen, together with date and first name, finds her.
        QTest::newRow("birth name, same number, date and first name")
            << headerFor(u"MARTINEZ"_qs, u"Hélène"_qs, u"20/11/1945"_qs, u"2 45 11 75 999 888 77"_qs)
            << QList<double>{8} << QString();
        // Same header, but the number differs in its last digits, so nothing links it to patient 8
        // and the unmatched name leaves no candidate.
        QTest::newRow("number whose key differs")
            << headerFor(u"MARTINEZ"_qs, u"Hélène"_qs, u"20/11/1945"_qs, u"2451175999888 76"_qs)
            << QList<double>{} << u"aucun patient du cabinet"_qs;
        // Patients 4 and 5 share this number; the birth date and first name leave only the child,
        // 4.
        QTest::newRow("child under a parent's number")
            << headerFor(u"MARTIN"_qs, u"Léa"_qs, u"05/05/2015"_qs, u"1800575111222 33"_qs)
            << QList<double>{4} << QString();
        // A twin not in the practice carries the same number and birth date as his sister.
        QTest::newRow("twin not in the practice")
            << headerFor(u"MARTIN"_qs, u"Léo"_qs, u"05/05/2015"_qs, u"1800575111222 33"_qs) << QList<double>{}
            << u"aucun patient du cabinet"_qs;
        // Patients 6 and 7 are identical records, so both are proposed and the reason asks the
        // doctor to choose.
        QTest::newRow("recorded twice") << headerFor(u"DURAND"_qs, u"Anne"_qs, u"02/02/1970"_qs)
                                        << QList<double>{6, 7} << u"2 patients du cabinet correspondent"_qs;
        QTest::newRow("not in the practice") << headerFor(u"BERNARD"_qs, u"Jean"_qs, u"01/01/1990"_qs)
                                             << QList<double>{} << u"aucun patient du cabinet"_qs;
        // Even with patient 1's number, a header without a birth date gets no candidate.
        QTest::newRow("no birth date")
            << headerFor(u"DUPONT"_qs, u"Marie"_qs, QString(), u"2500375123456 12"_qs) << QList<double>{}
            << u"date de naissance absente"_qs;
        // A name and the right date are not enough: without a first name nothing is proposed.
        QTest::newRow("name only, right date") << headerFor(u"DUPONT"_qs, QString(), u"12/03/1950"_qs)
                                               << QList<double>{} << u"ni nom et prénom"_qs;
    }

    void matching()
    {
        QFETCH(LabHeader, header);
        QFETCH(QList<double>, candidates);
        QFETCH(QString, reason);
        // Parses a one-report file built from the row's header. The matcher is given every report
        // through prepare before match is asked.
        const ResultFileContents f = readResultText(labFile({labReport(header, {}, {})}), m_clock.today());
        QCOMPARE(f.reports.size(), 1);
        PatientMatcher matcher(*m_db);
        matcher.prepare({&f.reports[0]});
        const PatientMatch m = matcher.match(f.reports[0]);
        QList<double> numbers;
        for (const KnownPatient &p : m.candidates)
            numbers << p.number;
        // The candidates are sorted so that the check does not depend on the order the matcher
        // returns them in.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, candidates);
        // Only the start of the reason is compared, since the text may go on with details; an
        // empty expectation demands an empty reason.
        if (reason.isEmpty())
            QCOMPARE(m.reason, QString());
        else
            QVERIFY2(m.reason.startsWith(reason), qPrintable(m.reason));
    }

    // Patient 9, added by the test, is known by a used name and first name (BLANC Mimi) and by a
    // birth name and birth first names (ROUX, Émilie Anne). matchedBy says which name found the
    // patient, and stays empty when the used name and first name did.
    void matching_byBirthName_saysWhichNameMatched_data()
    {
        QTest::addColumn<LabHeader>("header");
        QTest::addColumn<QList<double>>("candidates");
        QTest::addColumn<QString>("matchedBy");
        QTest::newRow("birth name, first birth first name")
            << headerFor(u"Roux"_qs, u"Emilie"_qs, u"03/04/1970"_qs) << QList<double>{9}
            << u"par le nom de naissance « ROUX »"_qs;
        QTest::newRow("birth name, first name used")
            << headerFor(u"ROUX"_qs, u"Mimi"_qs, u"03/04/1970"_qs) << QList<double>{9}
            << u"par le nom de naissance « ROUX »"_qs;
        QTest::newRow("name used, first name at birth")
            << headerFor(u"BLANC"_qs, u"Émilie"_qs, u"03/04/1970"_qs) << QList<double>{9}
            << u"par le nom « BLANC »"_qs;
        QTest::newRow("name used: nothing to say")
            << headerFor(u"BLANC"_qs, u"Mimi"_qs, u"03/04/1970"_qs) << QList<double>{9} << QString();
        // The birth name with the wrong year finds nothing, because the date is still required.
        QTest::newRow("birth name, another date")
            << headerFor(u"ROUX"_qs, u"Émilie"_qs, u"03/04/1971"_qs) << QList<double>{} << QString();
        // Only the first of the birth first names counts, so Anne does not match.
        QTest::newRow("second first name at birth is no first name")
            << headerFor(u"ROUX"_qs, u"Anne"_qs, u"03/04/1970"_qs) << QList<double>{} << QString();
        // The unknown name 'X' still matches by the insurance number, which differs from patient
        // 9's stored one only by a blank in place of the hyphen.
        QTest::newRow("by the number")
            << headerFor(u"X"_qs, u"Mimi"_qs, u"03/04/1970"_qs, u"2700469123456 12"_qs) << QList<double>{9}
            << u"par le numéro de sécurité sociale"_qs;
    }
    void matching_byBirthName_saysWhichNameMatched()
    {
        QFETCH(LabHeader, header);
        QFETCH(QList<double>, candidates);
        QFETCH(QString, matchedBy);
        // Added for each row, after init's eight patients, then given a birth name and birth first
        // names on the same row.
        addPatient({9, u"BLANC"_qs, u"Mimi"_qs, 3, 4, 1970, u"2700469123456-12"_qs});
        data::Table id(*m_db, patients::practiceTable(patients::tables::Donnees));
        id.open();
        QVERIFY(id.locate(patients::FileNumber, 9));
        id.setValue(patients::fields::NomNaissance, u"ROUX"_qs);
        id.setValue(patients::fields::PrenomsNaissance, u"Émilie Anne"_qs);
        id.post();

        const ResultFileContents f = readResultText(labFile({labReport(header, {}, {})}), m_clock.today());
        QCOMPARE(f.reports.size(), 1);
        PatientMatcher matcher(*m_db);
        matcher.prepare({&f.reports[0]});
        const PatientMatch m = matcher.match(f.reports[0]);
        QList<double> numbers;
        for (const KnownPatient &p : m.candidates)
            numbers << p.number;
        QCOMPARE(numbers, candidates);
        // startsWith on an empty expectation always passes, so the next check makes an empty
        // expectation demand an empty matchedBy and a non-empty one demand some text.
        QVERIFY2(m.matchedBy.startsWith(matchedBy), qPrintable(m.matchedBy));
        QCOMPARE(m.matchedBy.isEmpty(), matchedBy.isEmpty());
    }

    // Patient 1, whom a default LabHeader names, already has a results memo. The file adds a
    // clearance line to the shared results and is filed, and the archive already holds a file of
    // the same name.
    void import_filesTextSeriesAndRecord_thenPutsTheFileAway()
    {
        // The patient's results memo already holds a line typed by hand, without a line break after it.
        {
            data::Table ante(*m_db, patients::practiceTable(patients::tables::Ante));
            ante.open();
            ante.insert();
            ante.setValue(patients::FileNumber, 1.0);
            ante.setValue(fields::Bilans, u"HB:13 g/l"_qs);
            ante.post();
        }
        // The shared lines give the glucose, haemoglobin and ASAT results seen in the memo below;
        // clearance is the one value here stored without a date.
        QStringList lab = test::glucoseAndHaemoglobin();
        lab << u"RES|Clairance de la créatinine|CLCR|N|64|ml/min|60||N|F|"_qs;
        // ISO-8859-1, as most laboratories still write.
        drop(u"CR-0042.hpr"_qs, labFile({labReport(LabHeader(), {u"Biologie médicale"_qs}, lab)}).toLatin1());
        // A file of the same name already put away is never replaced.
        QDir(m_inbox).mkdir(ResultInbox::archiveFolderName());
        // Its name clashes with the incoming file's, which is stored below as 'CR-0042 (2).hpr'
        // while this file keeps its content.
        drop(ResultInbox::archiveFolderName() + u"/CR-0042.hpr"_qs, "ancien");

        const auto [status, report] = runImport();
        QCOMPARE(status, 0);
        // Out-of-range values are listed with their flag and normal range, and only the series
        // that received a value are named, so neither GB nor ASAT appears.
        QVERIFY2(report.contains(
                     u"Classés (1) :\n  CR-0042.hpr : DUPONT Marie, né(e) le 12/03/1950 ; prélèvement du "
                     u"12/03/2025, LABORATOIRE DES LILAS → DUPONT Marie, né(e) le 12/03/1950, dossier "
                     u"n° 1 ; séries : Glycémies, Hb, Clearance\n"
                     u"    Hors limites : Glycémie à jeun 1,32 g/l H (0,70 - 1,10) ; Hémoglobine 11,2 "
                     u"g/dl L (12,0 - 16,0)\n"_qs),
                 qPrintable(report));
        QVERIFY2(report.contains(u"Fichiers rangés dans « archivés » : 1 ; restés dans le dossier : 0"_qs),
                 qPrintable(report));

        // The memo gains, in order: the sample date, a blank line, the lab and request, the
        // out-of-range summary, the free text, a blank line, then one line per result with its
        // range and flag, each line ended by CRLF.
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 1),
                 // The memos' line rule: a text not ended by a line break takes the heading's empty line as
                 // its own.
                 u"HB:13 g/l\r\n12/03/2025\r\n\r\n"
                 u"Compte rendu de LABORATOIRE DES LILAS, demande n° 250312-0042\r\n"
                 u"Hors limites : Glycémie à jeun 1,32 g/l H (0,70 - 1,10) ; Hémoglobine 11,2 g/dl L (12,0 - "
                 u"16,0)\r\n"
                 u"Biologie médicale\r\n\r\nRésultats :\r\n"
                 u"Glycémie à jeun : 1,32 g/l (0,70 - 1,10) H soit 7,33 mmol/l\r\n"
                 u"Hémoglobine : 11,2 g/dl (12,0 - 16,0) L\r\n"
                 u"Contrôle conseillé dans 3 mois\r\n"
                 u"ASAT : 25 UI/l (5 - 35)\r\n"
                 u"Clairance de la créatinine : 64 ml/min (> 60)\r\n"_qs);
        // Each series holds date and value pairs, each followed by a bare CR, with the value
        // written using a dot: 1,32 becomes 1.32 and 11,2 becomes 112.
        QCOMPARE(stored(u"stat"_qs, u"Glycémies"_qs, 1), u"12/03/2025\r1.32\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"12/03/2025\r112\r"_qs);
        // No result feeds GB, so that field of the existing row stays empty.
        QCOMPARE(stored(u"stat"_qs, u"GB"_qs, 1), QString());
        // Clearance holds the bare value with no date, unlike the other series.
        QCOMPARE(stored(u"stat"_qs, fields::Clearance, 1), u"64"_qs);
        // Nothing went to the namesake.
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 2), u"<aucun enregistrement>"_qs);

        // One RESULTATS row records the lab code and name, request number, sample date, file
        // number, source file name and filing time; later tests' 'already filed' messages quote
        // these same details.
        QCOMPARE(filedCount(), 1);
        QSqlQuery q = m_db->query();
        q.exec(u"SELECT \"Laboratoire\", \"N°Demande\", \"Date prélèvement\", \"N°Dossier\", \"Fichier\", "
               u"\"Classé le\" FROM \"RESULTATS\""_qs);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"LAB01 LABORATOIRE DES LILAS"_qs);
        QCOMPARE(q.value(1).toString(), u"250312-0042"_qs);
        QCOMPARE(q.value(2).toDate(), QDate(2025, 3, 12));
        QCOMPARE(q.value(3).toDouble(), 1.0);
        QCOMPARE(q.value(4).toString(), u"CR-0042.hpr"_qs);
        QCOMPARE(q.value(5).toString(), u"20/03/2025 08:45:00"_qs);

        // The inbox is now empty: the file went to the archive under a new name, and the older
        // archived file kept its bytes.
        QCOMPARE(inboxFiles(), QStringList());
        QCOMPARE(inboxFiles(ResultInbox::archiveFolderName()),
                 (QStringList{u"CR-0042 (2).hpr"_qs, u"CR-0042.hpr"_qs}));
        QFile old(QDir(m_inbox).filePath(ResultInbox::archiveFolderName() + u"/CR-0042.hpr"_qs));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("ancien"));
    }

    // One file holds three reports: patient 1's default one, a stranger (request 0043) and the
    // duplicate record's (0044). An empty file and a PDF sit beside it, and only the first report
    // can be filed automatically.
    void import_leavesWhatTheDoctorMustDecide()
    {
        LabHeader stranger = headerFor(u"BERNARD"_qs, u"Jean"_qs, u"01/01/1990"_qs);
        stranger.request = u"0043"_qs;
        LabHeader twice = headerFor(u"DURAND"_qs, u"Anne"_qs, u"02/02/1970"_qs);
        twice.request = u"0044"_qs;
        drop(u"lot.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin()),
                                     labReport(stranger, {u"Numération normale."_qs}, {}),
                                     labReport(twice, {u"Ionogramme normal."_qs}, {})})
                                .toUtf8());
        drop(u"vide.hpr"_qs, QByteArray());
        // Eleven bytes including two NULs; the report below refuses it as binary.
        drop(u"scan.pdf"_qs, QByteArray("%PDF-1.4\n\0\0", 11));

        auto [status, report] = runImport();
        QCOMPARE(status, 1); // two files refused
        QVERIFY2(report.contains(u"Classés (1) :\n  lot.hpr : DUPONT Marie"_qs), qPrintable(report));
        QVERIFY2(
            report.contains(u"En attente du médecin (2) :\n"
                            u"  lot.hpr : BERNARD Jean, né(e) le 01/01/1990 ; prélèvement du 12/03/2025, "
                            u"LABORATOIRE DES LILAS : aucun patient du cabinet"_qs),
            qPrintable(report));
        QVERIFY2(report.contains(
                     u"  lot.hpr : DURAND Anne, né(e) le 02/02/1970 ; prélèvement du 12/03/2025, "
                     u"LABORATOIRE DES LILAS : 2 patients du cabinet correspondent : choisissez le bon\n"_qs),
                 qPrintable(report));
        QVERIFY2(report.contains(u"Refusés (2) :\n"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"  scan.pdf : fichier binaire"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"  vide.hpr : fichier vide : aucun compte rendu\n"_qs), qPrintable(report));
        // lot.hpr stays because two of its reports still wait, and the two refused files stay too,
        // three in all.
        QVERIFY2(report.contains(u"restés dans le dossier : 3"_qs), qPrintable(report));
        QCOMPARE(inboxFiles(), (QStringList{u"lot.hpr"_qs, u"scan.pdf"_qs, u"vide.hpr"_qs}));
        // Neither duplicate record received anything.
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 6), u"<aucun enregistrement>"_qs);

        // Run again: the report filed is recognised and skipped, the others still wait.
        std::tie(status, report) = runImport();
        QVERIFY2(report.contains(
                     u"Déjà classés (1) :\n  lot.hpr : DUPONT Marie, né(e) le 12/03/1950 ; prélèvement "
                     u"du 12/03/2025, LABORATOIRE DES LILAS : déjà classé le 20/03/2025 08:45:00 dans "
                     u"le dossier n° 1, ignoré\n"_qs),
                 qPrintable(report));
        // Nothing is newly filed, and the memo still holds one copy of the heading.
        QVERIFY(!report.contains(u"Classés ("_qs));
        QCOMPARE(occurrences(stored(u"ANTE"_qs, fields::Bilans, 1), u"Compte rendu de"_qs), 1);

        // The doctor chooses the patients in the window; once every report is filed, the file goes away.
        auto inbox = scanned();
        InboxFile *lot = nullptr;
        for (InboxFile &f : inbox->files())
            if (f.name == u"lot.hpr"_qs)
                lot = &f;
        QVERIFY(lot);
        QCOMPARE(lot->reports.size(), 3);
        QCOMPARE(lot->reports[0].state, InboxReport::State::AlreadyFiled);
        QCOMPARE(lot->reports[2].match.candidates.size(), 2);
        QVERIFY(!lot->done());
        // file takes the file, the report's index in it and the chosen file number; the doctor
        // puts the stranger's report into 5 and the duplicate's report into 7.
        QCOMPARE(inbox->file(*lot, 1, 5), ResultFiler::Outcome::Filed);
        QCOMPARE(inbox->file(*lot, 2, 7), ResultFiler::Outcome::Filed);
        // done() turns true once the last waiting report is filed, and archive then moves lot.hpr
        // out of the inbox.
        QVERIFY(lot->done());
        QString error;
        QVERIFY(inbox->archive(*lot, &error));
        QCOMPARE(inboxFiles(), (QStringList{u"scan.pdf"_qs, u"vide.hpr"_qs}));
        QVERIFY(stored(u"ANTE"_qs, fields::Bilans, 5).contains(u"Numération normale."_qs));
        QVERIFY(stored(u"ANTE"_qs, fields::Bilans, 7).contains(u"Ionogramme normal."_qs));
        // Record 6, the other duplicate, stays untouched; RESULTATS now holds the three reports of
        // lot.hpr.
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 6), u"<aucun enregistrement>"_qs);
        QCOMPARE(filedCount(), 3);
    }

    // A filing that committed while its file was never moved must be recognised as filed on the
    // next run, with only the move done again.
    void crashBetweenFilingAndMove_reportSkippedThenFilePutAway()
    {
        drop(u"CR.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());
        {
            // The filing commits, then the program stops before the file is moved.
            auto inbox = scanned();
            QCOMPARE(inbox->files().size(), 1);
            // Files report 0 of the only file into patient 1; the inbox is then destroyed without
            // archive, so CR.hpr stays in place.
            QCOMPARE(inbox->file(inbox->files()[0], 0, 1), ResultFiler::Outcome::Filed);
        }
        QCOMPARE(inboxFiles(), QStringList{u"CR.hpr"_qs});

        // The move fails this time too: "archivés" is taken by a file, so no folder can be made there.
        drop(ResultInbox::archiveFolderName(), "pas un dossier");
        auto [status, report] = runImport();
        QCOMPARE(status, 1);
        QVERIFY2(report.contains(u"Déjà classés (1) :"_qs), qPrintable(report));
        // Status 1 comes from the failed move; nothing was filed a second time.
        QVERIFY2(report.contains(u"Erreurs (1) :\n  CR.hpr : classé, mais non rangé dans « archivés »"_qs),
                 qPrintable(report));
        // Removing the blocking file lets the next run create the archive folder.
        QVERIFY(QFile::remove(QDir(m_inbox).filePath(ResultInbox::archiveFolderName())));

        std::tie(status, report) = runImport();
        QCOMPARE(status, 0);
        QVERIFY2(report.contains(u"Déjà classés (1) :"_qs), qPrintable(report));
        QCOMPARE(inboxFiles(), QStringList());
        QCOMPARE(inboxFiles(ResultInbox::archiveFolderName()), QStringList{u"CR.hpr"_qs});
        // After three runs, patient 1's memo, Hb series and RESULTATS still hold a single filing.
        const QString memo = stored(u"ANTE"_qs, fields::Bilans, 1);
        QCOMPARE(occurrences(memo, u"Compte rendu de"_qs), 1);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"12/03/2025\r112\r"_qs);
        QCOMPARE(filedCount(), 1);
    }

    // The same report arrives twice under different names, once as CRLF UTF-8 and once as LF
    // windows-1252. Only one copy is filed, the other is recognised as already filed, and both
    // files go to the archive.
    void twoCopiesInTheInbox_filedOnce()
    {
        const QByteArray bytes =
            labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8();
        drop(u"a.hpr"_qs, bytes);
        QString copy = labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())});
        // With line ends changed to LF, the bytes differ from a.hpr's even apart from the
        // encoding.
        copy.replace(u"\r\n"_qs, u"\n"_qs);
        QStringEncoder windows("windows-1252");
        drop(u"b.hpr"_qs, windows.encode(copy)); // the same report sent again in another encoding
        const auto [status, report] = runImport();
        QCOMPARE(status, 0);
        QVERIFY2(report.contains(u"Classés (1) :"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"Déjà classés (1) :"_qs), qPrintable(report));
        QCOMPARE(inboxFiles(ResultInbox::archiveFolderName()), (QStringList{u"a.hpr"_qs, u"b.hpr"_qs}));
        QCOMPARE(occurrences(stored(u"ANTE"_qs, fields::Bilans, 1), u"Compte rendu de"_qs), 1);
        QCOMPARE(filedCount(), 1);
    }

    // A second report with the same lab, request and date but other results is not skipped: it
    // waits, and filing it needs the doctor's explicit consent.
    void sameRequestDifferentContent_waitsForTheDoctor()
    {
        drop(u"partiel.hpr"_qs,
             labFile({labReport(LabHeader(), {}, {u"RES|Hémoglobine|HB|N|11,2|g/dl|12|16|L|P|"_qs})})
                 .toUtf8());
        QCOMPARE(runImport().first, 0);
        drop(u"complet.hpr"_qs, labFile({labReport(LabHeader(), {},
                                                   {u"RES|Hémoglobine|HB|N|11,2|g/dl|12|16|L|F|"_qs,
                                                    u"RES|Leucocytes|LEUCO|N|7,5|G/l|4|10||F|"_qs})})
                                    .toUtf8());
        const auto [status, report] = runImport();
        QCOMPARE(status, 0);
        QVERIFY2(report.contains(
                     u"En attente du médecin (1) :\n  complet.hpr : DUPONT Marie, né(e) le 12/03/1950 ; "
                     u"prélèvement du 12/03/2025, LABORATOIRE DES LILAS : un autre compte rendu de même "
                     u"laboratoire, numéro de demande et date a été classé le 20/03/2025 08:45:00 dans le "
                     u"dossier n° 1 : celui-ci en diffère (résultats complétés ou corrigés ?)"_qs),
                 qPrintable(report));
        QCOMPARE(inboxFiles(), QStringList{u"complet.hpr"_qs});

        auto inbox = scanned();
        InboxFile &f = inbox->files()[0];
        // Without the fourth argument, file throws DataError and writes nothing, as filedCount
        // shows.
        QVERIFY_THROWS_EXCEPTION(data::DataError, inbox->file(f, 0, 1));
        QCOMPARE(filedCount(), 1);
        // The doctor, told so, files it too.
        QCOMPARE(inbox->file(f, 0, 1, true), ResultFiler::Outcome::Filed);
        QCOMPARE(filedCount(), 2);
        // The complete report's 7,5 G/l is stored as 7500.
        QCOMPARE(stored(u"stat"_qs, u"GB"_qs, 1), u"12/03/2025\r7500\r"_qs);
    }

    // A correction filed into the same record replaces the first filing's value on the sample date
    // in each series and leaves other values alone; the first report's text stays, marked as
    // replaced.
    void correctedReport_replacesTheFirstFilingsValues()
    {
        // Only the sample date differs from the default header, so all three files share the lab
        // and request.
        LabHeader first;
        first.sampled = u"16/03/2025"_qs;
        drop(u"premier.hpr"_qs, labFile({labReport(first, {u"Premier envoi."_qs},
                                                   {u"RES|Hémoglobine|HB|N|12,1|g/dl|12|16||F|"_qs,
                                                    u"RES|Leucocytes|LEUCO|N|7,5|G/l|4|10||F|"_qs})})
                                    .toUtf8());
        QCOMPARE(runImport().first, 0);
        // A value of another report, of the same date, is not the first filing's.
        {
            data::Table stat(*m_db, patients::practiceTable(patients::tables::Stat));
            stat.open();
            QVERIFY(stat.locate(patients::FileNumber, 1));
            // A manual Hb value of 125 on the next day, which the correction must leave alone.
            notes::appendSeriesEntry(stat, u"Hb"_qs, QDate(2025, 3, 17), u"125"_qs);
        }
        drop(u"corrige.hpr"_qs, labFile({labReport(first, {u"Envoi corrigé."_qs},
                                                   {u"RES|Hémoglobine|HB|N|12,4|g/dl|12|16||F|"_qs,
                                                    u"RES|Leucocytes|LEUCO|N|7,5|G/l|4|10||F|"_qs})})
                                    .toUtf8());
        // corrige.hpr is the only file in the inbox, since the run above archived premier.hpr.
        auto inbox = scanned();
        InboxFile &f = inbox->files()[0];
        QCOMPARE(f.name, u"corrige.hpr"_qs);
        // The question says what "Oui" does.
        const QString question = filingQuestion(f.reports[0], *inbox->matcher().patient(1));
        QVERIFY2(question.contains(u"dans ce dossier : celui-ci le remplace dans les séries, et le texte du "
                                   u"premier reste dans « Bilans », marqué comme remplacé."_qs),
                 qPrintable(question));
        QCOMPARE(inbox->file(f, 0, 1, true), ResultFiler::Outcome::Filed);
        // One value per series on the sample date: the corrected one, in the first one's place.
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"16/03/2025\r124\r17/03/2025\r125\r"_qs);
        // Leucocytes, unchanged at 7500, still appear as one entry, not two.
        QCOMPARE(stored(u"stat"_qs, u"GB"_qs, 1), u"16/03/2025\r7500\r"_qs);
        // Both texts stay; the first says it was replaced.
        const QString bilans = stored(u"ANTE"_qs, fields::Bilans, 1);
        QVERIFY2(bilans.contains(
                     u"Compte rendu de LABORATOIRE DES LILAS, demande n° 250312-0042\r\n(Remplacé "
                     u"par le compte rendu corrigé classé le 20/03/2025 à 08:45.)\r\nPremier envoi."_qs),
                 qPrintable(bilans));
        QCOMPARE(occurrences(bilans, u"(Remplacé par"_qs), 1);
        QVERIFY(bilans.contains(u"Envoi corrigé."_qs));

        // A second correction replaces the first correction, and marks its text.
        drop(u"corrige2.hpr"_qs, labFile({labReport(first, {u"Second envoi corrigé."_qs},
                                                    {u"RES|Hémoglobine|HB|N|12,6|g/dl|12|16||F|"_qs})})
                                     .toUtf8());
        // corrige.hpr was filed through file() but never archived, so it is scanned again beside
        // corrige2.hpr, which comes second.
        auto again = scanned();
        QCOMPARE(again->files().size(), 2); // the first correction, filed, is still in the inbox
        InboxFile &f2 = again->files()[1];
        QCOMPARE(f2.name, u"corrige2.hpr"_qs);
        QCOMPARE(again->file(f2, 0, 1, true), ResultFiler::Outcome::Filed);
        // 126 replaces 124 in the same place, and the 125 of 17 March stays.
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"16/03/2025\r126\r17/03/2025\r125\r"_qs);
        // Both earlier texts now carry a replacement mark.
        QCOMPARE(occurrences(stored(u"ANTE"_qs, fields::Bilans, 1), u"(Remplacé par"_qs), 2);
    }

    // The same correction filed into another record is added there, and the first record keeps its
    // values and text.
    void correctedReport_filedIntoAnotherRecord_isFiledInAddition()
    {
        drop(
            u"premier.hpr"_qs,
            labFile({labReport(LabHeader(), {}, {u"RES|Hémoglobine|HB|N|12,1|g/dl|12|16||F|"_qs})}).toUtf8());
        QCOMPARE(runImport().first, 0);
        drop(
            u"corrige.hpr"_qs,
            labFile({labReport(LabHeader(), {}, {u"RES|Hémoglobine|HB|N|12,4|g/dl|12|16||F|"_qs})}).toUtf8());
        auto inbox = scanned();
        InboxFile &f = inbox->files()[0];
        QVERIFY(
            filingQuestion(f.reports[0], *inbox->matcher().patient(2)).contains(u"sera classé en plus"_qs));
        QCOMPARE(inbox->file(f, 0, 2, true), ResultFiler::Outcome::Filed);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"12/03/2025\r121\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 2), u"12/03/2025\r124\r"_qs);
        QVERIFY(!stored(u"ANTE"_qs, fields::Bilans, 1).contains(u"Remplacé"_qs));
    }

    // The later sample is filed first, and the earlier one is then inserted before it, so 12,5 of
    // 16 March precedes 13,0 of 17 March.
    void reportsFiledOutOfDateOrder_goInTheirDatePlace()
    {
        LabHeader later;
        later.sampled = u"17/03/2025"_qs;
        later.request = u"0050"_qs;
        LabHeader earlier;
        earlier.sampled = u"16/03/2025"_qs;
        earlier.request = u"0049"_qs;
        drop(u"a.hpr"_qs,
             labFile({labReport(later, {}, {u"RES|Hémoglobine|HB|N|13,0|g/dl|12|16||F|"_qs})}).toUtf8());
        QCOMPARE(runImport().first, 0);
        drop(u"b.hpr"_qs,
             labFile({labReport(earlier, {}, {u"RES|Hémoglobine|HB|N|12,5|g/dl|12|16||F|"_qs})}).toUtf8());
        QCOMPARE(runImport().first, 0);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"16/03/2025\r125\r17/03/2025\r130\r"_qs);
    }

    // A database error while filing must undo all of it, leaving no memo, no series and no
    // RESULTATS row, and the file stays for the next run.
    void failedFiling_writesNothingAndLeavesTheFile()
    {
        drop(u"CR.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());
        // The measures table refuses every change, as a full disk or a lost server would, after the memo
        // was already appended within the transaction.
        if (m_engine == Engine::SQLite) {
            // SQLite lets a trigger raise the error inline.
            m_db->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON \"stat\" BEGIN SELECT RAISE(ABORT, 'disque "
                       u"plein'); END"_qs);
        } else {
            // PostgreSQL needs a trigger function first, then a trigger that calls it for each
            // row.
            m_db->exec(
                u"CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
                u"'disque plein'; END $$"_qs);
            m_db->exec(
                u"CREATE TRIGGER refuse BEFORE UPDATE ON \"stat\" FOR EACH ROW EXECUTE FUNCTION refuse()"_qs);
        }
        auto [status, report] = runImport();
        QCOMPARE(status, 1);
        QVERIFY2(report.contains(u"Erreurs (1) :\n  CR.hpr : DUPONT Marie"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"disque plein"_qs), qPrintable(report));
        // No ANTE or stat row remains for patient 1, so the memo write was undone together with
        // the rest.
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 1), u"<aucun enregistrement>"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"<aucun enregistrement>"_qs);
        QCOMPARE(filedCount(), 0);
        QCOMPARE(inboxFiles(), QStringList{u"CR.hpr"_qs});

        // Once the cause is gone, the next run files it whole.
        m_db->exec(m_engine == Engine::SQLite ? u"DROP TRIGGER refuse"_qs
                                              : u"DROP TRIGGER refuse ON \"stat\""_qs);
        // With the trigger dropped just above (PostgreSQL's statement naming its table), the same
        // file is filed whole, and only once.
        std::tie(status, report) = runImport();
        QCOMPARE(status, 0);
        QCOMPARE(occurrences(stored(u"ANTE"_qs, fields::Bilans, 1), u"Compte rendu de"_qs), 1);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"12/03/2025\r112\r"_qs);
        QCOMPARE(inboxFiles(), QStringList());
    }

    // A scan judged the report ready, but the patient row is deleted before filing; file must
    // check the record again, throw, and write nothing.
    void patientDeletedMeanwhile_nothingFiled()
    {
        drop(u"CR.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());
        auto inbox = scanned();
        QCOMPARE(inbox->files()[0].reports[0].state, InboxReport::State::Ready);
        // Deleted through SQL, unknown to the scanned inbox.
        m_db->exec(u"DELETE FROM \"donnees\" WHERE \"N°Dossier\" = 1"_qs);
        try {
            inbox->file(inbox->files()[0], 0, 1);
            QFAIL("filed into a deleted patient");
        } catch (const data::DataError &e) {
            QCOMPARE(e.message(),
                     u"Le dossier n° 1 n'existe plus dans le cabinet : le compte rendu n'est pas classé."_qs);
        }
        QCOMPARE(filedCount(), 0);
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 1), u"<aucun enregistrement>"_qs);
        // The same inbox files the next report cleanly into another patient.
        QCOMPARE(inbox->file(inbox->files()[0], 0, 2), ResultFiler::Outcome::Filed);
        QCOMPARE(filedCount(), 1);
    }

    // What lies in the folder and is no report of its own: refused by name, never followed, never quoted;
    // the folder's other files are filed all the same.
    void oddEntries_refusedByName_othersFiledAndMoved()
    {
        // A folder beside the inbox holds a valid report for patient 3, a file of private lines
        // and a named pipe, all reached from the inbox only through links.
        const QString elsewhere = m_home->path() + u"/ailleurs"_qs;
        QDir().mkpath(elsewhere);
        auto write = [](const QString &path, const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        LabHeader other = headerFor(u"LE GALL"_qs, u"Hervé"_qs, u"01/01/1960"_qs);
        write(elsewhere + u"/autre.hpr"_qs,
              labFile({labReport(other, {}, test::glucoseAndHaemoglobin())}).toUtf8());
        // Every line carries 'secret', which the report must never contain.
        QByteArray secret;
        for (int i = 1; i <= 12; ++i)
            secret += "secret-systeme-" + QByteArray::number(i) + '\n';
        write(elsewhere + u"/systeme"_qs, secret);
        // Opening a named pipe for reading blocks until a writer appears, so the import ending at
        // all shows that no pipe was read.
        QVERIFY(::mkfifo(QFile::encodeName(elsewhere + u"/tube"_qs).constData(), 0600) == 0);
        auto link = [&](const QString &target, const QString &name) {
            QVERIFY(::symlink(QFile::encodeName(target).constData(),
                              QFile::encodeName(QDir(m_inbox).filePath(name)).constData()) == 0);
        };
        // Three links in the inbox point to the report, the pipe and the private file, and each
        // must be refused by name.
        link(elsewhere + u"/autre.hpr"_qs, u"lien-rapport.hpr"_qs);
        link(elsewhere + u"/tube"_qs, u"lien-tube.hpr"_qs);
        link(elsewhere + u"/systeme"_qs, u"lien-systeme.hpr"_qs);
        // A pipe directly in the inbox, which is reported as a named pipe.
        QVERIFY(::mkfifo(QFile::encodeName(QDir(m_inbox).filePath(u"tube.hpr"_qs)).constData(), 0600) == 0);
        QByteArray letter;
        for (int i = 1; i <= 12; ++i)
            letter += "lettre-confidentielle-" + QByteArray::number(i) + "\r\n";
        drop(u"lettre.txt"_qs, letter);
        drop(u"CR.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());

        const auto [status, report] = runImport();
        QCOMPARE(status, 1);
        QVERIFY2(report.contains(u"Classés (1) :\n  CR.hpr : DUPONT Marie"_qs), qPrintable(report));
        for (const QString &name : {u"lien-rapport.hpr"_qs, u"lien-tube.hpr"_qs, u"lien-systeme.hpr"_qs})
            QVERIFY2(report.contains(u"  "_qs + name + u" : lien symbolique"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"  tube.hpr : ce n'est pas un fichier ordinaire mais un tube nommé"_qs),
                 qPrintable(report));
        QVERIFY2(report.contains(u"  lettre.txt, ligne 1 : "_qs), qPrintable(report));
        QVERIFY2(!report.contains(u"secret"_qs) && !report.contains(u"confidentielle"_qs),
                 qPrintable(report));
        QCOMPARE(filedCount(), 1);
        // Patient 3 has no memo, which shows the linked report was not followed.
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 3), u"<aucun enregistrement>"_qs);
        QCOMPARE(inboxFiles(ResultInbox::archiveFolderName()), QStringList{u"CR.hpr"_qs});
        // The link stays in the inbox, and its target is neither moved nor deleted.
        QVERIFY(QFileInfo(QDir(m_inbox).filePath(u"lien-rapport.hpr"_qs)).isSymLink());
        QVERIFY(QFile::exists(elsewhere + u"/autre.hpr"_qs));
    }

    // The archive folder is a link to another folder: the report is filed, but nothing is moved
    // through the link.
    void archiveFolderIsALink_nothingMoved()
    {
        const QString elsewhere = m_home->path() + u"/ailleurs"_qs;
        QDir().mkpath(elsewhere);
        QVERIFY(::symlink(QFile::encodeName(elsewhere).constData(),
                          QFile::encodeName(QDir(m_inbox).filePath(ResultInbox::archiveFolderName()))
                              .constData()) == 0);
        drop(u"CR.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());

        const auto [status, report] = runImport();
        QCOMPARE(status, 1);
        QVERIFY2(
            report.contains(u"CR.hpr : classé, mais non rangé dans « archivés » (« archivés » est un lien "
                            u"symbolique : aucun fichier n'y est rangé)"_qs),
            qPrintable(report));
        QCOMPARE(filedCount(), 1);
        // The link's target stays empty and CR.hpr stays in the inbox.
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(inboxFiles(), QStringList{u"CR.hpr"_qs});
    }

    // A name with line breaks would write report lines of its own.
    void controlCharactersInFileName_shownEscaped()
    {
        // A name whose line breaks, printed raw, would forge a 'Classés (7)' section of the
        // report.
        const QString name = u"x\nClassés (7) :\n  faux.hpr"_qs;
        drop(name, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());
        // A name with a tab and content that is no report, so the name appears on an error line.
        drop(u"vide\t.hpr"_qs, "n'importe quoi\r\n");

        const auto [status, report] = runImport();
        QCOMPARE(status, 1);
        // Each break is shown as a backslash and n, which keeps the whole name on one report line.
        QVERIFY2(report.contains(u"Classés (1) :\n  x\\nClassés (7) :\\n  faux.hpr : DUPONT Marie"_qs),
                 qPrintable(report));
        QVERIFY2(report.contains(u"  vide\\t.hpr, ligne 1 : "_qs), qPrintable(report));
        QVERIFY2(!report.contains(u"\nClassés (7)"_qs), qPrintable(report));
        // Escaping applies only to the report: the archived file keeps its real name.
        QCOMPARE(inboxFiles(ResultInbox::archiveFolderName()), QStringList{name});
    }

    // An import that has claimed the folder's files (the other workstation's, still at work): this one
    // reports none of them and files nothing of them.
    void twoImportsAtOnce_eachReportsItsOwnFiles()
    {
        drop(u"a.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());
        // Scanning with the third argument true claims the files found, here a.hpr; first stays
        // alive until the end of this test, across runImport.
        ResultInbox first(*m_db, m_clock, ResultSeriesMap::builtIn());
        QString error;
        QVERIFY(first.scan(m_inbox, &error, true));
        QCOMPARE(first.files().size(), 1);
        LabHeader later;
        // A different request number keeps b.hpr from being taken for a copy of a.hpr.
        later.request = u"250312-0099"_qs;
        drop(u"b.hpr"_qs, labFile({labReport(later, {}, test::glucoseAndHaemoglobin())}).toUtf8());

        const auto [status, report] = runImport();
        QCOMPARE(status, 0);
        QVERIFY2(report.contains(u"Classés (1) :\n  b.hpr : "_qs), qPrintable(report));
        // a.hpr is neither reported, filed nor moved, only counted as left to the other import.
        QVERIFY2(!report.contains(u"a.hpr"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"Fichiers laissés à un autre import de ce dossier, en cours : 1"_qs),
                 qPrintable(report));
        QCOMPARE(filedCount(), 1);
        QCOMPARE(inboxFiles(), QStringList{u"a.hpr"_qs});
    }

    // Many reports of one patient in one file are written together: the record must read as if each had been
    // filed in turn, a second copy skipped and a corrected one stopped alone.
    void manyReportsOfOnePatient_filedTogetherAsInTurn()
    {
        // Three reports for patient 1, sampled on 10, 11 and 12 March, with requests R10 to R12
        // and glucose 1,10 to 1,12; then a copy of the first and a changed copy of the second.
        QList<QStringList> reports;
        for (int day = 10; day <= 12; ++day) {
            LabHeader h;
            h.request = u"R%1"_qs.arg(day);
            h.sampled = u"%1/03/2025"_qs.arg(day);
            QStringList lab{u"RES|Glycémie à jeun|GLY|N|1,%1|g/l|0,70|1,10||F|"_qs.arg(day)};
            reports << labReport(h, {u"Bilan du %1"_qs.arg(day)}, lab);
        }
        reports << reports.first(); // a second copy
        QStringList corrected = reports[1];
        // Only the free text differs, so this report shares lab, request and date with report 1
        // but not its content.
        corrected[corrected.indexOf(u"Bilan du 11"_qs)] = u"Bilan du 11, corrigé"_qs;
        reports << corrected;
        drop(u"CR.hpr"_qs, labFile(reports).toUtf8());

        // The memo that filing the first three reports in turn would give: each report's planned
        // lines from a scan made before the import, each ended by CRLF.
        QString expected;
        {
            const std::unique_ptr<ResultInbox> inbox = scanned();
            for (int i : {0, 1, 2})
                for (const QString &line : std::as_const(inbox->files()[0].reports[i].plan.memoLines))
                    expected += line + u"\r\n"_qs;
        }
        const auto [status, report] = runImport();
        // Status 1 comes from the corrected copy, stopped with an error, while the copy of the
        // first report is skipped as already filed.
        QCOMPARE(status, 1);
        QVERIFY2(report.contains(u"Classés (3) :"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"Déjà classés (1) :"_qs), qPrintable(report));
        QVERIFY2(report.contains(u"Erreurs (1) :\n  CR.hpr : DUPONT Marie, né(e) le 12/03/1950 ; prélèvement "
                                 u"du 11/03/2025"_qs),
                 qPrintable(report));
        QCOMPARE(stored(u"ANTE"_qs, fields::Bilans, 1), expected);
        // 1,10 is stored as 1.1, with its trailing zero dropped, and the three days stay in date
        // order.
        QCOMPARE(stored(u"stat"_qs, u"Glycémies"_qs, 1),
                 u"10/03/2025\r1.1\r11/03/2025\r1.11\r12/03/2025\r1.12\r"_qs);
        QCOMPARE(filedCount(), 3);
        // CR.hpr stays because one of its reports was not filed.
        QCOMPARE(inboxFiles(), QStringList{u"CR.hpr"_qs});
    }

    // The same results for the same patients, as HPRIM text, HPRIM Santé or HL7: the same series points.
    void threeFormats_sameSeriesPoints_data()
    {
        QTest::addColumn<QString>("file");
        // The file name's suffix is the only hint of the format, and each fixture holds two
        // reports.
        QTest::newRow("HPRIM text") << u"lilas.hpr"_qs;
        QTest::newRow("HPRIM Santé") << u"lilas.hps"_qs;
        QTest::newRow("HL7") << u"lilas.hl7"_qs;
    }

    void threeFormats_sameSeriesPoints()
    {
        QFETCH(QString, file);
        drop(file, labFixture(file));
        const auto [status, report] = runImport();
        QCOMPARE(status, 0);
        QVERIFY2(report.contains(u"Classés (2) :\n"_qs), qPrintable(report));
        // Patient 1 gets Hb and glucose, and patient 3 gets the value 2.45 in the Chol series.
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"14/03/2025\r112\r"_qs);
        // The provisional glucose of the structured files gives way to the final one.
        QCOMPARE(stored(u"stat"_qs, u"Glycémies"_qs, 1), u"14/03/2025\r1.02\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Chol"_qs, 3), u"14/03/2025\r2.45\r"_qs);
        // No other stat field, and not the clearance, receives anything from these reports.
        for (const QString &field : {u"GR"_qs, u"GB"_qs, u"HbA1c"_qs, u"VS"_qs, u"TP"_qs})
            QCOMPARE(stored(u"stat"_qs, field, 1), QString());
        QCOMPARE(stored(u"stat"_qs, fields::Clearance, 1), QString());
        QCOMPARE(filedCount(), 2);
        QCOMPARE(inboxFiles(ResultInbox::archiveFolderName()), QStringList{file});
    }

    // The series stat.DB has no field for go to the program's own table, a corrected report replacing their
    // values there as in stat.DB.
    void seriesBesideStat_filedAndReplacedByACorrection()
    {
        // Builds an HL7 result message for patient 1, sampled on 18/03/2025, with the creatinine
        // and INR values passed in and the other two fixed; the segments are separated by CR.
        auto message = [](const QString &creatinine, const QString &inr) {
            return QStringList{
                u"MSH|^~\\&|SIL|LABORATOIRE DES LILAS^LAB01|PRAXO|DR|20250318||ORU^R01|1|P|2.5"_qs,
                u"PID|1||P4521||DUPONT^Marie||19500312|F"_qs,
                u"OBR|1|250318-0007||BILAN|||202503180800"_qs,
                u"OBX|1|NM|2160-0^Créatinine^LN||"_qs + creatinine + u"|mg/l|5-9||||F"_qs,
                u"OBX|2|NM|62238-1^DFG CKD-EPI^LN||71|mL/min/1.73 m2|>60||||F"_qs,
                u"OBX|3|NM|6301-6^INR^LN||"_qs + inr + u"||2-3||||F"_qs,
                u"OBX|4|NM|718-7^Hémoglobine^LN||12.9|g/dl|12-16||||F"_qs}
                .join(u'\r')
                .toUtf8();
        };
        drop(u"bilan.hl7"_qs, message(u"8.2"_qs, u"2.6"_qs));
        const auto [status, report] = runImport();
        QCOMPARE(status, 0);
        // Créatinine, DFG and INR go to SUIVI, while Hb still goes to stat.
        QVERIFY2(report.contains(u"séries : Créatinine, DFG, INR, Hb\n"_qs), qPrintable(report));
        // The 8.2 sent is stored as 72 in SUIVI, while INR keeps the 2.6 sent.
        QCOMPARE(stored(u"SUIVI"_qs, u"Créatinine"_qs, 1), u"18/03/2025\r72\r"_qs);
        QCOMPARE(stored(u"SUIVI"_qs, u"DFG"_qs, 1), u"18/03/2025\r71\r"_qs);
        QCOMPARE(stored(u"SUIVI"_qs, u"INR"_qs, 1), u"18/03/2025\r2.6\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"18/03/2025\r129\r"_qs);
        // DFG does not fill the stat clearance field.
        QCOMPARE(stored(u"stat"_qs, fields::Clearance, 1), QString());

        drop(u"bilan-corrige.hl7"_qs, message(u"9.0"_qs, u"2.8"_qs));
        auto inbox = scanned();
        InboxFile &f = inbox->files()[0];
        QCOMPARE(f.name, u"bilan-corrige.hl7"_qs);
        // The forced correction replaces the SUIVI values, with 9.0 giving 80 and INR becoming
        // 2.8; Hb, sent again as 12.9, stays as a single 129.
        QCOMPARE(inbox->file(f, 0, 1, true), ResultFiler::Outcome::Filed);
        QCOMPARE(stored(u"SUIVI"_qs, u"Créatinine"_qs, 1), u"18/03/2025\r80\r"_qs);
        QCOMPARE(stored(u"SUIVI"_qs, u"INR"_qs, 1), u"18/03/2025\r2.8\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"18/03/2025\r129\r"_qs);
    }

    // Three formats in one folder, each renumbered to its own day, are each read in their own
    // format and filed in one run, six reports in all.
    void folderMixingTheFormats_eachFiledWithItsFormat()
    {
        drop(u"lilas.hpr"_qs, labFixture(u"lilas.hpr"_qs));
        // Other requests of other days: each report is a report of its own.
        auto renumbered = [](QByteArray bytes, const QByteArray &day) {
            // Replaces the request prefix and the sample date; with "15", '250314-' becomes
            // '250315-' and '20250314' becomes '20250315'.
            return bytes.replace("250314-", "2503" + day + '-').replace("20250314", "202503" + day);
        };
        drop(u"lilas.hps"_qs, renumbered(labFixture(u"lilas.hps"_qs), "15"));
        drop(u"lilas.hl7"_qs, renumbered(labFixture(u"lilas.hl7"_qs), "16"));

        {
            // Before any filing, the scan must name each file's format and find both of its
            // reports ready.
            auto inbox = scanned();
            QMap<QString, QString> formats;
            for (const InboxFile &f : inbox->files()) {
                formats.insert(f.name, f.format);
                QCOMPARE(f.reports.size(), 2);
                for (const InboxReport &r : f.reports)
                    QCOMPARE(r.state, InboxReport::State::Ready);
            }
            QCOMPARE(formats, (QMap<QString, QString>{{u"lilas.hpr"_qs, u"HPRIM texte"_qs},
                                                      {u"lilas.hps"_qs, u"HPRIM Santé"_qs},
                                                      {u"lilas.hl7"_qs, u"HL7"_qs}}));
        }
        const auto [status, report] = runImport();
        QCOMPARE(status, 0);
        QVERIFY2(report.contains(u"Classés (6) :\n"_qs), qPrintable(report));
        QVERIFY2(
            report.contains(u"  lilas.hl7 : DUPONT Marie, né(e) le 12/03/1950 ; prélèvement du 16/03/2025, "
                            u"LABORATOIRE DES LILAS → DUPONT Marie, né(e) le 12/03/1950, dossier n° 1 ; "
                            u"séries : Hb, Glycémies\n"
                            u"    Hors limites : Hémoglobine 11,2 g/dl L (12 - 16)\n"
                            u"    Glycémie à jeun : résultat provisoire, le résultat définitif est reporté "
                            u"dans la série Glycémies\n"_qs),
            qPrintable(report));
        // One Hb value for each of 14, 15 and 16 March, each 112.
        QCOMPARE(stored(u"stat"_qs, u"Hb"_qs, 1), u"14/03/2025\r112\r15/03/2025\r112\r16/03/2025\r112\r"_qs);
        QCOMPARE(stored(u"stat"_qs, u"Chol"_qs, 3),
                 u"14/03/2025\r2.45\r15/03/2025\r2.45\r16/03/2025\r2.45\r"_qs);
        const QString bilans = stored(u"ANTE"_qs, fields::Bilans, 1);
        // The memo keeps both the provisional and the final glucose lines, while the Glycémies
        // series keeps only the final value.
        QVERIFY2(bilans.contains(u"Glycémie à jeun : 1,05 g/l (0,70 - 1,10) (résultat provisoire)\r\n"
                                 u"Résultat à confirmer par le biologiste\r\n"
                                 u"Glycémie à jeun : 1,02 g/l (0,70 - 1,10) (résultat définitif)\r\n"_qs),
                 qPrintable(bilans));
        QCOMPARE(filedCount(), 6);
        QCOMPARE(inboxFiles(), QStringList());
        QCOMPARE(inboxFiles(ResultInbox::archiveFolderName()),
                 (QStringList{u"lilas.hl7"_qs, u"lilas.hpr"_qs, u"lilas.hps"_qs}));
    }

    // The import's own problems get status 1 and a French message: first a missing inbox folder,
    // then an unreadable practice series file that stops the run before any filing.
    void folderProblems_saidInFrench()
    {
        QString text;
        QTextStream out(&text);
        QCOMPARE(importResultFolder(*m_db, m_inbox + u"/absent"_qs, m_home->practice(), m_clock, out), 1);
        QVERIFY2(text.contains(u"Le dossier des résultats « "_qs + m_inbox + u"/absent » n'existe pas."_qs),
                 qPrintable(text));

        // Writes a practice series file of garbage into the practice folder, under the name
        // ResultSeriesMap::practiceFileName gives.
        QFile own(QDir(m_home->practice()).filePath(ResultSeriesMap::practiceFileName()));
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.write("n'importe quoi\n");
        own.close();
        drop(u"CR.hpr"_qs, labFile({labReport(LabHeader(), {}, test::glucoseAndHaemoglobin())}).toUtf8());
        text.clear();
        QCOMPARE(importResultFolder(*m_db, m_inbox, m_home->practice(), m_clock, out), 1);
        QVERIFY2(text.contains(u"Table des séries du cabinet illisible"_qs), qPrintable(text));
        QCOMPARE(filedCount(), 0);
        // The report file stays in the inbox and nothing is filed.
        QCOMPARE(inboxFiles(), QStringList{u"CR.hpr"_qs});
    }
};

// main builds the Qt application itself, and execOnBothEngines runs the tests for each engine; its
// result is the program's exit status.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<ResultImportTest>(argc, argv);
}

#include "tst_resultimport.moc"
