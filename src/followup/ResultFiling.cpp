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

const QString Laboratoire = QStringLiteral("Laboratoire");
const QString NumeroDemande = QStringLiteral("N°Demande");
const QString DatePrelevement = QStringLiteral("Date prélèvement");
const QString Empreinte = QStringLiteral("Empreinte");
const QString Fichier = QStringLiteral("Fichier");
const QString ClasseLe = QStringLiteral("Classé le");

QString simplified(const QString &text)
{
    return text.simplified();
}

} // namespace

QString laboratoryKey(const LabReport &report)
{
    return simplified(report.sender).left(100);
}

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
    if (r.status.trimmed().compare(QLatin1String("P"), Qt::CaseInsensitive) == 0)
        line += QStringLiteral(" (partiel)");
    return line;
}

FilingPlan planFiling(const LabReport &report, const ResultSeriesMap &map)
{
    FilingPlan plan;
    plan.memoLines << QString() << platform::shortDate(report.sampleDate) << QString();
    QString title =
        QStringLiteral("Compte rendu de ") +
        (report.laboratoryName().isEmpty() ? QStringLiteral("laboratoire") : report.laboratoryName());
    if (!report.requestNumber.isEmpty())
        title += QStringLiteral(", demande n° ") + report.requestNumber;
    plan.memoLines << title;
    if (!report.complete)
        plan.memoLines << QStringLiteral(
            "Attention : le fichier reçu s'arrête avant la fin de ce compte rendu, "
            "qui est peut-être incomplet.");

    QStringList resultLines;
    QStringList seriesTaken;
    for (const LabItem &item : report.items) {
        if (item.kind == LabItem::Kind::Comment) {
            resultLines << item.comment;
            continue;
        }
        const LabResult &r = item.result;
        resultLines << resultLine(r);
        const QString flag = r.outOfRange();
        if (!flag.isEmpty()) {
            QString seen = (r.label.isEmpty() ? r.code : r.label) + u' ' + r.value;
            if (!r.unit.isEmpty())
                seen += u' ' + r.unit;
            seen += u' ' + flag;
            if (!r.rangeText().isEmpty())
                seen += u' ' + r.rangeText();
            plan.outOfRange << seen;
        }
        const SeriesValue v = map.valueFor(r);
        if (!v.rule)
            continue;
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
        if (v.rule->replaces)
            plan.clearance = v.value.left(10);
        else
            plan.seriesEntries.append({v.rule->field, v.value});
    }
    if (!plan.outOfRange.isEmpty())
        plan.memoLines << QStringLiteral("Hors limites : ") + plan.outOfRange.join(QStringLiteral(" ; "));
    plan.memoLines << report.text;
    if (!resultLines.isEmpty()) {
        if (!report.text.isEmpty())
            plan.memoLines << QString();
        plan.memoLines << QStringLiteral("Résultats :");
        plan.memoLines << resultLines;
    }
    return plan;
}

ResultFiler::ResultFiler(data::Database &db, const platform::Clock &clock)
    : m_db(db), m_clock(clock),
      m_ante(std::make_unique<data::Table>(db, patients::practiceTable(patients::tables::Ante))),
      m_stat(std::make_unique<data::Table>(db, patients::practiceTable(patients::tables::Stat))),
      m_filed(std::make_unique<data::Table>(db, patients::practiceTable(patients::tables::Resultats)))
{
}

ResultFiler::~ResultFiler() = default;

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
    q.finish();
    return prior;
}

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

ResultFiler::Outcome ResultFiler::file(const LabReport &report, double patient, const FilingPlan &plan,
                                       const QString &fileName, bool alsoAfterDifferent)
{
    try {
        return fileInTransaction(report, patient, plan, fileName, alsoAfterDifferent);
    } catch (...) {
        // A record started before the failure was rolled back with the rest: it must not be posted by the
        // next filing.
        for (data::Table *t : {m_ante.get(), m_stat.get(), m_filed.get()})
            if (t->isEditing())
                t->cancel();
        throw;
    }
}

ResultFiler::Outcome ResultFiler::fileInTransaction(const LabReport &report, double patient,
                                                    const FilingPlan &plan, const QString &fileName,
                                                    bool alsoAfterDifferent)
{
    data::WriteTransaction tx(m_db);
    // The history names the rows of this filing as a laboratory report's, not as typing.
    const data::JournalDetail filing(m_db.journal(), labFilingDetail(report));
    // Two workstations filing the same inbox: the second waits here, then finds the report filed.
    if (m_db.engine() == data::Engine::PostgreSQL)
        m_db.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE")
                      .arg(data::Database::quote(patients::tables::Resultats)));
    if (const std::optional<PriorFiling> prior = priorFiling(report)) {
        if (prior->sameContent)
            return Outcome::AlreadyFiled;
        if (!alsoAfterDifferent)
            throw data::DataError(
                QStringLiteral(
                    "Un autre compte rendu de ce laboratoire, de même numéro de demande et de même "
                    "date, a été classé le %1 dans le dossier n° %2 : celui-ci en diffère (résultats "
                    "complétés ou corrigés ?).")
                    .arg(prior->filedAt)
                    .arg(qint64(prior->patient)));
    }
    {
        QSqlQuery &q = m_db.prepared(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                                         .arg(data::Database::quote(patients::tables::Donnees),
                                              data::Database::quote(patients::FileNumber)));
        q.addBindValue(patient);
        m_db.exec(q);
        const bool exists = q.next();
        q.finish();
        if (!exists)
            throw data::DataError(QStringLiteral("Le dossier n° %1 n'existe plus dans le cabinet : le compte "
                                                 "rendu n'est pas classé.")
                                      .arg(qint64(patient)));
    }

    ensureRecord(*m_ante, patient);
    notes::appendNoteLines(*m_ante, fields::Bilans, plan.memoLines);
    if (!plan.seriesEntries.isEmpty() || plan.clearance) {
        ensureRecord(*m_stat, patient);
        notes::appendSeriesEntries(*m_stat, report.sampleDate, plan.seriesEntries);
        if (plan.clearance)
            m_stat->updateStoredText(fields::Clearance, [&](const QString &) { return *plan.clearance; });
    }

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
    tx.commit();
    return Outcome::Filed;
}

} // namespace praxo::followup
