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
} // namespace tables

inline const QString FileNumber = QStringLiteral("N°Dossier");

// All of them: the twelve in the order the main window opens them, then the newer ones.
const QList<data::TableDef> &practiceTables();
// The twelve a former practice brings in its Paradox folder.
const QList<data::TableDef> &paradoxTables();
// By table name or file name, letter case ignored ("Donnees.DB", "donnees.db", "donnees").
const data::TableDef &practiceTable(const QString &name);
// The identity table's browse order.
QStringList browseOrder();

} // namespace praxo::patients
