// The fuzz entries over their corpora and seeded mutations of them, under whatever compiler builds the tests.
// `tst_paradoxfuzzcorpus --write-seeds DIR` writes the seed files from pxlib's writer.
#include "FileBytes.h"
#include "ParadoxFixture.h"
#include "fuzz/FuzzEntries.h"
#include "paradox/ParadoxTable.h"

extern "C" {
#include <paradox.h>
}
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace praxo;

namespace {

// Returns v as four bytes, lowest first, which is the order the seeds below use for memo offsets
// and lengths; 0x01020304 gives the bytes 04 03 02 01.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Builds both corpora under out from tables written into a temporary folder that is removed on
// return. A table that cannot be reopened ends the program through qFatal; otherwise the result is
// always 0, which main returns as the exit code.
int writeSeeds(const QString &out)
{
    QDir().mkpath(out + QStringLiteral("/corpus-db"));
    QDir().mkpath(out + QStringLiteral("/corpus-mb"));
    QTemporaryDir tmp;
    // Each code page gets its own subfolder, so the two sample practices, written under the same
    // file names, never overwrite each other.
    for (int cp : {1252, 850}) {
        const QString dir = tmp.filePath(QString::number(cp));
        QDir().mkpath(dir);
        test::SamplePractice::write(dir, cp);
        for (const char *name : {"Donnees.DB", "stat.DB", "Arch.DB", "NUMERO.DB"})
            test::writeBytes(QStringLiteral("%1/corpus-db/%2-%3").arg(out).arg(cp).arg(QLatin1String(name)),
                             test::readBytes(dir + QLatin1Char('/') + QLatin1String(name)));
        // The older header, without a code page.
        test::makeVersion4(dir + QStringLiteral("/Donnees.DB"));
        // makeVersion4 rewrites Donnees.DB in place. The unchanged copy is taken above before this
        // one, so the corpus holds both headers.
        test::writeBytes(QStringLiteral("%1/corpus-db/%2-v4-Donnees.DB").arg(out).arg(cp),
                         test::readBytes(dir + QStringLiteral("/Donnees.DB")));
        // Memo file seeds: each memo pointer of ante.db and Arch.DB before its memo file.
        for (const char *name : {"ante", "Arch"}) {
            // The memo file is read once per table and appended whole to every seed of that table.
            const QByteArray mb = test::readBytes(QStringLiteral("%1/%2.MB").arg(dir, QLatin1String(name)));
            paradox::ParadoxTable t;
            QString error;
            // The sample writes ante with a lowercase extension and Arch with an uppercase one,
            // and the first letter of the name picks which.
            if (!t.open(QStringLiteral("%1/%2.%3")
                            .arg(dir, QLatin1String(name), QLatin1String(name[0] == 'a' ? "db" : "DB")),
                        &error))
                qFatal("%s", qPrintable(error));
            int n = 0;
            for (int r = 0; r < t.recordCount(); ++r) {
                // The result is not checked, so a record that fails to read still has its memo
                // fields looked at.
                t.readRecord(r, &error);
                for (int f = 0; f < t.fields().size(); ++f) {
                    if (t.fields()[f].kind != paradox::FieldKind::Memo &&
                        t.fields()[f].kind != paradox::FieldKind::FormattedMemo)
                        continue;
                    const paradox::BlobPointer p = t.blob(f);
                    // Pointers with offset 0 give no seed.
                    if (p.offset == 0)
                        continue;
                    // Seed bytes: the offset and length (8 bytes), one byte of value 2, a 13-byte
                    // field holding the same pointer, then the whole memo file. That makes 22
                    // bytes before the memo file.
                    QByteArray seed = le32(p.offset) + le32(p.length);
                    seed += char(2); // a field of 13 bytes: 3 of text, then the pointer
                    seed += QByteArray("abc") + le32(p.offset) + le32(p.length) + QByteArray(2, '\0');
                    seed += mb;
                    // Seeds are numbered from 1 per table and code page, e.g. "1252-ante-3" for
                    // the third memo pointer found in ante.db.
                    test::writeBytes(QStringLiteral("%1/corpus-mb/%2-%3-%4")
                                         .arg(out)
                                         .arg(cp)
                                         .arg(QLatin1String(name))
                                         .arg(++n),
                                     seed);
                }
            }
        }
    }
    // Every field type, a memo and a blob without leader, in code page 437.
    const QString types = tmp.filePath(QStringLiteral("TYPES.DB"));
    {
        // Thirteen fields in code page 437, with packed memos; each add() below gives one value
        // per field in this order. The inner scope ends the writer before the file is read back
        // below.
        test::PxTableWriter w(types,
                              {{QStringLiteral("N°Dossier"), pxfLong, 4},
                               {QStringLiteral("Consultation"), pxfMemoBLOb, 10},
                               {QStringLiteral("Photo"), pxfGraphic, 11},
                               {QStringLiteral("Pièce"), pxfBLOb, 10},
                               {QStringLiteral("Objet"), pxfOLE, 12},
                               {QStringLiteral("Octets"), pxfBytes, 16},
                               {QStringLiteral("Vu"), pxfLogical, 1},
                               {QStringLiteral("Heure"), pxfTime, 4},
                               {QStringLiteral("Quand"), pxfTimestamp, 8},
                               {QStringLiteral("Montant"), pxfCurrency, 8},
                               {QStringLiteral("Compte"), pxfBCD, 17},
                               {QStringLiteral("Rang"), pxfAutoInc, 4},
                               {QStringLiteral("Nomprénom"), pxfAlpha, 20}},
                              437, test::PxTableWriter::MemoWriter::Packed);
        // Raw byte arrays fill the fields kept as bytes, while the BLOb and OLE fields are left
        // empty.
        w.add({1,
               QStringLiteral("Fièvre à 39°, toux"),
               QByteArray(11, '\x01'),
               {},
               {},
               QByteArray(16, '\xAB'),
               QByteArray(1, '\x81'),
               QByteArray("\x80\x40\x45\x20", 4),
               QByteArray("\xC2\xCC\xBC\x64\x5E\x5E\x4C\x00", 8),
               12.5,
               QByteArray("\xC0\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00", 17),
               1,
               QStringLiteral("DURAND Émile")});
        // The second record holds a 300-character memo, well past the 10 bytes of its field, and
        // otherwise only the automatic number.
        w.add({2, QString(300, QLatin1Char('x')), {}, {}, {}, {}, {}, {}, {}, {}, {}, 2, {}});
    }
    test::writeBytes(QStringLiteral("%1/corpus-db/437-types.DB").arg(out), test::readBytes(types));
    paradox::ParadoxTable t;
    QString error;
    if (!t.open(types, &error))
        qFatal("%s", qPrintable(error));
    // Index 1 is the second record, the 300-character one, and blob(1) is its Consultation
    // pointer.
    t.readRecord(1, &error);
    const paradox::BlobPointer p = t.blob(1);
    // Same layout as the ante and Arch seeds, but with the byte 8 and a 10-byte field (offset,
    // length, two zero bytes) that has no text before the pointer.
    test::writeBytes(QStringLiteral("%1/corpus-mb/437-types-1").arg(out),
                     le32(p.offset) + le32(p.length) + char(8) + le32(p.offset) + le32(p.length) +
                         QByteArray(2, '\0') + test::readBytes(tmp.filePath(QStringLiteral("TYPES.MB"))));
    return 0;
}

} // namespace

