// Laboratory results of one patient in one file, as `praxo32 --import-results` imports them: N reports
// (1,000, 5,000 and 10,000 by default) filed into the same record, the time printed for each N with the time
// per report, so that a cost growing with the reports already filed shows as a per-report time that grows
// with N. Runs on SQLite. Usage: bench_results_scale [N...]
#include "data/Database.h"
#include "data/Table.h"
#include "followup/ResultImport.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace praxo;

namespace {

QTextStream out(stdout);

// Adds the one patient, file number 1, whose name and birth date appear in every report resultFile
// writes.
void addPatient(data::Database &db)
{
    data::Table id(db, patients::practiceTable(patients::tables::Donnees));
    id.open();
    id.insert();
    id.setValue(u"Nom"_qs, u"DUPONT"_qs);
    id.setValue(u"Prénom"_qs, u"Marie"_qs);
    id.setValue(u"NomPrénom"_qs, u"DUPONT Marie"_qs);
    id.setValue(patients::FileNumber, 1.0);
    id.setValue(u"Jour"_qs, 12);
    id.setValue(u"Mois"_qs, 3);
    id.setValue(u"Année"_qs, 1950);
    id.post();
}

// One file of `count` reports of the same patient, each its own request, sampled on one of 70 days.
QByteArray resultFile(int count)
{
    QStringList lines;
    for (int n = 0; n < count; ++n) {
        const QDate sampled = QDate(2024, 1, 1).addDays(n % 70);
        lines << QStringLiteral("P4521") << QStringLiteral("DUPONT") << QStringLiteral("Marie")
              << QStringLiteral("12 rue des Lilas") << QString() << QStringLiteral("75011 PARIS")
              << QStringLiteral("12/03/1950") << QString()
              << QStringLiteral("R%1").arg(n, 6, 10, QLatin1Char('0'))
              << sampled.toString(QStringLiteral("dd/MM/yyyy"))
              << QStringLiteral("LAB01 LABORATOIRE DES LILAS") << QStringLiteral("DRMARTIN Docteur Martin")
              << QStringLiteral("Bilan de contrôle.") << QStringLiteral("****LAB****")
              << QStringLiteral("RES|Glycémie à jeun|GLY|N|%1|g/l|0,70|1,10||F|").arg(0.8 + (n % 50) / 100.0)
              << QStringLiteral("RES|Hémoglobine|HB|N|%1|g/dl|12,0|16,0||F|").arg(12 + n % 4)
              << QStringLiteral("****FINLAB****") << QStringLiteral("****FIN****");
    }
    lines << QStringLiteral("****FINFICHIER****");
    // The file is written as UTF-8 with CRLF line endings and a final CRLF.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Each count gets its own practice folder and SQLite file, so sizes never share a database. Only
// importResultFolder is timed; creating the schema, the patient and the file is not.
double importSeconds(const QString &folder, int count)
{
    const QString practice = QDir(folder).filePath(QStringLiteral("cabinet %1").arg(count));
    const QString inbox = QDir(practice).filePath(QStringLiteral("résultats reçus"));
    QDir().mkpath(inbox);
    data::Database db(
        data::DatabaseUrl::parse(QStringLiteral("sqlite:") + practice + QStringLiteral("/praxo.sqlite")));
    db.createSchema(patients::practiceTables());
    addPatient(db);
    QFile file(QDir(inbox).filePath(QStringLiteral("CR.hpr")));
    if (!file.open(QIODevice::WriteOnly) || file.write(resultFile(count)) < 0)
        qFatal("cannot write the result file");
    file.close();

    platform::FixedClock clock(QDateTime(QDate(2025, 3, 20), QTime(8, 0)));
    QString report;
    QTextStream text(&report);
    QElapsedTimer t;
    t.start();
    const int status = followup::importResultFolder(db, inbox, practice, clock, text);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // Success requires both status 0 and the "Classés (N)" count in the text report. On failure,
    // the first 2,000 characters of the report are shown.
    if (status != 0 || !report.contains(QStringLiteral("Classés (%1)").arg(count)))
        qFatal("the import did not file every report:\n%s", qPrintable(report.left(2000)));
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1000, 5000, 10000};
    QTemporaryDir dir;
    // Every per-report time is printed as a ratio to the first size's, so a cost that grows with
    // the reports already filed shows as a ratio above 1.
    double firstPerReport = 0;
    for (int count : counts) {
        const double seconds = importSeconds(dir.path(), count);
        // Milliseconds per report: 12 s for 10,000 reports gives 1.200 ms.
        const double perReport = seconds * 1000 / count;
        if (firstPerReport == 0)
            firstPerReport = perReport;
        out << count << " reports of one patient in one file: " << QString::number(seconds, 'f', 2) << " s ("
            << QString::number(perReport, 'f', 3) << " ms per report, "
            << QString::number(perReport / firstPerReport, 'f', 2) << "x the first)\n";
        out.flush();
    }
    return 0;
}
