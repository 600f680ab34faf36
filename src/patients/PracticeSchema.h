// The tables of the practice database: the twelve the program has always known, named and typed as it knows
// them, and those it added since.
#pragma once

#include "data/TableDef.h"

namespace praxo::patients {

namespace tables {
inline const QString Donnees = QStringLiteral("donnees");
inline const QString Numero = QStringLiteral("NUMERO");
inline const QString Ante = QStringLiteral("ANTE");
inline const QString Consult = QStringLiteral("CONSULT");
inline const QString Ttt = QStringLiteral("TTT");
inline const QString Stat = QStringLiteral("stat");
inline const QString Arch = QStringLiteral("ARCH");
inline const QString Am = QStringLiteral("am");
inline const QString MotsMed = QStringLiteral("MOTSMED");
inline const QString Motif = QStringLiteral("MOTIF");
inline const QString Examen = QStringLiteral("Examen");
inline const QString Praxo = QStringLiteral("Praxo");
// The laboratory reports filed into the patients' records, so that none is filed twice.
inline const QString Resultats = QStringLiteral("RESULTATS");
// Vaccines given and screenings made, one row each, with what traceability asks (batch, expiry, who).
inline const QString Actes = QStringLiteral("ACTES");
// The laboratory series stat.DB has no field for (creatinine, filtration rate, LDL...), one record a patient.
inline const QString Suivi = QStringLiteral("SUIVI");
} // namespace tables

inline const QString FileNumber = QStringLiteral("N°Dossier");

// The fields the program reads or writes outside the boxes bound to them.
namespace fields {
// donnees.db, the identity table
inline const QString NomPrenom = QStringLiteral("NomPrénom"); // the sort name "Nom Prénom"
inline const QString Nom = QStringLiteral("Nom");
inline const QString Prenom = QStringLiteral("Prénom");
inline const QString Jour = QStringLiteral("Jour");
inline const QString Mois = QStringLiteral("Mois");
inline const QString Annee = QStringLiteral("Année");
inline const QString Sexe = QStringLiteral("Sexe");
inline const QString Adresse = QStringLiteral("Adresse");
inline const QString Telephone = QStringLiteral("Téléphone");
inline const QString SS = QStringLiteral("SS");
// The national-identity traits, the identity's status and the document it was checked on.
inline const QString NomNaissance = QStringLiteral("Nom de naissance");
inline const QString PrenomsNaissance = QStringLiteral("Prénoms de naissance");
inline const QString PremierPrenomNaissance = QStringLiteral("Premier prénom de naissance");
inline const QString LieuNaissance = QStringLiteral("Lieu de naissance");
inline const QString StatutIdentite = QStringLiteral("Statut de l'identité");
inline const QString PieceIdentite = QStringLiteral("Pièce d'identité");
// CONSULT.DB, TTT.DB and ANTE.DB
inline const QString Consultation = QStringLiteral("Consultation");
inline const QString TraitementGeneral = QStringLiteral("Traitement général");
inline const QString Allergies = QStringLiteral("Allergies médicamenteuses");
inline const QString PastIllnesses = QStringLiteral("Antécédents médicaux");
// stat.DB
inline const QString Taille = QStringLiteral("Taille");
inline const QString Poids = QStringLiteral("Poids");
inline const QString Clearance = QStringLiteral("Clearance");
inline const QString PregnancyStart = QStringLiteral("Début grossesse");
} // namespace fields

// All of them: the twelve in the order the main window opens them, then the newer ones.
const QList<data::TableDef> &practiceTables();
// The twelve a former practice brings in its Paradox folder, as it brings them (the identity table without
// the national-identity fields).
const QList<data::TableDef> &paradoxTables();
// By table name or file name, letter case ignored ("Donnees.DB", "donnees.db", "donnees").
const data::TableDef &practiceTable(const QString &name);
// The identity table's browse order.
QStringList browseOrder();

// The names a person reads for a table (by its file name, "CONSULT.DB") and for one of its fields; a name
// the program does not know is given back as it is.
QString tableTitle(const QString &fileName);
QString fieldTitle(const QString &fileName, const QString &field);

} // namespace praxo::patients
