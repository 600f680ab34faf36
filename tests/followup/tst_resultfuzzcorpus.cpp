// Runs the result reader's fuzz entry over its corpus and the example files under any compiler.
#include <QDir>
#include <QFile>
#include <QtTest>

// Feeds each file of the fuzz corpus folder and then of the examples folder, in name order, to the
// fuzz entry declared here. A crash or abort in the reader on any of them fails this ordinary Qt
// test, and the entry's return value is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

class TestResultFuzzCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corpusAndExamples_pass()
    {
        int inputs = 0;
        for (const QString &folder : {QStringLiteral(PRAXO_FUZZ_CORPUS), QStringLiteral(PRAXO_SAMPLES_DIR)}) {
            const QDir dir(folder);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QFile f(dir.filePath(name));
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                       static_cast<size_t>(bytes.size()));
                ++inputs;
            }
        }
        // Guards against an empty or wrong folder, where the loops would run zero times and pass.
        QVERIFY(inputs >= 8);
    }
};

QTEST_GUILESS_MAIN(TestResultFuzzCorpus)
#include "tst_resultfuzzcorpus.moc"
