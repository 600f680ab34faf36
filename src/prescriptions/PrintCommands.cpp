// The print commands' sequence and failure handling.
#include "PrintCommands.h"

#include "Composer.h"
#include "MemoText.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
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
    in.nameOnPage = m_patient.nameOnPage();
    in.patientMentions = patientMentions(m_patient.facts(), m_clock.today());
    in.header = m_header;
    in.geometry = Geometry::from(m_margins);
    in.today = m_clock.today();
    return in;
}

QList<Page> PrintCommands::pages(DocumentKind kind) const
{
    return layoutPages(kind, currentInputs());
}

QList<Page> PrintCommands::layoutPages(DocumentKind kind, const PrintInputs &in) const
{
    switch (kind) {
    case DocumentKind::Ordonnance:
        return layoutNormal(in, m_measure);
    case DocumentKind::Ordonnance100:
        return layoutCent(in, m_measure);
    case DocumentKind::Certificat:
        return {layoutCertificate(in, m_measure)};
    }
    return {};
}

QString offSheetQuestion(const QList<OffSheetItem> &items)
{
    if (items.isEmpty())
        return {};
    return offSheetNotice(items) + QStringLiteral("\nImprimer quand même ?");
}

QString offSheetNotice(const QList<OffSheetItem> &items)
{
    if (items.isEmpty())
        return {};
    constexpr qsizetype shown = 5;
    QStringList lines;
    for (qsizetype i = 0; i < std::min(shown, items.size()); ++i) {
        const OffSheetItem &item = items.at(i);
        QString what = item.text.trimmed();
        if (what.isEmpty())
            what = QStringLiteral("un trait du formulaire");
        else
            what =
                QStringLiteral("« %1 »").arg(what.size() > 50 ? what.left(50) + QStringLiteral("…") : what);
        QString edge;
        switch (item.edge) {
        case SheetEdge::Left:
            edge = QStringLiteral("bord gauche");
            break;
        case SheetEdge::Top:
            edge = QStringLiteral("haut de la feuille");
            break;
        case SheetEdge::Right:
            edge = QStringLiteral("bord droit");
            break;
        case SheetEdge::Bottom:
            edge = QStringLiteral("bas de la feuille");
            break;
        }
        lines << QStringLiteral("- %1 (%2)").arg(what, edge);
    }
    if (items.size() > shown)
        lines << QStringLiteral("- et %1 autre(s)").arg(items.size() - shown);
    return QStringLiteral("Avec les marges et les échelles choisies, une partie de la page sortirait de la "
                          "feuille ou de la zone que l'imprimante peut imprimer, et serait coupée :\n%1\n\n"
                          "Les marges et les échelles se règlent par « Paramètres » › « Marges Imprimante ».")
        .arg(lines.join(QLatin1Char('\n')));
}

QString pdfCopiesNotice(const QStringList &files)
{
    QStringList names;
    for (const QString &file : files)
        names << QStringLiteral("- ") + QFileInfo(file).fileName();
    return QStringLiteral("Rien n'est parti sur une imprimante : le document est enregistré en PDF dans le "
                          "dossier « %1 » :\n%2\n\nLes impressions suivantes y vont aussi. Le dossier PDF "
                          "et l'imprimante se règlent par « Menu Principal » › « Configurer l'imprimante ».")
        .arg(QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath()),
             names.join(QLatin1Char('\n')));
}

QList<OffSheetItem> PrintCommands::offSheet(const QList<Page> &pages)
{
    const std::optional<Sheet> sheet = m_output.sheet();
    if (!sheet)
        return {};
    QList<OffSheetItem> off;
    for (const Page &page : pages)
        for (const OffSheetItem &item : itemsOffSheet(page, *sheet, m_measure))
            if (!off.contains(item))
                off << item;
    return off;
}

bool PrintCommands::confirmOffSheet(const QList<Page> &pages)
{
    const QList<OffSheetItem> off = offSheet(pages);
    if (off.isEmpty())
        return true;
    return m_prompter.askYesNo(applicationCaption(), offSheetQuestion(off), platform::Icon::Warning);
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

bool PrintCommands::askChildWeight()
{
    const QDate today = m_clock.today();
    PatientFacts facts;
    try {
        facts = m_patient.facts();
    } catch (const std::exception &e) {
        m_prompter.notify(applicationCaption(), QString::fromUtf8(e.what()), platform::Icon::Critical);
        return false;
    }
    if (!weightNeeded(facts, today))
        return true;

    const QString caption = QStringLiteral("Poids de l'enfant");
    const QString prompt =
        QStringLiteral("%1 a %2 et aucun poids de moins d'un mois n'est noté dans son suivi ; la dose d'un "
                       "enfant se vérifie sur son poids.\n\nPoids du jour en kg (laisser vide pour imprimer "
                       "sans le poids) :")
            .arg(m_patient.nomPrenom(), ageWording(facts.birth, today));
    for (;;) {
        const std::optional<QString> typed = m_prompter.inputText(caption, prompt);
        if (!typed)
            return false;
        if (typed->trimmed().isEmpty())
            return true;
        const std::optional<QString> weight = acceptedWeight(*typed);
        if (!weight) {
            m_prompter.notify(caption,
                              QStringLiteral("« %1 » n'est pas un poids en kg (par exemple 16 ou 16,5).")
                                  .arg(typed->trimmed()),
                              platform::Icon::Warning);
            continue;
        }
        try {
            m_patient.recordWeight(today, *weight);
        } catch (const std::exception &e) {
            m_prompter.notify(applicationCaption(), QString::fromUtf8(e.what()), platform::Icon::Critical);
            return false;
        }
        return true;
    }
}

bool PrintCommands::run(DocumentKind kind, bool archiveFirst)
{
    if (m_headerCheck && !m_headerCheck())
        return false;
    if (!askChildWeight())
        return false;
    PrintInputs in;
    QList<Page> pages;
    try {
        in = currentInputs();
        pages = layoutPages(kind, in);
    } catch (const std::exception &e) {
        m_prompter.notify(applicationCaption(), QString::fromUtf8(e.what()), platform::Icon::Critical);
        return false;
    }
    if (!confirmOffSheet(pages))
        return false;

    m_notice.showNotice();
    try {
        if (archiveFirst)
            m_archive.archive(m_patient.fileNumber(), in.nomPrenom, crLfText(in.memoLines));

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
