// The folder where the secure-messaging client leaves the laboratories' result files: the reports it holds,
// each with its proposed patient and its state, their filing, and the files moved to "archivés" once every
// report of theirs is filed. Nothing here deletes a file.
#pragma once

#include "PatientMatch.h"
#include "ResultFile.h"
#include "ResultFiling.h"
#include "ResultSeries.h"

#include <QFile>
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
    QString format; // "HPRIM texte", "HPRIM Santé", "HL7"; empty when the file could not be read
    QList<InboxReport> reports;
    QList<ReportRefusal> refusals;
    QString refusal; // the whole file is unreadable: why
    bool archived = false;
    QString archivedAs; // the file's path in "archivés"
    // The file held open and locked while this inbox works on it: another import of the folder leaves it
    // alone.
    std::shared_ptr<QFile> claim;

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
    // written as ".tmp" or ".part"), oldest first; false with `error` when the folder cannot be read. A link,
    // a pipe or a device is refused by name, never opened through the link. With `claim` (an import that
    // files and moves on its own), each file is locked before it is read and held until it is put away or the
    // inbox is gone, and a file another import holds is left out; the window shows the folder as it is.
    bool scan(const QString &folder, QString *error, bool claim = false);
    // Files left out because another import of the folder is working on them.
    int claimedElsewhere() const { return m_claimedElsewhere; }
    QList<InboxFile> &files() { return m_files; }
    const QString &folder() const { return m_folder; }
    const ResultSeriesMap &seriesMap() const { return m_map; }

    // Files one report into a patient's record (the window's choice, or the proposed patient). Throws a
    // DataError with nothing written when it cannot be filed.
    ResultFiler::Outcome file(InboxFile &file, int report, double patient, bool alsoAfterDifferent = false);
    // Files these reports of one file, all proposed for one patient, in one transaction (as
    // ResultFiler::fileTogether); when that fails, each on its own, so that one report's fault stops only it.
    // The French error of each report left unfiled, empty for the others.
    QStringList fileTogether(InboxFile &file, const QList<int> &reports, double patient);
    // Moves a file into "archivés" under its name (a number added when that name is taken there); false with
    // `error` when it could not be moved, and the file then stays in the inbox. An "archivés" that is a link
    // or no folder receives nothing.
    bool archive(InboxFile &file, QString *error);

    PatientMatcher &matcher() { return *m_matcher; }

private:
    void assess(InboxReport &r);
    void settle(InboxReport &r, ResultFiler::Outcome outcome, double patient);

    data::Database &m_db;
    const platform::Clock &m_clock;
    ResultSeriesMap m_map;
    std::unique_ptr<PatientMatcher> m_matcher;
    std::unique_ptr<ResultFiler> m_filer;
    QString m_folder;
    QList<InboxFile> m_files;
    int m_claimedElsewhere = 0;
};

} // namespace praxo::followup
