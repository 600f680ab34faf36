// Print jobs on printers and in PDF files.
#include "PrintOutput.h"

#include "PagePainter.h"
#include "prescriptions/PdfNaming.h"
#include "prescriptions/PrintFonts.h"
#include "prescriptions/SettingsGroups.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>

#include <cups/cups.h>

namespace praxo::prescriptions::ui {

// Each path after a printer was obtained ends with exactly one jobEnded call carrying the final
// result, which lets a device drop what it reserved for a failed job. When printerFor returns
// nullptr, the device's own message stands and jobEnded is not called.
bool printPageJob(PrintDevice &device, const Page &page, const JobInfo &job, QString *error)
{
    QPrinter *printer = device.printerFor(job, error);
    if (!printer)
        return false;

    QPainter painter;
    // A painter that cannot start means nothing reached the device. The message names the file for
    // PDF output and the job title for a printer, and jobEnded(false) lets the PDF device remove
    // its reserved file.
    if (!painter.begin(printer)) {
        if (error)
            *error = printer->outputFormat() == QPrinter::PdfFormat
                         ? QStringLiteral("Impossible d'écrire le fichier PDF « %1 ».")
                               .arg(QDir::toNativeSeparators(printer->outputFileName()))
                         : QStringLiteral("L'imprimante a refusé le travail d'impression « %1 ».")
                               .arg(job.title());
        device.jobEnded(false);
        return false;
    }
    paintFittedPage(painter, *printer, page);
    const bool ended = painter.end();
    // Success needs both a clean end() and a printer that is not in its error state; otherwise the
    // generic failure message replaces any earlier one.
    bool printed = ended && printer->printerState() != QPrinter::Error;
    if (!printed && error)
        *error = QStringLiteral("L'impression « %1 » a échoué.").arg(job.title());
    // The print system is only asked after a locally successful print, so its last answer is the
    // one for this hand-over. A refusal there overwrites the message with the device's own.
    if (printed)
        printed = device.jobAccepted(job, error);
    device.jobEnded(printed);
    return printed;
}

// Both rectangles are in device pixels at the printer's current resolution. For example, A4 at 300
// dpi is about 2480 × 3508 pixels, and 5 mm margins of about 59 pixels put the printable area's
// corner at (59, 59).
Sheet sheetOf(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();
    const QRect paper = layout.fullRectPixels(resolution);
    // The margins of the layout are at least the printer's own; the paint rectangle of a full-page layout
    // would hide them.
    return {QSizeF(paper.size()), QRectF(paper.marginsRemoved(layout.marginsPixels(resolution)))};
}

// This is the inverse of sheetOf: pixels become millimetres at about 0.0847 mm each at 300 dpi, so
// a printable left edge at 59 pixels becomes a 5 mm margin. The right and bottom margins are the
// distances from the printable edges to the paper's edges.
void setUpForSheet(QPrinter &printer, const Sheet &sheet)
{
    printer.setResolution(printResolution);
    const double mm = 25.4 / printResolution;
    const QRectF p = sheet.printable;
    const QMarginsF margins(p.left() * mm, p.top() * mm, (sheet.paper.width() - p.right()) * mm,
                            (sheet.paper.height() - p.bottom()) * mm);
    printer.setPageLayout(QPageLayout(QPageSize(sheet.paper * mm, QPageSize::Millimeter),
                                      QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    printer.setFullPage(true);
}

// The fit transform takes page coordinates onto the sheet, and the translation that follows moves
// sheet coordinates into the painter's own. save and restore leave the painter as it was, so
// paintPages can fit each page afresh.
void paintFittedPage(QPainter &painter, const QPrinter &printer, const Page &page)
{
    const Sheet sheet = sheetOf(printer);
    // Without full-page mode the painter's origin is the corner of the printable area, not of the sheet.
    const QPointF origin = printer.fullPage() ? QPointF() : sheet.printable.topLeft();
    painter.save();
    painter.setTransform(PageFit::onto(sheet).transform() *
                         QTransform::fromTranslate(-origin.x(), -origin.y()));
    paintPage(painter, page);
    painter.restore();
}

CupsDevice::CupsDevice() : m_printer(QPrinter::HighResolution) {}

// This runs the same preparation as a job but without a message, so the sheet follows the printer
// the next job would use. The preparation also sets that printer's name, resolution and page mode.
std::optional<Sheet> CupsDevice::sheet()
{
    if (!prepare(nullptr))
        return std::nullopt;
    return sheetOf(m_printer);
}

// The document name is the job's title, which the print system shows for the job.
QPrinter *CupsDevice::printerFor(const JobInfo &job, QString *error)
{
    QPrinter *printer = prepare(error);
    if (printer)
        printer->setDocName(job.title());
    return printer;
}

namespace {

// The closing advice added to every refusal by the print system.
QString keptMessage()
{
    return QStringLiteral("La prescription est restée dans l'ordonnance : réimprimez-la quand l'imprimante "
                          "sera prête, ou choisissez-en une autre par « Menu Principal » › « Configurer "
                          "l'imprimante ».");
}

// False when the print system says the queue refuses jobs now (an administrator stopped it from taking any).
bool acceptsJobs(const QString &name)
{
    // CUPS writes instances as "queue/instance", and only the queue part is looked up.
    const QByteArray queue = name.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    // An unknown destination or a missing option counts as accepting; only the exact value "false"
    // refuses.
    if (!dest)
        return true; // not told: the job itself will say
    const char *accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && qstrcmp(accepting, "false") == 0;
    cupsFreeDests(1, dest);
    return !refuses;
}

} // namespace

// CUPS numbers its successful IPP statuses up to IPP_STATUS_OK_EVENTS_COMPLETE, so anything above
// that is a refusal. The message carries the printer, the job, the print system's own wording and
// the closing advice.
bool CupsDevice::jobAccepted(const JobInfo &job, QString *error)
{
    // The print plugin hands the job over without telling how it went; the print system's last answer, in
    // this thread, is that hand-over's.
    const ipp_status_t status = cupsLastError();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return true;
    if (error)
        *error = QStringLiteral("L'imprimante « %1 » a refusé le travail d'impression « %2 » (%3).\n\n%4")
                     .arg(m_printer.printerName(), job.title(), QString::fromLocal8Bit(cupsLastErrorString()),
                          keptMessage());
    return false;
}

// The name is taken in this order: the one chosen in the setup dialog, then the system default,
// then the first installed printer. A chosen printer that is no longer installed, or a queue that
// refuses jobs, fails here before any painting.
QPrinter *CupsDevice::prepare(QString *error)
{
    const QStringList available = QPrinterInfo::availablePrinterNames();
    QString name = m_printerName;
    if (name.isEmpty())
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty() && !available.isEmpty())
        name = available.first();
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("Aucune imprimante n'est installée sur ce poste : rien n'a été imprimé. "
                                    "Pour enregistrer les documents en PDF, choisissez un dossier par « Menu "
                                    "Principal » › « Configurer l'imprimante ».");
        return nullptr;
    }
    if (!available.contains(name)) {
        if (error)
            *error = QStringLiteral("L'imprimante « %1 » n'est pas disponible.").arg(name);
        return nullptr;
    }
    if (!acceptsJobs(name)) {
        if (error)
            *error =
                QStringLiteral("L'imprimante « %1 » refuse les travaux d'impression pour le moment : rien "
                               "n'a été imprimé.\n\n%2")
                    .arg(name, keptMessage());
        return nullptr;
    }
    // The output format is set back to the printer each time, before the name and the 300 dpi
    // resolution are applied.
    m_printer.setOutputFormat(QPrinter::NativeFormat);
    if (m_printer.printerName() != name)
        m_printer.setPrinterName(name);
    m_printer.setResolution(printResolution);
    // Like a printer's canvas, the page starts at the corner of the printable area.
    m_printer.setFullPage(false);
    return &m_printer;
}

// Each job gets a fresh file name and a fresh printer, and replacing m_printer destroys the
// previous job's printer. An empty name means no file could be reserved, and reservePdfFile's
// message is passed on.
QPrinter *PdfFolderDevice::printerFor(const JobInfo &job, QString *error)
{
    m_current = reservePdfFile(m_folder, job, error);
    if (m_current.isEmpty())
        return nullptr;

    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setResolution(printResolution);
    // A4 portrait with no margins, in full-page mode, so the painter's origin is the corner of the
    // sheet.
    m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    m_printer->setFullPage(true);
    m_printer->setDocName(job.title());
    m_printer->setCreator(QStringLiteral("Praxo 2006"));
    m_printer->setOutputFileName(m_current);
    return m_printer.get();
}

// The current name is cleared on both outcomes, so the next job starts with no file of its own.
void PdfFolderDevice::jobEnded(bool printed)
{
    if (printed)
        m_written << m_current;
    else if (!m_current.isEmpty())
        QFile::remove(m_current); // this job's own file: reserved empty or left half-written
    m_current.clear();
}

// The PDF folder is read from the settings once, when the output is built; later changes come
// through setPdfFolder.
PrintOutput::PrintOutput(QSettings &settings) : m_settings(settings), m_pdf(readPdfFolder(settings)) {}

// An empty folder sends jobs to the printer. The same test picks the sheet in sheet(), so previews
// and jobs follow the same setting.
bool PrintOutput::printJob(const Page &page, const JobInfo &job, QString *error)
{
    if (m_pdf.folder().isEmpty())
        return printPageJob(m_cups, page, job, error);
    return printPageJob(m_pdf, page, job, error);
}

std::optional<Sheet> PrintOutput::sheet()
{
    if (m_pdf.folder().isEmpty())
        return m_cups.sheet();
    return Sheet::a4();
}

// m_told counts the files already returned. For example, with three files written and m_told at 1,
// this returns the second and third and sets m_told to 3; the next call returns nothing until
// another file is written.
QStringList PrintOutput::takeWrittenFiles()
{
    const QStringList written = m_pdf.writtenFiles();
    const QStringList fresh = written.mid(m_told);
    m_told = written.size();
    return fresh;
}

// The folder takes effect in memory even when the settings file cannot be written; the result only
// reports that write. An empty folder switches back to the printer.
bool PrintOutput::setPdfFolder(const QString &folder)
{
    m_pdf.setFolder(folder);
    return writePdfFolder(m_settings, folder);
}

} // namespace praxo::prescriptions::ui
