// The patient's national identity: the five traits the national health identity is made of (birth name, first
// names at birth, date of birth, sex, birthplace), how far the identity was checked, and the rules that keep
// a doubtful identity from passing as a sure one. A practice without the national teleservice holds the
// traits and checks them on a document; only that teleservice may make an identity "Récupérée" or
// "Qualifiée".
#pragma once

#include <QString>
#include <QStringList>

namespace praxo::patients {

enum class IdentityStatus { Provisoire, Recuperee, Validee, Qualifiee };

// "Provisoire", "Récupérée", "Validée", "Qualifiée": as stored and as shown.
QString statusText(IdentityStatus status);
// What is stored; an empty or unknown text (a record made before the status existed) is "Provisoire".
IdentityStatus statusFromText(const QString &text);
// The statuses the doctor may pick in the dialog.
QList<IdentityStatus> statusesByHand();

// "Carte d'identité", "Passeport", "Titre de séjour", "Livret de famille", "Acte de naissance".
QStringList documentKinds();

// A birthplace as the INSEE codes it: a commune ("75056", "2A004") or, for a birth abroad, a country
// ("99" then three digits).
bool isBirthplaceCode(const QString &code);

struct NationalIdentity
{
    QString birthName;           // "Nom de naissance"
    QString birthFirstNames;     // "Prénoms de naissance", as on the identity document
    QString firstBirthFirstName; // "Premier prénom de naissance"
    QString jour, mois, annee;   // the date of birth, as the identity boxes hold it
    QString sexe;                // "Masculin" or "Feminin"
    QString birthplace;          // "Lieu de naissance"
    IdentityStatus status = IdentityStatus::Provisoire;
    QString document; // "Pièce d'identité": for a validated identity, the kind of document seen

    // The five traits (the date and the sex as stored) are the same.
    bool sameTraits(const NationalIdentity &other) const;
};

// The first of the first names at birth, as the document lists them ("Marie Anne" gives "Marie").
QString firstOfFirstNames(const QString &firstNames);

// The traits not filled, or not well formed, by their captions; empty when all five are.
QStringList missingTraits(const NationalIdentity &identity);

// Why the doctor may not move the identity from `from` to `identity.status` by hand; empty when he may.
QString refusalByHand(IdentityStatus from, const NationalIdentity &identity);

// A trait of a checked identity changed: it is no longer the identity that was checked.
IdentityStatus statusAfterTraitChange(IdentityStatus status);
// Told to the doctor when that happens.
QString droppedToProvisionalNotice(IdentityStatus before);

// The names to print or send for the patient: the birth name and first birth first name once the identity
// is checked ("Validée" or "Qualifiée") and they are filled, else the name used ("Nom", "Prénom").
struct NamesToPrint
{
    QString nom;
    QString prenom;
};
NamesToPrint namesToPrint(const QString &nom, const QString &prenom, const NationalIdentity &identity);

} // namespace praxo::patients
