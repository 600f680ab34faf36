// The patient whose file the main window shows: whether one is open, what the doctor typed for him, and the
// appends to his notes. No other part reads the identity table by its field names.
#pragma once

#include "NationalIdentity.h"

#include <QDate>
#include <QString>

namespace praxo::data {
class Table;
}

namespace praxo::patients {

class PracticeTables;
struct CardData;

// The identity record as its boxes show it; the birth date parts as their texts (empty when unknown).
struct PatientIdentity
{
    double fileNumber = 0;
    QString nomPrenom; // the sort name "Nom Prénom"
    QString nom;
    QString prenom;
    QString jour;
    QString mois;
    QString annee;
    QString sexe;    // "Masculin", "Feminin", or anything else for none
    QString adresse; // the whole address memo, lines ended by CR LF
    QString telephone;
    QString ss;                // social-security number
    NationalIdentity national; // its date and sex are the fields above
};

// The measures record: the height and weight series as stored (a date line, then a value line), the
// clearance, and the first day of a followed pregnancy (an invalid date when none is stored).
struct PatientMeasures
{
    QString heights;
    QString weights;
    QString clearance;
    QDate pregnancyStart;
};

// The national identity a record holds, as its buffer holds it.
NationalIdentity nationalIdentityOf(const data::Table &identity);

class CurrentPatient
{
public:
    explicit CurrentPatient(PracticeTables &tables) : m_tables(tables) {}

    // One is open when the identity cursor stands on a record, stored or new, that has a file number.
    bool isOpen() const;
    // The open patient's file number. Throws a DataError saying notOpenMessage() otherwise: a record written
    // then would belong to nobody.
    double requireOpen() const;
    static QString notOpenMessage();

    // Each read gives what the doctor has typed, posted or not: the bound boxes write what they hold first.
    // Empty values when no patient is open.
    PatientIdentity identity();
    QString nomPrenom();     // the sort name "Nom Prénom"
    QString allergies();     // "Allergies médicamenteuses"
    QString pastIllnesses(); // "Antécédents médicaux"
    PatientMeasures measures();

    // Appends `consultation` to the "Consultation" memo and `treatment` to "Traitement général" in one
    // transaction, each against its text as stored: both are stored or neither. Throws a DataError when no
    // patient is open or the write fails; the cursors then show what the database kept.
    void appendToNotes(const QString &consultation, const QString &treatment);

    // The national identity as typed (its status "Provisoire" when none is stored); empty when no patient is
    // open.
    NationalIdentity nationalIdentity();
    // Sets the traits, status and document of the open patient's record (not posted here).
    void setNationalIdentity(const NationalIdentity &identity);

    // A new file filled from a health-insurance card: names, sort name and the birth date parts read.
    void takeCardIdentity(const CardData &card);

private:
    // Whether a patient is open; when one is, the bound boxes have written what they hold.
    bool openForReading();
    // One text of the open patient's, as typed; empty when none is open.
    QString typedText(const data::Table &table, const QString &field);

    PracticeTables &m_tables;
};

} // namespace praxo::patients
