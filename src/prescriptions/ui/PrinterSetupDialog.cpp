// The printer-setup dialog.
#include "PrinterSetupDialog.h"

#include "PrintOutput.h"
#include "platform/Prompter.h"
#include "prescriptions/Composer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace praxo::prescriptions::ui {

// Properties and Browse have auto-default turned off, so Enter in the dialog goes to the button
// box rather than to them.
PrinterSetupDialog::PrinterSetupDialog(PrintOutput &output, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_output(output), m_prompter(prompter)
{
    setObjectName(QStringLiteral("PrinterSetupDialog"));
    setWindowTitle(QStringLiteral("Configurer l'imprimante"));

    m_toPrinter = new QRadioButton(QStringLiteral("&Imprimante :"), this);
    m_printers = new QComboBox(this);
    m_printers->setAccessibleName(QStringLiteral("Imprimante"));
    auto *properties = new QPushButton(QStringLiteral("P&ropriétés..."), this);
    properties->setAutoDefault(false);
    connect(properties, &QPushButton::clicked, this, &PrinterSetupDialog::printerProperties);

    m_toPdf = new QRadioButton(QStringLiteral("Enregistrer en &PDF dans le dossier :"), this);
    m_folder = new QLineEdit(this);
    m_folder->setAccessibleName(QStringLiteral("Dossier PDF"));
    auto *browse = new QPushButton(QStringLiteral("Pa&rcourir..."), this);
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &PrinterSetupDialog::browse);

    auto *grid = new QGridLayout;
    grid->addWidget(m_toPrinter, 0, 0);
    grid->addWidget(m_printers, 0, 1);
    grid->addWidget(properties, 0, 2);
    grid->addWidget(m_toPdf, 1, 0);
    grid->addWidget(m_folder, 1, 1);
    grid->addWidget(browse, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    // The dialog closes only when apply succeeds, so a bad folder leaves it open for correction.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// setCurrentText on this list only selects an existing item, so a name that is no longer installed
// leaves the first printer shown. The radio button reflects whether a PDF folder is set.
void PrinterSetupDialog::load()
{
    m_printers->clear();
    m_printers->addItems(QPrinterInfo::availablePrinterNames());
    QString current = m_output.cups().printerName();
    if (current.isEmpty())
        current = QPrinterInfo::defaultPrinterName();
    m_printers->setCurrentText(current);
    m_folder->setText(QDir::toNativeSeparators(m_output.pdfFolder()));
    (m_output.pdfFolder().isEmpty() ? m_toPrinter : m_toPdf)->setChecked(true);
}

// Reloading on every opening drops whatever was edited before a previous Cancel.
void PrinterSetupDialog::configure()
{
    load();
    exec();
}

// For PDF, the trimmed folder must already exist as a directory, and the printer name is left
// untouched. For the printer, the list's text becomes the chosen name; an empty one falls back to
// the default at print time. The folder is cleared only when one is set, which spares a settings
// write.
bool PrinterSetupDialog::apply()
{
    if (m_toPdf->isChecked()) {
        const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            m_prompter.notify(applicationCaption(),
                              QStringLiteral("Choisissez un dossier existant pour les fichiers PDF."),
                              platform::Icon::Warning);
            return false;
        }
        storePdfFolder(QDir::cleanPath(folder));
        return true;
    }
    m_output.cups().setPrinterName(m_printers->currentText());
    if (!m_output.pdfFolder().isEmpty())
        storePdfFolder(QString());
    return true;
}

// Even when the write fails the folder is already in use; the doctor is told it will last only
// until the program closes.
void PrinterSetupDialog::storePdfFolder(const QString &folder)
{
    if (m_output.setPdfFolder(folder))
        return;
    m_prompter.notify(
        applicationCaption(),
        QStringLiteral("Le choix n'a pas pu être enregistré dans les réglages ; il reste en vigueur "
                       "jusqu'à la fermeture du programme."),
        platform::Icon::Critical);
}

// The system dialog edits the same QPrinter that the printer device prints with, so the properties
// accepted here apply to later jobs. A printer picked in it is copied back to the list, but it
// only becomes the chosen printer when OK runs apply.
void PrinterSetupDialog::printerProperties()
{
    QPrinter &printer = m_output.cups().printer();
    if (!m_printers->currentText().isEmpty())
        printer.setPrinterName(m_printers->currentText());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Configuration de l'impression"));
    // Each copy is its own job of one page: no file output, no page range, no selection.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() == QDialog::Accepted) {
        m_printers->setCurrentText(printer.printerName());
        m_toPrinter->setChecked(true);
    }
}

// A cancelled folder choice returns an empty string and leaves the field as it was; picking a
// folder also selects the PDF choice.
void PrinterSetupDialog::browse()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Dossier des fichiers PDF"),
                                                             QDir::fromNativeSeparators(m_folder->text()));
    if (folder.isEmpty())
        return;
    m_folder->setText(QDir::toNativeSeparators(folder));
    m_toPdf->setChecked(true);
}

} // namespace praxo::prescriptions::ui
