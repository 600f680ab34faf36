// The chart on paper.
#include "ChartPrinting.h"

#include <QChart>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>

namespace praxo::followup::ui {

namespace {
// Used both for the dialog's printer and for every PDF.
constexpr int PrintResolution = 300;
// The chart is laid out at this size for paper, whatever the window's size, so every page looks alike.
constexpr QSizeF PrintLayoutSize(800, 520);
} // namespace

DialogChartPrintTarget::DialogChartPrintTarget(QWidget *dialogParent)
    : m_parent(dialogParent), m_printer(QPrinter::HighResolution)
{
    // Set here and again once the dialog is accepted, because the printer chosen in the dialog may
    // bring its own resolution.
    m_printer.setResolution(PrintResolution);
}

QPrinter *DialogChartPrintTarget::beginChart(const QString &title, QString *error)
{
    if (error)
        error->clear();
    // The dialog works on the member printer, so the choices made in it are still there for the
    // next print. Print to file and page ranges are turned off because the chart is a single page.
    QPrintDialog dialog(&m_printer, m_parent);
    dialog.setWindowTitle(QStringLiteral("Imprimer le tableau"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // A cancelled dialog returns null with `error` already cleared, which callers read as "do
    // nothing".
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    m_printer.setResolution(PrintResolution);
    m_printer.setFullPage(false);
    m_printer.setDocName(title);
    return &m_printer;
}

QPrinter *PdfChartPrintTarget::beginChart(const QString &title, QString *error)
{
    if (error)
        error->clear();
    QString reason;
    // Without a reserve function the name is empty and the generic message is given.
    m_current = m_reserve ? m_reserve(title, &reason) : QString();
    if (m_current.isEmpty()) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("Aucun fichier PDF ne peut être créé pour le tableau.")
                                      : reason;
        return nullptr;
    }
    // A new printer for each chart; the one from the previous chart is destroyed here.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setResolution(PrintResolution);
    m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    m_printer->setFullPage(false);
    m_printer->setDocName(title);
    m_printer->setCreator(QStringLiteral("Praxo 2006"));
    m_printer->setOutputFileName(m_current);
    return m_printer.get();
}

void PdfChartPrintTarget::chartEnded(bool printed)
{
    // A printed file is added to the list. An unprinted one is deleted only when it is empty, so a
    // partly written file stays on disk.
    if (printed)
        m_written << m_current;
    else if (!m_current.isEmpty() && QFileInfo(m_current).size() == 0)
        QFile::remove(m_current);
    m_current.clear();
}

QPrinter *ChoosingChartPrintTarget::beginChart(const QString &title, QString *error)
{
    // The choice is made at each print and kept, so `chartEnded` reaches the target that began the
    // page. With no `toPdf` function the printer is used.
    m_current = m_toPdf && m_toPdf() ? &m_pdf : &m_printer;
    return m_current->beginChart(title, error);
}

void ChoosingChartPrintTarget::chartEnded(bool printed)
{
    if (m_current)
        m_current->chartEnded(printed);
    // Cleared so that a second call does nothing.
    m_current = nullptr;
}

bool paintChartPage(QChart &chart, QPrinter &printer, QString *error)
{
    QGraphicsScene *scene = chart.scene();
    QPainter painter;
    // The message depends on the device: a PDF failure names the file, a printer failure does not.
    if (!scene || !painter.begin(&printer)) {
        if (error)
            *error = printer.outputFormat() == QPrinter::PdfFormat
                         ? QStringLiteral("Impossible d'écrire le fichier PDF « %1 ».")
                               .arg(QDir::toNativeSeparators(printer.outputFileName()))
                         : QStringLiteral("L'imprimante a refusé l'impression du tableau.");
        return false;
    }

    // The printable area, from the painter's origin (the corner of that area).
    const QRectF area(QPointF(0, 0),
                      QSizeF(printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    // The layout size is scaled into the printable area without distortion: in a 2000 × 3000 pixel
    // area, 800 × 520 becomes 2000 × 1300, placed at the top left.
    QSizeF fitted = PrintLayoutSize.scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.topLeft(), fitted);

    const QSizeF shown = chart.size();
    // The chart is laid out at the paper size, its layout activated so that the plot area is
    // recomputed before rendering, and then returned to its window size.
    chart.resize(PrintLayoutSize);
    if (chart.layout())
        chart.layout()->activate();
    scene->render(&painter, target, QRectF(chart.scenePos(), PrintLayoutSize), Qt::KeepAspectRatio);
    chart.resize(shown);
    if (chart.layout())
        chart.layout()->activate();

    // The page counts as printed only if the painter ends cleanly and the printer reports no
    // error.
    const bool printed = painter.end() && printer.printerState() != QPrinter::Error;
    if (!printed && error)
        *error = QStringLiteral("L'impression du tableau a échoué.");
    return printed;
}

} // namespace praxo::followup::ui
