// Filing a laboratory report into a patient's record, in one transaction: its text under a heading of the
// sample date into the "Bilans" memo, its values into their series (stat.DB, or SUIVI for those stat.DB has
// no field for), and the report into the record of filed
// reports so that it is never filed twice.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace praxo::data {
class Database;
class Table;
} // namespace praxo::data
namespace praxo::platform {
class Clock;
}

namespace praxo::followup {

struct LabReport;
struct LabResult;
class ResultSeriesMap;

// What filing a report writes, worked out before anything is written (the window shows it).
struct FilingPlan
{
    QStringList memoLines; // the heading (empty line, sample date, empty line), then the report
    QList<QPair<QString, QString>> seriesEntries; // stat.DB field and value, at the sample date
    std::optional<QString> clearance;             // replaces stat.DB `Clearance`
    QStringList outOfRange; // "Hémoglobine 11,2 g/dl L (12 - 16)", the results the doctor should see first
    QStringList remarks;    // values left out of their series, and why
};

// One readable line of a result: "Hémoglobine : 11,2 g/dl (12 - 16) L".
QString resultLine(const LabResult &result);
FilingPlan planFiling(const LabReport &report, const ResultSeriesMap &map);
// "Compte rendu de LABORATOIRE, demande n° 0042": the line after the date heading in "Bilans".
QString reportTitle(const LabReport &report);

// The line put after the title of a report in "Bilans" once a corrected report has replaced it.
QString replacedMark(const QDateTime &filedAt);
// The memo with `mark` after the title of the first report of the same laboratory, request and sample
// date not marked yet; unchanged when the doctor's edits left no such report.
QString markedReplaced(const QString &memo, const LabReport &report, const QString &mark);

// A report of the same laboratory, request number and sample date filed before.
struct PriorFiling
{
    double patient = 0;
    QString filedAt;          // "dd/mm/yyyy hh:mm:ss"
    bool sameContent = false; // the very same report (a second copy of the file, a file left after a crash)
};

// The laboratory as the record of filed reports knows it: the sender line, blanks made single.
QString laboratoryKey(const LabReport &report);

// What the journal rows of a report's filing say they are (the history names them so).
QString labFilingDetail(const LabReport &report);

class ResultFiler
{
public:
    ResultFiler(data::Database &db, const platform::Clock &clock);
    ~ResultFiler();

    std::optional<PriorFiling> priorFiling(const LabReport &report);

    enum class Outcome { Filed, AlreadyFiled };
    // Files the report into patient `patient` in one transaction, unless the same report was filed already
    // (nothing is written then). A different report filed before under the same laboratory, number and date
    // (results completed or corrected) is filed too only when `alsoAfterDifferent` says so. Throws a
    // DataError, with nothing written, when the patient is gone, the database fails, or that question is
    // left open.
    Outcome file(const LabReport &report, double patient, const FilingPlan &plan, const QString &fileName,
                 bool alsoAfterDifferent);
    // Several reports of one file into the same patient, in one transaction, the memo and each series written
    // once for them all: a file of many reports of one patient costs what its text costs, not its square.
    // Each is filed as file() would (never after a different report), or nothing is when one cannot be.
    QList<Outcome> fileTogether(const QList<const LabReport *> &reports,
                                const QList<const FilingPlan *> &plans, double patient,
                                const QString &fileName);

private:
    QList<Outcome> fileInTransaction(const QList<const LabReport *> &reports,
                                     const QList<const FilingPlan *> &plans, double patient,
                                     const QString &fileName, bool alsoAfterDifferent);
    void ensureRecord(data::Table &table, double patient);

    data::Database &m_db;
    const platform::Clock &m_clock;
    std::unique_ptr<data::Table> m_ante, m_stat, m_suivi, m_filed;
};

} // namespace praxo::followup
