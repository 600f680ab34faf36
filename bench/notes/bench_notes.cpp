// Timing of the word-list positioning per keystroke and of a line added to a large consultation memo.
// Usage: bench_notes [sqlite|postgresql] [words|append]   (PostgreSQL needs PRAXO_TEST_PG_URL)
#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "notes/CursorGridModel.h"
#include "notes/NoteMemo.h"
#include "notes/WordLists.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <vector>

using namespace praxo;

namespace {

QTextStream out(stdout);

// Summary of one set of samples. Every field stays 0 when there are no samples.
struct Figures
{
    double median = 0, p95 = 0, max = 0;
    double cpuMedian = 0;
};

// The workstation is shared by other programs: the thread's own processor time shows the cost that does not
// depend on them, beside the wall-clock time the doctor waits.
double threadCpuMs()
{
    // POSIX per-thread CPU clock, converted to milliseconds.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Takes one sample per start/stop pair and pushes a wall time and a CPU time onto the caller's
// vectors.
struct Stopwatch
{
    QElapsedTimer wall;
    double cpu0 = 0;
    void start()
    {
        cpu0 = threadCpuMs();
        wall.start();
    }
    void stop(std::vector<double> &wallMs, std::vector<double> &cpuMs)
    {
        wallMs.push_back(double(wall.nsecsElapsed()) / 1e6);
        cpuMs.push_back(threadCpuMs() - cpu0);
    }
};

// Sorts copies of the samples. The median is element size/2, which is the upper middle when the
// count is even. p95 is element floor(size × 0.95), capped at the last element: 1,802 samples give
// index 901 for the median and 1,711 for p95. cpu is assumed to be as long as ms.
Figures figures(std::vector<double> ms, std::vector<double> cpu)
{
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    Figures f;
    if (ms.empty())
        return f;
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    f.max = ms.back();
    f.cpuMedian = cpu[cpu.size() / 2];
    return f;
}

void report(const QString &what, const Figures &f)
{
    out << what << Qt::endl
        << QStringLiteral("    wall: median %1 ms, p95 %2 ms, max %3 ms; processor time: median %4 ms")
               .arg(f.median, 0, 'f', 3)
               .arg(f.p95, 0, 'f', 3)
               .arg(f.max, 0, 'f', 3)
               .arg(f.cpuMedian, 0, 'f', 3)
        << Qt::endl;
}

// Word-like entries: syllables so that prefixes of every length have many matches.
QStringList makeWords(int count)
{
    static const char *syllables[] = {"ma",  "la", "die", "ré",   "ton", "cho", "lé",  "pa", "thie", "syn",
                                      "dro", "me", "ar",  "thro", "se",  "gas", "tri", "te", "né",   "phro"};
    QRandomGenerator rng(42);
    QStringList words;
    words.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString w;
        // Each word has 2 to 5 syllables.
        const int n = 2 + int(rng.bounded(4));
        for (int s = 0; s < n; ++s)
            w += QString::fromUtf8(syllables[rng.bounded(20)]);
        // About one word in three is capitalised, so prefixes occur in both cases.
        if (rng.bounded(3) == 0)
            w[0] = w[0].toUpper();
        // The " i" suffix makes every entry distinct, and it makes every word at least six
        // characters long.
        words << w + QLatin1Char(' ') + QString::number(i);
    }
    return words;
}

// Loads 50,000 words into MOTSMED.DB through a separate Table, in one transaction, then times
// positionWordList on the PracticeTables cursor for every keystroke. It runs once with the cursor
// alone and once with two grid models attached.
void benchWordList(data::Database &db, patients::PracticeTables &tables)
{
    const int count = 50000;
    const QStringList words = makeWords(count);
    {
        data::Table t(db, patients::practiceTable(QStringLiteral("MOTSMED.DB")));
        t.open();
        data::WriteTransaction tx(db);
        for (const QString &w : words) {
            t.insert();
            t.setValue(QStringLiteral("Mots"), w);
            t.post();
        }
        tx.commit();
    }
    data::Table &motsmed = tables.table(QStringLiteral("MOTSMED.DB"));
    const QString field = QStringLiteral("Mots");

    // What the doctor types: the first letters of words picked at random, one keystroke at a time.
    QRandomGenerator rng(7);
    QStringList keystrokes;
    for (int i = 0; i < 300; ++i) {
        const QString w = words[int(rng.bounded(count))];
        // Every word has at least six characters, so each one contributes exactly six prefixes:
        // 1,800 keystrokes, plus the 2 added below.
        for (int len = 1; len <= qMin(6, int(w.size())); ++len)
            keystrokes << w.left(len);
    }
    // No syllable starts with z, so "zzzz" matches no entry. "a" matches the words starting with
    // "ar".
    keystrokes << QStringLiteral("zzzz") << QStringLiteral("a");

    // The first 50 keystrokes are run once untimed as a warm-up, then every keystroke, those 50
    // included, is timed.
    auto run = [&](const QString &what) {
        for (int i = 0; i < 50; ++i)
            notes::positionWordList(motsmed, field, keystrokes[i]); // warm-up
        std::vector<double> ms, cpu;
        Stopwatch timer;
        for (const QString &k : keystrokes) {
            timer.start();
            notes::positionWordList(motsmed, field, k);
            timer.stop(ms, cpu);
        }
        report(what, figures(ms, cpu));
    };
    run(QStringLiteral("positionWordList, 50,000 words, cursor only"));
    {
        // The two history grids of the identity tab share this cursor: both windows are read again.
        notes::CursorGridModel med(motsmed, {{field, field}});
        // Both models exist only until the closing brace, so only the second run pays for them.
        notes::CursorGridModel chir(motsmed, {{field, field}});
        med.setWindowRows(20);
        chir.setWindowRows(20);
        run(QStringLiteral("positionWordList, 50,000 words, two 20-row grids"));
    }
}

// Repeats a 60-character line until the text reaches at least chars, so it can run over by less
// than one line. For 1,048,576 chars that means 17,477 lines, or 1,048,620 characters. Sizes count
// QChars, not bytes.
QString memoOfSize(qsizetype chars)
{
    const QString line = QStringLiteral("Examen clinique : auscultation normale, TA=13/8, pouls 72.\r\n");
    QString text;
    text.reserve(chars + line.size());
    while (text.size() < chars)
        text += line;
    return text;
}

// Sets the consultation memo to chars characters, does one untimed append as a warm-up, then times
// runs appends. Each append lengthens the memo, so later samples see a slightly longer text.
Figures benchAppend(patients::PracticeTables &tables, qsizetype chars, int runs)
{
    data::Table &consult = tables.consult();
    consult.edit();
    consult.setValue(QStringLiteral("Consultation"), memoOfSize(chars));
    consult.post();
    notes::appendNoteLine(consult, QStringLiteral("Consultation"), QStringLiteral("échauffement"));
    std::vector<double> ms, cpu;
    Stopwatch timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        notes::appendNoteLine(consult, QStringLiteral("Consultation"), QStringLiteral("Examen Normal"));
        timer.stop(ms, cpu);
    }
    return figures(ms, cpu);
}

