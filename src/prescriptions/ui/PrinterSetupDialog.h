// "&Configurer l'imprimante": the current printer and its properties, or a folder that receives PDF files.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace praxo::platform {
class Prompter;
}

namespace praxo::prescriptions::ui {

class PrintOutput;

class PrinterSetupDialog final : public QDialog
{
    Q_OBJECT

public:
    PrinterSetupDialog(PrintOutput &output, platform::Prompter &prompter, QWidget *parent = nullptr);

    // Shows the dialog on the current choice; "OK" makes the new choice current.
    void configure();

    QRadioButton *printerChoice() const { return m_toPrinter; }
    QRadioButton *pdfChoice() const { return m_toPdf; }
    QComboBox *printers() const { return m_printers; }
    QLineEdit *pdfFolder() const { return m_folder; }

    // Checks and applies the dialog's choice; false, after telling the doctor why, when it cannot be used.
    bool apply();

private:
    void load();
    void printerProperties();
    void browse();
    void storePdfFolder(const QString &folder);

    PrintOutput &m_output;
    platform::Prompter &m_prompter;
    QRadioButton *m_toPrinter = nullptr;
    QRadioButton *m_toPdf = nullptr;
    QComboBox *m_printers = nullptr;
    QLineEdit *m_folder = nullptr;
};

} // namespace praxo::prescriptions::ui
