// Puts each part's widgets into the main window's tabs and connects the window's hooks and commands to them.
#include "MainProgram.h"
#include "MainProgramPages.h"

#include "PracticeAdapters.h"
#include "followup/ui/ChartPrinting.h"
#include "followup/ui/ResultsPage.h"
#include "followup/ui/StatisticsPage.h"
#include "followup/ui/VaccinationsPage.h"
#include "paradox/ui/ParadoxImportDialog.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "prescriptions/ui/PrescriptionsPage.h"
#include "prescriptions/ui/PrintOutput.h"
#include "shell/Settings.h"
#include "shell/SettingsStore.h"
#include "shell/ui/TPraxo.h"

#include <QFileInfo>
#include <QLayout>
#include <QSettings>

namespace praxo::app {


void MainProgram::buildPages()
{
    using shell::ui::Tab;
    m_pages = std::make_unique<Pages>();
    Pages &p = *m_pages;
    p.patient = std::make_unique<PracticePatient>(*m_tables);
    p.catalog = std::make_unique<PracticeDrugCatalog>(*m_tables);
    p.archive = std::make_unique<PracticeArchive>(*m_tables);
    p.settingsFile = std::make_unique<QSettings>(m_store->file(), QSettings::IniFormat);

    prescriptions::PrescriptionsServices services{*m_prompter,       *m_clock,
                                                  *p.patient,        *p.catalog,
                                                  *p.archive,        m_settings->header,
                                                  m_settings->margins, *p.settingsFile};
    p.prescriptions = new prescriptions::PrescriptionsPage(services);
    m_window->page(Tab::Prescriptions)->layout()->addWidget(p.prescriptions);

    p.vaccinations = new followup::VaccinationsPage(*m_tables, *m_prompter, *m_clock);
    m_window->page(Tab::Vaccinations)->layout()->addWidget(p.vaccinations);
    p.results = new followup::ResultsPage(*m_tables, *m_prompter, *m_clock);
    m_window->page(Tab::Bilans)->layout()->addWidget(p.results);

    // Charts print where prescriptions print: the PDF folder when one is set, else the printer.
    prescriptions::PrintOutput *output = p.prescriptions->printOutput();
    if (output && !output->pdfFolder().isEmpty()) {
        const QString folder = output->pdfFolder();
        p.chartTarget = std::make_unique<followup::PdfChartPrintTarget>([this, folder](const QString &title, QString *) {
            const QString base = folder + QLatin1Char('/') + m_tables->identity().text(QStringLiteral("NomPrénom")) +
                                 QStringLiteral(" - ") + title + QStringLiteral(" - ") +
                                 m_clock->today().toString(QStringLiteral("yyyy-MM-dd"));
            QString path = base + QStringLiteral(".pdf");
            for (int n = 2; QFileInfo::exists(path); ++n) path = base + QStringLiteral(" (%1).pdf").arg(n);
            return path;
        });
    } else {
        p.chartTarget = std::make_unique<followup::DialogChartPrintTarget>(m_window);
    }
    p.statistics = new followup::StatisticsPage(*m_tables, *m_prompter, *p.chartTarget);
    m_window->page(Tab::Statistiques)->layout()->addWidget(p.statistics);

    shell::ui::TabChangeHooks hooks;
    hooks.enablePrintButtons = [&p] { p.prescriptions->tabChanged(); };
    hooks.resetStatistics = [&p] { p.statistics->resetChoices(); };
    hooks.refreshPregnancy = [&p] { p.results->refreshPregnancy(); };
    hooks.setPregnancyEnabled = [&p](bool on) { p.results->setPregnancyEnabled(on); };
    m_window->setTabChangeHooks(hooks);

    using shell::Command;
    m_window->setCommand(Command::Separator100, [&p] { p.prescriptions->insertSeparator(); });
    m_window->setCommand(Command::CancelEntry, [&p] { p.prescriptions->cancelEntry(); });
    m_window->setCommand(Command::PrintNormal, [&p] { p.prescriptions->printNormal(); });
    m_window->setCommand(Command::PrinterSetup, [&p] { p.prescriptions->configurePrinter(); });
    m_window->setCommand(Command::ImportParadox, [this] {
        paradox::ParadoxImportDialog dialog(*m_db, *m_prompter, m_window);
        dialog.exec();
        m_tables->identity().refresh();
    });
}

prescriptions::PrescriptionsPage *MainProgram::prescriptionsPage() const
{
    return m_pages ? m_pages->prescriptions : nullptr;
}

} // namespace praxo::app
