// The widgets each part puts into the main window's tabs, kept by the program for its whole run.
#pragma once

#include "MainProgram.h"
#include "PracticeAdapters.h"
#include "followup/ui/ChartPrinting.h"

#include <QSettings>
#include <memory>

namespace praxo::followup {
class ResultsPage;
class StatisticsPage;
class VaccinationsPage;
} // namespace praxo::followup

namespace praxo::app {

struct MainProgram::Pages
{
    std::unique_ptr<PracticePatient> patient;
    std::unique_ptr<PracticeDrugCatalog> catalog;
    std::unique_ptr<PracticeArchive> archive;
    std::unique_ptr<QSettings> settingsFile;
    std::unique_ptr<followup::ChartPrintTarget> chartTarget;
    prescriptions::PrescriptionsPage *prescriptions = nullptr;
    followup::VaccinationsPage *vaccinations = nullptr;
    followup::ResultsPage *results = nullptr;
    followup::StatisticsPage *statistics = nullptr;
};

} // namespace praxo::app
