// Reading the inbox, proposing the patients, filing and putting the files away.
#include "ResultInbox.h"

#include "data/DataError.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/OutsideFile.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace praxo::followup {

// A file with a file-level refusal, any refused report, or no reports at all is never done. An
// empty or unreadable file therefore stays in the inbox.
bool InboxFile::done() const
{
    if (!refusal.isEmpty() || !refusals.isEmpty() || reports.isEmpty())
        return false;
    return std::all_of(reports.cbegin(), reports.cend(), [](const InboxReport &r) {
        return r.state == InboxReport::State::Filed || r.state == InboxReport::State::AlreadyFiled;
    });
}

// Warnings are appended in a fixed order: identity mismatch, incomplete report, prior filing, then
// the plan's remarks.
QString filingQuestion(const InboxReport &r, const KnownPatient &patient)
{
    const QString lab = r.report.laboratoryName().isEmpty() ? QStringLiteral("laboratoire non nommé")
                                                            : r.report.laboratoryName();
    QString q = QStringLiteral("Classer le compte rendu du %1 (%2) de %3\ndans le dossier de %4 ?")
                    .arg(platform::shortDate(r.report.sampleDate), lab, r.report.patientAsWritten(),
                         patient.describe());
    if (!agreesWith(r.report, patient))
        q += QStringLiteral(
            "\n\nAttention : le nom, le prénom ou la date de naissance du compte rendu ne sont pas "
            "ceux de ce dossier.");
    if (!r.report.complete)
        q += QStringLiteral(
            "\n\nAttention : le fichier reçu s'arrête avant la fin de ce compte rendu, qui est "
            "peut-être incomplet.");
    // A prior report with different content in this same record is replaced in the series. One
    // filed in another record leaves both in place, and the message gives that record's number.
    if (r.prior && !r.prior->sameContent && r.prior->patient == patient.number)
        q += QStringLiteral(
                 "\n\nUn autre compte rendu de même laboratoire, numéro de demande et date a été classé "
                 "le %1 dans ce dossier : celui-ci le remplace dans les séries, et le texte du premier "
                 "reste dans « Bilans », marqué comme remplacé.")
                 .arg(r.prior->filedAt);
    else if (r.prior && !r.prior->sameContent)
        q += QStringLiteral(
                 "\n\nUn autre compte rendu de même laboratoire, numéro de demande et date a été classé "
                 "le %1 dans le dossier n° %2 : celui-ci sera classé en plus.")
                 .arg(r.prior->filedAt)
                 .arg(qint64(r.prior->patient));
    if (!r.plan.remarks.isEmpty())
        q += QStringLiteral("\n\n") + r.plan.remarks.join(u'\n');
    return q;
}

// The matcher and the filer share the same database. The database and the clock are held by
// reference, so both must outlive the inbox.
ResultInbox::ResultInbox(data::Database &db, const platform::Clock &clock, ResultSeriesMap map)
    : m_db(db), m_clock(clock), m_map(std::move(map)), m_matcher(std::make_unique<PatientMatcher>(db)),
      m_filer(std::make_unique<ResultFiler>(db, clock))
{
}

ResultInbox::~ResultInbox() = default;

