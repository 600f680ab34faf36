// Filing a report: the plan of what is written, then one transaction over ANTE.DB, stat.DB and the record of
// filed reports.
#include "ResultFiling.h"

#include "FollowupTables.h"
#include "ResultFile.h"
#include "ResultSeries.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/Journal.h"
#include "data/SortKey.h"
#include "data/Table.h"
#include "notes/MeasurementSeries.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

#include <QSqlQuery>

namespace praxo::followup {

namespace {

// Column names of the record of filed reports; priorFiling searches by the first three and reads
// Empreinte and Classé le, and fileInTransaction writes all six.
const QString Laboratoire = QStringLiteral("Laboratoire");
const QString NumeroDemande = QStringLiteral("N°Demande");
const QString DatePrelevement = QStringLiteral("Date prélèvement");
const QString Empreinte = QStringLiteral("Empreinte");
const QString Fichier = QStringLiteral("Fichier");
const QString ClasseLe = QStringLiteral("Classé le");
// Start of the line replacedMark writes; markedReplaced checks whether the line after a title
// begins with it to tell a report that is already marked.
const QString ReplacedStart = QStringLiteral("(Remplacé par le compte rendu corrigé");

// Trims the ends and turns every run of blanks inside into one space, so "LAB   X " and "LAB X"
// give the same laboratory key.
QString simplified(const QString &text)
{
    return text.simplified();
}

// The entries whose series the table holds.
QList<QPair<QString, QString>> entriesOf(const data::Table &table,
                                         const QList<QPair<QString, QString>> &entries)
{
    // Keeps, in their order, only the entries whose field exists in the table's definition; this
    // splits plan.seriesEntries between stat.DB and SUIVI when a correction replaces values.
    QList<QPair<QString, QString>> out;
    for (const auto &entry : entries)
        if (table.def().indexOf(entry.first) >= 0)
            out << entry;
    return out;
}

} // namespace

// The filing writes this key into Laboratoire and priorFiling searches for its sort key, so both
// must build it the same way (simplified, at most 100 characters), or a second copy would not be
// found.
QString laboratoryKey(const LabReport &report)
{
    return simplified(report.sender).left(100);
}

// Uses the label, or the code when the label is empty, then appends value, unit, range, flag, any
// second value and a finality note. For example, label "Hémoglobine", value "11,2", unit "g/dl",
// range 12 to 16 and flag L give "Hémoglobine : 11,2 g/dl (12 - 16) L".
QString resultLine(const LabResult &r)
{
    QString line = (r.label.isEmpty() ? r.code : r.label) + QStringLiteral(" : ") + r.value;
    if (!r.unit.isEmpty())
        line += u' ' + r.unit;
    const QString range = r.rangeText();
    if (!range.isEmpty())
        line += u' ' + range;
    const QString flag = r.outOfRange();
    if (!flag.isEmpty())
        line += u' ' + flag;
    if (!r.value2.isEmpty())
        line += QStringLiteral(" soit ") + r.value2 + (r.unit2.isEmpty() ? QString() : u' ' + r.unit2);
    // A stated finality takes precedence over the status field: "(partiel)" is added only when
    // finality is Unstated and the trimmed status is "P" in either case.
    if (r.finality == LabResult::Finality::Provisional)
        line += QStringLiteral(" (résultat provisoire)");
    else if (r.finality == LabResult::Finality::Unstated &&
             r.status.trimmed().compare(QLatin1String("P"), Qt::CaseInsensitive) == 0)
        line += QStringLiteral(" (partiel)");
    return line;
}

// markedReplaced looks for this exact line, so changing the wording would stop a correction from
// finding the reports already written in "Bilans".
QString reportTitle(const LabReport &report)
{
    QString title =
        QStringLiteral("Compte rendu de ") +
        (report.laboratoryName().isEmpty() ? QStringLiteral("laboratoire") : report.laboratoryName());
    if (!report.requestNumber.isEmpty())
        title += QStringLiteral(", demande n° ") + report.requestNumber;
    return title;
}

// Gives "(Remplacé par le compte rendu corrigé classé le dd/MM/yyyy à HH:mm.)", built from the
// filing time the caller passes.
QString replacedMark(const QDateTime &filedAt)
{
    return ReplacedStart + QStringLiteral(" classé le %1.)").arg(filedAt.toString(u"dd/MM/yyyy à HH:mm"));
}

// Finds the first line whose trimmed text equals the title and whose date heading lies above it.
// If the next line already carries the mark, that report is skipped and the search goes on. The
// mark is inserted after the first report found; the memo comes back unchanged when none matches.
QString markedReplaced(const QString &memo, const LabReport &report, const QString &mark)
{
    const QString title = reportTitle(report), date = platform::shortDate(report.sampleDate);
    const QList<notes::LineSpan> lines = notes::lineSpans(memo);
    auto text = [&](qsizetype l) {
        return QStringView(memo).mid(lines[l].start, lines[l].end - lines[l].start).trimmed();
    };
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (text(l) != title)
            continue;
        // The heading of the sample date comes just before the title, an empty line between them at most.
        qsizetype h = l - 1;
        // Steps back over empty lines, but not past line l - 2, then compares the line it stops at
        // with the date. planFiling writes the date, an empty line, then the title, so the date
        // sits at l - 2.
        while (h >= l - 2 && h >= 0 && text(h).isEmpty())
            --h;
        if (h < 0 || text(h) != date)
            continue;
        if (l + 1 < lines.size() && text(l + 1).startsWith(ReplacedStart))
            continue; // replaced by an earlier correction already
        // The mark goes after the title, with the title's own line break.
        const qsizetype end = lines[l].end;
        // Copies the memo's own line break: "\r\n" is kept whole, otherwise only the first
        // character is kept. When the title ends the memo and nothing follows, "\r\n" is used. The
        // text after the title still begins with its old break, so the mark gets a line of its
        // own.
        QString lineBreak = memo.mid(end, 2);
        if (lineBreak != QLatin1String("\r\n"))
            lineBreak.truncate(1);
        if (lineBreak.isEmpty())
            lineBreak = QStringLiteral("\r\n");
        return memo.left(end) + lineBreak + mark + memo.mid(end);
    }
    return memo;
}

