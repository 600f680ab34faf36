// The current patient: the one rule for an open file, his values as named values, the appends to his notes.
#include "CurrentPatient.h"

#include "PatientFile.h"
#include "PracticeTables.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/StoredText.h"
#include "data/Table.h"

namespace praxo::patients {

bool CurrentPatient::isOpen() const
{
    // An open file is the identity cursor on a stored record or on one being inserted, and only
    // once it carries a file number. A new record still without one is not open, so nothing is
    // written for it.
    data::Table &ident = m_tables.identity();
    return (ident.hasRecord() || ident.state() == data::Table::State::Insert) &&
           !ident.value(FileNumber).isNull();
}

double CurrentPatient::requireOpen() const
{
    // The check comes before the file number is read. Callers that only need the guard, such as
    // setNationalIdentity and appendToNotes, can ignore the returned number.
    if (!isOpen())
        throw data::DataError(notOpenMessage());
    return m_tables.identity().value(FileNumber).toDouble();
}

QString CurrentPatient::notOpenMessage()
{
    return QStringLiteral("Aucun dossier patient n'est ouvert : choisissez d'abord un patient.");
}

bool CurrentPatient::openForReading()
{
    if (!isOpen())
        return false;
    // Only the three tables these reads use (identity, ante, stat) get their bound editors
    // flushed. Text typed but not posted is then in the buffers before it is read. The consult and
    // ttt cursors are not flushed here.
    for (data::Table *t : {&m_tables.identity(), &m_tables.ante(), &m_tables.stat()})
        t->flushEditors();
    return true;
}

PatientIdentity CurrentPatient::identity()
{
    if (!openForReading())
        return {};
    const data::Table &ident = m_tables.identity();
    PatientIdentity out;
    out.fileNumber = ident.value(FileNumber).toDouble();
    out.nomPrenom = ident.text(fields::NomPrenom);
    out.nom = ident.text(fields::Nom);
    out.prenom = ident.text(fields::Prenom);
    out.jour = ident.text(fields::Jour);
    out.mois = ident.text(fields::Mois);
    out.annee = ident.text(fields::Annee);
    out.sexe = ident.text(fields::Sexe);
    out.adresse = ident.text(fields::Adresse);
    out.telephone = ident.text(fields::Telephone);
    out.ss = ident.text(fields::SS);
    // The national identity is read from the same record buffer, so its date and sex are the same
    // texts as jour, mois, annee and sexe above.
    out.national = nationalIdentityOf(ident);
    return out;
}

NationalIdentity nationalIdentityOf(const data::Table &ident)
{
    NationalIdentity n;
    n.birthName = ident.text(fields::NomNaissance);
    n.birthFirstNames = ident.text(fields::PrenomsNaissance);
    n.firstBirthFirstName = ident.text(fields::PremierPrenomNaissance);
    n.jour = ident.text(fields::Jour);
    n.mois = ident.text(fields::Mois);
    n.annee = ident.text(fields::Annee);
    n.sexe = ident.text(fields::Sexe);
    n.birthplace = ident.text(fields::LieuNaissance);
    n.status = statusFromText(ident.text(fields::StatutIdentite));
    n.document = ident.text(fields::PieceIdentite);
    return n;
}

NationalIdentity CurrentPatient::nationalIdentity()
{
    if (!openForReading())
        return {};
    return nationalIdentityOf(m_tables.identity());
}

void CurrentPatient::setNationalIdentity(const NationalIdentity &n)
{
    requireOpen();
    data::Table &ident = m_tables.identity();
    // A field is written only when its text differs, so applying unchanged values writes nothing.
    // The values are normalised first: the first names are simplified (inner runs of spaces
    // collapse to one), and the birthplace is upper-cased so "2a004" is stored as "2A004", the
    // form isBirthplaceCode accepts.
    const auto set = [&](const QString &field, const QString &value) {
        if (ident.text(field) != value)
            ident.setValue(field, value);
    };
    set(fields::NomNaissance, n.birthName.trimmed());
    set(fields::PrenomsNaissance, n.birthFirstNames.simplified());
    set(fields::PremierPrenomNaissance, n.firstBirthFirstName.trimmed());
    set(fields::LieuNaissance, n.birthplace.trimmed().toUpper());
    set(fields::StatutIdentite, statusText(n.status));
    set(fields::PieceIdentite, n.document);
}

QString CurrentPatient::typedText(const data::Table &table, const QString &field)
{
    if (!openForReading())
        return {};
    return table.text(field);
}

QString CurrentPatient::nomPrenom()
{
    return typedText(m_tables.identity(), fields::NomPrenom);
}

QString CurrentPatient::allergies()
{
    return typedText(m_tables.ante(), fields::Allergies);
}

QString CurrentPatient::pastIllnesses()
{
    return typedText(m_tables.ante(), fields::PastIllnesses);
}

PatientMeasures CurrentPatient::measures()
{
    if (!openForReading())
        return {};
    const data::Table &stat = m_tables.stat();
    PatientMeasures out;
    out.heights = stat.text(fields::Taille);
    out.weights = stat.text(fields::Poids);
    out.clearance = stat.text(fields::Clearance);
    // A null stored value converts to an invalid QDate, which callers read as no pregnancy
    // followed.
    out.pregnancyStart = stat.value(fields::PregnancyStart).toDate();
    return out;
}

void CurrentPatient::appendToNotes(const QString &consultation, const QString &treatment)
{
    requireOpen();
    data::Table &consult = m_tables.consult();
    data::Table &ttt = m_tables.ttt();
    // Both cursors go through storePendingRecord before the transaction opens, so that step is
    // outside what the transaction covers.
    data::storePendingRecord(consult);
    data::storePendingRecord(ttt);
    try {
        // If either append or the commit throws, the transaction is left without commit() having
        // returned. The catch below then handles both cursors together.
        data::WriteTransaction tx(m_tables.database());
        // Each append goes against the text as stored: another workstation's lines are kept.
        consult.appendStoredText(fields::Consultation,
                                 [&](const data::StoredTextEnd &) { return consultation; });
        ttt.appendStoredText(fields::TraitementGeneral,
                             [&](const data::StoredTextEnd &) { return treatment; });
        tx.commit();
    } catch (...) {
        // Any exception is caught, the two cursors are reread, and the same exception is rethrown
        // unchanged to the caller.
        data::rereadAfterFailure({&consult, &ttt});
        throw;
    }
}

void CurrentPatient::takeCardIdentity(const CardData &card)
{
    // No open check here: the identity buffer is filled in whatever state it stands. For example,
    // nom "DUPONT" and prenom "Jean" give the sort name "DUPONT Jean". An empty number and absent
    // date parts leave the fields already there untouched. The date parts are stored as numbers.
    data::Table &ident = m_tables.identity();
    ident.setValue(fields::Nom, card.nom);
    ident.setValue(fields::Prenom, card.prenom);
    ident.setValue(fields::NomPrenom, card.nom + QLatin1Char(' ') + card.prenom);
    if (!card.ss.isEmpty())
        ident.setValue(fields::SS, card.ss);
    if (card.jour)
        ident.setValue(fields::Jour, double(*card.jour));
    if (card.mois)
        ident.setValue(fields::Mois, double(*card.mois));
    if (card.annee)
        ident.setValue(fields::Annee, double(*card.annee));
}

} // namespace praxo::patients
