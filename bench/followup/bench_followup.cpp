// Benchmark: reading and drawing a weight series of 10,000 entries on the "&Statistiques" tab.
// Budget: 200 ms median for the click on "Poids" (series read from the patient's record, bars and dates
// set, the chart painted once).
#include "SampleStats.h"
#include "SilentPrompter.h"
#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "followup/ChartSeries.h"
#include "followup/FollowupTables.h"
#include "followup/ui/ChartPrinting.h"
#include "followup/ui/StatisticsPage.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/FrenchFormat.h"
#include "platform/Prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QChartView>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

using namespace praxo;
using namespace praxo::followup;
using namespace praxo::followup::ui;

namespace {

constexpr int Entries = 10000;
// Global, so that main can set it from "--runs N" before medianMs reads it.
int Runs = 15; // "--runs N" to change
constexpr double BudgetMs = 200;

using bench::SilentPrompter;

// A print target that returns no printer, so the page can be built here without any printing
// device.
class NoPrinter final : public ChartPrintTarget
{
public:
    QPrinter *beginChart(const QString &, QString *) override { return nullptr; }
};

// Builds the weight memo as CR-separated date and weight lines, two lines per entry. i / 2 gives
// each date two entries. The weight is 60 + (i % 250) / 10, so i = 13 gives "61.3" and the values
// run from 60.0 to 84.9.
QString weightSeries()
{
    QString text;
    const QDate first(1980, 1, 1);
    for (int i = 0; i < Entries; ++i) {
        text += platform::shortDate(first.addDays(i / 2)); // two weighings a day: repeated dates
        text += u'\r';
        text += QString::number(60 + (i % 250) / 10.0, 'f', 1);
        text += u'\r';
    }
    return text;
}

// Times `run` Runs times with a fresh timer each time and returns the median in milliseconds.
double medianMs(const std::function<void()> &run)
{
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return bench::median(std::move(ms));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    // A missing or non-numeric count after "--runs" gives toInt() = 0, which is raised to 1.
    if (const qsizetype at = args.indexOf(u"--runs"_qs); at >= 0 && at + 1 < args.size())
        Runs = std::max(1, args[at + 1].toInt());
    QTextStream out(stdout);

    test::TemporaryHome home;
    data::Database db(data::DatabaseUrl::parse(
        test::freshDatabaseUrl(data::Engine::SQLite, home.path(), u"bench_followup"_qs)));
    db.createSchema(patients::practiceTables());
    patients::PracticeTables tables(db);
    tables.openAll();
    data::Table &id = tables.identity();
    // One identity row with file number 1 is posted before the weight series is stored in the
    // statistics table.
    id.insert();
    id.setValue(u"Nom"_qs, u"DURAND"_qs);
    id.setValue(u"Prénom"_qs, u"Anne"_qs);
    id.setValue(patients::FileNumber, 1);
    id.setValue(u"Année"_qs, 1970);
    id.post();
    const QString series = weightSeries();
    tables.stat().edit();
    tables.stat().setValue(fields::Poids, series);
    tables.stat().post();

    SilentPrompter prompter;
    NoPrinter printer;
    StatisticsPage page(tables, prompter, printer);
    page.resize(1024, 600);
    page.show();
    // The first and last buttons of the group "choix1" are clicked in turn by the timed runs.
    QAbstractButton *poids = page.group(u"choix1"_qs)->buttons().constFirst();
    QAbstractButton *taille = page.group(u"choix1"_qs)->buttons().constLast();
    // The canvas takes the chart view's size once, after the page is shown at 1024 × 600, and
    // every paint run reuses it.
    QImage canvas(page.chartView()->size(), QImage::Format_ARGB32_Premultiplied);

    // This measure only parses the text into bars, with no widgets involved. A wrong bar count
    // stops the program.
    const double read = medianMs([&] {
        const SeriesBars bars = readBars(series);
        if (bars.bars.size() != Entries)
            qFatal("series misread");
    });
    const double click = medianMs([&] {
        taille->click(); // an empty chart between runs, so every run draws all the bars afresh
        poids->click();
        if (page.firstValues().size() != Entries)
            qFatal("bars missing");
    });
    // Like the click measure, but the chart view is also rendered into the canvas, which is the
    // figure held to the budget.
    const double clickAndPaint = medianMs([&] {
        taille->click();
        poids->click();
        QPainter painter(&canvas);
        page.chartView()->render(&painter);
    });
    // Any message raised through the prompter during the runs stops the benchmark.
    if (prompter.notices != 0)
        qFatal("unexpected message");

    out << "Series of " << Entries << " entries (" << 2 * Entries << " lines, " << series.size()
        << " characters), median of " << Runs << " runs:\n";
    out << QStringLiteral("  reading the series into bars      %1 ms\n").arg(read, 0, 'f', 1);
    out << QStringLiteral("  click on \"Poids\" (read + bars)    %1 ms\n").arg(click, 0, 'f', 1);
    out << QStringLiteral("  click and first paint of chart    %1 ms  (budget %2 ms)\n")
               .arg(clickAndPaint, 0, 'f', 1)
               .arg(BudgetMs, 0, 'f', 0);
    out.flush();
    // The exit code is 0 only when the median of click and paint stays within 200 ms.
    return clickAndPaint <= BudgetMs ? 0 : 1;
}
