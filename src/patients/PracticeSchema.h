// The twelve tables of the practice database, named and typed as the program has always known them.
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
} // namespace tables

inline const QString FileNumber = QStringLiteral("N°Dossier");

// All twelve, in the order the main window opens them.
const QList<data::TableDef> &practiceTables();
// By table name or file name, letter case ignored ("Donnees.DB", "donnees.db", "donnees").
const data::TableDef &practiceTable(const QString &name);
// The identity table's browse order.
QStringList browseOrder();

} // namespace praxo::patients
