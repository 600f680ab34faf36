// Where print jobs go: the current CUPS printer, or one PDF file per job in the folder the settings name.
#pragma once

#include "prescriptions/PrintCommands.h"

#include <QPrinter>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QSettings;

namespace praxo::prescriptions::ui {

// The device behind one print job, so that tests can stand in for the printer.
class PrintDevice
{
public:
    virtual ~PrintDevice() = default;
    // A printer ready to begin this job, owned by the device; nullptr with a French message when none.
    virtual QPrinter *printerFor(const JobInfo &job, QString *error) = 0;
    // Called once the job has ended, successfully or not.
    virtual void jobEnded(bool printed) { Q_UNUSED(printed); }
    // After the page was handed over: false, with a French message, when whoever received it refused it.
    virtual bool jobAccepted(const JobInfo &job, QString *error)
    {
        Q_UNUSED(job);
        Q_UNUSED(error);
        return true;
    }
};

// Paints one page on the device as one print job.
bool printPageJob(PrintDevice &device, const Page &page, const JobInfo &job, QString *error);

// The printer's sheet and printable area, in its pixels (the printers here print at 300 dpi).
Sheet sheetOf(const QPrinter &printer);
// Sets a printer (a preview's) to 300 dpi on that sheet, in full-page mode.
void setUpForSheet(QPrinter &printer, const Sheet &sheet);
// Paints the page on the printer's current page, fitted onto its sheet (the painter is active on it).
void paintFittedPage(QPainter &painter, const QPrinter &printer, const Page &page);

// The workstation's printer. Keeps the choices of the printer-setup dialog for the whole run.
class CupsDevice final : public PrintDevice
{
public:
    CupsDevice();
    QPrinter &printer() { return m_printer; }
    // Empty: the system's default printer.
    void setPrinterName(const QString &name) { m_printerName = name; }
    QString printerName() const { return m_printerName; }
    QPrinter *printerFor(const JobInfo &job, QString *error) override;
    // The print system's answer to the job just handed over (the printer's queue may refuse it).
    bool jobAccepted(const JobInfo &job, QString *error) override;
    // The sheet of the printer the next job would use; nullopt when there is none.
    std::optional<Sheet> sheet();

private:
    // The printer chosen (or the system's default), set up for a job; nullptr with a message when none.
    QPrinter *prepare(QString *error);

    QPrinter m_printer;
    QString m_printerName;
};

// One new PDF file per job, A4 at 300 dpi, never overwriting an earlier file.
class PdfFolderDevice final : public PrintDevice
{
public:
    explicit PdfFolderDevice(QString folder = QString()) : m_folder(std::move(folder)) {}
    void setFolder(const QString &folder) { m_folder = folder; }
    QString folder() const { return m_folder; }
    QPrinter *printerFor(const JobInfo &job, QString *error) override;
    void jobEnded(bool printed) override;
    // Files written since this device was made, in order.
    QStringList writtenFiles() const { return m_written; }

private:
    QString m_folder;
    std::unique_ptr<QPrinter> m_printer;
    QString m_current;
    QStringList m_written;
};

// The output the prescriptions tab prints to, following the "Dossier PDF" setting.
class PrintOutput final : public PageOutput
{
public:
    explicit PrintOutput(QSettings &settings);
    bool printJob(const Page &page, const JobInfo &job, QString *error) override;
    std::optional<Sheet> sheet() override;
    // The PDF files written since the last call (none when the jobs went to the printer).
    QStringList takeWrittenFiles();

    QString pdfFolder() const { return m_pdf.folder(); }
    // Stores the setting; false when the settings file could not be written.
    bool setPdfFolder(const QString &folder);
    CupsDevice &cups() { return m_cups; }
    PdfFolderDevice &pdf() { return m_pdf; }

private:
    QSettings &m_settings;
    CupsDevice m_cups;
    PdfFolderDevice m_pdf;
    qsizetype m_told = 0; // the PDF files already named to the doctor
};

} // namespace praxo::prescriptions::ui
