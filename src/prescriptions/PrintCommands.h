// The three print commands: archive, lay out, send each copy as its own job, empty the memo on success.
#pragma once

#include "PrintLayout.h"

#include <QDate>
#include <QString>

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

    // Each returns true when every copy was printed; the memo is then empty. On failure the error has
    // been shown and the memo kept.
    bool printNormal();
    bool printCent();
    bool printCertificate();

    // The inputs the layouts get from the composer, the patient and the settings.
    PrintInputs currentInputs() const;

private:
    bool run(DocumentKind kind, bool archiveFirst);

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
};

} // namespace praxo::prescriptions
