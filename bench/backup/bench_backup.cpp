// Backup of a practice of 100,000 patients with twenty years of notes (about 2 GB): database megabytes per
// second written to a verified backup, the verification's time against the backup's, and what the journal
// adds to a post.
// Usage: bench_backup [--patients N] [--memo-mb M] [--dir FOLDER] [--journal-rows R] [--journal-only]
//   FOLDER keeps the generated practice ("praxo-N-M.sqlite") for later runs; smaller scales make quick runs.
//   R is the size the journal is filled to before posts are timed (default: 20 rows per patient, what
//   twenty years of a practice leave behind), since its indexes are what a post pays for.
#include "PracticeGenerator.h"
#include "SampleStats.h"
#include "backup/PracticeBackup.h"
#include "data/Database.h"
#include "data/Journal.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace praxo;

namespace {

QTextStream out(stdout);

// Median microseconds of a post of one field of the open patient's notes record.
double postMicros(data::Table &consult, int posts, int &counter)
{
    std::vector<double> samples;
    QElapsedTimer t;
    for (int i = 0; i < posts; ++i) {
        consult.edit();
        consult.setValue(QStringLiteral("Nomprénom"), QStringLiteral("POSTE %1").arg(++counter));
        t.start();
        consult.post();
        samples.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    return bench::median(samples);
}

// Fills the journal with `rows` rows spread over the patients, written by the engine in one statement.
void fillJournal(data::Database &db, qint64 rows, int patients)
{
    QSqlQuery count = db.query();
    count.exec(QStringLiteral("SELECT count(*) FROM \"JOURNAL\""));
    const qint64 have = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();
    if (have >= rows)
        return;
    out << "Journal : ajout de " << rows - have << " lignes..." << Qt::endl;
    db.beginWrite();
    QSqlQuery q = db.query();
    q.prepare(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO \"JOURNAL\" (\"Référence\", \"Date\", \"Poste\", \"Utilisateur\", \"Action\", "
        "\"Table\", \"N°Dossier\", \"Champ\", \"Longueur avant\", \"Longueur après\", \"Empreinte\") "
        "SELECT printf('%012x-%s', 1262304000000 + (? + i) * 300000, lower(hex(randomblob(10)))), "
        "strftime('%Y-%m-%dT%H:%M:%fZ', (1262304000 + (? + i) * 300), 'unixepoch'), 'poste', 'docteur', "
        "'modification', 'CONSULT.DB', abs(random()) % ? + 1, 'Consultation', 1000, 1100, "
        "lower(hex(randomblob(32))) FROM n"));
    q.addBindValue(rows - have);
    q.addBindValue(have);
    q.addBindValue(have);
    q.addBindValue(qMax(patients, 1));
    db.exec(q);
    db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bench::PracticeScale scale = bench::scaleFromArguments(args);
    QString dir = QDir::currentPath();
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(
        QStringLiteral("praxo-%1-%2.sqlite").arg(scale.patients).arg(scale.memoBytes >> 20));
    data::DatabaseUrl url;
    url.path = file;
    if (!QFileInfo::exists(file)) {
        out << "Génération de " << scale.patients << " patients, " << (scale.memoBytes >> 20)
            << " Mo de notes dans " << file << "..." << Qt::endl;
        QElapsedTimer g;
        g.start();
        data::Database db(url);
        const auto made = bench::generatePractice(db, scale);
        out << "  " << made.patients << " patients, " << (made.memoBytes >> 20) << " Mo de notes en "
            << g.elapsed() / 1000 << " s" << Qt::endl;
    }
    const double dbMb = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    out << "Base : " << file << " (" << qRound(dbMb) << " Mo)" << Qt::endl;

    // --journal-only skips the backup for quick runs of the post measure.
    if (!args.contains(QLatin1String("--journal-only"))) {
        QTemporaryDir folder(dir + QStringLiteral("/bench-sauvegardes-XXXXXX"));
        backup::BackupOptions o;
        o.folder = folder.path();
        o.passphrase = QStringLiteral("phrase de passe du banc d'essai");
        QElapsedTimer t;
        qint64 writtenAt = -1;
        o.progress = [&](double f, const QString &) {
            if (writtenAt < 0 && f >= 0.6)
                writtenAt = t.nsecsElapsed();
        };
        t.start();
        const backup::BackupOutcome r = backup::takeBackup({url, QString(), QString(), QString()}, o);
        const qint64 total = t.nsecsElapsed();
        if (!r.verified) {
            out << "Échec : " << r.message << Qt::endl;
            return 1;
        }
        const double backupS = double(writtenAt) / 1e9, verifyS = double(total - writtenAt) / 1e9;
        out << "Sauvegarde : " << QString::number(backupS, 'f', 2) << " s, "
            << QString::number(dbMb / backupS, 'f', 1) << " Mo/s de base (objectif : au moins 50), fichier "
            << (r.size >> 20) << " Mo" << Qt::endl;
        out << "Vérification : " << QString::number(verifyS, 'f', 2) << " s, "
            << QString::number(verifyS / backupS, 'f', 2) << " fois la sauvegarde (objectif : au plus 2)"
            << Qt::endl;
    }

    // The journal's cost on a post: the same posts with and without it, in alternating rounds.
    data::Database db(url);
    qint64 journalRows = 20LL * scale.patients;
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--journal-rows"))
            journalRows = args[i + 1].toLongLong();
    fillJournal(db, journalRows, scale.patients);
    data::Table consult(db, patients::practiceTable(patients::tables::Consult));
    consult.open();
    consult.locate(patients::FileNumber, double(scale.patients / 2));
    int counter = 0;
    // Each commit waits for the disk's flush, whose time varies more than the journal's whole cost; the
    // second measure leaves the flush out (synchronous=NORMAL) to show what the journal itself costs.
    for (const char *sync : {"FULL", "NORMAL"}) {
        db.exec(QStringLiteral("PRAGMA synchronous=%1").arg(QLatin1String(sync)));
        std::vector<double> with, without;
        for (int round = 0; round < 10; ++round) {
            db.journal().setEnabled(true);
            with.push_back(postMicros(consult, 40, counter));
            db.journal().setEnabled(false);
            without.push_back(postMicros(consult, 40, counter));
        }
        const double a = bench::median(with), b = bench::median(without);
        out << "Validation d'un champ (synchronous=" << sync << ") : " << QString::number(b, 'f', 0)
            << " µs sans journal, " << QString::number(a, 'f', 0) << " µs avec, soit +"
            << QString::number(a - b, 'f', 0) << " µs, +" << QString::number(100.0 * (a - b) / b, 'f', 1)
            << (qstrcmp(sync, "FULL") == 0 ? " % (objectif : au plus 10 %)"
                                           : " % (sans l'attente du disque : le travail du journal seul)")
            << Qt::endl;
    }
    return 0;
}