// Its test slots feed each file of a corpus, and mutated copies of it, to one fuzz entry.
class ParadoxFuzzCorpusTest : public QObject
{
    Q_OBJECT

private:
    using Entry = int (*)(const uint8_t *, size_t);

    // Fails, naming the folder, when it holds no file. Each seed is passed once unchanged, then as
    // `mutations` changed copies. The entry's return value is not checked, so what is tested is
    // that each call returns.
    static void runOver(const QString &corpus, Entry entry, int mutations)
    {
        const QDir dir(corpus);
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(dir.path()));
        // A fixed seed and files taken in name order make each run repeat the same mutations.
        // Adding or renaming a corpus file shifts the mutations of the files after it.
        QRandomGenerator random(20240110);
        for (const QString &name : files) {
            const QByteArray seed = test::readBytes(dir.filePath(name));
            entry(reinterpret_cast<const uint8_t *>(seed.constData()), size_t(seed.size()));
            // Byte changes, mostly in the heads and pointers where the readers decide, and cuts.
            for (int m = 0; m < mutations; ++m) {
                QByteArray b = seed;
                // One to four bytes are changed per copy.
                const int changes = 1 + int(random.bounded(4));
                // An empty seed gets no changes, as there is no index to draw from.
                for (int c = 0; c < changes && !b.isEmpty(); ++c) {
                    // Three times in four the byte lies within the first 0x200 bytes, or within
                    // the whole buffer if it is shorter; otherwise it can be anywhere. A 5000-byte
                    // seed thus gets most changes in bytes 0 to 511.
                    const qsizetype at =
                        random.bounded(4) == 0
                            ? qsizetype(random.bounded(quint32(b.size())))
                            : qsizetype(random.bounded(quint32(qMin<qsizetype>(b.size(), 0x200))));
                    b[at] = char(random.bounded(256));
                }
                // One copy in eight is then cut to a length from 0 to its size, both included, so
                // it may become empty.
                if (random.bounded(8) == 0)
                    b.truncate(qsizetype(random.bounded(quint32(b.size()) + 1)));
                entry(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
            }
        }
    }

private Q_SLOTS:
    void memoFile_corpus()
    {
        runOver(QStringLiteral(PARADOX_FUZZ_DIR "/corpus-mb"), &paradox::fuzz::memoFile, 300);
    }
    void paradoxTable_corpus()
    {
        runOver(QStringLiteral(PARADOX_FUZZ_DIR "/corpus-db"), &paradox::fuzz::paradoxTable, 300);
    }

