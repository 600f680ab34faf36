// The "&Vaccinations" tab's rules: its six groups, the lines each item writes and its reminder date.
#pragma once

#include "DueItems.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <array>
#include <string_view>

namespace praxo::data {
class Table;
}
namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
}

namespace praxo::followup {

struct VaccinationGroup
{
    std::u16string_view name; // the radio group's object name
    std::u16string_view caption;
};

struct VaccinationItem
{
    std::u16string_view group; // VaccinationGroup::name
    std::u16string_view item;  // the radio item's caption
    std::u16string_view firstLine;
    std::u16string_view reminderLabel; // empty: the item writes one line only
    int days;                          // added to today for the reminder
};

inline constexpr std::array<VaccinationGroup, 6> vaccinationGroups{{
    {u"Pentacoq", u"Pentacoq"},
    {u"Monovax", u"Monovax"},
    {u"RORVax", u"ROR Vax"},
    {u"Vaxigrip", u"Vaxigrip"},
    {u"Tetavax", u"Tetavax"},
    {u"mammo", u"Mammographies"},
}};

inline constexpr std::array<VaccinationItem, 13> vaccinationItems{{
    {u"Pentacoq", u"1 ère injection", u"Pentacoq: 1 ère injection (3 mois)", u"Rappel le:", 30},
    {u"Pentacoq", u"2 ème injection", u"Pentacoq: 2 ème injection (4 mois)", u"Rappel le:", 30},
    {u"Pentacoq", u"3 ème injection", u"Pentacoq: 3 ème injection (5 mois)", u"Rappel le:", 365},
    {u"Pentacoq", u"Rappel 1 an", u"Pentacoq: rappel 1 an", u"Prochain rappel le:", 1825},
    {u"Pentacoq", u"Rappel 5 ans", u"Pentacoq: rappel 5 ans", u"Prochain rappel le:", 1825},
    {u"Monovax", u"1 injection", u"MonoVax:1 injection", u"", 0},
    {u"RORVax", u"1 injection", u"RORVax:1 injection", u"", 0},
    {u"Vaxigrip", u"1 injection", u"Vaxigrip:1 injection", u"", 0},
    {u"Tetavax", u"1 ère injection", u"Tetavax: 1 ère injection", u"Rappel le:", 30},
    {u"Tetavax", u"2 ème injection", u"Tetavax: 2 ème injection", u"Rappel le:", 365},
    {u"Tetavax", u"rappel 1 an", u"Tetavax: rappel 1 an", u"Prochain rappel le:", 3650},
    {u"Tetavax", u"rappel 10 ans", u"Tetavax: rappel 10 ans", u"Prochain rappel le:", 3650},
    {u"mammo", u"Mammographie", u"Mammographie", u"à refaire le:", 670},
}};

// The items of one group, in their order on the tab.
QList<const VaccinationItem *> vaccinationItemsOf(std::u16string_view group);
// Null when the group has no such item.
const VaccinationItem *findVaccination(std::u16string_view group, std::u16string_view item);

// Whole days only: a year of reminders is 365 days whatever the leap years.
QDate reminderDate(const QDate &today, int days);
// The one or two lines an item writes on `today`.
QStringList vaccinationLines(const VaccinationItem &item, const QDate &today);

// Adds the date heading (without asking) unless the memo holds today's date, then the item's lines, to
// the current patient's TTT.DB `Vaccinations`, and the act to the acts table, in one write.
void recordVaccination(patients::PracticeTables &tables, const VaccinationItem &item,
                       const platform::Clock &clock);

// The line a due item writes in the memo once done: "Hexavalent DTCaP-Hib-HepB : dose 1 sur 3, lot AB12".
QString dueItemLine(const DueItem &item, const QString &batch);
// Records a due item as done today: the act with its batch number, and its line under the date heading, in
// one write.
void recordDueItem(patients::PracticeTables &tables, const DueItem &item, const QString &batch,
                   const platform::Clock &clock);

// Notes that the doctor found in the current patient the risk factor a rule asks for (its `mark`): an act
// bearing the mark as its valence, and a line in the memo, in one write.
void recordRiskMark(patients::PracticeTables &tables, const CalendarRule &rule, const platform::Clock &clock);

// The current patient's birth date and sex as his boxes show them, his acts and those his memo tells of.
PatientFacts currentPatientFacts(patients::PracticeTables &tables);

} // namespace praxo::followup