void benchAppends(patients::PracticeTables &tables)
{
    data::Table &ident = tables.identity();
    // One identity record, file number 1, is inserted before any consultation memo is written.
    ident.insert();
    ident.setValue(QStringLiteral("Nom"), QStringLiteral("MARTIN"));
    ident.setValue(QStringLiteral("Prénom"), QStringLiteral("Paul"));
    ident.setValue(patients::FileNumber, 1);
    ident.setValue(QStringLiteral("Année"), 1960);
    ident.post();

    // 41 samples, so the median at sorted index 20 is the exact middle value.
    const Figures oneMb = benchAppend(tables, 1 << 20, 41);
    report(QStringLiteral("appendNoteLine, consultation memo of 1 MB"), oneMb);
    out << "Scaling with the memo's length (medians per append; per MB of memo):" << Qt::endl;
    // Sizes double from 128 KB to 4 MB, with 21 samples each. Dividing by the size in MB gives a
    // roughly constant ms/MB when the cost grows in proportion to the memo's length: for example,
    // 8 ms at 4,096 KB is 2 ms/MB.
    for (qsizetype kb : {128, 256, 512, 1024, 2048, 4096}) {
        const Figures f = benchAppend(tables, kb * 1024, 21);
        const double mb = double(kb) / 1024.0;
        out << QStringLiteral("    %1 KB: wall %2 ms (%3 ms/MB), processor %4 ms (%5 ms/MB)")
                   .arg(kb, 5)
                   .arg(f.median, 8, 'f', 3)
                   .arg(f.median / mb, 7, 'f', 2)
                   .arg(f.cpuMedian, 8, 'f', 3)
                   .arg(f.cpuMedian / mb, 7, 'f', 2)
            << Qt::endl;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only a first argument starting with "postgres" selects PostgreSQL. Any other argument, or
    // none, selects SQLite, so a word/append filter has to be given as the second argument.
    const bool pg = argc > 1 && QByteArray(argv[1]).startsWith("postgres");
    const data::Engine engine = pg ? data::Engine::PostgreSQL : data::Engine::SQLite;
    if (pg && test::postgresAdminUrl().isEmpty()) {
        out << "PRAXO_TEST_PG_URL is not set" << Qt::endl;
        return 1;
    }
    // PRAXO_BENCH_DIR replaces the system temporary folder as the parent. XXXXXX is replaced to
    // make a unique name.
    QTemporaryDir dir(qEnvironmentVariable("PRAXO_BENCH_DIR", QDir::tempPath()) +
                      QStringLiteral("/bench_notes-XXXXXX"));
    const QString url = test::freshDatabaseUrl(engine, dir.path(), QStringLiteral("bench_notes"));
    out << "Engine: " << test::engineName(engine) << "  (" << url << ")" << Qt::endl;
    {
        data::Database db(data::DatabaseUrl::parse(url));
        db.createSchema(patients::practiceTables());
        patients::PracticeTables tables(db);
        tables.openAll();
        // "append" skips the word list, "words" skips the appends, and anything else runs both.
        const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
        if (only != "append")
            benchWordList(db, tables);
        if (only != "words")
            benchAppends(tables);
    }
    return 0;
}
