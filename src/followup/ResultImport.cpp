// The command-line import: one scan, the unambiguous reports filed, files put away, a report by outcome.
#include "ResultImport.h"

#include "ResultInbox.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "platform/FrenchFormat.h"
#include "platform/OutsideFile.h"

#include <QHash>
#include <QMap>

#include <QTextStream>

namespace praxo::followup {

namespace {

// Builds one report's line for the summary: file name, patient as written on the report, sample
// date and laboratory, each passed through escapedName. An unnamed laboratory gets a fixed French
// placeholder, so the line never ends on an empty slot.
QString describe(const InboxFile &f, const InboxReport &r)
{
    QString lab = r.report.laboratoryName();
    if (lab.isEmpty())
        lab = QStringLiteral("laboratoire non nommé");
    return QStringLiteral("%1 : %2 ; prélèvement du %3, %4")
        .arg(platform::escapedName(f.name), platform::escapedName(r.report.patientAsWritten()),
             platform::shortDate(r.report.sampleDate), platform::escapedName(lab));
}

// Prints a heading with its count, then each line indented by two spaces; an empty list prints
// nothing, not even its heading. For example, "Classés" with two lines gives "Classés (2) :"
// followed by two indented lines.
void section(QTextStream &out, const QString &title, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    out << title << QStringLiteral(" (%1) :\n").arg(lines.size());
    for (const QString &line : lines)
        out << QStringLiteral("  ") << line << u'\n';
}

} // namespace

int importResultFolder(data::Database &db, const QString &folder, const QString &practiceFolder,
                       const platform::Clock &clock, QTextStream &out)
{
    out << QStringLiteral("Résultats de laboratoire du dossier « %1 », classés dans %2\n")
               .arg(platform::escapedName(folder), db.url().describe());
    QString error;
    // A non-empty error means the practice's table exists but could not be read or parsed. The
    // import then stops before scanning and returns 1, so no report is filed against a wrong
    // table.
    ResultSeriesMap map = ResultSeriesMap::forPractice(practiceFolder, &error);
    if (!error.isEmpty()) {
        out << QStringLiteral(
                   "Table des séries du cabinet illisible : %1\nAucun compte rendu n'a été classé.\n")
                   .arg(error);
        return 1;
    }
    // The map is moved into the inbox and is not used again here.
    ResultInbox inbox(db, clock, std::move(map));
    try {
        // Passing true claims every file: it is locked before reading and held until it is
        // archived. A second import running on the same folder skips those files and counts them
        // in claimedElsewhere.
        if (!inbox.scan(folder, &error, true)) {
            out << error << QStringLiteral("\nAucun compte rendu n'a été classé.\n");
            return 1;
        }
    } catch (const data::DataError &e) {
        out << e.message() << QStringLiteral("\nAucun compte rendu n'a été classé.\n");
        return 1;
    }

    // The five lists collect French lines for the final report. archived and left count files, not
    // reports.
    QStringList filed, skipped, pending, refused, failed;
    int archived = 0, left = 0;
    for (InboxFile &f : inbox.files()) {
        const QString name = platform::escapedName(f.name);
        if (!f.refusal.isEmpty())
            refused << QStringLiteral("%1 : %2").arg(name, f.refusal);
        for (const ReportRefusal &r : std::as_const(f.refusals))
            refused << QStringLiteral("%1, ligne %2 : %3").arg(name, QString::number(r.firstLine), r.reason);
        // The reports of one patient in a file are filed together: one memo and series write for them all.
        QMap<double, QList<int>> byPatient;
        for (int i = 0; i < f.reports.size(); ++i)
            if (f.reports[i].state == InboxReport::State::Ready)
                byPatient[f.reports[i].match.candidates.first().number] << i;
        // fileTogether returns one entry per index it was given, empty for the reports it filed.
        // it.value()[k] turns that position back into the report's index in f.reports.
        QHash<int, QString> errors;
        for (auto it = byPatient.cbegin(); it != byPatient.cend(); ++it) {
            const QStringList why = inbox.fileTogether(f, it.value(), it.key());
            for (qsizetype k = 0; k < why.size(); ++k)
                if (!why[k].isEmpty())
                    errors.insert(it.value()[k], why[k]);
        }
        for (int i = 0; i < f.reports.size(); ++i) {
            const InboxReport &r = f.reports[i];
            // The error test comes first: a report whose filing threw keeps its Ready state and
            // would otherwise fall into the pending list below.
            if (errors.contains(i)) {
                failed << describe(f, r) + QStringLiteral(" : ") + errors.value(i);
                continue;
            }
            // This covers reports found filed during the scan, and those that settle() marked as
            // filed meanwhile by another writer.
            if (r.state == InboxReport::State::AlreadyFiled) {
                skipped << describe(f, r) + QStringLiteral(" : ") + r.reason + QStringLiteral(", ignoré");
                continue;
            }
            // This is reached by Pending reports, each with the reason assess or the matcher gave.
            if (r.state != InboxReport::State::Filed) {
                pending << describe(f, r) + QStringLiteral(" : ") + r.reason;
                continue;
            }
            // A report that reached Filed here was filed under its first candidate, the key it was
            // grouped by above.
            const KnownPatient &patient = r.match.candidates.first();
            QString line = describe(f, r) + QStringLiteral(" → ") + patient.describe();
            if (!r.match.matchedBy.isEmpty())
                line += QStringLiteral(" (") + r.match.matchedBy + QLatin1Char(')');
            // The series fed are the first member of each plan entry, plus "Clearance" when the
            // plan sets clearance.
            QStringList series;
            for (const auto &entry : std::as_const(r.plan.seriesEntries))
                series << entry.first;
            if (r.plan.clearance)
                series << QStringLiteral("Clearance");
            if (!series.isEmpty())
                line += QStringLiteral(" ; séries : ") + series.join(QStringLiteral(", "));
            if (!r.plan.outOfRange.isEmpty())
                line += QStringLiteral("\n    Hors limites : ") +
                        platform::escapedName(r.plan.outOfRange.join(QStringLiteral(" ; ")));
            for (const QString &remark : std::as_const(r.plan.remarks))
                line += QStringLiteral("\n    ") + platform::escapedName(remark);
            filed << line;
        }
        // Only a file whose reports are all Filed or AlreadyFiled, with nothing refused, is moved;
        // every other file counts as left.
        if (f.done()) {
            QString why;
            // If the move fails, the file stays in the folder. On the next run its reports are
            // found by priorFiling with the same content, become AlreadyFiled, and are not filed a
            // second time, as the message says.
            if (inbox.archive(f, &why)) {
                ++archived;
            } else {
                ++left;
                failed << QStringLiteral("%1 : classé, mais non rangé dans « %2 » (%3) ; il reste dans le "
                                         "dossier et ne sera pas classé deux fois")
                              .arg(name, ResultInbox::archiveFolderName(), why);
            }
        } else {
            ++left;
        }
    }
    section(out, QStringLiteral("Classés"), filed);
    section(out, QStringLiteral("Déjà classés"), skipped);
    section(out, QStringLiteral("En attente du médecin"), pending);
    section(out, QStringLiteral("Refusés"), refused);
    section(out, QStringLiteral("Erreurs"), failed);
    if (inbox.claimedElsewhere() > 0)
        out << QStringLiteral("Fichiers laissés à un autre import de ce dossier, en cours : %1\n")
                   .arg(inbox.claimedElsewhere());
    // "Aucun fichier" appears only when the scan kept no file and no file was held by another
    // import.
    if (inbox.files().isEmpty() && inbox.claimedElsewhere() == 0)
        out << QStringLiteral("Aucun fichier dans le dossier.\n");
    else
        out << QStringLiteral("Fichiers rangés dans « %1 » : %2 ; restés dans le dossier : %3\n")
                   .arg(ResultInbox::archiveFolderName())
                   .arg(archived)
                   .arg(left);
    out.flush();
    // Pending and skipped reports do not fail the run. Only refusals and errors, including files
    // that could not be archived, give 1.
    return refused.isEmpty() && failed.isEmpty() ? 0 : 1;
}

} // namespace praxo::followup
