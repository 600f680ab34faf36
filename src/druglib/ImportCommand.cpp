// Printing an import as it runs: progress, counts per file, every skipped line, the outcome.
#include "druglib/ImportCommand.h"

#include "druglib/BdpmImporter.h"
#include "druglib/DrugDbPaths.h"

#include <QDir>
#include <QLocale>
#include <QTextStream>

namespace praxo::druglib {
namespace {

QString counted(const QLocale &french, qint64 n, const QString &one, const QString &many)
{
    return french.toString(n) + u' ' + (n > 1 ? many : one);
}

} // namespace

int runImportCommand(const QString &folder, const QString &targetDbPath, QTextStream &out)
{
    const QLocale french(QLocale::French, QLocale::France);
    const QString target = targetDbPath.isEmpty() ? drugDatabasePath(DrugBase::Vcd) : targetDbPath;
    out << QStringLiteral("Import de la base des médicaments depuis %1\n")
               .arg(QDir::toNativeSeparators(folder));
    out << QStringLiteral("Base à remplacer : %1\n").arg(QDir::toNativeSeparators(target));
    out.flush();

    QString lastStep;
    int lastPercent = -1;
    const ImportReport report = importBdpm(folder, target, [&](const QString &step, int percent) {
        if (step == lastStep && percent == lastPercent)
            return;
        lastStep = step;
        lastPercent = percent;
        out << QStringLiteral("[%1 %] %2\n").arg(percent, 3).arg(step);
        out.flush();
    });

    if (!report.files.empty())
        out << QStringLiteral("Fichiers lus :\n");
    for (const FileSummary &f : report.files) {
        out << QStringLiteral("  %1 (%2%3) : %4, %5")
                   .arg(f.file, f.encoding,
                        f.builtIn ? QStringLiteral(", table livrée avec Praxo") : QString(),
                        counted(french, f.kept, QStringLiteral("ligne retenue"),
                                QStringLiteral("lignes retenues")),
                        counted(french, f.skipped, QStringLiteral("ignorée"), QStringLiteral("ignorées")));
        if (f.orphans > 0)
            out << QStringLiteral(", %1 à une spécialité absente de CIS_bdpm.txt")
                       .arg(counted(french, f.orphans, QStringLiteral("rattachée"),
                                    QStringLiteral("rattachées")));
        if (f.blank > 0)
            out << QStringLiteral(", ") +
                       counted(french, f.blank, QStringLiteral("ligne vide"), QStringLiteral("lignes vides"));
        out << u'\n';
    }
    if (!report.skipped.empty()) {
        out << QStringLiteral("Lignes ignorées (%1) :\n").arg(french.toString(qint64(report.skipped.size())));
        for (const SkippedLine &s : report.skipped)
            out << QStringLiteral("  %1, ligne %2 : %3\n").arg(s.file).arg(s.line).arg(s.reason);
    }
    if (!report.notes.isEmpty()) {
        out << QStringLiteral("Remarques :\n");
        for (const QString &note : report.notes)
            out << QStringLiteral("  %1\n").arg(note);
    }
    if (!report.ok) {
        out << QStringLiteral("Import refusé : %1\nLa base précédente reste en service.\n").arg(report.error);
        out.flush();
        return 1;
    }
    out << QStringLiteral(
               "Import terminé : %1\n  %2 spécialités, %3 présentations, %4 lignes de composition, %5 "
               "lignes de groupes génériques, %6 interactions.\n")
               .arg(report.databaseName, french.toString(report.specialties),
                    french.toString(report.presentations), french.toString(report.compositions),
                    french.toString(report.genericRows), french.toString(report.interactions));
    out.flush();
    return 0;
}

} // namespace praxo::druglib
