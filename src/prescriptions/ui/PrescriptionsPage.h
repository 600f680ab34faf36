// The contents of the "&Prescriptions" tab: the prescription memo, the drug field and dosage choices, the
// template and print commands.
#pragma once

#include "prescriptions/Composer.h"
#include "prescriptions/PrintCommands.h"
#include "prescriptions/PrintFonts.h"
#include "prescriptions/Templates.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QToolButton;

namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::prescriptions {
class SampleHeaderGuard;
}

namespace praxo::prescriptions::ui {

class PrintOutput;
class PrinterSetupDialog;

struct PrescriptionsServices
{
    platform::Prompter &prompter;
    const platform::Clock &clock;
    PatientContext &patient;
    DrugCatalog &catalog;
    PrescriptionArchive &archive;
    // The program's settings in memory, read at every print.
    const shell::HeaderSettings &header;
    const shell::MarginSettings &margins;
    // The settings file, for the "Dossier PDF" print setting.
    QSettings &settings;
    // Seams the page fills with the standard file dialog, printer output and print notice when left empty.
    FileChooser *fileChooser = nullptr;
    PageOutput *output = nullptr;
    PrintNotice *notice = nullptr;
    // Opens the header editor on the program's header; true when closed by OK. When given, no print command
    // prints while the header holds the sample identity until the doctor has confirmed his lines.
    std::function<bool()> editHeader = {};
};

class PrescriptionsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit PrescriptionsPage(const PrescriptionsServices &services, QWidget *parent = nullptr);
    ~PrescriptionsPage() override;

    Composer &composer() { return *m_composer; }
    QStringList memoLines() const { return m_composer->memoLines(); }
    // The group "&Choix Médicament", where the drug picker (letters, search box, `Vaso`) is placed.
    QWidget *drugPickerArea() const { return m_pickerArea; }
    // The drug field `Edit6`, which follows the picker in the focus order.
    QLineEdit *drugField() const { return m_drug; }
    // The standard output, or nullptr when the services brought their own.
    PrintOutput *printOutput() const { return m_ownOutput.get(); }

    QAbstractButton *vidalButton() const;
    QAbstractButton *hprimButton() const;
    QAbstractButton *normalButton() const;
    QAbstractButton *certifButton() const;
    // "Aperçu avant impression", with one item per print command.
    QToolButton *previewButton() const { return m_preview; }

public Q_SLOTS:
    // A double click on the drug list `Vaso`.
    void drugPicked(const praxo::prescriptions::Drug &drug);
    // "séparateur 100%/non 100%", also the menu command "&Suivant" (F12).
    void insertSeparator();
    // "Annulation Saisie", also the menu command "&Nouveau".
    void cancelEntry();
    // "Normal", also the menu command "&Valider".
    void printNormal();
    void printCent();
    void printCertificate();
    void runTemplate(praxo::prescriptions::TemplateCommand command);
    // The main window's tab changed on the tab control itself: the print buttons come back.
    void tabChanged();
    // The drug companion was started.
    void companionStarted();
    // Another patient is shown, created, deleted or searched.
    void clearMemo();
    // The companion's answer lines.
    void appendToMemo(const QStringList &lines);
    // "&Configurer l'imprimante"; only with the standard output.
    void configurePrinter();
    // "Aperçu avant impression": the pages the command would print; "Imprimer" in the preview runs it.
    void previewPrint(praxo::prescriptions::DocumentKind kind);

Q_SIGNALS:
    void focusToTabsRequested();
    // "Dernière ordonnance": the archive viewer opens on the current patient's last prescription.
    void lastPrescriptionRequested();
    void vidalClicked();
    void hprimClicked();

private:
    // After a print that went to PDF files: where they are, said the first time in the run.
    void tellWherePdfWent();
    void buildUi();
    QToolButton *makePreviewButton(QWidget *parent);
    // "NS": the three reasons of a non-substitutable line, and the removal of the mention.
    QToolButton *makeNonSubstitutionButton(QWidget *parent);
    void markNonSubstitutable(std::optional<SubstitutionReason> reason);
    void syncMemo(const QString &text);
    void syncChoices();

    PrescriptionsServices m_services;
    std::unique_ptr<Composer> m_composer;
    std::unique_ptr<FileChooser> m_ownChooser;
    std::unique_ptr<PrintOutput> m_ownOutput;
    bool m_pdfTold = false;
    PrintNotice *m_notice = nullptr;
    FontMetricsMeasurer m_measure;
    PageOutput *m_output = nullptr;
    std::unique_ptr<PrintCommands> m_print;
    std::unique_ptr<SampleHeaderGuard> m_headerGuard;
    std::unique_ptr<Templates> m_templates;
    PrinterSetupDialog *m_setup = nullptr;

    QPlainTextEdit *m_memo = nullptr;
    QLineEdit *m_drug = nullptr;
    QWidget *m_pickerArea = nullptr;
    std::array<QButtonGroup *, choiceGroupCount> m_groups{};
    QPushButton *m_normal = nullptr;
    QPushButton *m_cent = nullptr;
    QPushButton *m_certif = nullptr;
    QToolButton *m_vidal = nullptr;
    QToolButton *m_hprim = nullptr;
    QToolButton *m_preview = nullptr;
    bool m_syncing = false;
};

} // namespace praxo::prescriptions::ui
