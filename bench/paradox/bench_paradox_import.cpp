// Importing a large practice: 100,000 identity records and one record per patient in each per-patient table,
// timed beside a bare pxlib loop that only reads the same records. Target: 20,000 records per second on
// SQLite. The tables are written by pxlib; their memo files are packed by the fixture (pxlib's memo writer is
// quadratic). bench_paradox_import [--patients N] [--tables DIR (reuse or keep the Paradox tables)]
// [--database FILE]
#include "ParadoxFixture.h"
#include "data/Database.h"
#include "paradox/ParadoxImporter.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <ctime>

extern "C" {
#include <paradox.h>
}

using namespace praxo;

namespace {

// Compared with the records read per second of wall time. Meeting it is one of the two conditions
// for exit status 0.
constexpr double TargetPerSecond = 20000;

// Deterministic text: word i is vocabulary[(patient × 7 + i × 3) % 12], with CRLF after every
// eighth word. For patient 1, word 0 is index 7, "lombalgie".
QString memoText(int patient, int words)
{
    static const QStringList vocabulary = {u"fièvre"_qs,    u"toux"_qs,      u"épigastralgies"_qs,
                                           u"HTA"_qs,       u"diabète"_qs,   u"asthme"_qs,
                                           u"céphalées"_qs, u"lombalgie"_qs, u"appendicectomie"_qs,
                                           u"fracture"_qs,  u"allergie"_qs,  u"vertiges"_qs};
    QString s;
    for (int i = 0; i < words; ++i) {
        s += vocabulary[(patient * 7 + i * 3) % vocabulary.size()];
        s += (i % 8 == 7) ? u"\r\n"_qs : u" "_qs;
    }
    return s;
}

// Writes the seven per-patient Paradox tables through PxTableWriter in code page 1252 with packed
// memos, then NUMERO. Rows are buffered and handed to the writers in blocks of 1,000 patients.
void writePractice(const QString &dir, int count)
{
    QList<QVariantList> identity, ante, consult, ttt, stat, arch, am;
    // A null QVariant, used for fields left empty.
    const QVariant none;
    auto flush = [](QList<QVariantList> &rows, test::PxTableWriter &w) {
        for (const auto &r : rows)
            w.add(r);
        rows.clear();
    };
    // Each writer's layout comes from the practice schema of its table, so every row below must
    // list its values in that layout's order.
    auto writer = [&](const QString &file, const QString &table) {
        return std::make_unique<test::PxTableWriter>(dir + QLatin1Char('/') + file,
                                                     test::practiceLayout(patients::practiceTable(table)),
                                                     1252, test::PxTableWriter::MemoWriter::Packed);
    };
    auto wId = writer(u"donnees.db"_qs, patients::tables::Donnees);
    auto wAnte = writer(u"ANTE.DB"_qs, patients::tables::Ante);
    auto wConsult = writer(u"CONSULT.DB"_qs, patients::tables::Consult);
    auto wTtt = writer(u"TTT.DB"_qs, patients::tables::Ttt);
    auto wStat = writer(u"stat.DB"_qs, patients::tables::Stat);
    auto wArch = writer(u"ARCH.DB"_qs, patients::tables::Arch);
    auto wAm = writer(u"am.db"_qs, patients::tables::Am);
    static const QStringList names = {u"DURAND"_qs, u"LEFÈVRE"_qs, u"MARTIN"_qs, u"GARÇON"_qs, u"BÉRANGER"_qs,
                                      u"NOËL"_qs,   u"PETIT"_qs,   u"FAURÉ"_qs,  u"ROUX"_qs,   u"MÜLLER"_qs};
    static const QStringList first = {u"Émile"_qs,  u"Zoé"_qs,   u"François"_qs, u"Hélène"_qs,
                                      u"Jérôme"_qs, u"Anaïs"_qs, u"Loïc"_qs,     u"Agnès"_qs};
    for (int p = 1; p <= count; ++p) {
        // The surname is a base name plus p / 10, so p = 25 gives "NOËL2". Each p gets a different
        // surname.
        const QString nom = names[p % names.size()] + QString::number(p / names.size());
        const QString prenom = first[p % first.size()];
        const double n = p;
        identity << QVariantList{nom + u' ' + prenom,
                                 nom,
                                 prenom,
                                 n,
                                 u"01-23-45-67-89"_qs,
                                 u"12 rue de l'Église\r\n75011 Paris"_qs,
                                 u"Employé"_qs,
                                 double(1 + p % 28),
                                 double(1 + p % 12),
                                 double(1930 + p % 90),
                                 none,
                                 u"Feminin"_qs,
                                 none};
        ante << QVariantList{n, memoText(p, 20), memoText(p + 1, 12), none, u"Pénicilline"_qs};
        consult << QVariantList{n, none, memoText(p, 90)};
        ttt << QVariantList{n, memoText(p, 14), u"DT Polio 01/02/2003"_qs};
        stat << QVariantList{n,
                             none,
                             none,
                             none,
                             none,
                             none,
                             none,
                             none,
                             none,
                             u"170"_qs,
                             u"12/03/2001\r72\r13/04/2001\r71,5\r"_qs,
                             u"13\r14"_qs,
                             u"8\r9"_qs,
                             QDate(1899, 12, 30),
                             u"85"_qs};
        arch << QVariantList{n, nom + u' ' + prenom, memoText(p, 30), 1, none};
        am << QVariantList{n, u"R G"_qs};
        // All seven buffers grow by one row per patient, so the identity buffer's size is enough
        // to decide when to flush every table. The p == count test flushes the final partial
        // block.
        if (identity.size() == 1000 || p == count) {
            flush(identity, *wId);
            flush(ante, *wAnte);
            flush(consult, *wConsult);
            flush(ttt, *wTtt);
            flush(stat, *wStat);
            flush(arch, *wArch);
            flush(am, *wAm);
        }
    }
    // NUMERO holds the highest file number, count.
    test::writePracticeTable(dir, u"NUMERO.DB"_qs, patients::tables::Numero, 1252, {{double(count)}});
}

// Processor time of this process, in milliseconds: other work on the machine does not count.
qint64 cpuMs()
{
    // std::clock measures the whole process, all threads included.
    return qint64(double(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
}

// The millisecond figure is floored at 1 so the rate never divides by zero: 700,000 records in
// 14,000 ms print as "14.000 s, 50000 records/s".
QString rate(qint64 records, qint64 ms)
{
    return QStringLiteral("%1 s, %2 records/s")
        .arg(ms / 1000.0, 0, 'f', 3)
        .arg(qint64(records * 1000.0 / double(qMax<qint64>(1, ms))));
}

// What pxlib alone costs: open each table and fetch every record, nothing converted.
qint64 bareLoop(const QString &dir, qint64 &records)
{
    QElapsedTimer timer;
    timer.start();
    records = 0;
    // Both extension casings are listed because the tables are written with mixed-case names. A
    // table that fails to open is skipped.
    for (const QString &name : QDir(dir).entryList({u"*.db"_qs, u"*.DB"_qs}, QDir::Files)) {
        pxdoc_t *doc = PX_new();
        const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
        if (PX_open_file(doc, path.constData()) < 0) {
            PX_delete(doc);
            continue;
        }
        QByteArray buffer(PX_get_recordsize(doc), '\0');
        const int n = PX_get_num_records(doc);
        // Only fetches that succeed are counted, summed over all tables, NUMERO included.
        for (int i = 0; i < n; ++i)
            if (PX_get_record(doc, i, buffer.data()))
                ++records;
        PX_close(doc);
        PX_delete(doc);
    }
    return timer.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    int count = 100000;
    QString tables, database;
    const QStringList args = app.arguments();
    // Arguments are read in flag/value pairs. A trailing flag without a value is ignored, and an
    // unknown flag is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--patients")
            count = args[i + 1].toInt();
        else if (args[i] == u"--tables")
            tables = args[i + 1];
        else if (args[i] == u"--database")
            database = args[i + 1];
    }
    // Paths given on the command line outlive the run. The defaults live in tmp and are removed at
    // exit.
    QTemporaryDir tmp;
    if (tables.isEmpty())
        tables = tmp.filePath(u"paradox"_qs);
    if (database.isEmpty())
        database = tmp.filePath(u"praxo.sqlite"_qs);
    QDir().mkpath(tables);

    // Tables already present in the folder are reused as they are, and --patients then has no
    // effect.
    if (!QFile::exists(tables + u"/donnees.db"_qs)) {
        out << "Writing " << count << " patients with pxlib... " << Qt::flush;
        QElapsedTimer t;
        t.start();
        writePractice(tables, count);
        out << t.elapsed() / 1000.0 << " s\n" << Qt::flush;
    }

    qint64 bareRecords = 0;
    const qint64 bareCpu0 = cpuMs();
    const qint64 bareMs = bareLoop(tables, bareRecords);
    const qint64 bareCpu = cpuMs() - bareCpu0;

    // The database and its WAL and SHM files are deleted so the import starts from an empty file.
    for (const QString &suffix : {u""_qs, u"-wal"_qs, u"-shm"_qs})
        QFile::remove(database + suffix);
    data::Database db(data::DatabaseUrl::parse(u"sqlite:"_qs + database));
    paradox::ParadoxImporter importer(db);
    const qint64 importCpu0 = cpuMs();
    QElapsedTimer timer;
    timer.start();
    const paradox::ImportReport report = importer.run(tables, false);
    // The floor of 1 ms keeps the rate finite for an instant run.
    const qint64 importMs = qMax<qint64>(1, timer.elapsed());
    const qint64 importCpu = cpuMs() - importCpu0;
    const double perSecond = report.totalRead() * 1000.0 / double(importMs);

    out << "Records: " << report.totalRead() << " read, " << report.totalWritten() << " written, "
        << report.totalSkipped() << " skipped\n";
    out << "Bare pxlib loop (PX_get_record only): " << bareRecords << " records, wall "
        << rate(bareRecords, bareMs) << "; processor " << rate(bareRecords, bareCpu) << '\n';
    out << "Import into SQLite (one transaction):  " << report.totalRead() << " records, wall "
        << rate(report.totalRead(), importMs) << "; processor " << rate(report.totalRead(), importCpu)
        << '\n';
    out << "Target " << qint64(TargetPerSecond)
        << " records/s (wall): " << (perSecond >= TargetPerSecond ? "met" : "NOT MET") << '\n';
    // Exit status 0 requires both the target rate and zero skipped records.
    return perSecond >= TargetPerSecond && report.totalSkipped() == 0 ? 0 : 1;
}
