// The backup reader's fuzz entry over its corpus and seeded mutations of it, under whatever compiler builds
// the tests. `tst_backupfuzzcorpus --write-seeds DIR` writes the seed files.
#include "FileBytes.h"
#include "backup/Archive.h"
#include "backup/Manifest.h"
#include "fuzz/FuzzEntries.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

using namespace praxo;

namespace {

// One entry of a seed archive: the entry type, its name inside the archive, and its bytes.
struct Item
{
    backup::EntryType type;
    QString name;
    QByteArray data;
};

// The plain stream of an archive of these entries, as a backup holds it under its encryption.
QByteArray plainArchive(const QList<Item> &items)
{
    // The inner scope ends the writers and the output buffer before `sealed` is opened again for
    // reading.
    QByteArray sealed;
    {
        QBuffer out(&sealed);
        out.open(QIODevice::WriteOnly);
        backup::SealedWriter writer(out);
        // The writer is opened with the fuzz passphrase, so the reader below can open it with the
        // same one.
        writer.begin(backup::fuzz::passphrase(), {1, 8192});
        backup::ArchiveWriter archive(writer);
        // Each entry's steps are chained with &&, so a step that fails skips the rest of that
        // entry; the results are otherwise ignored.
        for (const Item &i : items)
            archive.beginEntry(i.type, i.name) && archive.writeData(i.data) && archive.endEntry();
        archive.finish();
    }
    QBuffer in(&sealed);
    in.open(QIODevice::ReadOnly);
    backup::SealedReader reader(in);
    // A seed that cannot be read back stops the tool before any file is written for it.
    if (!reader.begin(backup::fuzz::passphrase()))
        qFatal("the seed does not read back");
    QByteArray plain;
    char chunk[4096];
    qint64 n;
    // Reads in 4096-byte chunks until `read` returns zero or less, which gives the decrypted
    // archive stream.
    while ((n = reader.read(chunk, sizeof chunk)) > 0)
        plain.append(chunk, n);
    return plain;
}

// Builds a manifest that lists the entries below and writes five seed files into `out`; the 0
// returned becomes the exit code.
int writeSeeds(const QString &out)
{
    QDir().mkpath(out);
    backup::Manifest m;
    // A fixed creation time, so the manifest does not change with the clock.
    m.created = QDateTime(QDate(2025, 3, 14), QTime(18, 30), Qt::UTC);
    m.engine = QStringLiteral("sqlite");
    m.source = QStringLiteral("sqlite:/home/cabinet/Praxo/praxo.sqlite");
    m.counts.insert(QStringLiteral("donnees"), 2);
    m.databaseBytes = 16;
    m.files = {QStringLiteral("cabinet/hprim.ini"), QStringLiteral("parametres/praxo32.ini")};
    m.fileSizes.insert(m.files[0], 22);
    m.fileSizes.insert(m.files[1], 9);
    const QList<Item> items{
        {backup::EntryType::Manifest, QStringLiteral("manifeste.json"), m.toJson()},
        {backup::EntryType::Database, QStringLiteral("praxo.sqlite"), "SQLite format 3\0"},
        {backup::EntryType::File, m.files[0], "[HPRIM]\nDossier=Bilan\n"},
        {backup::EntryType::File, m.files[1], "[Praxo]\nA=1"}};
    // Each seed file is one mode byte followed by the bytes. Here 1 is used with a plain archive
    // stream and 0 with a sealed file.
    const auto seed = [&](const QString &name, char mode, const QByteArray &bytes) {
        test::writeBytes(QDir(out).filePath(name), mode + bytes);
    };
    seed(QStringLiteral("archive"), 1, plainArchive(items));
    // Adds a file entry that the manifest's file list does not name.
    seed(QStringLiteral("archive-intrus"), 1,
         plainArchive(items + QList<Item>{{backup::EntryType::File, QStringLiteral("cabinet/x"), "x"}}));
    // Same entries, but the manifest has no file sizes; only the manifest entry's data is
    // replaced.
    backup::Manifest old = m;
    old.fileSizes.clear();
    QList<Item> oldItems = items;
    oldItems[0].data = old.toJson();
    seed(QStringLiteral("archive-sans-tailles"), 1, plainArchive(oldItems));
    seed(QStringLiteral("fichier"), 0, backup::fuzz::seal(plainArchive(items)));
    // A sealed file whose payload is empty.
    seed(QStringLiteral("fichier-vide"), 0, backup::fuzz::seal({}));
    return 0;
}

} // namespace

// Feeds each corpus file to the fuzz entry once as it is, then 300 mutations of it.
class BackupFuzzCorpusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Byte changes, mostly in the heads and lengths where the readers decide, and cuts.
    void backupReader_corpus()
    {
        const QDir dir(QStringLiteral(BACKUP_FUZZ_DIR "/corpus"));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(dir.path()));
        // A fixed seed, so every run tries the same mutations.
        QRandomGenerator random(20261217);
        for (const QString &name : files) {
            const QByteArray seed = test::readBytes(dir.filePath(name));
            backup::fuzz::backupReader(reinterpret_cast<const uint8_t *>(seed.constData()),
                                       size_t(seed.size()));
            for (int m = 0; m < 300; ++m) {
                QByteArray b = seed;
                const int changes = 1 + int(random.bounded(4));
                // Byte 0, the mode byte, is never changed, so a one-byte input gets no changes.
                for (int c = 1; c <= changes && b.size() > 1; ++c) {
                    // `at` falls in [1, min(size − 1, limit)]. The limit is 0x180 three times in
                    // four, and otherwise the whole size. For a 1000-byte seed this is mostly
                    // 1..384, and sometimes 1..999.
                    const qsizetype at = 1 + qsizetype(random.bounded(quint32(qMin<qsizetype>(
                                                 b.size() - 1, random.bounded(4) == 0 ? b.size() : 0x180))));
                    b[at] = char(random.bounded(256));
                }
                // One mutant in eight is also cut to a length from 0 to its size. A length of 0
                // drops the mode byte too.
                if (random.bounded(8) == 0)
                    b.truncate(qsizetype(random.bounded(quint32(b.size()) + 1)));
                backup::fuzz::backupReader(reinterpret_cast<const uint8_t *>(b.constData()),
                                           size_t(b.size()));
            }
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With any other arguments, the QTest run gets them all.
    if (argc == 3 && QByteArray(argv[1]) == "--write-seeds")
        return writeSeeds(QString::fromLocal8Bit(argv[2]));
    BackupFuzzCorpusTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_backupfuzzcorpus.moc"