// Memo order: empty line, sample date, empty line, title, an optional warning that the report may
// be incomplete, the "Hors limites" summary, the free text, then "Résultats :" and one line per
// item. Series values are chosen for each result in the second pass.
FilingPlan planFiling(const LabReport &report, const ResultSeriesMap &map)
{
    FilingPlan plan;
    plan.memoLines << QString() << platform::shortDate(report.sampleDate) << QString();
    plan.memoLines << reportTitle(report);
    if (!report.complete)
        plan.memoLines << QStringLiteral(
            "Attention : le fichier reçu s'arrête avant la fin de ce compte rendu, "
            "qui est peut-être incomplet.");

    QStringList resultLines;
    QStringList seriesTaken;
    // A test given first as provisional, then final: both lines are kept, the final one named so.
    QStringList provisional;
    // A test is identified by its LOINC code when it has one, otherwise by code and label in upper
    // case, as "code:GLY|GLYCEMIE". Only a Final line that comes after a Provisional line with the
    // same key is marked "(résultat définitif)".
    auto testKey = [](const LabResult &r) {
        return r.loinc.isEmpty() ? QStringLiteral("code:") + r.code.toUpper() + u'|' + r.label.toUpper()
                                 : QStringLiteral("loinc:") + r.loinc;
    };
    // This set is built in a pass over all results before the main loop. A provisional value that
    // comes before its final one in the report is therefore still kept out of the series.
    QStringList settled; // series with a value the laboratory did not call provisional
    for (const LabResult *r : report.results())
        if (r->finality != LabResult::Finality::Provisional)
            if (const SeriesRule *rule = map.ruleFor(*r))
                settled << rule->field;
    for (const LabItem &item : report.items) {
        if (item.kind == LabItem::Kind::Comment) {
            resultLines << item.comment;
            continue;
        }
        const LabResult &r = item.result;
        QString line = resultLine(r);
        if (r.finality == LabResult::Finality::Provisional)
            provisional << testKey(r);
        else if (r.finality == LabResult::Finality::Final && provisional.contains(testKey(r)))
            line += QStringLiteral(" (résultat définitif)");
        resultLines << line;
        const QString flag = r.outOfRange();
        if (!flag.isEmpty()) {
            // The order differs from resultLine: the flag comes before the range, e.g.
            // "Hémoglobine 11,2 g/dl L (12 - 16)".
            QString seen = (r.label.isEmpty() ? r.code : r.label) + u' ' + r.value;
            if (!r.unit.isEmpty())
                seen += u' ' + r.unit;
            seen += u' ' + flag;
            if (!r.rangeText().isEmpty())
                seen += u' ' + r.rangeText();
            plan.outOfRange << seen;
        }
        // A result without a rule goes into no series. The checks run in this order: provisional
        // value already settled, the map's remark, then a series already taken. Only a value that
        // passes all three marks its series as taken.
        const SeriesValue v = map.valueFor(r);
        if (!v.rule)
            continue;
        // The series takes the final value when the report holds one beside a provisional one; a provisional
        // value alone goes in, and a final report sent later replaces it there as a corrected report does.
        if (r.finality == LabResult::Finality::Provisional && settled.contains(v.rule->field)) {
            plan.remarks << QStringLiteral(
                                "%1 : résultat provisoire, le résultat définitif est reporté dans %2")
                                .arg(r.label.isEmpty() ? r.code : r.label,
                                     v.rule->replaces ? QStringLiteral("« %1 »").arg(v.rule->field)
                                                      : QStringLiteral("la série %1").arg(v.rule->field));
            continue;
        }
        if (!v.remark.isEmpty()) {
            plan.remarks << v.remark;
            continue;
        }
        // Two lines of one report for the same series (a value repeated in another unit): the first counts.
        if (seriesTaken.contains(v.rule->field)) {
            plan.remarks << QStringLiteral(
                                "%1 : %2 a déjà une valeur de ce compte rendu, celle-ci n'y est pas "
                                "reportée")
                                .arg(r.label.isEmpty() ? r.code : r.label, v.rule->field);
            continue;
        }
        seriesTaken << v.rule->field;
        // A replacing rule stores one text, at most its first ten characters. Other rules add a
        // dated entry.
        if (v.rule->replaces)
            plan.clearance = v.value.left(10);
        else
            plan.seriesEntries.append({v.rule->field, v.value});
    }
    if (!plan.outOfRange.isEmpty())
        plan.memoLines << QStringLiteral("Hors limites : ") + plan.outOfRange.join(QStringLiteral(" ; "));
    plan.memoLines << report.text;
    // The empty line separating the free text from "Résultats :" is added only when both exist.
    if (!resultLines.isEmpty()) {
        if (!report.text.isEmpty())
            plan.memoLines << QString();
        plan.memoLines << QStringLiteral("Résultats :");
        plan.memoLines << resultLines;
    }
    return plan;
}