    // The tables made outside the project, read where they lie.
    void samples_throughTheEntries()
    {
        // An empty result means the folder is not configured, and the test is skipped rather than
        // failed.
        const QString samples = test::paradoxSamplesDir();
        if (samples.isEmpty())
            QSKIP("the sample Paradox tables are not there (PRAXO_PARADOX_SAMPLES)");
        // dbs receives a copy of each sample table; mbs receives one seed per memo or graphic
        // pointer.
        QTemporaryDir dbs, mbs;
        for (const QString &name :
             QDir(samples).entryList({QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files)) {
            const QByteArray db = test::readBytes(QDir(samples).filePath(name));
            test::writeBytes(dbs.filePath(name), db);
            // Each blob pointer of the table before its memo file.
            const QString mbName = QFileInfo(name).completeBaseName() + QStringLiteral(".mb");
            const QStringList mb = QDir(samples).entryList({mbName}, QDir::Files);
            // A table without a memo file still stays in the table corpus written above.
            if (mb.isEmpty())
                continue;
            const QByteArray memoFile = test::readBytes(QDir(samples).filePath(mb[0]));
            paradox::ParadoxTable t;
            QString error;
            // Unlike in writeSeeds, failures here fail the test; the table is read from the bytes
            // in memory.
            QVERIFY2(t.openBytes(db, &error), qPrintable(error));
            for (int r = 0; r < t.recordCount(); ++r) {
                QVERIFY(t.readRecord(r, &error));
                for (int f = 0; f < t.fields().size(); ++f) {
                    const paradox::FieldKind k = t.fields()[f].kind;
                    // There is no offset check here, unlike writeSeeds, so pointers with offset 0
                    // become seeds too.
                    if (k != paradox::FieldKind::Memo && k != paradox::FieldKind::Graphic)
                        continue;
                    const paradox::BlobPointer p = t.blob(f);
                    // Same layout as the TYPES seed: 8 bytes of pointer, the byte 8, a 10-byte
                    // field, then the memo file.
                    QByteArray seed = le32(p.offset) + le32(p.length) + char(8); // a field without leader
                    seed += le32(p.offset) + le32(p.length) + QByteArray(2, '\0') + memoFile;
                    // Named "<table>-<record>-<field>", so every pointer gets its own file.
                    test::writeBytes(mbs.filePath(QStringLiteral("%1-%2-%3").arg(name).arg(r).arg(f)), seed);
                }
            }
        }
        runOver(dbs.path(), &paradox::fuzz::paradoxTable, 100);
        runOver(mbs.path(), &paradox::fuzz::memoFile, 20);
    }
};

// With exactly "--write-seeds DIR", the seeds are written and the program exits with writeSeeds'
// result without running any test; any other arguments go to QTest.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--write-seeds")
        return writeSeeds(QString::fromLocal8Bit(argv[2]));
    ParadoxFuzzCorpusTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_paradoxfuzzcorpus.moc"
