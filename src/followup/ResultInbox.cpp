// Reading the inbox, proposing the patients, filing and putting the files away.
#include "ResultInbox.h"

#include "data/DataError.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace praxo::followup {

bool InboxFile::done() const
{
    if (!refusal.isEmpty() || !refusals.isEmpty() || reports.isEmpty())
        return false;
    return std::all_of(reports.cbegin(), reports.cend(), [](const InboxReport &r) {
        return r.state == InboxReport::State::Filed || r.state == InboxReport::State::AlreadyFiled;
    });
}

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
    if (r.prior && !r.prior->sameContent)
        q += QStringLiteral(
                 "\n\nUn autre compte rendu de même laboratoire, numéro de demande et date a été classé "
                 "le %1 dans le dossier n° %2 : celui-ci sera classé en plus.")
                 .arg(r.prior->filedAt)
                 .arg(qint64(r.prior->patient));
    if (!r.plan.remarks.isEmpty())
        q += QStringLiteral("\n\n") + r.plan.remarks.join(u'\n');
    return q;
}

ResultInbox::ResultInbox(data::Database &db, const platform::Clock &clock, ResultSeriesMap map)
    : m_db(db), m_clock(clock), m_map(std::move(map)), m_matcher(std::make_unique<PatientMatcher>(db)),
      m_filer(std::make_unique<ResultFiler>(db, clock))
{
}

ResultInbox::~ResultInbox() = default;

bool ResultInbox::scan(const QString &folder, QString *error)
{
    m_folder = folder;
    m_files.clear();
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        *error = QStringLiteral("Le dossier des résultats « %1 » n'existe pas.").arg(folder);
        return false;
    }
    if (!QFileInfo(folder).isReadable()) {
        *error = QStringLiteral("Le dossier des résultats « %1 » ne peut pas être lu.").arg(folder);
        return false;
    }
    QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    const QDate today = m_clock.today();
    QList<const LabReport *> all;
    for (const QFileInfo &info : std::as_const(entries)) {
        const QString name = info.fileName();
        if (name.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".part"), Qt::CaseInsensitive) || name.endsWith(u'~'))
            continue;
        InboxFile f;
        f.path = info.absoluteFilePath();
        f.name = name;
        ResultFileContents contents = readResultFile(f.path, today);
        f.encoding = contents.encoding;
        f.refusal = contents.fileRefusal;
        f.refusals = contents.refusals;
        for (LabReport &r : contents.reports) {
            InboxReport ir;
            ir.report = std::move(r);
            f.reports << ir;
        }
        m_files << f;
    }
    for (const InboxFile &f : std::as_const(m_files))
        for (const InboxReport &r : f.reports)
            all << &r.report;
    m_matcher->prepare(all);
    for (InboxFile &f : m_files)
        for (InboxReport &r : f.reports)
            assess(r);
    return true;
}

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

ResultFiler::Outcome ResultInbox::file(InboxFile &f, int index, double patient, bool alsoAfterDifferent)
{
    InboxReport &r = f.reports[index];
    if (r.state == InboxReport::State::Filed || r.state == InboxReport::State::AlreadyFiled)
        return ResultFiler::Outcome::AlreadyFiled;
    if (m_map.isEmpty())
        throw data::DataError(QStringLiteral("La table des séries de résultats est illisible : aucun compte "
                                             "rendu n'est classé."));
    const ResultFiler::Outcome outcome = m_filer->file(r.report, patient, r.plan, f.name, alsoAfterDifferent);
    if (outcome == ResultFiler::Outcome::AlreadyFiled) {
        // Filed meanwhile, by another workstation or a command.
        r.prior = m_filer->priorFiling(r.report);
        r.state = InboxReport::State::AlreadyFiled;
        if (r.prior)
            r.reason = QStringLiteral("déjà classé le %1 dans le dossier n° %2")
                           .arg(r.prior->filedAt)
                           .arg(qint64(r.prior->patient));
        return outcome;
    }
    r.state = InboxReport::State::Filed;
    r.filedInto = patient;
    r.reason.clear();
    return outcome;
}

bool ResultInbox::archive(InboxFile &f, QString *error)
{
    const QDir dir(QFileInfo(f.path).absolutePath());
    const QString archiveFolder = dir.filePath(archiveFolderName());
    if (!QDir().mkpath(archiveFolder)) {
        *error = QStringLiteral("le dossier « %1 » ne peut pas être créé").arg(archiveFolder);
        return false;
    }
    const QFileInfo info(f.name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // A rename never replaces a file: a name already taken in "archivés" gets a number.
    for (int n = 1; n < 1000; ++n) {
        const QString target =
            QDir(archiveFolder)
                .filePath(n == 1 ? f.name
                                 : QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), suffix));
        if (QFileInfo::exists(target))
            continue;
        QFile file(f.path);
        if (file.rename(target)) {
            f.archived = true;
            f.archivedAs = target;
            return true;
        }
        if (!QFileInfo::exists(f.path)) {
            *error = QStringLiteral("le fichier a disparu du dossier des résultats");
            return false;
        }
        if (!QFileInfo::exists(target)) {
            *error = platform::fileErrorText(file);
            return false;
        }
    }
    *error = QStringLiteral("trop de fichiers de ce nom dans « %1 »").arg(archiveFolder);
    return false;
}

} // namespace praxo::followup
