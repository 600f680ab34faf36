// Pregnancy dating: the stored start date, weeks elapsed, expected term, and the group's enabling.
#pragma once

#include <QDate>
#include <QString>

namespace praxo::patients {
class PracticeTables;
}

namespace praxo::followup {

inline constexpr int TermDays = 287;

// Day zero of the date scale: stored by "annuler", it means no pregnancy is followed.
inline QDate noPregnancyDate()
{
    return QDate(1899, 12, 30);
}
inline bool isFollowed(const QDate &start)
{
    return start.isValid() && start != noPregnancyDate();
}

// Days from the start to today divided by 7, rounded to the nearest; negative for a future start.
int pregnancyWeeks(const QDate &start, const QDate &today);
QDate expectedTerm(const QDate &start);

// The texts of `debut`, `semaines` and `terme`; all empty when no pregnancy is followed.
struct PregnancyDisplay
{
    QString debut;
    QString semaines;
    QString terme;
};
PregnancyDisplay pregnancyDisplay(const QDate &start, const QDate &today);

// The group is enabled unless the patient's sex is "Masculin" (no sex recorded keeps it enabled).
bool pregnancyGroupEnabled(const QString &sex);

// The current patient's stored start (an invalid date when empty or without a patient).
QDate storedPregnancyStart(patients::PracticeTables &tables);
// Stores the day (not the time) as the current patient's `Début grossesse` and posts.
void setPregnancyStart(patients::PracticeTables &tables, const QDate &start);
// Ends the follow-up: stores day zero.
void endPregnancy(patients::PracticeTables &tables);

} // namespace praxo::followup