// Four tables of the practice: ANTE, stat.DB, SUIVI and the record of filed reports. ensureRecord
// opens them when first needed, and the record of filed reports is opened just before the first
// insert.
ResultFiler::ResultFiler(data::Database &db, const platform::Clock &clock)
    : m_db(db), m_clock(clock),
      m_ante(std::make_unique<data::Table>(db, patients::practiceTable(patients::tables::Ante))),
      m_stat(std::make_unique<data::Table>(db, patients::practiceTable(patients::tables::Stat))),
      m_suivi(std::make_unique<data::Table>(db, patients::practiceTable(patients::tables::Suivi))),
      m_filed(std::make_unique<data::Table>(db, patients::practiceTable(patients::tables::Resultats)))
{
}

ResultFiler::~ResultFiler() = default;

// Rows of the same laboratory key, request number (cut to 40, as stored) and sample date, in id
// order. The first row is kept unless a later row has the same fingerprint. For rows A (different)
// then B (same), B is returned with sameContent set; for two different rows, A is returned.
std::optional<PriorFiling> ResultFiler::priorFiling(const LabReport &report)
{
    using data::Database;
    QSqlQuery &q = m_db.prepared(
        QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? AND %6 = ? AND %7 = ? ORDER BY %8")
            .arg(Database::quote(patients::FileNumber), Database::quote(Empreinte), Database::quote(ClasseLe),
                 Database::quote(patients::tables::Resultats), Database::quote(data::sortColumn(Laboratoire)),
                 Database::quote(data::sortColumn(NumeroDemande)), Database::quote(DatePrelevement),
                 Database::quote(data::idColumn())));
    q.addBindValue(data::sortKey(laboratoryKey(report)));
    q.addBindValue(data::sortKey(report.requestNumber.left(40)));
    q.addBindValue(report.sampleDate);
    m_db.exec(q);
    std::optional<PriorFiling> prior;
    while (q.next()) {
        const bool same = q.value(1).toString() == report.fingerprint;
        // The very same report counts first: it tells the report needs nothing more.
        if (!prior || (same && !prior->sameContent))
            prior = PriorFiling{q.value(0).toDouble(), q.value(2).toString(), same};
    }
    // Finishes the prepared query so no result set stays open while the transaction goes on.
    q.finish();
    return prior;
}

