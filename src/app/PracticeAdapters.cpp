// Adapters between the practice tables and the prescriptions tab.
#include "PracticeAdapters.h"

#include "data/Table.h"
#include "followup/Pregnancy.h"
#include "notes/MeasurementSeries.h"
#include "patients/NationalIdentity.h"
#include "patients/PatientFile.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/FrenchFormat.h"

namespace praxo::app {
namespace {

// Keeps only the entries of the series marked complete, reads each date as a trimmed short date,
// and leaves the choice of the latest measure to prescriptions::latestMeasure; a series with no
// complete entry hands it an empty list.
std::optional<prescriptions::DatedMeasure> latestOf(const QString &series)
{
    QList<prescriptions::DatedMeasure> entries;
    for (const notes::SeriesEntry &entry : notes::readSeries(series))
        if (entry.complete)
            entries.append({platform::parseShortDate(entry.date.trimmed()), entry.value});
    return prescriptions::latestMeasure(entries);
}

} // namespace
} // namespace praxo::app

namespace praxo::app {

double PracticePatient::fileNumber() const
{
    return m_tables.identity().value(patients::FileNumber).toDouble();
}

QString PracticePatient::nomPrenom() const
{
    return m_tables.currentPatient().nomPrenom();
}

// With no patient open this is the plain sort name. Otherwise names are worked out from the name,
// first name and national identity fields. When both come back unchanged the sort name from
// nomPrenom() is kept. When either differs, the page gets the adjusted name, a space, then the
// adjusted first name.
QString PracticePatient::nameOnPage() const
{
    patients::CurrentPatient &patient = m_tables.currentPatient();
    if (!patient.isOpen())
        return nomPrenom();
    const patients::PatientIdentity identity = patient.identity();
    const patients::NamesToPrint names =
        patients::namesToPrint(identity.nom, identity.prenom, identity.national);
    // An unchecked identity prints as it always did, from the sort name the doctor sees.
    if (names.nom == identity.nom && names.prenom == identity.prenom)
        return nomPrenom();
    return names.nom + QLatin1Char(' ') + names.prenom;
}

QString PracticePatient::pastIllnesses() const
{
    return m_tables.currentPatient().pastIllnesses();
}

// Unlike recordInNotes, this does not check first that a patient is open.
void PracticePatient::appendToNotes(const QString &text)
{
    m_tables.currentPatient().appendToNotes(text, text);
}

// Closed patient: a default PatientFacts with no birth date and no measures. Birth is set only
// when day, month and year all parse as integers and the year is at least 1880. For example jour
// "12", mois "3", annee "54" gives no birth, while annee "1954" gives 12 March 1954. A month of 13
// still yields a QDate, but an invalid one.
prescriptions::PatientFacts PracticePatient::facts() const
{
    patients::CurrentPatient &patient = m_tables.currentPatient();
    prescriptions::PatientFacts out;
    if (!patient.isOpen())
        return out;
    const patients::PatientIdentity identity = patient.identity();
    out.sexe = identity.sexe;
    bool dayOk = false, monthOk = false, yearOk = false;
    const int day = identity.jour.trimmed().toInt(&dayOk);
    const int month = identity.mois.trimmed().toInt(&monthOk);
    const int year = identity.annee.trimmed().toInt(&yearOk);
    // A two-digit year of old files tells no century: no age rather than a wrong one.
    if (dayOk && monthOk && yearOk && year >= 1880)
        out.birth = QDate(year, month, day);
    const patients::PatientMeasures measures = patient.measures();
    out.weight = latestOf(measures.weights);
    out.height = latestOf(measures.heights);
    return out;
}

// requireOpen() comes before the stat table is written. The entry joins the Poids series with the
// given date and the value exactly as typed.
void PracticePatient::recordWeight(const QDate &date, const QString &value)
{
    m_tables.currentPatient().requireOpen();
    notes::appendSeriesEntry(m_tables.stat(), patients::fields::Poids, date, value);
}

// Age comes from ageFor with the year field and today's year only; the day and month of birth are
// not passed. Height and weight go over as whole series rather than their latest values.
prescriptions::CompanionRequest PracticePatient::companionRequest(const QDate &today)
{
    patients::CurrentPatient &patient = m_tables.currentPatient();
    prescriptions::CompanionRequest request;
    if (!patient.isOpen())
        return request;
    const patients::PatientIdentity identity = patient.identity();
    const patients::PatientMeasures measures = patient.measures();
    request.sex = identity.sexe;
    request.age = patients::ageFor(identity.annee, today.year());
    request.heightHistory = measures.heights;
    request.weightHistory = measures.weights;
    request.pregnancyWeeks = followup::pregnancyDisplay(measures.pregnancyStart, today).semaines;
    request.clearance = measures.clearance;
    request.allergies = patient.allergies();
    return request;
}

// Silently does nothing when no patient is open.
void PracticePatient::recordInNotes(const QString &text)
{
    if (m_tables.currentPatient().isOpen())
        m_tables.currentPatient().appendToNotes(text, text);
}

// Opens its own cursor on the Praxo table once, at construction, and keeps it open for every later
// lookup.
PracticeDrugCatalog::PracticeDrugCatalog(patients::PracticeTables &tables)
    : m_drugs(
          std::make_unique<data::Table>(tables.database(), patients::practiceTable(patients::tables::Praxo)))
{
    m_drugs->open();
}

PracticeDrugCatalog::~PracticeDrugCatalog() = default;

// A brand not found by findKey gives nullopt. A found brand gives the Posologie text of the record
// the cursor now sits on.
std::optional<QString> PracticeDrugCatalog::posologieOf(const QString &marque) const
{
    if (!m_drugs->findKey({marque}))
        return std::nullopt;
    return m_drugs->text(QStringLiteral("Posologie"));
}

PracticeArchive::PracticeArchive(patients::PracticeTables &tables)
    : m_arch(
          std::make_unique<data::Table>(tables.database(), patients::practiceTable(patients::tables::Arch)))
{
}

PracticeArchive::~PracticeArchive() = default;

// Opens, refreshes and closes the table on each call, so it reads what other writers have posted.
// A missing file number starts a record with number and name. An existing record keeps its stored
// name; only Prescription is overwritten, then posted.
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
