// The print commands' sequence and failure handling.
#include "PrintCommands.h"

#include "Composer.h"
#include "MemoText.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <stdexcept>

namespace praxo::prescriptions {
namespace {

class JobFailed : public std::runtime_error
{
public:
    explicit JobFailed(const QString &message) : std::runtime_error(message.toStdString()) {}
};

} // namespace

QString documentKindName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Ordonnance:
        return QStringLiteral("Ordonnance");
    case DocumentKind::Ordonnance100:
        return QStringLiteral("Ordonnance 100%");
    case DocumentKind::Certificat:
        return QStringLiteral("Certificat");
    }
    return {};
}

QString copyKindName(CopyKind copy)
{
    return copy == CopyKind::Original ? QStringLiteral("original") : QStringLiteral("duplicata");
}

QString JobInfo::title() const
{
    return documentKindName(kind) + QStringLiteral(" - ") + patientName + QStringLiteral(" - ") +
           copyKindName(copy);
}

PrintCommands::PrintCommands(Composer &composer, PatientContext &patient, PrescriptionArchive &archive,
                             PageOutput &output, PrintNotice &notice, const TextMeasurer &measure,
                             platform::Prompter &prompter, const platform::Clock &clock,
                             const shell::HeaderSettings &header, const shell::MarginSettings &margins)
    : m_composer(composer), m_patient(patient), m_archive(archive), m_output(output), m_notice(notice),
      m_measure(measure), m_prompter(prompter), m_clock(clock), m_header(header), m_margins(margins)
{
}

PrintInputs PrintCommands::currentInputs() const
{
    PrintInputs in;
    in.memoLines = m_composer.memoLines();
    in.renewalMention = m_composer.renewalMention();
    in.nomPrenom = m_patient.nomPrenom();
    in.header = m_header;
    in.geometry = Geometry::from(m_margins);
    in.today = m_clock.today();
    return in;
}

bool PrintCommands::printNormal()
{
    return run(DocumentKind::Ordonnance, true);
}

bool PrintCommands::printCent()
{
    const bool printed = run(DocumentKind::Ordonnance100, true);
    if (printed)
        m_composer.enablePrintButtons();
    return printed;
}

bool PrintCommands::printCertificate()
{
    return run(DocumentKind::Certificat, false);
}

bool PrintCommands::run(DocumentKind kind, bool archiveFirst)
{
    m_notice.showNotice();
    try {
        const PrintInputs in = currentInputs();
        if (archiveFirst)
            m_archive.archive(m_patient.fileNumber(), in.nomPrenom, crLfText(in.memoLines));

        QList<Page> pages;
        switch (kind) {
        case DocumentKind::Ordonnance:
            pages = layoutNormal(in, m_measure);
            break;
        case DocumentKind::Ordonnance100:
            pages = layoutCent(in, m_measure);
            break;
        case DocumentKind::Certificat:
            pages = {layoutCertificate(in, m_measure)};
            break;
        }

        for (qsizetype i = 0; i < pages.size(); ++i) {
            const JobInfo job{in.nomPrenom, kind, i == 0 ? CopyKind::Original : CopyKind::Duplicata,
                              in.today};
            QString error;
            if (!m_output.printJob(pages.at(i), job, &error))
                throw JobFailed(error);
        }
    } catch (const std::exception &e) {
        // The notice goes first so that it never hides the error box.
        m_notice.closeNotice();
        m_prompter.notify(applicationCaption(), QString::fromUtf8(e.what()), platform::Icon::Critical);
        return false;
    }
    m_composer.clearMemo();
    m_notice.closeNotice();
    return true;
}

} // namespace praxo::prescriptions
