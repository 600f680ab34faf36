// The practice tables as the prescriptions tab sees them: the current patient, the drug list, the archive.
#pragma once

#include "prescriptions/CompanionLink.h"
#include "prescriptions/Composer.h"
#include "prescriptions/PrintCommands.h"

#include <memory>

namespace praxo::data {
class Table;
}
namespace praxo::patients {
class PracticeTables;
}

namespace praxo::app {

// The open patient as the prescriptions tab and the companion link see him.
class PracticePatient final : public prescriptions::PatientContext, public prescriptions::CompanionPatient
{
public:
    explicit PracticePatient(patients::PracticeTables &tables) : m_tables(tables) {}
    double fileNumber() const override;
    QString nomPrenom() const override;
    QString nameOnPage() const override;
    QString pastIllnesses() const override;
    void appendToNotes(const QString &text) override;
    prescriptions::PatientFacts facts() const override;
    void recordWeight(const QDate &date, const QString &value) override;
    prescriptions::CompanionRequest companionRequest(const QDate &today) override;
    void recordInNotes(const QString &text) override;

private:
    patients::PracticeTables &m_tables;
};

// Looks a brand up on a cursor of its own, so the pickers' current word does not move.
class PracticeDrugCatalog final : public prescriptions::DrugCatalog
{
public:
    explicit PracticeDrugCatalog(patients::PracticeTables &tables);
    ~PracticeDrugCatalog() override;
    std::optional<QString> posologieOf(const QString &marque) const override;

private:
    std::unique_ptr<data::Table> m_drugs;
};

// The patient's archive record: found by file number, started when missing.
class PracticeArchive final : public prescriptions::PrescriptionArchive
{
public:
    explicit PracticeArchive(patients::PracticeTables &tables);
    ~PracticeArchive() override;
    void archive(double fileNumber, const QString &nomPrenom, const QString &prescription) override;

private:
    std::unique_ptr<data::Table> m_arch;
};

} // namespace praxo::app
