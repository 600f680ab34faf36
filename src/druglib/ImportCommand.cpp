// Printing an import as it runs: progress, counts per file, every skipped line, the outcome.
#include "druglib/ImportCommand.h"

#include "druglib/BdpmImporter.h"
#include "druglib/ClinicalCheck.h"
#include "druglib/DrugDbPaths.h"
#include "platform/OutsideFile.h"

#include <QDir>
#include <QLocale>
#include <QTextStream>

#include <algorithm>

namespace praxo::druglib {
namespace {

// Formats n with French digit grouping and picks the singular form for 0 and 1 and the plural
// above 1, as French does; for example 0 gives "0 ignorée" and 1234 gives "1 234 lignes retenues"
// (with the locale's group separator).
QString counted(const QLocale &french, qint64 n, const QString &one, const QString &many)
{
    return french.toString(n) + u' ' + (n > 1 ? many : one);
}

// Only files whose name starts with "praxo-" are listed, each as name, title (or "sans source"
// when the title is empty), edition and, for a built-in table, a note saying so. With no such file
// the result is "aucune", so the "Tables cliniques" line is never left blank.
QString describedSources(const ImportReport &report)
{
    QStringList parts;
    for (const FileSummary &f : report.files)
        if (f.file.startsWith(u"praxo-"))
            parts.append(QStringLiteral("%1 (%2, %3%4)")
                             .arg(f.file, f.title.isEmpty() ? QStringLiteral("sans source") : f.title,
                                  f.edition,
                                  f.builtIn ? QStringLiteral(", table livrée avec Praxo") : QString()));
    return parts.isEmpty() ? QStringLiteral("aucune") : parts.join(QStringLiteral(" ; "));
}

} // namespace

int runImportCommand(const QString &folder, const QString &targetDbPath, QTextStream &out)
{
    // One French locale serves every count below, so all numbers in the output are grouped the
    // same way.
    const QLocale french(QLocale::French, QLocale::France);
    // An empty target falls back to the VCD database path; the header then shows the file that
    // will actually be replaced.
    const QString target = targetDbPath.isEmpty() ? drugDatabasePath(DrugBase::Vcd) : targetDbPath;
    out << QStringLiteral("Import de la base des médicaments depuis %1\n")
               .arg(QDir::toNativeSeparators(folder));
    out << QStringLiteral("Base à remplacer : %1\n").arg(QDir::toNativeSeparators(target));
    // Flushing before the import starts makes the header visible while a long import runs.
    out.flush();

    // The last printed step and percent start at an impossible pair (-1 cannot be a percent), so
    // the first callback always prints; later callbacks repeating the same pair print nothing.
    QString lastStep;
    int lastPercent = -1;
    const ImportReport report = importBdpm(folder, target, [&](const QString &step, int percent) {
        if (step == lastStep && percent == lastPercent)
            return;
        lastStep = step;
        lastPercent = percent;
        // The percent is right-aligned on three characters, so 5 prints as "[  5 %]" and the
        // progress column stays aligned up to 100.
        out << QStringLiteral("[%1 %] %2\n").arg(percent, 3).arg(step);
        out.flush();
    });

    // The header appears only when at least one file was read.
    if (!report.files.empty())
        out << QStringLiteral("Fichiers lus :\n");
    for (const FileSummary &f : report.files) {
        out << QStringLiteral("  %1 (%2%3) : %4, %5")
                   .arg(platform::escapedName(f.file), f.encoding,
                        f.builtIn ? QStringLiteral(", table livrée avec Praxo") : QString(),
                        counted(french, f.kept, QStringLiteral("ligne retenue"),
                                QStringLiteral("lignes retenues")),
                        counted(french, f.skipped, QStringLiteral("ignorée"), QStringLiteral("ignorées")));
        // Orphans are rows that name a specialty absent from CIS_bdpm.txt; the remark, like the
        // blank-line count, is added only when nonzero.
        if (f.orphans > 0)
            out << QStringLiteral(", %1 à une spécialité absente de CIS_bdpm.txt")
                       .arg(counted(french, f.orphans, QStringLiteral("rattachée"),
                                    QStringLiteral("rattachées")));
        if (f.blank > 0)
            out << QStringLiteral(", ") +
                       counted(french, f.blank, QStringLiteral("ligne vide"), QStringLiteral("lignes vides"));
        out << u'\n';
    }
    // Every skipped line is printed with its file (name escaped for display), its line number and
    // its reason, after the per-file summaries.
    if (!report.skipped.empty()) {
        out << QStringLiteral("Lignes ignorées (%1) :\n").arg(french.toString(qint64(report.skipped.size())));
        for (const SkippedLine &s : report.skipped)
            out << QStringLiteral("  %1, ligne %2 : %3\n")
                       .arg(platform::escapedName(s.file), QString::number(s.line), s.reason);
    }
    if (!report.notes.isEmpty()) {
        out << QStringLiteral("Remarques :\n");
        for (const QString &note : report.notes)
            out << QStringLiteral("  %1\n").arg(note);
    }
    // The clinical tables line is printed before the outcome, so it also appears when the import
    // is refused.
    out << QStringLiteral("Tables cliniques : %1\n").arg(describedSources(report));
    // A refused or failed import returns 1 before the success summary; the message tells the
    // reader the previous database is still in use.
    if (!report.ok) {
        out << QStringLiteral("Import refusé : %1\nLa base précédente reste en service.\n").arg(report.error);
        out.flush();
        return 1;
    }
    // QString::arg with several arguments fills markers by number, not by position in the text:
    // the seventh argument, the clinical tables summary, goes into %7, although %7 appears right
    // after %1.
    out << QStringLiteral(
               "Import terminé : %1 ; %7\n  %2 spécialités, %3 présentations, %4 lignes de composition, %5 "
               "lignes de groupes génériques, %6 interactions.\n")
               .arg(report.databaseName, french.toString(report.specialties),
                    french.toString(report.presentations), french.toString(report.compositions),
                    french.toString(report.genericRows), french.toString(report.interactions),
                    report.clinicalTables);
    out.flush();
    return 0;
}

int runCheckCommand(const QString &folder, QTextStream &out)
{
    const QLocale french(QLocale::French, QLocale::France);
    out << QStringLiteral("Vérification des tables cliniques de %1 (rien n'est importé, aucune base n'est "
                          "modifiée)\n")
               .arg(QDir::toNativeSeparators(folder));
    // A non-empty error means the check could not run at all: only that message is printed and the
    // function returns 1.
    const ClinicalCheckReport report = checkClinicalTables(folder);
    if (!report.error.isEmpty()) {
        out << QStringLiteral("Vérification impossible : %1\n").arg(report.error);
        out.flush();
        return 1;
    }
    out << QStringLiteral("Fichiers de la base publique : %1, %2 dans les compositions\n")
               .arg(counted(french, report.specialties, QStringLiteral("spécialité"),
                            QStringLiteral("spécialités")),
                    counted(french, report.substances, QStringLiteral("substance"),
                            QStringLiteral("substances")));
    if (!report.agencyFindings.empty()) {
        out << QStringLiteral("Lignes des fichiers de la base publique que l'import refuserait (%1) :\n")
                   .arg(french.toString(qint64(report.agencyFindings.size())));
        for (const CheckFinding &f : report.agencyFindings)
            out << QStringLiteral("  %1%2 : erreur : %3\n")
                       .arg(platform::escapedName(f.file),
                            f.line > 0 ? QStringLiteral(", ligne %1").arg(f.line) : QString(), f.text);
    }
    // The origin wording is chosen in this order: built-in table (absent from the folder), table
    // without title, sample table, practice table with its title and edition.
    for (const CheckedTable &t : report.tables) {
        QString origin;
        if (t.builtIn)
            origin =
                QStringLiteral("absente du dossier : la table livrée avec Praxo (échantillon, %1) servirait")
                    .arg(t.edition);
        else if (t.title.isEmpty())
            origin = QStringLiteral("table du cabinet, sans source");
        else if (t.sample)
            origin = QStringLiteral("table de l'échantillon livré avec Praxo, édition %1").arg(t.edition);
        else
            origin = QStringLiteral("table du cabinet « %1 », édition %2").arg(t.title, t.edition);
        out << QStringLiteral("%1 : %2 ; %3\n")
                   .arg(t.file, origin,
                        counted(french, t.rows, QStringLiteral("ligne retenue"),
                                QStringLiteral("lignes retenues")));
        std::vector<CheckFinding> mine;
        for (const CheckFinding &f : report.findings)
            if (f.file == t.file)
                mine.push_back(f);
        std::stable_sort(mine.begin(), mine.end(),
                         [](const CheckFinding &x, const CheckFinding &y) { return x.line < y.line; });
        for (const CheckFinding &f : mine)
            out << QStringLiteral("  %1%2 : %3\n")
                       .arg(f.line > 0 ? QStringLiteral("ligne %1, ").arg(f.line) : QString(),
                            f.error ? QStringLiteral("erreur") : QStringLiteral("avertissement"), f.text);
    }
    // Only errors decide the exit code and the closing advice; warnings are counted and shown but
    // never make the check fail.
    const int errors = report.errors();
    const int warnings = report.warnings();
    out << QStringLiteral("Résultat : %1, %2.")
               .arg(errors == 0
                        ? QStringLiteral("aucune erreur")
                        : counted(french, errors, QStringLiteral("erreur"), QStringLiteral("erreurs")),
                    warnings == 0 ? QStringLiteral("aucun avertissement")
                                  : counted(french, warnings, QStringLiteral("avertissement"),
                                            QStringLiteral("avertissements")));
    out << (errors == 0 ? QStringLiteral(" Les tables peuvent être importées.\n")
                        : QStringLiteral(" Corrigez les erreurs avant d'importer.\n"));
    out.flush();
    return errors == 0 ? 0 : 1;
}

} // namespace praxo::druglib
