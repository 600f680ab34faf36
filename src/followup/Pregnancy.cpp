// Pregnancy dates.
#include "Pregnancy.h"

#include "FollowupTables.h"
#include "data/Table.h"
#include "patients/PracticeTables.h"
#include "platform/FrenchFormat.h"

#include <cmath>

namespace praxo::followup {

int pregnancyWeeks(const QDate &start, const QDate &today)
{
    // A whole number of days over 7 never falls on a half, so the rounding direction of ties is moot.
    return int(std::lround(double(start.daysTo(today)) / 7.0));
}

QDate expectedTerm(const QDate &start)
{
    // TermDays is 287 days, exactly 41 weeks after the start.
    return start.addDays(TermDays);
}

PregnancyDisplay pregnancyDisplay(const QDate &start, const QDate &today)
{
    if (!isFollowed(start))
        return {};
    return {platform::shortDate(start), QString::number(pregnancyWeeks(start, today)),
            platform::shortDate(expectedTerm(start))};
}

bool pregnancyGroupEnabled(const QString &sex)
{
    // The comparison is exact and case-sensitive, so any other spelling, including an empty sex,
    // keeps the group enabled.
    return sex != QLatin1String("Masculin");
}

QDate storedPregnancyStart(patients::PracticeTables &tables)
{
    return tables.currentPatient().measures().pregnancyStart;
}

namespace {
void storeStart(patients::PracticeTables &tables, const QDate &day)
{
    tables.currentPatient().requireOpen();
    data::Table &stat = tables.stat();
    stat.edit();
    stat.setValue(fields::PregnancyStart, day);
    stat.post();
}
} // namespace

void setPregnancyStart(patients::PracticeTables &tables, const QDate &start)
{
    storeStart(tables, start);
}

void endPregnancy(patients::PracticeTables &tables)
{
    // Day zero is stored rather than an empty value so that isFollowed() reads the record as no
    // follow-up.
    storeStart(tables, noPregnancyDate());
}

} // namespace praxo::followup
