// The widgets each part puts into the main window's tabs, kept by the program for its whole run.
#pragma once

#include "MainProgram.h"
#include "PracticeAdapters.h"
#include "followup/ui/ChartPrinting.h"
#include "messaging/Connectivity.h"
#include "messaging/ui/DocumentFolderButtons.h"
#include "prescriptions/ui/Choosers.h"

#include <QSettings>
#include <memory>

namespace praxo::prescriptions {
class CompanionPoller;
class PrescriptionsPage;
class TMarges;
class Tordonnance;
} // namespace praxo::prescriptions

namespace praxo::followup {
class ResultsPage;
class StatisticsPage;
class VaccinationsPage;
} // namespace praxo::followup

namespace praxo::messaging {
class Connectivity;
class DocumentBrowser;
class DocumentFolderButtons;
class TfrmMessageEditor;
class Tparamessage;
} // namespace praxo::messaging

namespace praxo::notes::ui {
class ConsultationPage;
class HistoryPanel;
class Tacuitearch;
class Tbetablocants;
class WordPicker;
} // namespace praxo::notes::ui

namespace praxo::app {

struct MainProgram::Pages
{
    std::unique_ptr<PracticePatient> patient;
    std::unique_ptr<PracticeDrugCatalog> catalog;
    std::unique_ptr<PracticeArchive> archive;
    std::unique_ptr<QSettings> settingsFile;
    std::unique_ptr<followup::ChartPrintTarget> chartTarget;
    std::unique_ptr<followup::ChartPrintTarget> chartDialogTarget;
    std::unique_ptr<followup::ChartPrintTarget> chartPdfTarget;
    notes::ui::HistoryPanel *history = nullptr;
    notes::ui::ConsultationPage *consultation = nullptr;
    notes::ui::Tacuitearch *archiveViewer = nullptr;
    notes::ui::Tbetablocants *listEditor = nullptr;
    notes::ui::WordPicker *drugPicker = nullptr;
    prescriptions::PrescriptionsPage *prescriptions = nullptr;
    prescriptions::CompanionPoller *companion = nullptr;
    std::unique_ptr<prescriptions::DialogFontPicker> fontPicker;
    prescriptions::TMarges *marginsDialog = nullptr;
    prescriptions::Tordonnance *headerEditor = nullptr;
    followup::VaccinationsPage *vaccinations = nullptr;
    followup::ResultsPage *results = nullptr;
    followup::StatisticsPage *statistics = nullptr;
    std::unique_ptr<messaging::Connectivity> connectivity;
    std::unique_ptr<messaging::DocumentBrowser> documentBrowser;
    messaging::Tparamessage *messagingSettings = nullptr;
    messaging::TfrmMessageEditor *messageEditor = nullptr;
    messaging::DocumentFolderButtons *documentFolders = nullptr;
};

} // namespace praxo::app
