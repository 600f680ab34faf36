// The twenty-year practice: the generated practice is built once and kept under /tmp (SQLite) and in the
// database "praxo_bench_<PATIENTS>" beside the server's (PostgreSQL, filled with the program's own copy),
// then on each engine: moving to the patient with a megabyte of notes, and a line added to that memo beside
// the engine's own `UPDATE … || ?` of the same text, at several sizes of the added text. Usage:
// bench_practice [--patients N] [--memo-mb M] [--cache DIR] [--sqlite-only]
//   Defaults: $PRAXO_BENCH_PATIENTS (100000) patients and $PRAXO_BENCH_MEMO_MB (2048) MB of notes; the
//   PostgreSQL half runs when $PRAXO_BENCH_PG_URL or $PRAXO_TEST_PG_URL names a server.
//   Each figure is also printed on a line "FIGURE <engine> <name> <value>" for scripts.
#include "PracticeGenerator.h"
#include "SampleStats.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DatabaseCopy.h"
#include "data/Table.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

using namespace praxo;

namespace {

QTextStream out(stdout);

double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

qint64 patientCount(const QString &url)
{
    try {
        data::Database db(data::DatabaseUrl::parse(url));
        QSqlQuery q(db.connection());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM \"NUMERO\"")) || !q.next() ||
            q.value(0).toInt() != 1)
            return 0;
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM donnees")) || !q.next())
            return 0;
        return q.value(0).toLongLong();
    } catch (const data::DataError &) {
        return 0;
    }
}

// A patient's notes, to tell a copy of this practice from one of another.
QString sampleNotes(const QString &url)
{
    data::Database db(data::DatabaseUrl::parse(url));
    QSqlQuery q(db.connection());
    if (!q.exec(QStringLiteral("SELECT \"Consultation\" FROM \"CONSULT\" WHERE \"N°Dossier\" = 2")) ||
        !q.next())
        return {};
    return q.value(0).toString();
}

