// Laboratory results received: 1,000 reports, in 250 files of four, filed into a practice of 100,000
// patients, as `praxo32 --import-results` files them (folder read and patients matched once, then each report
// in its own transaction, then the files moved). Budget: 20 ms median per report filed. Runs on SQLite, then
// on PostgreSQL over loopback when $PRAXO_BENCH_PG_URL or $PRAXO_TEST_PG_URL names the test server (the
// practice goes into a database "bench_results" there, made anew). Usage: bench_results [PATIENTS [REPORTS]]
#include "SampleStats.h"
#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/SortKey.h"
#include "followup/ResultInbox.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <random>

using namespace praxo;
using namespace praxo::followup;

namespace {

// Every report in this file goes to this shared stdout stream, and run flushes it after each block
// so the lines show while a long run continues.
QTextStream out(stdout);
// Only the median filing time is compared with this budget, and that comparison alone decides the
// OK/MISSED line and the exit status.
constexpr double BudgetMs = 20;
// writeInbox makes reports / ReportsPerFile files using integer division, so any remainder is
// dropped: 1,002 requested reports give 250 files holding 1,000 reports.
constexpr int ReportsPerFile = 4;

// Generator of the practice's synthetic names. Its Mersenne Twister has a fixed seed, so the same
// patients come out on every run as long as the draws happen in the same order.
struct Names
{
    // buildPractice draws from this one engine for each patient in turn: surname, first name, then
    // year, month and day. Changing that order changes every later patient.
    std::mt19937 rng{20260321};
    QStringList onsets{u"B"_qs,  u"C"_qs,  u"D"_qs,  u"F"_qs, u"G"_qs, u"L"_qs, u"M"_qs,
                       u"N"_qs,  u"P"_qs,  u"R"_qs,  u"S"_qs, u"T"_qs, u"V"_qs, u"CH"_qs,
                       u"BR"_qs, u"GR"_qs, u"TR"_qs, u"J"_qs, u"H"_qs};
    QStringList vowels{u"A"_qs,  u"E"_qs,  u"I"_qs,  u"O"_qs, u"U"_qs,
                       u"OU"_qs, u"AI"_qs, u"AU"_qs, u"É"_qs, u"EI"_qs};
    // The two empty entries make a surname ending on its vowel twice as likely as any single coda.
    QStringList codas{QString(), QString(), u"N"_qs,  u"R"_qs,  u"T"_qs,
                      u"S"_qs,   u"UX"_qs,  u"ND"_qs, u"LLE"_qs};
    QStringList firsts{u"Jean"_qs,      u"Marie"_qs,    u"Pierre"_qs, u"Anne"_qs,   u"Michel"_qs,
                       u"Françoise"_qs, u"Philippe"_qs, u"Hélène"_qs, u"Jérôme"_qs, u"Élodie"_qs,
                       u"Nicolas"_qs,   u"Sophie"_qs,   u"Luc"_qs,    u"Zoé"_qs,    u"Thomas"_qs,
                       u"Camille"_qs,   u"Léa"_qs,      u"Hugo"_qs};
    // The index is rng() modulo the list size, so the list must not be empty.
    QString pick(const QStringList &l) { return l[int(rng() % l.size())]; }
    QString surname()
    {
        QString s;
        // A surname has two or three onset+vowel syllables followed by a coda: BR+OU, T+A and ND
        // give BROUTAND. Short random names like these can repeat, which produces namesakes.
        const int syllables = 2 + int(rng() % 2);
        for (int i = 0; i < syllables; ++i)
            s += pick(onsets) + pick(vowels);
        return s + pick(codas);
    }
};

// One generated patient. Entry n-1 of buildPractice's list is the patient with file number n, and
// writeInbox uses this entry to write reports that name him.
struct Person
{
    QString nom, prenom;
    QDate birth;
};

// Inserts rowCount rows using a multi-row INSERT of 200 value groups, prepared once and rebound
// for each full batch, then inserts any leftover rows one at a time. row receives 1-based row
// numbers and must return its values in cols order. Any failed exec is fatal. Example: 100,450
// rows give 502 batch execs covering rows 1 to 100,400, then 50 single inserts.
void insertRows(data::Database &db, const QString &table, const QStringList &cols, int rowCount,
                const std::function<QVariantList(int)> &row)
{
    // With the identity table's 11 columns, one batch binds 2,200 positional parameters.
    const int batch = 200;
    QStringList marks, quoted;
    for (const QString &c : cols) {
        marks << QStringLiteral("?");
        quoted << data::Database::quote(c);
    }
    // One "(?,?,…)" group per row, with one mark per column.
    const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    auto statement = [&](int rows) {
        QStringList many;
        for (int i = 0; i < rows; ++i)
            many << one;
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(data::Database::quote(table), quoted.join(QLatin1Char(',')), many.join(QLatin1Char(',')));
    };
    QSqlQuery full(db.connection());
    full.prepare(statement(batch));
    int i = 1;
    // i + batch - 1 is the last row of the batch about to run, so the loop stops once fewer than
    // 200 rows remain. With rowCount 0 nothing is executed.
    for (; i + batch - 1 <= rowCount; i += batch) {
        for (int k = 0; k < batch; ++k)
            for (const QVariant &v : row(i + k))
                full.addBindValue(v);
        if (!full.exec())
            qFatal("insert into %s failed", qPrintable(table));
    }
    QSqlQuery single(db.connection());
    single.prepare(statement(1));
    for (; i <= rowCount; ++i) {
        for (const QVariant &v : row(i))
            single.addBindValue(v);
        if (!single.exec())
            qFatal("insert into %s failed", qPrintable(table));
    }
}

// Every patient with the records a practice gives him: results memo, measures.
QList<Person> buildPractice(data::Database &db, int count)
{
    db.createSchema(patients::practiceTables());
    if (db.engine() == data::Engine::SQLite)
        db.exec(QStringLiteral("PRAGMA synchronous=OFF")); // building only; the program runs with FULL
    Names names;
    QList<Person> people;
    people.reserve(count);
    // Birth days stop at 28, so every month gives a valid QDate. Years range over 1920–2019.
    for (int n = 1; n <= count; ++n)
        people << Person{
            names.surname(), names.pick(names.firsts),
            QDate(1920 + int(names.rng() % 100), 1 + int(names.rng() % 12), 1 + int(names.rng() % 28))};
    // All the inserts below run inside this single write transaction, which is committed after
    // NUMERO is set.
    data::WriteTransaction tx(db);
    insertRows(db, patients::tables::Donnees,
               {u"NomPrénom"_qs, u"_tri_NomPrénom"_qs, u"Nom"_qs, u"_tri_Nom"_qs, u"Prénom"_qs,
                u"_tri_Prénom"_qs, patients::FileNumber, u"Jour"_qs, u"Mois"_qs, u"Année"_qs, u"SS"_qs},
               count, [&](int n) {
                   // n counts from 1, so it doubles as the file number written in the row.
                   const Person &p = people[n - 1];
                   const QString np = p.nom + u' ' + p.prenom;
                   return QVariantList{np,
                                       data::sortKey(np),
                                       p.nom,
                                       data::sortKey(p.nom),
                                       p.prenom,
                                       data::sortKey(p.prenom),
                                       double(n),
                                       double(p.birth.day()),
                                       double(p.birth.month()),
                                       double(p.birth.year()),
                                       QStringLiteral("1%1-%2")
                                           .arg(n, 12, 10, QLatin1Char('0'))
                                           .arg(n % 97, 2, 10, QLatin1Char('0'))};
               });
    // Twelve dated blocks, from 10/03/2023 to 21/03/2023. Every patient gets the same text, so
    // each results memo starts with the same nonempty length.
    QString bilans;
    for (int i = 0; i < 12; ++i)
        bilans += QStringLiteral("\r\n%1/03/2023\r\n\r\nGlyc.:1.02 g/l\r\nChol:2.10 g/l\r\nHB:135 g/l\r\n")
                      .arg(10 + i);
    insertRows(db, patients::tables::Ante, {patients::FileNumber, u"Bilans"_qs}, count, [&](int n) {
        return QVariantList{double(n), bilans};
    });
    insertRows(db, patients::tables::Stat, {patients::FileNumber, u"Poids"_qs, u"Glycémies"_qs}, count,
               [](int n) {
                   return QVariantList{double(n), QStringLiteral("12/03/2024\r72\r"),
                                       QStringLiteral("12/03/2023\r1.02\r")};
               });
    // NUMERO receives the highest file number used, which is count.
    db.exec(QStringLiteral("INSERT INTO \"NUMERO\" (\"N°Dossier\") VALUES (%1)").arg(count));
    tx.commit();
    // Once the bulk load is committed, SQLite goes back to FULL sync so that filing is timed as
    // the program runs. Both engines are analyzed so their planners have statistics before
    // anything is timed.
    if (db.engine() == data::Engine::SQLite) {
        db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        db.exec(QStringLiteral("ANALYZE"));
    } else {
        db.exec(QStringLiteral("ANALYZE"));
    }
    return people;
}

// Builds the lines of one report: header lines with the request id, patient name and birth date,
// request number, sample date, laboratory and doctor, then 19 lines of printed text, then a LAB
// block of RES lines. When number is a multiple of 3, the surname is written in lower case.
QStringList reportLines(const Person &p, int number, std::mt19937 &rng)
{
    // The result is from + (to - from) * k / 1000 with k in 0..999, so it never reaches to.
    // value(4, 8) with k = 500 gives 6.0.
    auto value = [&](double from, double to) { return from + (to - from) * double(rng() % 1000) / 1000.0; };
    // Formats with a decimal comma: 6.25 becomes "6,25".
    auto fr = [](double v, int decimals) { return QString::number(v, 'f', decimals).replace(u'.', u','); };
    // Sample dates cycle over 70 days from 1 January 2025: report 71 is dated 2 January.
    const QDate sampled = QDate(2025, 1, 1).addDays(number % 70);
    QStringList lines{QStringLiteral("P%1").arg(number),
                      number % 3 ? p.nom : p.nom.toLower(),
                      p.prenom,
                      QStringLiteral("%1 rue des Lilas").arg(number % 90 + 1),
                      QString(),
                      QStringLiteral("75020 PARIS"),
                      platform::shortDate(p.birth),
                      QString(),
                      QStringLiteral("25%1").arg(number, 6, 10, QLatin1Char('0')),
                      platform::shortDate(sampled),
                      QStringLiteral("LAB01 LABORATOIRE DES LILAS"),
                      QStringLiteral("DRMARTIN Docteur Martin")};
    lines << QStringLiteral("LABORATOIRE DES LILAS - 12 rue des Lilas - 75020 PARIS");
    for (int i = 0; i < 18; ++i)
        lines << QStringLiteral("Ligne %1 du compte rendu imprimé, valeurs et commentaires du biologiste.")
                     .arg(i);
    // The same draw feeds both glucose columns: the mmol/l value times 0.18016 gives the g/l
    // value, so 5.50 becomes 0,99.
    const double glucose = value(4.0, 8.0);
    lines
        << QStringLiteral("****LAB****")
        << QStringLiteral("RES|Glycémie à jeun|GLY|N|%1|mmol/l|3,9|6,1||F|%2|g/l|0,70|1,10|")
               .arg(fr(glucose, 2), fr(glucose * 0.18016, 2))
        << QStringLiteral("RES|Hémoglobine|HB|N|%1|g/dl|12,0|16,0||F|").arg(fr(value(10, 17), 1))
        << QStringLiteral("RES|Leucocytes|LEUCO|N|%1|G/l|4,0|10,0||F|").arg(fr(value(3, 12), 2))
        << QStringLiteral("RES|Hématies|GR|N|%1|T/l|4,0|5,4||F|").arg(fr(value(3.8, 5.6), 2))
        << QStringLiteral("RES|HbA1c|HBA1C|N|%1|%|4,0|6,0||F|").arg(fr(value(5, 9), 1))
        << QStringLiteral("RES|Vitesse de sédimentation|VS|N|%1|mm|0|20||F|").arg(int(value(2, 40)))
        << QStringLiteral("RES|Taux de prothrombine|TP|N|%1|%|70|100||F|").arg(int(value(60, 100)))
        << QStringLiteral("RES|Cholestérol total|CHOL|N|%1|g/l|1,50|2,00||F|").arg(fr(value(1.4, 2.8), 2))
        << QStringLiteral("RES|Clairance de la créatinine|CLCR|N|%1|ml/min|60|||F|").arg(int(value(40, 120)))
        << QStringLiteral("RES|ASAT|ASAT|N|%1|UI/l|5|35||F|").arg(int(value(10, 60)))
        << QStringLiteral("RES|ALAT|ALAT|N|%1|UI/l|5|45||F|").arg(int(value(10, 60)))
        << QStringLiteral("RES|Créatinine|CREA|N|%1|µmol/l|45|90||F|").arg(int(value(50, 130)))
        << QStringLiteral("TEX|Résultats validés.") << QStringLiteral("****FINLAB****")
        << QStringLiteral("****FIN****");
    return lines;
}

// Writes the inbox files, each holding ReportsPerFile reports followed by FINFICHIER, with CRLF
// lines and windows-1252 bytes. Report numbers run from 0 to reports-1 across the files. The rng
// seeded with 4242 picks the patients and also feeds reportLines, so results depend on the order
// of the calls.
void writeInbox(const QString &folder, const QList<Person> &people, int reports)
{
    QDir().mkpath(folder);
    std::mt19937 rng(4242);
    QStringEncoder windows("windows-1252");
    for (int f = 0; f < reports / ReportsPerFile; ++f) {
        QStringList lines;
        for (int k = 0; k < ReportsPerFile; ++k) {
            const int number = f * ReportsPerFile + k;
            // The patient is chosen at random with replacement, so the same patient can receive
            // several reports.
            lines << reportLines(people[int(rng() % people.size())], number, rng);
        }
        lines << QStringLiteral("****FINFICHIER****");
        // File names are CR00000.hpr, CR00001.hpr and so on. The five-digit padding keeps them in
        // numeric order when sorted by name.
        QFile file(QDir(folder).filePath(QStringLiteral("CR%1.hpr").arg(f, 5, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the inbox");
        file.write(windows.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Builds the practice, writes the inbox, then times three phases separately. scan reads every file
// and matches patients. file is called for each Ready report. archive is called for each file once
// it is done. Returns whether the median filing time is within BudgetMs.
bool run(const QString &engineName, const QString &url, const QString &folder, int patientCount, int reports)
{
    QElapsedTimer t;
    t.start();
    data::Database db(data::DatabaseUrl::parse(url));
    const QList<Person> people = buildPractice(db, patientCount);
    out << engineName << ": practice of " << patientCount << " patients built in "
        << QString::number(ms(t) / 1000, 'f', 1) << " s\n";
    const QString inbox = folder + QStringLiteral("/résultats reçus");
    writeInbox(inbox, people, reports);
    out.flush();

    // The fixed clock makes any date the inbox takes from the clock the same on every run.
    platform::FixedClock clock(QDateTime(QDate(2025, 3, 20), QTime(8, 0)));
    ResultInbox results(db, clock, ResultSeriesMap::builtIn());
    QString error;
    t.restart();
    if (!results.scan(inbox, &error))
        qFatal("%s", qPrintable(error));
    const double scanMs = ms(t);
    QList<double> filing, moving;
    int filed = 0, pending = 0;
    // files() is taken by non-const reference because file and archive receive the InboxFile
    // itself.
    for (InboxFile &f : results.files()) {
        for (int i = 0; i < f.reports.size(); ++i) {
            const InboxReport &r = f.reports[i];
            // Reports that are not Ready are counted as pending and never filed. Their files then
            // stay where they are, and no move time is recorded for them.
            if (r.state != InboxReport::State::Ready) {
                ++pending;
                continue;
            }
            t.restart();
            // Each Ready report is filed into its first candidate's file number, and only this
            // call is included in the filing samples.
            results.file(f, i, r.match.candidates.first().number);
            filing << ms(t);
            ++filed;
        }
        if (f.done()) {
            t.restart();
            if (!results.archive(f, &error))
                qFatal("%s", qPrintable(error));
            moving << ms(t);
        }
    }
    double fileSum = 0, moveSum = 0;
    for (double v : filing)
        fileSum += v;
    for (double v : moving)
        moveSum += v;
    const double m = bench::median(filing);
    // Total time divided by every report scanned. qMax keeps the divisor at least 1 when the inbox
    // is empty. Example: a 400 ms scan, 8,000 ms of filing and 100 ms of moves over 1,000 reports
    // give 8.50 ms.
    const double overall = (scanMs + fileSum + moveSum) / qMax(1, filed + pending);
    out << engineName << ": " << filed << " reports filed, " << pending
        << " left pending (namesakes born the same day)\n"
        << "  folder read and patients matched: " << QString::number(scanMs, 'f', 1) << " ms for " << reports
        << " reports (" << QString::number(scanMs / reports, 'f', 2) << " ms each)\n"
        << "  filing one report (memo, series, record, commit): median " << QString::number(m, 'f', 2)
        << " ms, p90 " << QString::number(bench::percentile(filing, 0.9), 'f', 2) << " ms, max "
        << QString::number(bench::percentile(filing, 1.0), 'f', 2) << " ms; target <= " << BudgetMs << " ms "
        << (m <= BudgetMs ? "OK" : "MISSED") << '\n'
        << "  moving a file to archivés: median " << QString::number(bench::median(moving), 'f', 2) << " ms\n"
        << "  whole import per report (read, match, file, move): " << QString::number(overall, 'f', 2)
        << " ms\n";
    out.flush();
    return m <= BudgetMs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // toInt returns 0 for text that is not a number, so a wrong argument builds an empty practice
    // rather than stopping.
    const int patientCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int reports = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    // The temporary directory holds the SQLite database and both engines' inboxes. It is removed
    // when main returns.
    QTemporaryDir dir;
    bool ok = run(QStringLiteral("SQLite"),
                  QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("praxo.sqlite")),
                  dir.filePath(QStringLiteral("sqlite")), patientCount, reports);
    // Copies the bench-specific URL into the variable the test helpers read, so either one can
    // enable the PostgreSQL run.
    QString pg = qEnvironmentVariable("PRAXO_BENCH_PG_URL");
    if (!pg.isEmpty())
        qputenv("PRAXO_TEST_PG_URL", pg.toUtf8());
    if (!test::postgresAdminUrl().isEmpty()) {
        const QString url =
            test::freshDatabaseUrl(data::Engine::PostgreSQL, dir.path(), QStringLiteral("bench_results"));
        // run is the left operand of &&, so the PostgreSQL run always executes. The exit status is
        // 1 if either engine missed its budget.
        ok = run(QStringLiteral("PostgreSQL"), url, dir.filePath(QStringLiteral("postgresql")), patientCount,
                 reports) &&
             ok;
    }
    return ok ? 0 : 1;
}
