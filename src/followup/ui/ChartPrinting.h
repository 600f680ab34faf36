// Printing the chart: where the page goes (a printer after the printer-setup dialog, or a PDF file) and
// how the chart is laid on it.
#pragma once

#include <QPrinter>
#include <QString>
#include <functional>
#include <memory>

class QChart;
class QWidget;

namespace praxo::followup::ui {

// The device the chart is printed on, so that tests and the print setting can stand in for the printer.
class ChartPrintTarget
{
public:
    virtual ~ChartPrintTarget() = default;
    // A printer ready for one page, owned by the target. nullptr with `error` empty when the doctor
    // cancelled (nothing is printed), with a French message in `error` when there is no usable device.
    virtual QPrinter *beginChart(const QString &title, QString *error) = 0;
    // Called once the page has ended, printed or not.
    virtual void chartEnded(bool printed) { Q_UNUSED(printed); }
};

// The workstation's printers: the platform's printer-setup dialog, then the chosen printer at 300 dpi.
// The choices made in the dialog are kept for the next print.
class DialogChartPrintTarget final : public ChartPrintTarget
{
public:
    explicit DialogChartPrintTarget(QWidget *dialogParent = nullptr);
    QPrinter *beginChart(const QString &title, QString *error) override;
    QPrinter &printer() { return m_printer; }

private:
    QWidget *m_parent;
    QPrinter m_printer;
};

// A PDF file per print, A4 at 300 dpi; `reserve` names the file (empty, with a French message in its
// error argument, when none can be made).
class PdfChartPrintTarget final : public ChartPrintTarget
{
public:
    using Reserve = std::function<QString(const QString &title, QString *error)>;
    explicit PdfChartPrintTarget(Reserve reserve) : m_reserve(std::move(reserve)) {}
    QPrinter *beginChart(const QString &title, QString *error) override;
    void chartEnded(bool printed) override;
    // The files written, in order.
    QStringList writtenFiles() const { return m_written; }

private:
    Reserve m_reserve;
    std::unique_ptr<QPrinter> m_printer;
    QString m_current;
    QStringList m_written;
};

// Follows the print setting: `toPdf` says, at each print, whether the PDF target stands in for the printer.
class ChoosingChartPrintTarget final : public ChartPrintTarget
{
public:
    ChoosingChartPrintTarget(std::function<bool()> toPdf, ChartPrintTarget &printer, ChartPrintTarget &pdf)
        : m_toPdf(std::move(toPdf)), m_printer(printer), m_pdf(pdf)
    {
    }
    QPrinter *beginChart(const QString &title, QString *error) override;
    void chartEnded(bool printed) override;

private:
    std::function<bool()> m_toPdf;
    ChartPrintTarget &m_printer;
    ChartPrintTarget &m_pdf;
    ChartPrintTarget *m_current = nullptr;
};

// Lays the chart alone on one page of `printer`, inside margins, keeping its proportions. False with a
// French message when the device refuses the page.
bool paintChartPage(QChart &chart, QPrinter &printer, QString *error);

} // namespace praxo::followup::ui
