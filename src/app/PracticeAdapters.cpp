// Adapters between the practice tables and the prescriptions tab.
#include "PracticeAdapters.h"

#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"

namespace praxo::app {

double PracticePatient::fileNumber() const
{
    return m_tables.identity().value(patients::FileNumber).toDouble();
}

QString PracticePatient::nomPrenom() const
{
    return m_tables.identity().text(QStringLiteral("NomPrénom"));
}

QString PracticePatient::pastIllnesses() const
{
    m_tables.ante().flushEditors();
    return m_tables.ante().text(QStringLiteral("Antécédents médicaux"));
}

void PracticePatient::appendToConsultation(const QString &text)
{
    m_tables.consult().updateStoredText(QStringLiteral("Consultation"), [&](const QString &s) { return s + text; });
}

void PracticePatient::appendToTreatment(const QString &text)
{
    m_tables.ttt().updateStoredText(QStringLiteral("Traitement général"), [&](const QString &s) { return s + text; });
}

PracticeDrugCatalog::PracticeDrugCatalog(patients::PracticeTables &tables)
    : m_drugs(std::make_unique<data::Table>(tables.database(), patients::practiceTable(patients::tables::Praxo)))
{
    m_drugs->open();
}

PracticeDrugCatalog::~PracticeDrugCatalog() = default;

std::optional<QString> PracticeDrugCatalog::posologieOf(const QString &marque) const
{
    if (!m_drugs->findKey({marque})) return std::nullopt;
    return m_drugs->text(QStringLiteral("Posologie"));
}

PracticeArchive::PracticeArchive(patients::PracticeTables &tables)
    : m_arch(std::make_unique<data::Table>(tables.database(), patients::practiceTable(patients::tables::Arch)))
{
}

PracticeArchive::~PracticeArchive() = default;

void PracticeArchive::archive(double fileNumber, const QString &nomPrenom, const QString &prescription)
{
    m_arch->open();
    m_arch->refresh();
    if (!m_arch->locate(patients::FileNumber, fileNumber)) {
        m_arch->insert();
        m_arch->setValue(patients::FileNumber, fileNumber);
        m_arch->setValue(QStringLiteral("Nomprénom"), nomPrenom);
    }
    m_arch->setValue(QStringLiteral("Prescription"), prescription);
    m_arch->post();
    m_arch->close();
}

} // namespace praxo::app
