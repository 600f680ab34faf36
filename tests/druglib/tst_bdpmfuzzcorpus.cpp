// Runs the fuzz entry of the BDPM reader over the nasty-line corpus, the sample files and their mutations.
#include "TemporaryHome.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// The fuzz entry is linked in and called directly, so any std::abort inside it fails this test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void runEntry(const QByteArray &bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           static_cast<size_t>(bytes.size()));
}

QList<QByteArray> filesIn(const QString &folder)
{
    QList<QByteArray> out;
    const QDir dir(folder);
    // Files are taken in name order, so each run walks the inputs the same way.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened is skipped silently.
        if (f.open(QIODevice::ReadOnly))
            out.append(f.readAll());
    }
    return out;
}

} // namespace

class TestBdpmFuzzCorpus : public QObject
{
    Q_OBJECT

    praxo::test::TemporaryHome m_home;

private Q_SLOTS:
    void initTestCase() {}

    void corpusAndSample_pass()
    {
        QList<QByteArray> inputs = filesIn(QStringLiteral(PRAXO_FUZZ_CORPUS));
        // Demanding at least ten corpus files keeps a wrong or empty corpus path from passing with
        // nothing tested.
        QVERIFY(inputs.size() >= 10);
        inputs += filesIn(QStringLiteral(PRAXO_SAMPLE_DIR));
        for (const QByteArray &input : inputs)
            runEntry(input);
    }

    // Cut points and flipped bytes reach the states (half a UTF-8 sequence, CR at the end) a corpus misses.
    void mutations_pass()
    {
        QList<QByteArray> inputs = filesIn(QStringLiteral(PRAXO_FUZZ_CORPUS));
        // A fixed seed makes every run draw the same mutations, so a failing input reproduces.
        QRandomGenerator random(20261015);
        for (const QByteArray &input : std::as_const(inputs)) {
            // Every prefix up to 399 bytes is tried, the empty one included. A 10-byte file gives
            // cuts 0 to 10; a 1000-byte file gives cuts 0 to 399.
            for (qsizetype cut = 0; cut <= input.size() && cut < 400; ++cut)
                runEntry(input.left(cut));
            for (int round = 0; round < 200; ++round) {
                QByteArray mutated = input;
                // Between one and eight positions are overwritten with random byte values. A
                // position may be hit twice.
                const int flips = 1 + random.bounded(8);
                // The emptiness test keeps bounded() from being called with a zero range.
                for (int i = 0; i < flips && !mutated.isEmpty(); ++i)
                    mutated[random.bounded(mutated.size())] = static_cast<char>(random.bounded(256));
                runEntry(mutated);
            }
        }
        // 4096 random bytes are drawn each round, then cut to a random length from 0 to 4095.
        QByteArray noise(4096, '\0');
        for (int round = 0; round < 200; ++round) {
            for (char &c : noise)
                c = static_cast<char>(random.bounded(256));
            // The full 4096 bytes are never passed, because bounded(n) stays below n.
            runEntry(noise.left(random.bounded(noise.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestBdpmFuzzCorpus)
#include "tst_bdpmfuzzcorpus.moc"
