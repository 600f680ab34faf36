// The widgets each part puts into the main window's tabs, kept by the program for its whole run.
#pragma once

#include "MainProgram.h"
#include "PracticeAdapters.h"
#include "followup/VaccinationCalendar.h"
#include "followup/ui/ChartPrinting.h"
#include "messaging/Connectivity.h"
#include "messaging/ui/DocumentFolderButtons.h"
#include "prescriptions/ui/Choosers.h"

#include <QSettings>
#include <memory>

namespace praxo::prescriptions::ui {
class CompanionPoller;
class PrescriptionsPage;
class TMarges;
class Tordonnance;
} // namespace praxo::prescriptions::ui

namespace praxo::followup::ui {
class ResultsPage;
class StatisticsPage;
class VaccinationsPage;
} // namespace praxo::followup::ui

namespace praxo::messaging {
class Connectivity;
}

namespace praxo::messaging::ui {
class DocumentBrowser;
class DocumentFolderButtons;
class TfrmMessageEditor;
class Tparamessage;
} // namespace praxo::messaging::ui

namespace praxo::notes::ui {
class ConsultationPage;
class HistoryPanel;
class Tacuitearch;
class Tbetablocants;
class WordPicker;
} // namespace praxo::notes::ui

namespace praxo::app {

// Owns, through unique_ptr, the objects that are not widgets: adapters, settings file, calendar,
// print targets, connectivity, browser and font picker. The raw pointers are widgets whose Qt
// parent (a tab layout, the identity panel or m_window) deletes them. ~MainProgram resets this
// struct after deleting the window.
struct MainProgram::Pages
{
    // The adapters are created before any page, because PrescriptionsServices and
    // makeCompanionLink take references to them.
    std::unique_ptr<PracticePatient> patient;
    std::unique_ptr<PracticeDrugCatalog> catalog;
    std::unique_ptr<PracticeArchive> archive;
    // A second QSettings on the same file as m_store. The header editor, the margins dialog and
    // the results folder all read and write through this one object.
    std::unique_ptr<QSettings> settingsFile;
    std::unique_ptr<followup::VaccinationCalendar> calendar;
    // Chooses at each print between the two targets below, which it holds by reference; those two
    // must live at least as long as it does.
    std::unique_ptr<followup::ui::ChartPrintTarget> chartTarget;
    std::unique_ptr<followup::ui::ChartPrintTarget> chartDialogTarget;
    std::unique_ptr<followup::ui::ChartPrintTarget> chartPdfTarget;
    notes::ui::HistoryPanel *history = nullptr;
    notes::ui::ConsultationPage *consultation = nullptr;
    notes::ui::Tacuitearch *archiveViewer = nullptr;
    notes::ui::Tbetablocants *listEditor = nullptr;
    notes::ui::WordPicker *drugPicker = nullptr;
    prescriptions::ui::PrescriptionsPage *prescriptions = nullptr;
    // Set by makeCompanionLink; stopCompanionPoll calls stop() on it whenever the tab changes.
    prescriptions::ui::CompanionPoller *companion = nullptr;
    // The header editor keeps a reference to this picker, so it is kept in this struct, which
    // lives until the program ends.
    std::unique_ptr<prescriptions::ui::DialogFontPicker> fontPicker;
    prescriptions::ui::TMarges *marginsDialog = nullptr;
    prescriptions::ui::Tordonnance *headerEditor = nullptr;
    followup::ui::VaccinationsPage *vaccinations = nullptr;
    followup::ui::ResultsPage *results = nullptr;
    followup::ui::StatisticsPage *statistics = nullptr;
    std::unique_ptr<messaging::Connectivity> connectivity;
    std::unique_ptr<messaging::ui::DocumentBrowser> documentBrowser;
    messaging::ui::Tparamessage *messagingSettings = nullptr;
    messaging::ui::TfrmMessageEditor *messageEditor = nullptr;
    messaging::ui::DocumentFolderButtons *documentFolders = nullptr;
};

} // namespace praxo::app
