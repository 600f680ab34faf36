// What a patient is due by the calendar: from his age and sex and the acts done, each item due or overdue
// on a given day, with the date it became due and why.
#pragma once

#include "VaccinationCalendar.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

namespace praxo::platform {
class Clock;
}

namespace praxo::followup {

enum class Sex { Unknown, Female, Male };

// The identity table's "Sexe" ("Masculin", "Feminin"...).
Sex sexFromText(const QString &text);
// A birth date from the identity's parts; a missing day or month is taken as the first, so that nothing is
// asked later than it should be. Invalid without a year.
QDate birthDateFrom(const QVariant &day, const QVariant &month, const QVariant &year);
// "3 semaines", "5 mois" (under two years), "11 ans".
QString ageText(const QDate &birth, const QDate &on);

struct DoneAct
{
    QDate date;
    QStringList valences; // folded (foldValences)
};

struct PatientFacts
{
    QDate birth;
    Sex sex = Sex::Unknown;
    QList<DoneAct> acts;
};

struct DueItem
{
    const CalendarRule *rule = nullptr;
    int dose = 0; // 1-based within the series; 0 for a booster or an autumn campaign
    QDate dueSince;
    bool overdue = false;
    QString reason; // the rule and the patient's age, in French

    QString label() const; // the rule's label, with the dose when it is one of a series
};

class DueItems
{
public:
    DueItems(const VaccinationCalendar &calendar, const platform::Clock &clock);

    // Due or overdue today, oldest first.
    QList<DueItem> of(const PatientFacts &patient) const { return on(patient, today()); }
    QList<DueItem> on(const PatientFacts &patient, const QDate &day) const;

private:
    QDate today() const;
    // Whether the patient's act (by index) holds every valence of the rule.
    bool holds(int act, const CalendarRule &rule, const PatientFacts &patient) const;
    bool hasMark(const CalendarRule &rule, const PatientFacts &patient) const;
    bool applies(const CalendarRule &rule, const PatientFacts &patient) const;
    using Dates = QVarLengthArray<QDate, 8>;
    Dates counted(const CalendarRule &rule, const PatientFacts &patient, const QDate &day) const;
    // Whether the patient has reached that age on the day on() was asked for, without date arithmetic per
    // rule: his age in whole months is found once.
    bool reached(const Span &age, const PatientFacts &patient, const QDate &day) const;
    std::optional<DueItem> autumnItem(const CalendarRule &rule, const PatientFacts &patient,
                                      const QDate &day) const;
    std::optional<DueItem> seriesItem(const CalendarRule &rule, const PatientFacts &patient,
                                      const QDate &day) const;

    const VaccinationCalendar &m_calendar;
    const platform::Clock &m_clock;
    // Valences as bits, so that a practice's whole list is matched without comparing texts: each rule's, and
    // those of the acts of the patient being read (set by on(), so one object serves one thread).
    QHash<QString, int> m_bits;
    QList<quint64> m_ruleBits; // by rule index
    QList<quint64> m_markBits;
    bool m_byBits = false;
    mutable QVarLengthArray<quint64, 32> m_actBits;
    mutable int m_monthsOld = 0;
};

} // namespace praxo::followup
