// The acts done (vaccines given, screenings made), one row each in the acts table for traceability, and the
// acts an older memo tells of, written by the tab's items before that table existed.
#pragma once

#include "DueItems.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace praxo::data {
class Database;
}

namespace praxo::followup {

namespace actFields {
inline const QString Date = QStringLiteral("Date");
inline const QString Acte = QStringLiteral("Acte");
inline const QString Valences = QStringLiteral("Valences");
inline const QString Regle = QStringLiteral("Règle");
inline const QString Dose = QStringLiteral("N°Dose");
inline const QString Lot = QStringLiteral("Lot");
inline const QString Peremption = QStringLiteral("Péremption");
inline const QString Voie = QStringLiteral("Voie");
inline const QString Site = QStringLiteral("Site");
inline const QString FaitPar = QStringLiteral("Fait par");
inline const QString Remarque = QStringLiteral("Remarque");
} // namespace actFields

struct VaccinationAct
{
    QDate date;
    QString what;         // as the doctor reads it: "Hexavalent DTCaP-Hib-HepB", "Tetavax: rappel 10 ans"
    QStringList valences; // folded
    QString rule;         // the calendar rule's code, when the act answers one
    int dose = 0;         // 0 when not one of a series
    QString batch;
    QDate expiry;
    QString route;
    QString site;
    QString givenBy;
    QString remark;
};

// Inserts the act for the patient (journalled with it); inside the caller's write transaction when there is
// one.
void insertAct(data::Database &db, double patient, const VaccinationAct &act);
// The patient's acts, oldest first.
QList<VaccinationAct> storedActs(data::Database &db, double patient);

// The valences of one of the tab's radio groups ("Pentacoq" → D, T, Ca, P, Hib); empty for an unknown one.
QStringList groupValences(QStringView group);
// The acts a memo's lines tell of: a line written by one of the tab's items, dated by the date line above it.
// A line before any date, or in no item's form, is the doctor's narrative and tells of nothing.
QList<DoneAct> actsFromMemo(const QString &memo);
// The acts of the table, then those of the memo not already there (same day, same valences).
QList<DoneAct> mergeActs(const QList<DoneAct> &stored, const QList<DoneAct> &fromMemo);
DoneAct doneAct(const VaccinationAct &act);

} // namespace praxo::followup