namespace {

// Every file read stays open, locked, until it is put away or the import ends: a folder holding more files
// than a session's default allowance of open files must not fail half-way.
void allowManyOpenFiles()
{
    // Raises the soft open-file limit up to the hard limit, for instance from 1024 to 4096. A
    // failed call is ignored, and the scan goes on under the old limit.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Taken means read this file. Elsewhere means another import holds its lock, and it is counted.
// Gone means the name no longer leads to the opened file, and it is dropped without being counted.
enum class Claim { Taken, Elsewhere, Gone };

// Locks the opened file for this import alone, then makes sure the name still leads to it: another import
// may have put it away between the opening and the lock.
Claim claimFile(QFile &file, const QString &path)
{
    // LOCK_NB makes the lock attempt return at once instead of waiting for the other import to
    // finish.
    if (::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Claim::Elsewhere : Claim::Taken;
    struct stat opened
    {
    }, named{};
    // The device and inode of the open descriptor are compared with what the path names now. lstat
    // does not follow a link, so a file that was renamed away, or replaced under the same name,
    // after opening shows up as Gone.
    if (::fstat(file.handle(), &opened) != 0 || ::lstat(QFile::encodeName(path).constData(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return Claim::Gone;
    return Claim::Taken;
}

} // namespace

// The scan resets all state from any earlier scan, lists the folder, sorts the entries by
// modification time, and reads each file. Only after every file is read does it prepare the
// matcher with the whole batch and assess each report. error must be non-null whenever the folder
// may be missing or unreadable.
bool ResultInbox::scan(const QString &folder, QString *error, bool claim)
{
    m_folder = folder;
    m_files.clear();
    m_claimedElsewhere = 0;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        *error = QStringLiteral("Le dossier des résultats « %1 » n'existe pas.")
                     .arg(platform::escapedName(folder));
        return false;
    }
    if (!QFileInfo(folder).isReadable()) {
        *error = QStringLiteral("Le dossier des résultats « %1 » ne peut pas être lu.")
                     .arg(platform::escapedName(folder));
        return false;
    }
    if (claim)
        allowManyOpenFiles();
    // Links, pipes and devices are listed too, to be refused by name; sub-folders are not read.
    struct Entry
    {
        QString name;
        qint64 modified = 0;
    };
    QList<Entry> entries;
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        // These names are skipped without being refused: case-insensitive ".tmp" and ".part", a
        // trailing "~", and the archive folder itself.
        if (name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive) || name.endsWith(u'~') ||
            name == archiveFolderName())
            continue;
        struct stat st
        {
        };
        // lstat sees a link as the link itself, so links, pipes and devices stay in the list and
        // are refused later by openOutsideFile. Entries that vanished or are directories are
        // dropped.
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        // Time in nanoseconds: 12 s and 500 ns give 12000000500.
        entries << Entry{name, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    // stable_sort keeps entryList's name order among files with equal times. The oldest files come
    // first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    const QDate today = m_clock.today();
    QList<const LabReport *> all;
    for (const Entry &entry : std::as_const(entries)) {
        InboxFile f;
        f.path = dir.absoluteFilePath(entry.name);
        f.name = entry.name;
        ResultFileContents contents;
        auto file = std::make_shared<QFile>();
        QString why;
        // Links are refused and the open is capped at MaxResultFileBytes. The failure reason
        // becomes the file's refusal.
        if (!platform::openOutsideFile(*file, f.path, MaxResultFileBytes, platform::Links::Refuse, &why)) {
            // Put away by another import since the folder was listed: not this import's.
            if (!QFileInfo::exists(f.path) && !QFileInfo(f.path).isSymLink())
                continue;
            contents.fileRefusal = why;
        } else {
            // Without claim every opened file is treated as Taken, so a window sees the folder as
            // it is.
            const Claim claimed = claim ? claimFile(*file, f.path) : Claim::Taken;
            if (claimed == Claim::Elsewhere)
                ++m_claimedElsewhere;
            if (claimed != Claim::Taken)
                continue;
            // The shared QFile keeps the descriptor, and so the lock, open while any copy of this
            // InboxFile holds it, or until archive() resets it.
            if (claim)
                f.claim = file;
            // At most one byte past the cap is read, so a file longer than MaxResultFileBytes
            // yields more bytes than the cap rather than exactly the cap.
            const QByteArray bytes = file->read(MaxResultFileBytes + 1);
            if (file->error() != QFileDevice::NoError)
                contents.fileRefusal = QStringLiteral("lecture impossible : %1").arg(file->errorString());
            else
                contents = readResultBytes(bytes, today);
        }
        f.encoding = contents.encoding;
        if (contents.format)
            f.format = labFormatName(*contents.format);
        f.refusal = contents.fileRefusal;
        f.refusals = contents.refusals;
        for (LabReport &r : contents.reports) {
            InboxReport ir;
            ir.report = std::move(r);
            f.reports << ir;
        }
        m_files << f;
    }
    // Pointers into m_files are taken only once the list is complete: appending further files
    // could move the reports already stored.
    for (const InboxFile &f : std::as_const(m_files))
        for (const InboxReport &r : f.reports)
            all << &r.report;
    // The matcher is prepared with every report of every file before any single report is matched.
    m_matcher->prepare(all);
    for (InboxFile &f : m_files)
        for (InboxReport &r : f.reports)
            assess(r);
    return true;
}

// The plan, the match and the prior filing are computed for every report. The state is then chosen
// in order: same-content prior gives AlreadyFiled, a differing prior gives Pending, an incomplete
// report gives Pending, and otherwise Ready only if the match is unambiguous. So an incomplete
// copy of an already filed report is skipped, not held.
void ResultInbox::assess(InboxReport &r)
{
    r.plan = planFiling(r.report, m_map);
    r.match = m_matcher->match(r.report);
    r.prior = m_filer->priorFiling(r.report);
    if (r.prior && r.prior->sameContent) {
        r.state = InboxReport::State::AlreadyFiled;
        r.reason = QStringLiteral("déjà classé le %1 dans le dossier n° %2")
                       .arg(r.prior->filedAt)
                       .arg(qint64(r.prior->patient));
        return;
    }
    if (r.prior) {
        r.state = InboxReport::State::Pending;
        r.reason =
            QStringLiteral("un autre compte rendu de même laboratoire, numéro de demande et date a été "
                           "classé le %1 dans le dossier n° %2 : celui-ci en diffère (résultats complétés "
                           "ou corrigés ?)")
                .arg(r.prior->filedAt)
                .arg(qint64(r.prior->patient));
        return;
    }
    if (!r.report.complete) {
        r.state = InboxReport::State::Pending;
        r.reason = QStringLiteral("le fichier s'arrête avant la fin du compte rendu (****FIN****) : il est "
                                  "peut-être incomplet");
        return;
    }
    r.state = r.match.unambiguous() ? InboxReport::State::Ready : InboxReport::State::Pending;
    r.reason = r.match.reason;
}

// A report already Filed or AlreadyFiled returns AlreadyFiled without touching the database. An
// empty series map throws before the filer is called.
ResultFiler::Outcome ResultInbox::file(InboxFile &f, int index, double patient, bool alsoAfterDifferent)
{
    InboxReport &r = f.reports[index];
    if (r.state == InboxReport::State::Filed || r.state == InboxReport::State::AlreadyFiled)
        return ResultFiler::Outcome::AlreadyFiled;
    if (m_map.isEmpty())
        throw data::DataError(QStringLiteral("La table des séries de résultats est illisible : aucun compte "
                                             "rendu n'est classé."));
    const ResultFiler::Outcome outcome = m_filer->file(r.report, patient, r.plan, f.name, alsoAfterDifferent);
    settle(r, outcome, patient);
    return outcome;
}

QStringList ResultInbox::fileTogether(InboxFile &f, const QList<int> &indexes, double patient)
{
    // errors holds one empty string per index, and a string is filled only for a report left
    // unfiled.
    QStringList errors(indexes.size());
    // A single report, or an empty map, goes straight to the per-report path below. With an empty
    // map, file() then throws for each report, and every report gets that message.
    if (indexes.size() > 1 && !m_map.isEmpty()) {
        QList<const LabReport *> reports;
        QList<const FilingPlan *> plans;
        for (int i : indexes) {
            reports << &f.reports[i].report;
            plans << &f.reports[i].plan;
        }
        try {
            const QList<ResultFiler::Outcome> outcomes =
                m_filer->fileTogether(reports, plans, patient, f.name);
            for (qsizetype k = 0; k < indexes.size(); ++k)
                settle(f.reports[indexes[k]], outcomes[k], patient);
            return errors;
        } catch (const data::DataError &) {
            // Nothing was written: each is filed on its own below, and only the faulty ones stay.
        }
    }
    // Here each report is filed alone, so one report's DataError marks only that report. Its state
    // stays as assess set it.
    for (qsizetype k = 0; k < indexes.size(); ++k) {
        try {
            file(f, indexes[k], patient);
        } catch (const data::DataError &e) {
            errors[k] = e.message();
        }
    }
    return errors;
}

// On AlreadyFiled the prior filing is read again to give its date and record. If none is found,
// the earlier reason is kept. Any other outcome marks the report Filed into patient and clears its
// reason.
void ResultInbox::settle(InboxReport &r, ResultFiler::Outcome outcome, double patient)
{
    if (outcome == ResultFiler::Outcome::AlreadyFiled) {
        // Filed meanwhile, by another workstation or a command.
        r.prior = m_filer->priorFiling(r.report);
        r.state = InboxReport::State::AlreadyFiled;
        if (r.prior)
            r.reason = QStringLiteral("déjà classé le %1 dans le dossier n° %2")
                           .arg(r.prior->filedAt)
                           .arg(qint64(r.prior->patient));
        return;
    }
    r.state = InboxReport::State::Filed;
    r.filedInto = patient;
    r.reason.clear();
}

bool ResultInbox::archive(InboxFile &f, QString *error)
{
    const QDir dir(QFileInfo(f.path).absolutePath());
    const QString archiveFolder = dir.filePath(archiveFolderName());
    const QByteArray archiveName = QFile::encodeName(archiveFolder);
    // Mode 0700 applies only when the folder is created; an existing folder is accepted as it is.
    if (::mkdir(archiveName.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("le dossier « %1 » ne peut pas être créé (%2)")
                     .arg(platform::escapedName(archiveFolder), platform::errnoText(errno));
        return false;
    }
    // The folder is held by its descriptor, never through a link: a link named "archivés" would send the
    // practice's results elsewhere.
    const int into = ::open(archiveName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (into < 0) {
        // errno is saved before lstat, which may overwrite it.
        const int code = errno;
        struct stat st
        {
        };
        *error = ::lstat(archiveName.constData(), &st) == 0 && S_ISLNK(st.st_mode)
                     ? QStringLiteral("« %1 » est un lien symbolique : aucun fichier n'y est rangé")
                           .arg(archiveFolderName())
                     : QStringLiteral("« %1 » n'est pas un dossier utilisable (%2)")
                           .arg(archiveFolderName(), platform::errnoText(code));
        return false;
    }
    const QByteArray source = QFile::encodeName(f.path);
    const QFileInfo info(f.name);
    const QString base = info.completeBaseName();
    // completeBaseName stops before the last dot and suffix starts after it. For "bilan.hpr" the
    // tries are "bilan.hpr", "bilan (2).hpr", "bilan (3).hpr", and so on. A name without a dot
    // gives "bilan (2)".
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    bool moved = false;
    // A rename never replaces a file: a name already taken in "archivés" gets a number.
    for (int n = 1; n < 1000 && !moved; ++n) {
        const QString name =
            n == 1 ? f.name : QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), suffix);
        // With RENAME_NOREPLACE, EEXIST moves on to the next number. Any other error stops the
        // move, and the descriptor is closed before returning.
        if (::renameat2(AT_FDCWD, source.constData(), into, QFile::encodeName(name).constData(),
                        RENAME_NOREPLACE) == 0) {
            moved = true;
            f.archivedAs = QDir(archiveFolder).filePath(name);
        } else if (errno != EEXIST) {
            *error = errno == ENOENT ? QStringLiteral("le fichier a disparu du dossier des résultats")
                                     : platform::errnoText(errno);
            ::close(into);
            return false;
        }
    }
    ::close(into);
    // Reached when the names for n from 1 to 999 were all taken.
    if (!moved) {
        *error = QStringLiteral("trop de fichiers de ce nom dans « %1 »")
                     .arg(platform::escapedName(archiveFolder));
        return false;
    }
    f.archived = true;
    // Drops this InboxFile's hold on the opened, locked file.
    f.claim.reset();
    return true;
}

} // namespace praxo::followup
