// The three print commands: archive, lay out, send each copy as its own job, empty the memo on success.
#pragma once

#include "PageFit.h"
#include "PrintLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::prescriptions {

class Composer;
class PatientContext;

enum class DocumentKind { Ordonnance, Ordonnance100, Certificat };
enum class CopyKind { Original, Duplicata };

QString documentKindName(DocumentKind kind);
QString copyKindName(CopyKind copy);

// What a print job is, for its title and its PDF file name.
struct JobInfo
{
    QString patientName;
    DocumentKind kind = DocumentKind::Ordonnance;
    CopyKind copy = CopyKind::Original;
    QDate date;

    QString title() const;
};

// Prints one page as one print job.
class PageOutput
{
public:
    virtual ~PageOutput() = default;
    // False, with a French message for the doctor, when the job could not be printed.
    virtual bool printJob(const Page &page, const JobInfo &job, QString *error) = 0;
    // The sheet the next jobs go onto; nullopt when there is no printer to ask (the job will say so).
    virtual std::optional<Sheet> sheet() = 0;
};

// The "Impression en cours" window, shown while a command runs.
class PrintNotice
{
public:
    virtual ~PrintNotice() = default;
    virtual void showNotice() = 0;
    virtual void closeNotice() = 0;
};

// The patient's archive record keeps the last printed prescription ("Dernière ordonnance").
class PrescriptionArchive
{
public:
    virtual ~PrescriptionArchive() = default;
    // Finds or creates the patient's record and replaces its "Prescription"; throws on failure.
    virtual void archive(double fileNumber, const QString &nomPrenom, const QString &prescription) = 0;
};

class PrintCommands
{
public:
    // The settings are the program's in-memory values, read afresh by every command.
    PrintCommands(Composer &composer, PatientContext &patient, PrescriptionArchive &archive,
                  PageOutput &output, PrintNotice &notice, const TextMeasurer &measure,
                  platform::Prompter &prompter, const platform::Clock &clock,
                  const shell::HeaderSettings &header, const shell::MarginSettings &margins);

    // Asked first by every print command; printing goes on only when it answers true. The program uses it
    // to keep the sample header off printed pages.
    void setHeaderCheck(std::function<bool()> check) { m_headerCheck = std::move(check); }

    // Each returns true when every copy was printed; the memo is then empty. On failure the error has
    // been shown and the memo kept; when the doctor stops the command at a question, nothing is changed.
    // For a child under 15 without a recent weight, today's weight is asked first and stored.
    bool printNormal();
    bool printCent();
    bool printCertificate();

    // The inputs the layouts get from the composer, the patient and the settings.
    PrintInputs currentInputs() const;
    // The pages the command would print now, one per copy: what the print preview shows.
    QList<Page> pages(DocumentKind kind) const;
    // What of these pages would fall off the sheet of the output (the preview says it as printing does).
    QList<OffSheetItem> offSheet(const QList<Page> &pages);

private:
    bool run(DocumentKind kind, bool archiveFirst);
    // A child under 15 without a recent weight: today's is asked and stored before anything prints. False
    // when the doctor stops there or the weight cannot be stored.
    bool askChildWeight();
    QList<Page> layoutPages(DocumentKind kind, const PrintInputs &in) const;
    // Before anything is archived or printed: when something would fall off the sheet, the doctor decides.
    bool confirmOffSheet(const QList<Page> &pages);

    Composer &m_composer;
    PatientContext &m_patient;
    PrescriptionArchive &m_archive;
    PageOutput &m_output;
    PrintNotice &m_notice;
    const TextMeasurer &m_measure;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    const shell::HeaderSettings &m_header;
    const shell::MarginSettings &m_margins;
    std::function<bool()> m_headerCheck;
};

// The question asked before printing when items would fall off the sheet; empty when nothing does.
QString offSheetQuestion(const QList<OffSheetItem> &items);
// The same list told as a notice, without the question (the print preview).
QString offSheetNotice(const QList<OffSheetItem> &items);
// The notice after the first print of a run that went to PDF files rather than to a printer: the folder and
// each file's name.
QString pdfCopiesNotice(const QStringList &files);

} // namespace praxo::prescriptions