// Opens the table if needed, then looks for the patient's record. When there is none, it posts a
// new record holding only the file number, so later writes always have a record.
void ResultFiler::ensureRecord(data::Table &table, double patient)
{
    if (!table.isOpen())
        table.open();
    if (table.locate(patients::FileNumber, patient))
        return;
    // The patient's first record of this table: the table's one-per-patient rule finds another workstation's
    // if it came first.
    table.insert();
    table.setValue(patients::FileNumber, patient);
    table.post();
}

// Appends " (laboratory, prélèvement du <date as written>, demande n° <number>)" to the journal's
// label. Empty parts are left out, and the parentheses too when all are empty.
QString labFilingDetail(const LabReport &report)
{
    QString detail = data::journal::labFiling();
    QStringList about;
    if (!report.laboratoryName().isEmpty())
        about << report.laboratoryName();
    if (!report.sampleDateText.isEmpty())
        about << QStringLiteral("prélèvement du %1").arg(report.sampleDateText);
    if (!report.requestNumber.isEmpty())
        about << QStringLiteral("demande n° %1").arg(report.requestNumber);
    if (!about.isEmpty())
        detail += QStringLiteral(" (%1)").arg(about.join(QStringLiteral(", ")));
    return detail;
}

// A batch of one; its single outcome is returned.
ResultFiler::Outcome ResultFiler::file(const LabReport &report, double patient, const FilingPlan &plan,
                                       const QString &fileName, bool alsoAfterDifferent)
{
    return fileInTransaction({&report}, {&plan}, patient, fileName, alsoAfterDifferent).first();
}

QList<ResultFiler::Outcome> ResultFiler::fileTogether(const QList<const LabReport *> &reports,
                                                      const QList<const FilingPlan *> &plans, double patient,
                                                      const QString &fileName)
{
    // Never allowed after a different report: one such report makes the whole batch throw.
    // plans[i] belongs to reports[i], so both lists must be indexed alike.
    return fileInTransaction(reports, plans, patient, fileName, false);
}

