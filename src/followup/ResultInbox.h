// The folder where the secure-messaging client leaves the laboratories' result files: the reports it holds,
// each with its proposed patient and its state, their filing, and the files moved to "archivés" once every
// report of theirs is filed. Nothing here deletes a file.
#pragma once

#include "PatientMatch.h"
#include "ResultFile.h"
#include "ResultFiling.h"
#include "ResultSeries.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace praxo::data {
class Database;
}
namespace praxo::platform {
class Clock;
}

namespace praxo::followup {

struct InboxReport
{
    enum class State {
        Ready,        // one patient matches: filed by the command line, proposed in the window
        Pending,      // the doctor must choose the patient or decide (`reason` says why)
        AlreadyFiled, // the same report was filed before: skipped
        Filed,        // filed during this session
    };
    LabReport report;
    PatientMatch match;
    std::optional<PriorFiling> prior;
    FilingPlan plan;
    State state = State::Pending;
    QString reason; // French: why pending, or when it was filed before
    std::optional<double> filedInto;
};

struct InboxFile
{
    QString path; // absolute
    QString name;
    QString encoding;
    QList<InboxReport> reports;
    QList<ReportRefusal> refusals;
    QString refusal; // the whole file is unreadable: why
    bool archived = false;
    QString archivedAs; // the file's path in "archivés"

    // Every report filed, now or before, and nothing in it refused: the file may be put away.
    bool done() const;
};

// The question the doctor answers before a report is filed into `patient`: which report, which record, and
// what should make him look twice (another identity, a report cut short, one filed before, values left out).
QString filingQuestion(const InboxReport &report, const KnownPatient &patient);

class ResultInbox
{
public:
    // The practice's series table goes with the inbox: a table the practice got wrong stops every filing.
    ResultInbox(data::Database &db, const platform::Clock &clock, ResultSeriesMap map);
    ~ResultInbox();

    static QString archiveFolderName() { return QStringLiteral("archivés"); }

    // Reads every file directly in the folder (not its sub-folders, hidden files or files still being
    // written as ".tmp" or ".part"), oldest first; false with `error` when the folder cannot be read.
    bool scan(const QString &folder, QString *error);
    QList<InboxFile> &files() { return m_files; }
    const QString &folder() const { return m_folder; }
    const ResultSeriesMap &seriesMap() const { return m_map; }

    // Files one report into a patient's record (the window's choice, or the proposed patient). Throws a
    // DataError with nothing written when it cannot be filed.
    ResultFiler::Outcome file(InboxFile &file, int report, double patient, bool alsoAfterDifferent = false);
    // Moves a file into "archivés" under its name (a number added when that name is taken there); false with
    // `error` when it could not be moved, and the file then stays in the inbox.
    bool archive(InboxFile &file, QString *error);

    PatientMatcher &matcher() { return *m_matcher; }

private:
    void assess(InboxReport &r);

    data::Database &m_db;
    const platform::Clock &m_clock;
    ResultSeriesMap m_map;
    std::unique_ptr<PatientMatcher> m_matcher;
    std::unique_ptr<ResultFiler> m_filer;
    QString m_folder;
    QList<InboxFile> m_files;
};

} // namespace praxo::followup