QString cachedSqlitePractice(const QString &dir, const bench::PracticeScale &scale)
{
    const QString path = QDir(dir).filePath(
        QStringLiteral("praxo-practice-%1-%2mb-v2.sqlite").arg(scale.patients).arg(scale.memoBytes >> 20));
    if (QFileInfo::exists(path) && patientCount(QStringLiteral("sqlite:") + path) == scale.patients) {
        out << "practice reused: " << path << Qt::endl;
        return path;
    }
    // Built under another name and renamed when complete: an interrupted build is never taken for one.
    const QString part = path + QStringLiteral(".part");
    for (const QString &f : {part, part + QStringLiteral("-wal"), part + QStringLiteral("-shm")})
        QFile::remove(f);
    out << "generating " << scale.patients << " patients, about " << (scale.memoBytes >> 20)
        << " MB of notes..." << Qt::endl;
    QElapsedTimer t;
    t.start();
    bench::GeneratedPractice made;
    {
        data::Database db(data::DatabaseUrl::parse(QStringLiteral("sqlite:") + part));
        db.exec(QStringLiteral("PRAGMA synchronous=OFF")); // building only
        made = bench::generatePractice(db, scale);
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile::remove(path);
    QFile::rename(part, path);
    QFile::remove(part + QStringLiteral("-wal"));
    QFile::remove(part + QStringLiteral("-shm"));
    out << "  " << made.patients << " patients, " << (made.memoBytes >> 20) << " MB of notes in "
        << t.elapsed() / 1000 << " s: " << path << Qt::endl;
    return path;
}

// The database beside the one named, created on first use and filled by the copy command.
QString postgresPractice(const QString &serverUrl, const QString &sqlitePath, int patients)
{
    const QString pgUrl = bench::postgresBenchUrl(serverUrl, patients);
    if (patientCount(pgUrl) == patients &&
        sampleNotes(pgUrl) == sampleNotes(QStringLiteral("sqlite:") + sqlitePath)) {
        out << "PostgreSQL copy reused: " << pgUrl << Qt::endl;
        return pgUrl;
    }
    QElapsedTimer t;
    t.start();
    data::Database from(data::DatabaseUrl::parse(QStringLiteral("sqlite:") + sqlitePath));
    data::Database to(data::DatabaseUrl::parse(pgUrl));
    QString log;
    QTextStream logStream(&log);
    const data::CopyReport copied = data::copyDatabase(from, to, patients::practiceTables(), true, logStream);
    if (!copied.ok)
        qFatal("copy failed: %s", qPrintable(copied.message));
    to.exec(QStringLiteral("VACUUM ANALYZE"));
    out << "practice copied to " << pgUrl << " in " << t.elapsed() / 1000 << " s" << Qt::endl;
    return pgUrl;
}

void figure(const QString &engine, const QString &name, double value)
{
    out << "FIGURE " << engine << ' ' << name << ' ' << QString::number(value, 'f', 3) << Qt::endl;
}

QString sized(qsizetype chars)
{
    const QString line = QStringLiteral("Examen clinique : auscultation normale, TA=13/8, pouls 72. ");
    QString text;
    while (text.size() < chars)
        text += line;
    text.truncate(chars);
    return text;
}

void benchEngine(const QString &url, const QString &engine)
{
    data::Database db(data::DatabaseUrl::parse(url));
    out << "\n== " << db.url().describe() << " ==" << Qt::endl;
    patients::PracticeTables tables(db);
    tables.openAll();
    data::Table &ident = tables.identity();
    data::Table &consult = tables.consult();
    const QString field = QStringLiteral("Consultation");

    // Moving to the patient with a megabyte of notes (and as much archived) from another one.
    QSqlQuery &bareRead = db.prepared(QStringLiteral("SELECT * FROM \"CONSULT\" WHERE \"N°Dossier\" = ?"));
    QSqlQuery &bareArch = db.prepared(QStringLiteral("SELECT * FROM \"ARCH\" WHERE \"N°Dossier\" = ?"));
    std::vector<double> moves, bareMoves;
    for (int i = 0; i < 23; ++i) {
        ident.locate(patients::FileNumber, 2.0);
        QElapsedTimer t;
        t.start();
        ident.locate(patients::FileNumber, 1.0);
        if (i >= 2)
            moves.push_back(elapsedMs(t));
        t.start();
        for (QSqlQuery *q : {&bareRead, &bareArch}) {
            q->addBindValue(1.0);
            db.exec(*q);
            q->next();
            for (int c = 0; c < q->record().count(); ++c)
                q->value(c);
            q->finish();
        }
        if (i >= 2)
            bareMoves.push_back(elapsedMs(t));
    }
    const qsizetype memo = consult.text(field).size();
    out << "moving to the patient with " << memo / 1024 << " KB of notes: median " << bench::median(moves)
        << " ms; bare reads of his two records: " << bench::median(bareMoves) << " ms" << Qt::endl;
    figure(engine, QStringLiteral("move_1mb"), bench::median(moves));
    figure(engine, QStringLiteral("move_1mb_bare"), bench::median(bareMoves));

    // An append to that memo beside the engine's own append of the same text, alternately, the memo put back
    // to its megabyte (untimed) before each, as the program stands after reading it.
    const QString base = consult.text(field);
    const qint64 id = consult.recordId();
    QSqlQuery &reset =
        db.prepared(QStringLiteral("UPDATE \"CONSULT\" SET \"Consultation\" = ? WHERE \"_id\" = ?"));
    QSqlQuery &bare = db.prepared(QStringLiteral(
        "UPDATE \"CONSULT\" SET \"Consultation\" = coalesce(\"Consultation\", '') || ? WHERE \"_id\" = ?"));
    auto putBack = [&] {
        reset.addBindValue(base);
        reset.addBindValue(id);
        db.exec(reset);
        reset.finish();
        consult.refresh();
    };
    out << "a line added to the memo of " << base.size() / 1024
        << " KB (medians; the engine's own UPDATE … || ? of the same text; ratio, target <= 1.5):"
        << Qt::endl;
    for (const qsizetype chars : {64, 1024, 16 * 1024, 128 * 1024}) {
        const QString line = sized(chars);
        std::vector<double> ours, floor;
        for (int i = 0; i < 33; ++i) {
            putBack();
            QElapsedTimer t;
            t.start();
            notes::appendNoteLine(consult, field, line);
            const double a = elapsedMs(t);
            putBack();
            t.start();
            bare.addBindValue(line + QStringLiteral("\r\n"));
            bare.addBindValue(id);
            db.exec(bare);
            bare.finish();
            const double b = elapsedMs(t);
            if (i >= 2) {
                ours.push_back(a);
                floor.push_back(b);
            }
        }
        const double m = bench::median(ours), f = bench::median(floor);
        out << QStringLiteral("    %1 characters added: %2 ms, engine %3 ms, ratio %4 %5")
                   .arg(chars, 7)
                   .arg(m, 8, 'f', 3)
                   .arg(f, 8, 'f', 3)
                   .arg(m / f, 5, 'f', 2)
                   .arg(m / f <= 1.5 ? QStringLiteral("OK") : QStringLiteral("MISSED"))
            << Qt::endl;
        figure(engine, QStringLiteral("append_%1").arg(chars), m);
        figure(engine, QStringLiteral("append_%1_bare").arg(chars), f);
    }
    putBack();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bench::PracticeScale defaults;
    if (qEnvironmentVariableIsSet("PRAXO_BENCH_PATIENTS"))
        defaults.patients = qEnvironmentVariableIntValue("PRAXO_BENCH_PATIENTS");
    if (qEnvironmentVariableIsSet("PRAXO_BENCH_MEMO_MB"))
        defaults.memoBytes = qint64(qEnvironmentVariableIntValue("PRAXO_BENCH_MEMO_MB")) << 20;
    const bench::PracticeScale scale = bench::scaleFromArguments(args, defaults);
    QString cache = QDir::tempPath();
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--cache"))
            cache = args[i + 1];
    const QString path = cachedSqlitePractice(cache, scale);
    out << "PRACTICE " << path << Qt::endl;
    benchEngine(QStringLiteral("sqlite:") + path, QStringLiteral("sqlite"));

    QString server = qEnvironmentVariable("PRAXO_BENCH_PG_URL");
    if (server.isEmpty())
        server = qEnvironmentVariable("PRAXO_TEST_PG_URL");
    if (server.isEmpty() || args.contains(QStringLiteral("--sqlite-only"))) {
        out << "\nno PostgreSQL server given: SQLite only" << Qt::endl;
        return 0;
    }
    const QString pgUrl = postgresPractice(server, path, scale.patients);
    out << "PRACTICE_PG " << pgUrl << Qt::endl;
    benchEngine(pgUrl, QStringLiteral("postgresql"));
    return 0;
}