QList<ResultFiler::Outcome> ResultFiler::fileInTransaction(const QList<const LabReport *> &reports,
                                                           const QList<const FilingPlan *> &plans,
                                                           double patient, const QString &fileName,
                                                           bool alsoAfterDifferent)
{
    // Any exception, from the database or a refusal below, reaches the catch, which cancels
    // pending edits and rethrows.
    try {
        // Nothing takes effect unless tx.commit() is reached at the end.
        data::WriteTransaction tx(m_db);
        // The history names the rows of this filing as a laboratory report's, not as typing.
        const data::JournalDetail filing(
            m_db.journal(), reports.size() == 1
                                ? labFilingDetail(*reports.first())
                                : QStringLiteral("%1 (%2 comptes rendus)")
                                      .arg(data::journal::labFiling(), QString::number(reports.size())));
        // Two workstations filing the same inbox: the second waits here, then finds the report filed.
        if (m_db.engine() == data::Engine::PostgreSQL)
            m_db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE")
                          .arg(data::Database::quote(patients::tables::Resultats)));
        // Each report is recorded as filed before the next is looked at: a second copy in the same file is
        // then found filed. The memo lines and series entries are gathered, to be written once.
        QList<Outcome> outcomes;
        QStringList memoLines;
        QList<notes::DatedSeriesValue> seriesValues;
        std::optional<QString> clearance;
        bool patientChecked = false;
        // Runs its query at most once, and only when some report is actually about to be filed; a
        // batch of copies already filed never reads Donnees. A missing record throws, and that
        // undoes the whole transaction.
        auto checkPatient = [&] {
            if (patientChecked)
                return;
            patientChecked = true;
            QSqlQuery &q = m_db.prepared(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                                             .arg(data::Database::quote(patients::tables::Donnees),
                                                  data::Database::quote(patients::FileNumber)));
            q.addBindValue(patient);
            m_db.exec(q);
            const bool exists = q.next();
            q.finish();
            if (!exists)
                throw data::DataError(
                    QStringLiteral("Le dossier n° %1 n'existe plus dans le cabinet : le compte "
                                   "rendu n'est pas classé.")
                        .arg(qint64(patient)));
        };
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const LabReport &report = *reports[i];
            const FilingPlan &plan = *plans[i];
            // Looked up inside the transaction, so it sees the rows this loop inserted for the
            // earlier reports.
            const std::optional<PriorFiling> prior = priorFiling(report);
            if (prior) {
                if (prior->sameContent) {
                    outcomes << Outcome::AlreadyFiled;
                    continue;
                }
                // Throwing here abandons the whole batch, including the reports before this one.
                if (!alsoAfterDifferent)
                    throw data::DataError(
                        QStringLiteral(
                            "Un autre compte rendu de ce laboratoire, de même numéro de demande et de même "
                            "date, a été classé le %1 dans le dossier n° %2 : celui-ci en diffère (résultats "
                            "complétés ou corrigés ?).")
                            .arg(prior->filedAt, QString::number(qint64(prior->patient))));
            }
            checkPatient();
            // A corrected report of the same request filed into the same record takes the place of the
            // first: its values replace the first one's in the series, and the first text is marked as
            // replaced (before this report's own lines are added below it).
            if (prior && prior->patient == patient) {
                ensureRecord(*m_ante, patient);
                m_ante->flushEditors();
                const QString mark = replacedMark(m_clock.now());
                m_ante->updateStoredText(
                    fields::Bilans, [&](const QString &memo) { return markedReplaced(memo, report, mark); });
                // Each table gets only the entries it has a field for. A clearance is not handled
                // here; it is written after the loop.
                for (data::Table *table : {m_stat.get(), m_suivi.get()}) {
                    const QList<QPair<QString, QString>> entries = entriesOf(*table, plan.seriesEntries);
                    if (entries.isEmpty())
                        continue;
                    ensureRecord(*table, patient);
                    notes::replaceSeriesEntries(*table, report.sampleDate, entries);
                }
            } else {
                // Values of reports that are not corrections are gathered, to be appended once
                // after the loop.
                for (const auto &[field, value] : plan.seriesEntries)
                    seriesValues.append({report.sampleDate, field, value});
            }
            memoLines << plan.memoLines;
            // When several plans carry a clearance, the last one wins.
            if (plan.clearance)
                clearance = plan.clearance;

            // The filed-report row uses the same key, request number cut to 40 characters, and
            // sample date that priorFiling searches by. Fichier keeps only the last 255 characters
            // of the name, and Classé le uses the format PriorFiling::filedAt shows.
            if (!m_filed->isOpen())
                m_filed->open();
            m_filed->insert();
            m_filed->setValue(Laboratoire, laboratoryKey(report));
            m_filed->setValue(NumeroDemande, report.requestNumber.left(40));
            m_filed->setValue(DatePrelevement, report.sampleDate);
            m_filed->setValue(patients::FileNumber, patient);
            m_filed->setValue(Empreinte, report.fingerprint);
            m_filed->setValue(Fichier, fileName.right(255));
            m_filed->setValue(ClasseLe, m_clock.now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
            m_filed->post();
            outcomes << Outcome::Filed;
        }

        // The memo lines of all reports are appended in one write, in report order.
        if (!memoLines.isEmpty()) {
            ensureRecord(*m_ante, patient);
            notes::appendNoteLines(*m_ante, fields::Bilans, memoLines);
        }
        QList<notes::DatedSeriesValue> statValues, suiviValues;
        // A value goes to SUIVI when SUIVI's definition has its field, and to stat.DB otherwise.
        for (const notes::DatedSeriesValue &v : std::as_const(seriesValues))
            (m_suivi->def().indexOf(v.field) >= 0 ? suiviValues : statValues) << v;
        // The stat.DB record is created even when only a clearance is written. The clearance
        // replaces the stored text, whatever was there before.
        if (!statValues.isEmpty() || clearance) {
            ensureRecord(*m_stat, patient);
            notes::appendSeriesEntries(*m_stat, statValues);
            if (clearance)
                m_stat->updateStoredText(fields::Clearance, [&](const QString &) { return *clearance; });
        }
        if (!suiviValues.isEmpty()) {
            ensureRecord(*m_suivi, patient);
            notes::appendSeriesEntries(*m_suivi, suiviValues);
        }
        // Only here do the memo, the series and the filed-report rows become lasting, all
        // together.
        tx.commit();
        return outcomes;
    } catch (...) {
        // A record started before the failure was rolled back with the rest: it must not be posted by the
        // next filing.
        for (data::Table *t : {m_ante.get(), m_stat.get(), m_suivi.get(), m_filed.get()})
            if (t->isEditing())
                t->cancel();
        throw;
    }
}

} // namespace praxo::followup
