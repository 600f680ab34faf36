// Vaccination and screening entries.
#include "Vaccinations.h"

#include "FollowupTables.h"
#include "data/Table.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

namespace praxo::followup {

QList<const VaccinationItem *> vaccinationItemsOf(std::u16string_view group)
{
    QList<const VaccinationItem *> items;
    for (const VaccinationItem &v : vaccinationItems)
        if (v.group == group)
            items << &v;
    return items;
}

const VaccinationItem *findVaccination(std::u16string_view group, std::u16string_view item)
{
    for (const VaccinationItem &v : vaccinationItems)
        if (v.group == group && v.item == item)
            return &v;
    return nullptr;
}

QDate reminderDate(const QDate &today, int days)
{
    return today.addDays(days);
}

QStringList vaccinationLines(const VaccinationItem &item, const QDate &today)
{
    QStringList lines{toQString(item.firstLine)};
    if (!item.reminderLabel.empty())
        lines << toQString(item.reminderLabel) + platform::shortDate(reminderDate(today, item.days));
    return lines;
}

void recordVaccination(patients::PracticeTables &tables, const VaccinationItem &item,
                       const platform::Clock &clock)
{
    tables.currentPatient().requireOpen();
    const QDate today = clock.today();
    const QString date = platform::shortDate(today);
    const QStringList lines = vaccinationLines(item, today);
    // The heading test and the lines go against the stored text in one write, so a heading another
    // workstation has just added is not doubled.
    notes::appendUnderDateHeading(tables.ttt(), fields::Vaccinations, date, lines);
}

} // namespace praxo::followup
