// Start-up of praxo32 on a practice of 100,000 patients: time to the main window shown (without the splash
// wait) and resident memory, over several runs of the real program.
// Usage: bench_startup [DATABASE_URL]   (an existing practice, such as the twenty-year one bench_practice
// keeps; without it a practice of 100,000 short files is built for the run)
#include "data/Database.h"
#include "data/SortKey.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

using namespace praxo;

// Builds a practice file at the given path with the practice schema, then writes one identity row,
// one consultation note per patient and a file-number counter. Everything goes through one write
// transaction, which is committed only after the counter row, so the practice is written as one
// whole.
static void fillPractice(const QString &path, int patients)
{
    data::Database db(data::DatabaseUrl::parse(QStringLiteral("sqlite:") + path));
    db.createSchema(patients::practiceTables());
    data::WriteTransaction tx(db);
    QSqlQuery ins(db.connection());
    ins.prepare(QStringLiteral(
        "INSERT INTO donnees (\"NomPrénom\", \"_tri_NomPrénom\", \"Nom\", \"_tri_Nom\", \"Prénom\", "
        "\"_tri_Prénom\", \"N°Dossier\", \"Année\") VALUES (?,?,?,?,?,?,?,?)"));
    QSqlQuery det(db.connection());
    det.prepare(QStringLiteral("INSERT INTO \"CONSULT\" (\"N°Dossier\", \"Consultation\") VALUES (?, ?)"));
    for (int i = 1; i <= patients; ++i) {
        // Names come from (i * 7919) % patients, padded to six digits so text order matches number
        // order. With 100,000 patients, i = 1 gives "NOM007919" and i = 100000 gives "NOM000000".
        // The factor shares no divisor with 100,000, so each patient gets its own name, in an
        // order unlike the file numbers.
        const QString nom = QStringLiteral("NOM%1").arg((i * 7919) % patients, 6, 10, QLatin1Char('0'));
        const QString prenom = QStringLiteral("Prénom%1").arg(i % 97);
        const QString np = nom + QLatin1Char(' ') + prenom;
        // The values are bound in the same order as the columns of the prepared insert. Each name
        // goes in twice, as written and as its data::sortKey. The file number is bound as a
        // double, and every patient has the birth year 1950.
        for (const QVariant &v :
             {QVariant(np), QVariant(data::sortKey(np)), QVariant(nom), QVariant(data::sortKey(nom)),
              QVariant(prenom), QVariant(data::sortKey(prenom)), QVariant(double(i)), QVariant(1950.0)})
            ins.addBindValue(v);
        ins.exec();
        det.addBindValue(double(i));
        det.addBindValue(QStringLiteral("\r\n01/01/2005\r\n\r\nExamen Normal\r\n"));
        det.exec();
    }
    QSqlQuery counter(db.connection());
    // The counter row holds the number of patients, which is also the highest file number given.
    counter.exec(QStringLiteral("INSERT INTO \"NUMERO\" (\"N°Dossier\") VALUES (%1)").arg(patients));
    tx.commit();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // praxo32 is looked for in ../bin relative to the folder of this benchmark's executable.
    const QString praxo = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/praxo32");
    // The temporary folder is the home of every run and also holds the generated practice. It is
    // removed when main returns.
    QTemporaryDir home;
    QString url = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (url.isEmpty()) {
        const QString db = home.path() + QStringLiteral("/praxo.sqlite");
        QElapsedTimer t;
        t.start();
        fillPractice(db, 100000);
        out << "practice of 100000 patients built in " << t.elapsed() << " ms\n";
        url = QStringLiteral("sqlite:") + db;
    }

    QList<double> times;
    QString rss;
    // There are eleven runs, so after sorting, index 11 / 2 = 5 is the median.
    for (int run = 0; run < 11; ++run) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRAXO_HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        // A splash wait of 0 keeps the splash delay out of the time. The probe variable is what
        // makes praxo32 print the "startup_us=... rss=..." line that is parsed below.
        env.insert(QStringLiteral("PRAXO_SPLASH_MS"), QStringLiteral("0"));
        env.insert(QStringLiteral("PRAXO_STARTUP_PROBE"), QStringLiteral("1"));
        // An offscreen platform is used unless the caller already chose one, so the runs also work
        // without a display.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(praxo, {QStringLiteral("--database"), url});
        // Any run that takes longer than 60 s stops the whole benchmark with exit code 1.
        if (!p.waitForFinished(60000)) {
            out << "praxo32 did not finish\n";
            return 1;
        }
        const QString line = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.isEmpty() || !parts[0].startsWith(QLatin1String("startup_us="))) {
            out << "unexpected output: " << line << ' ' << p.readAllStandardError() << '\n';
            return 1;
        }
        // mid(11) skips the 11 characters of "startup_us=", and the microseconds are turned into
        // milliseconds. For example, "startup_us=245300" gives 245.3 ms.
        times << parts[0].mid(11).toDouble() / 1000.0;
        // The text after "rss=" is kept as it stands. Each run overwrites it, so the last run's
        // value is the one reported.
        rss = line.mid(line.indexOf(QLatin1String("rss=")) + 4);
    }
    std::sort(times.begin(), times.end());
    out << "start-up to main window shown (splash wait excluded): median " << times[times.size() / 2]
        << " ms (min " << times.first() << ", max " << times.last() << "), target <= 300 ms\n";
    out << "resident memory after start: " << rss << ", target <= 120 MB\n";
    return 0;
}
