// Benchmark: a "100%" print of a 40-line prescription to PDF, both copies, and its layout step alone.
// Budget: 150 ms median for the whole print, 1 ms median for the layout.
#include "SampleStats.h"
#include "SilentPrompter.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "prescriptions/Composer.h"
#include "prescriptions/MemoText.h"
#include "prescriptions/PrintFonts.h"
#include "prescriptions/ui/PrintOutput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace praxo::prescriptions::ui;

namespace {

using bench::median;
using bench::SilentPrompter;

// Stands in for the patient. Every print sees file number 1234 and the same name, no past
// illnesses, and notes appended to it are dropped.
class Patient final : public PatientContext
{
public:
    double fileNumber() const override { return 1234; }
    QString nomPrenom() const override { return QStringLiteral("LEFÈVRE Anne-Sophie"); }
    QString pastIllnesses() const override { return {}; }
    void appendToNotes(const QString &) override {}
};

// Returns no posology for any drug name.
class Catalog final : public DrugCatalog
{
public:
    std::optional<QString> posologieOf(const QString &) const override { return std::nullopt; }
};

class Archive final : public PrescriptionArchive
{
public:
    // Only the text of the most recent archive call is kept; each print overwrites the one before.
    QString last;
    void archive(double, const QString &, const QString &text) override { last = text; }
};

// Both notice calls do nothing, so the timed print never shows or closes a window.
class NoNotice final : public PrintNotice
{
public:
    void showNotice() override {}
    void closeNotice() override {}
};

// Of the 40 lines, odd indices are empty and index 24 is the separator. Indices 0, 4 … 36 are drug
// lines numbered i / 4 + 1, which gives 1–6 and 8–10, since 28 / 4 + 1 = 8 and number 7 would have
// fallen on the separator. Indices 2, 6 … 38 are dosage lines.
QString fortyLines()
{
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        if (i == 24)
            lines << separatorLine();
        else if (i % 4 == 0)
            lines << QStringLiteral("- MÉDICAMENT %1 500 mg: qsp 3 mois ").arg(i / 4 + 1);
        else if (i % 4 == 2)
            lines << QStringLiteral("1 cp matin,midi et soir pendant 3 mois");
        else
            lines << QString();
    }
    // The extra newline ends the fortieth line as well, so the memo is 40 complete lines.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

int main(int argc, char **argv)
{
    // A platform the caller set is kept. Otherwise the offscreen platform lets the benchmark run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is the number of recorded rounds, never fewer than 5. For example, "2" or
    // a non-number (toInt gives 0) both give 5. With no argument there are 50.
    const int iterations = args.size() > 1 ? std::max(5, args.at(1).toInt()) : 50;
    // An optional second argument is a folder where the PDFs are kept. When it is empty, the PDFs
    // go under the temporary directory and are deleted after each round.
    const QString keep = args.size() > 2 ? args.at(2) : QString();

    QTemporaryDir dir;
    const QString pdfDir = keep.isEmpty() ? dir.path() + QStringLiteral("/pdf") : keep;
    QDir().mkpath(pdfDir);
    // Settings live in an INI file inside the fresh temporary directory, so no existing settings
    // are read or changed.
    QSettings settings(dir.path() + QStringLiteral("/praxo.ini"), QSettings::IniFormat);
    PrintOutput output(settings);
    output.setPdfFolder(pdfDir);

    SilentPrompter prompter;
    Patient patient;
    Catalog catalog;
    Archive archive;
    NoNotice notice;
    FontMetricsMeasurer measure;
    const platform::SystemClock clock;
    shell::HeaderSettings header;
    shell::MarginSettings margins;
    margins.bas = 100;
    Composer composer(prompter, patient, catalog);
    PrintCommands print(composer, patient, archive, output, notice, measure, prompter, clock, header,
                        margins);
    const QString memo = fortyLines();

    std::vector<double> whole, layout;
    QElapsedTimer timer;
    // Rounds −3 to −1 run the same work but are not recorded, so first-use costs stay out of the
    // statistics.
    for (int i = -3; i < iterations; ++i) { // three warm-up rounds
        // The memo is set again and the inputs read afresh each round, so every layout and print
        // starts from the same 40 lines.
        composer.setMemoText(memo);
        const PrintInputs in = print.currentInputs();
        timer.start();
        const QList<Page> pages = layoutCent(in, measure);
        // nsecsElapsed divided by 1e6 gives milliseconds. For example, 850 000 ns is 0.85 ms.
        const double layoutMs = timer.nsecsElapsed() / 1e6;
        // A layout that does not give exactly two pages ends the run with code 2, kept apart from
        // 1, which means over budget.
        if (pages.size() != 2)
            return 2;

        // The whole print is timed on its own, after the layout timing, and includes writing the
        // PDF files.
        timer.start();
        if (!print.printCent()) {
            QTextStream(stderr) << "print failed\n";
            return 2;
        }
        const double wholeMs = timer.nsecsElapsed() / 1e6;
        if (i >= 0) {
            whole.push_back(wholeMs);
            layout.push_back(layoutMs);
        }
        // Removing the PDFs between rounds keeps the output folder at one round's files.
        if (keep.isEmpty()) {
            for (const QString &f : QDir(pdfDir).entryList(QDir::Files))
                QFile::remove(pdfDir + u'/' + f);
        }
    }

    // The median sorts a copy and takes the element at index size × 0.5. For 50 runs that is index
    // 25, the upper of the two middle values.
    const double wholeMedian = median(whole);
    const double layoutMedian = median(layout);
    QTextStream out(stdout);
    out << "\"100%\" print of a 40-line memo to PDF, both copies, " << iterations << " runs\n";
    out << QStringLiteral("  whole print : median %1 ms (min %2, max %3), budget 150 ms\n")
               .arg(wholeMedian, 0, 'f', 2)
               .arg(*std::min_element(whole.begin(), whole.end()), 0, 'f', 2)
               .arg(*std::max_element(whole.begin(), whole.end()), 0, 'f', 2);
    out << QStringLiteral("  layout step : median %1 ms (min %2, max %3), budget 1 ms\n")
               .arg(layoutMedian, 0, 'f', 3)
               .arg(*std::min_element(layout.begin(), layout.end()), 0, 'f', 3)
               .arg(*std::max_element(layout.begin(), layout.end()), 0, 'f', 3);
    // Passing needs both medians within budget and no notice raised on the prompter during any
    // round, warm-ups included.
    const bool ok = wholeMedian <= 150 && layoutMedian <= 1 && prompter.notices == 0;
    out << (ok ? "within budget\n" : "OVER BUDGET\n");
    return ok ? 0 : 1;
}
