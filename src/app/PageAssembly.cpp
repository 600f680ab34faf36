// Puts each part's widgets into the main window's tabs and connects the window's hooks and commands to them.
#include "MainProgram.h"
#include "MainProgramPages.h"

#include "PracticeAdapters.h"
#include "followup/ResultSettings.h"
#include "followup/VaccinationCalendar.h"
#include "followup/ui/ChartPrinting.h"
#include "followup/ui/RecallListDialog.h"
#include "followup/ui/ResultInboxDialog.h"
#include "followup/ui/ResultsPage.h"
#include "followup/ui/StatisticsPage.h"
#include "followup/ui/VaccinationsPage.h"
#include "messaging/Apicrypt.h"
#include "messaging/Connectivity.h"
#include "messaging/DocumentFolders.h"
#include "messaging/HprimText.h"
#include "messaging/MessagingGroup.h"
#include "messaging/ui/DocumentFolderButtons.h"
#include "messaging/ui/TfrmMessageEditor.h"
#include "messaging/ui/Tparamessage.h"
#include "notes/WordLists.h"
#include "notes/ui/ConsultationPage.h"
#include "notes/ui/CursorGridView.h"
#include "notes/ui/HistoryPanel.h"
#include "notes/ui/Tacuitearch.h"
#include "notes/ui/Tbetablocants.h"
#include "notes/ui/WordPicker.h"
#include "paradox/ui/ParadoxImportDialog.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "patients/ui/IdentityPanel.h"
#include "patients/ui/TRechercher.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "prescriptions/PdfNaming.h"
#include "prescriptions/ui/Choosers.h"
#include "prescriptions/ui/CompanionPoller.h"
#include "prescriptions/ui/PrescriptionsPage.h"
#include "prescriptions/ui/PrintOutput.h"
#include "prescriptions/ui/TMarges.h"
#include "prescriptions/ui/Tordonnance.h"
#include "shell/Settings.h"
#include "shell/SettingsStore.h"
#include "shell/ui/TPraxo.h"

#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSettings>

namespace praxo::app {

// Called from the constructor after the tables, settings and window exist, and before wire. It
// creates m_pages, which every later wiring step dereferences.
void MainProgram::buildPages()
{
    using shell::ui::Tab;
    m_pages = std::make_unique<Pages>();
    Pages &p = *m_pages;
    p.patient = std::make_unique<PracticePatient>(*m_tables);
    p.catalog = std::make_unique<PracticeDrugCatalog>(*m_tables);
    p.archive = std::make_unique<PracticeArchive>(*m_tables);
    p.settingsFile = std::make_unique<QSettings>(m_store->file(), QSettings::IniFormat);

    // The header and margins are passed by reference to m_settings, so the page prints with
    // whatever values the header and margins dialogs last wrote.
    prescriptions::ui::PrescriptionsServices services{*m_prompter,         *m_clock,       *p.patient,
                                                      *p.catalog,          *p.archive,     m_settings->header,
                                                      m_settings->margins, *p.settingsFile};
    // The header editor is created later, in its place among the dialogs; it is asked for only when a print
    // command finds the sample header.
    services.editHeader = [this] {
        // headerEditor is still null at this point. The lambda reads m_pages->headerEditor only
        // when called, and wirePrintSettings sets it later during wire.
        return m_pages->headerEditor->editHeader(m_settings->header, *m_pages->settingsFile);
    };
    p.prescriptions = new prescriptions::ui::PrescriptionsPage(services);
    m_window->page(Tab::Prescriptions)->layout()->addWidget(p.prescriptions);

    // The practice's calendar when its folder holds one, read once: a new edition is taken at the next start.
    QString calendarWarning;
    // forPractice may fill calendarWarning, and the vaccinations page is given that warning to
    // show.
    p.calendar = std::make_unique<followup::VaccinationCalendar>(
        followup::VaccinationCalendar::forPractice(platform::practiceFolder(), &calendarWarning));
    p.vaccinations =
        new followup::ui::VaccinationsPage(*m_tables, *m_prompter, *m_clock, *p.calendar, calendarWarning);
    m_window->page(Tab::Vaccinations)->layout()->addWidget(p.vaccinations);
    p.results = new followup::ui::ResultsPage(*m_tables, *m_prompter, *m_clock);
    m_window->page(Tab::Bilans)->layout()->addWidget(p.results);

    // Charts print where prescriptions print: the PDF folder when one is set at the time, else the printer.
    prescriptions::ui::PrintOutput *output = p.prescriptions->printOutput();
    p.chartDialogTarget = std::make_unique<followup::ui::DialogChartPrintTarget>(m_window);
    // Each chart PDF is reserved under the open patient's name, the chart title and today's date.
    // A failure is reported through error.
    p.chartPdfTarget = std::make_unique<followup::ui::PdfChartPrintTarget>(
        [this, output](const QString &title, QString *error) {
            return prescriptions::reserveChartPdfFile(output ? output->pdfFolder() : QString(),
                                                      m_tables->currentPatient().nomPrenom(), title,
                                                      m_clock->today(), error);
        });
    // The choice is made at every print, so a PDF folder set during the run sends the next chart
    // to PDF.
    p.chartTarget = std::make_unique<followup::ui::ChoosingChartPrintTarget>(
        [output] { return output && !output->pdfFolder().isEmpty(); }, *p.chartDialogTarget,
        *p.chartPdfTarget);
    p.statistics = new followup::ui::StatisticsPage(*m_tables, *m_prompter, *p.chartTarget);
    m_window->page(Tab::Statistiques)->layout()->addWidget(p.statistics);

    // The drug companion: `vidal` enabled when drugdesk stands beside praxo32, Timer2 polling for its answer.
    p.companion = prescriptions::ui::makeCompanionLink(*p.prescriptions, *p.patient, *m_launcher, *m_clock,
                                                       *m_prompter);

    // These hooks capture p by reference. p is *m_pages, which lives until the destructor resets
    // it after the window is gone.
    shell::ui::TabChangeHooks hooks;
    hooks.enablePrintButtons = [&p] { p.prescriptions->tabChanged(); };
    hooks.resetStatistics = [&p] { p.statistics->resetChoices(); };
    hooks.stopCompanionPoll = [&p] { p.companion->stop(); };
    hooks.refreshPregnancy = [&p] { p.results->refreshPregnancy(); };
    hooks.setPregnancyEnabled = [&p](bool on) { p.results->setPregnancyEnabled(on); };
    m_window->setTabChangeHooks(hooks);

    using shell::Command;
    // After "Ok" and after refusing the interaction warning the keyboard goes back to the tab control.
    QObject::connect(p.prescriptions, &prescriptions::ui::PrescriptionsPage::focusToTabsRequested, m_window,
                     [this] { m_window->focusTabControl(); });
    m_window->setCommand(Command::Separator100, [&p] { p.prescriptions->insertSeparator(); });
    m_window->setCommand(Command::CancelEntry, [&p] { p.prescriptions->cancelEntry(); });
    m_window->setCommand(Command::PrintNormal, [&p] { p.prescriptions->printNormal(); });
    m_window->setCommand(Command::PrinterSetup, [&p] { p.prescriptions->configurePrinter(); });
    // The identity table is refreshed after the import so the imported patients appear without a
    // restart.
    m_window->setCommand(Command::ImportParadox, [this] {
        paradox::ui::ParadoxImportDialog dialog(*m_db, *m_prompter, m_window);
        dialog.exec();
        m_tables->identity().refresh();
    });
    // This PDF target lives on the stack for one run of the dialog only. It names its files
    // "Cabinet" instead of the open patient.
    m_window->setCommand(Command::RecallList, [this, &p] {
        m_window->guarded([&] {
            // What the doctor typed in the vaccinations memo counts: it is stored first.
            if (m_tables->currentPatient().isOpen())
                m_tables->saveNotesAndMeasures();
            // Printed where the charts print, under the practice's name rather than the open patient's.
            prescriptions::ui::PrintOutput *output = p.prescriptions->printOutput();
            followup::ui::PdfChartPrintTarget pdf([this, output](const QString &title, QString *error) {
                return prescriptions::reserveChartPdfFile(output ? output->pdfFolder() : QString(),
                                                          QStringLiteral("Cabinet"), title, m_clock->today(),
                                                          error);
            });
            followup::ui::ChoosingChartPrintTarget target(
                [output] { return output && !output->pdfFolder().isEmpty(); }, *p.chartDialogTarget, pdf);
            followup::ui::RecallListDialog dialog(*m_db, *p.calendar, *m_clock, *m_prompter, target,
                                                  platform::practiceFolder(), m_window);
            dialog.reload();
            dialog.exec();
        });
    });
    m_window->setCommand(Command::ReceivedResults, [this, &p] {
        m_window->guarded([&] {
            // What the doctor typed in the results memo is stored first: the filing adds to the stored text.
            if (m_tables->currentPatient().isOpen())
                m_tables->saveNotesAndMeasures();
            // The empty braces leave the callback members unset; they are filled in just below.
            followup::ui::ResultInboxServices services{
                *m_db, *m_prompter, *m_clock, platform::practiceFolder(), {}, {}, {}, {}, {}};
            services.folder = [&p] { return followup::readResultsFolder(*p.settingsFile); };
            services.setFolder = [&p](const QString &folder) {
                return followup::writeResultsFolder(*p.settingsFile, folder);
            };
            // The search dialog is moved clear of keepVisible only when the window has a screen
            // and the rectangle is valid.
            services.choosePatient = [this](const QString &name,
                                            const QRect &keepVisible) -> std::optional<double> {
                m_search->adjustSize();
                const QScreen *screen = m_window->screen();
                if (screen && keepVisible.isValid())
                    m_search->move(followup::ui::placeClearOf(keepVisible, m_search->frameGeometry().size(),
                                                              screen->availableGeometry()));
                const auto chosen = m_search->run(name);
                // The search dialog serves the main window too: it goes back to its own place there.
                m_search->setAttribute(Qt::WA_Moved, false);
                if (chosen)
                    return chosen->number;
                return std::nullopt;
            };
            bool currentFiled = false;
            // currentFiled becomes true when a filed patient number equals the file number of the
            // identity record on screen.
            services.filed = [this, &currentFiled](double patient) {
                if (m_tables->identity().hasRecord() &&
                    m_tables->identity().value(patients::FileNumber).toDouble() == patient)
                    currentFiled = true;
            };
            followup::ui::ResultInboxDialog dialog(std::move(services), m_window);
            dialog.reload();
            dialog.exec();
            // The current patient's results and charts show what was filed into his record.
            if (currentFiled) {
                m_tables->ante().refresh();
                m_tables->stat().refresh();
                m_tables->table(patients::tables::Suivi).refresh();
            }
        });
    });
}

void MainProgram::wirePrintSettings()
{
    // Both dialogs write their group into the settings file the program read at start-up, and change the
    // values in memory that every print reads.
    Pages &p = *m_pages;
    // Created before the header editor, which takes a reference to it.
    p.fontPicker = std::make_unique<prescriptions::ui::DialogFontPicker>();
    p.marginsDialog = new prescriptions::ui::TMarges(*m_prompter, m_window);
    p.headerEditor = new prescriptions::ui::Tordonnance(*m_prompter, *p.fontPicker, m_window);
    m_window->setCommand(shell::Command::HeaderEditor,
                         [this, &p] { p.headerEditor->editHeader(m_settings->header, *p.settingsFile); });
    m_window->setCommand(shell::Command::Margins,
                         [this, &p] { p.marginsDialog->editMargins(m_settings->margins, *p.settingsFile); });
}

// Runs after buildPages and wire, since it uses p.prescriptions and m_identity. A problem with the
// stored password is reported while the window is being built, before the password step.
void MainProgram::wireMessaging()
{
    Pages &p = *m_pages;
    const QString problem = messaging::openStoredPassword(m_settings->messaging);
    if (!problem.isEmpty())
        m_prompter->notify(QStringLiteral("Praxo 2006"), problem, platform::Icon::Warning);

    const QString settingsFile = m_store->file();
    // The write callback captures the file path by value, so it does not depend on this function's
    // locals.
    p.messagingSettings = new messaging::ui::Tparamessage(
        m_settings->messaging,
        [settingsFile](const shell::MessagingSettings &m) {
            return messaging::writeMessagingGroupToFile(settingsFile, m);
        },
        *m_prompter, m_window);
    m_window->setCommand(shell::Command::Messaging, [&p] { p.messagingSettings->showSettings(); });

    p.connectivity = std::make_unique<messaging::NetworkConnectivity>();
    messaging::ui::MessageEditorConfig config;
    config.practiceFolder = platform::practiceFolder();
    // The file is read again on each call, so a user that the messaging dialog writes later is
    // picked up.
    config.apicryptUser = [settingsFile] {
        QSettings s(settingsFile, QSettings::IniFormat);
        return messaging::readApicryptUser(s);
    };
    p.messageEditor = new messaging::ui::TfrmMessageEditor(m_settings->messaging, *m_prompter, *m_clock,
                                                           *p.connectivity, config, m_window);
    // A clear letter left by a run that ended during its encryption.
    p.messageEditor->apicrypt().removeLeftovers();
    QObject::connect(p.prescriptions, &prescriptions::ui::PrescriptionsPage::hprimClicked, m_window,
                     [this, &p] {
                         m_window->guarded([&] {
                             // What the doctor has typed in the identity boxes counts, posted or not.
                             const patients::PatientIdentity identity = m_tables->currentPatient().identity();
                             messaging::PatientInfo patient;
                             patient.nomPrenom = identity.nomPrenom;
                             // A validated identity is sent under its birth names.
                             const patients::NamesToPrint names =
                                 patients::namesToPrint(identity.nom, identity.prenom, identity.national);
                             patient.nom = names.nom;
                             patient.prenom = names.prenom;
                             patient.jour = identity.jour;
                             patient.mois = identity.mois;
                             patient.annee = identity.annee;
                             patient.ss = identity.ss;
                             patient.adresse = identity.adresse;
                             // The prescription memo's lines are joined with CRLF for the
                             // hand-over.
                             p.messageEditor->hprimClick(messaging::ui::HprimHandOver{
                                 platform::practiceFile(QStringLiteral("courrier envoyé")), patient,
                                 m_settings->messaging.email, m_settings->header.identifiant,
                                 p.prescriptions->memoLines().join(QStringLiteral("\r\n"))});
                         });
                     });

    p.documentBrowser = std::make_unique<messaging::ui::FileDialogBrowser>(m_window);
    // The name is asked for at each click, so the buttons always follow the patient open at that
    // moment.
    p.documentFolders = new messaging::ui::DocumentFolderButtons(
        messaging::DocumentFolders::inPracticeFolder(platform::practiceFolder()),
        [this] { return m_tables->currentPatient().nomPrenom(); }, *p.documentBrowser);
    m_identity->documentsArea()->layout()->addWidget(p.documentFolders);

    // This replaces the hook wire set, which went through prescriptionsPage(); here the page is
    // reached directly.
    m_window->identityHooks().clearPrescription = [&p] { p.prescriptions->clearMemo(); };
}

// The history panel goes into the identity panel's history area, and the consultation page into
// its own tab. Both are given the tab control for their focus.
void MainProgram::wireNotes()
{
    Pages &p = *m_pages;
    QWidget *tabs = m_window->tabs();
    p.history = new notes::ui::HistoryPanel(*m_tables, *m_prompter, *m_clock);
    p.history->setTabControl(tabs);
    m_identity->historyArea()->layout()->addWidget(p.history);

    p.archiveViewer = new notes::ui::Tacuitearch(*m_db, *m_prompter, m_window);
    p.consultation = new notes::ui::ConsultationPage(*m_tables, *m_prompter, *m_clock, *p.archiveViewer);
    p.consultation->setTabControl(tabs);
    m_window->page(shell::ui::Tab::Consultation)->layout()->addWidget(p.consultation);
    QObject::connect(p.prescriptions, &prescriptions::ui::PrescriptionsPage::lastPrescriptionRequested,
                     m_window, [this, &p] {
                         m_window->guarded(
                             [&] { p.archiveViewer->openFor(notes::ArchiveText::Prescription, *m_tables); });
                     });

    data::Table &drugs = m_tables->table(patients::tables::Praxo);
    p.drugPicker = new notes::ui::WordPicker(notes::Picker::DrugChoice, drugs, *m_prompter);
    p.drugPicker->setFocusTarget(tabs);
    p.drugPicker->setSearchLabelShown(true);
    // The dosage is read from the drug table's current record when a drug is picked, not taken
    // from choice.
    p.drugPicker->setDrugHandler([this, &p, &drugs](const notes::DrugChoice &choice) {
        m_window->guarded([&] {
            p.prescriptions->drugPicked(
                prescriptions::Drug{choice.marque, drugs.text(QStringLiteral("Posologie")), choice.classe});
        });
    });
    // Close rows, so that the list shows several drugs in the room the dosage groups leave it.
    QTableView *vaso = p.drugPicker->grid();
    // Rows are the font height plus 6 pixels: a 14-pixel font gives 20-pixel rows.
    vaso->verticalHeader()->setDefaultSectionSize(vaso->fontMetrics().height() + 6);
    if (QLayout *area = p.prescriptions->drugPickerArea()->layout())
        area->addWidget(p.drugPicker);
    // Tab goes through the picker before the drug field under it, as the doctor reads the tab.
    QWidget *drugField = p.prescriptions->drugField();
    // The loop walks backward along the focus chain to the nearest widget that takes Tab. Because
    // the chain is circular, it stops at drugField itself if no such widget exists.
    QWidget *beforeDrug = drugField->previousInFocusChain();
    while (beforeDrug != drugField && !(beforeDrug->focusPolicy() & Qt::TabFocus))
        beforeDrug = beforeDrug->previousInFocusChain();
    // Each setTabOrder puts its second widget right after the first. The chain therefore runs from
    // beforeDrug to the letters, then the search box, then the grid.
    QWidget::setTabOrder(beforeDrug, p.drugPicker->letters());
    QWidget::setTabOrder(p.drugPicker->letters(), p.drugPicker->searchBox());
    QWidget::setTabOrder(p.drugPicker->searchBox(), vaso);

    p.listEditor = new notes::ui::Tbetablocants(*m_db, *m_prompter, m_window);
    using shell::Command;
    // Each entry ties one menu command to the word list it edits. All four open the same
    // Tbetablocants dialog.
    const std::pair<Command, notes::WordListEdit> edits[] = {
        {Command::EditDrugs, notes::WordListEdit::Drugs},
        {Command::EditHistoryWords, notes::WordListEdit::HistoryWords},
        {Command::EditReasons, notes::WordListEdit::Reasons},
        {Command::EditExamination, notes::WordListEdit::Examination},
    };
    // edit is copied into its own capture because lambdas cannot capture structured bindings
    // before C++20.
    for (const auto &[command, edit] : edits)
        m_window->setCommand(
            command, [this, &p, edit = edit] { notes::ui::runListEditor(*p.listEditor, *m_tables, edit); });
}

// Gives null before buildPages has run; wire's clearPrescription hook relies on this.
prescriptions::ui::PrescriptionsPage *MainProgram::prescriptionsPage() const
{
    return m_pages ? m_pages->prescriptions : nullptr;
}

prescriptions::ui::Tordonnance *MainProgram::headerEditor() const
{
    return m_pages ? m_pages->headerEditor : nullptr;
}

prescriptions::ui::TMarges *MainProgram::marginsDialog() const
{
    return m_pages ? m_pages->marginsDialog : nullptr;
}

} // namespace praxo::app
