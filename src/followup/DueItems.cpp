// The due computation.
#include "DueItems.h"

#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

#include <QVariant>
#include <algorithm>

namespace praxo::followup {

namespace {

// An autumn campaign runs from 15 October to 31 January; a dose given from 1 September to the end of
// February counts for it (early deliveries, late catch-up).
QDate campaignStart(int year)
{
    return {year, 10, 15};
}
QDate campaignEnd(int year)
{
    return {year + 1, 1, 31};
}
QDate campaignCountsFrom(int year)
{
    return {year, 9, 1};
}
QDate campaignCountsTo(int year)
{
    // March 1 minus one day is the last day of February, so 28 or 29 February in a leap year.
    return QDate(year + 1, 3, 1).addDays(-1);
}

bool holdsAll(const DoneAct &act, const QStringList &valences)
{
    // An empty valence list is held by any act, because all_of over no elements is true.
    return std::all_of(valences.begin(), valences.end(),
                       [&](const QString &v) { return act.valences.contains(v); });
}

} // namespace

Sex sexFromText(const QString &text)
{
    // Only the first letter counts: "Femme" gives Female, " M." gives Male, and an empty or other
    // text gives Unknown.
    const QString t = text.trimmed().toLower();
    if (t.startsWith(u'f'))
        return Sex::Female;
    if (t.startsWith(u'm'))
        return Sex::Male;
    return Sex::Unknown;
}

QDate birthDateFrom(const QVariant &day, const QVariant &month, const QVariant &year)
{
    bool ok = false;
    const int y = year.toInt(&ok);
    // Without a positive year there is no date at all; a bad month or day falls back to 1 rather
    // than rejecting the date.
    if (!ok || y <= 0)
        return {};
    int m = month.toInt(&ok);
    if (!ok || m < 1 || m > 12)
        m = 1;
    int d = day.toInt(&ok);
    // The day is checked against the month it ended up with: day 31, month 2, year 2020 gives
    // 2020-02-01.
    if (!ok || d < 1 || !QDate(y, m, d).isValid())
        d = 1;
    return {y, m, d};
}

QString ageText(const QDate &birth, const QDate &on)
{
    // Whole months, minus one when the day of the month is not yet reached: born 20 March, on 10
    // May gives 2, then 1, which is "1 mois".
    int months = (on.year() - birth.year()) * 12 + on.month() - birth.month();
    if (on.day() < birth.day())
        --months;
    // Under one month the age is given in days or weeks: 20 days gives "2 semaines", and a
    // negative gap shows "0 jour".
    if (months < 1) {
        const qint64 days = birth.daysTo(on);
        if (days >= 14)
            return QStringLiteral("%1 semaines").arg(days / 7);
        return days > 1 ? QStringLiteral("%1 jours").arg(days)
                        : QStringLiteral("%1 jour").arg(qMax<qint64>(0, days));
    }
    if (months < 24)
        return QStringLiteral("%1 mois").arg(months);
    return QStringLiteral("%1 ans").arg(months / 12);
}

QString DueItem::label() const
{
    // Dose numbers show only for multi-dose series; dose 0 means a booster, except for autumn
    // rules, which keep the bare label.
    if (dose > 0 && rule->doses.size() > 1)
        return QStringLiteral("%1, dose %2").arg(rule->label).arg(dose);
    if (dose == 0 && !rule->autumn)
        return QStringLiteral("%1, rappel").arg(rule->label);
    return rule->label;
}

DueItems::DueItems(const VaccinationCalendar &calendar, const platform::Clock &clock)
    : m_calendar(calendar), m_clock(clock)
{
    // Each distinct valence across all rules gets the next bit index, in order of first
    // appearance; from the 65th on, no bit is set and m_byBits turns false below.
    auto bitsOf = [this](const QStringList &valences) {
        quint64 bits = 0;
        for (const QString &v : valences) {
            auto it = m_bits.constFind(v);
            if (it == m_bits.cend())
                it = m_bits.insert(v, int(m_bits.size()));
            if (*it < 64)
                bits |= quint64(1) << *it;
        }
        return bits;
    };
    for (const CalendarRule &rule : calendar.rules()) {
        // m_ruleBits and m_markBits run parallel to calendar.rules(), and are later indexed by a
        // rule's position in that array.
        m_ruleBits << bitsOf(rule.valences);
        m_markBits << (rule.mark.isEmpty() ? 0 : bitsOf({rule.mark}));
    }
    m_byBits = m_bits.size() <= 64;
}

QDate DueItems::today() const
{
    return m_clock.today();
}

bool DueItems::holds(int act, const CalendarRule &rule, const PatientFacts &patient) const
{
    if (!m_byBits)
        return holdsAll(patient.acts.at(act), rule.valences);
    // The rule must be an element of m_calendar.rules(), because its index is taken by pointer
    // difference; m_actBits must already be filled by on() for this patient.
    const quint64 wanted = m_ruleBits.at(&rule - m_calendar.rules().constData());
    // The act holds the rule when every wanted bit is present in the act's bits.
    return (m_actBits[act] & wanted) == wanted;
}

bool DueItems::hasMark(const CalendarRule &rule, const PatientFacts &patient) const
{
    for (int i = 0; i < patient.acts.size(); ++i)
        if (m_byBits ? (m_actBits[i] & m_markBits.at(&rule - m_calendar.rules().constData())) != 0
                     : patient.acts.at(i).valences.contains(rule.mark))
            return true;
    return false;
}

bool DueItems::applies(const CalendarRule &rule, const PatientFacts &patient) const
{
    // A rule for one sex is not applied to a patient whose sex is not given.
    if (rule.sex == SexRule::Women && patient.sex != Sex::Female)
        return false;
    if (rule.sex == SexRule::Men && patient.sex != Sex::Male)
        return false;
    // bornFrom excludes patients born before it; an unset bornFrom applies to all.
    if (rule.bornFrom && patient.birth < *rule.bornFrom)
        return false;
    return rule.mark.isEmpty() || hasMark(rule, patient);
}

bool DueItems::reached(const Span &age, const PatientFacts &patient, const QDate &day) const
{
    switch (age.unit) {
    case Span::Unit::Months:
        // Months and years are compared with m_monthsOld, which on() sets for the current patient
        // and day before any rule is checked.
        return age.count <= m_monthsOld;
    case Span::Unit::Years:
        return 12 * age.count <= m_monthsOld;
    case Span::Unit::Days:
    case Span::Unit::Weeks:
        break;
    }
    // Days and weeks are compared as real dates from birth.
    return age.after(patient.birth) <= day;
}

DueItems::Dates DueItems::counted(const CalendarRule &rule, const PatientFacts &patient,
                                  const QDate &day) const
{
    // Only acts from the rule's countsFrom age up to the given day are counted, and they must
    // carry all of the rule's valences.
    const QDate from = rule.countsFrom.after(patient.birth);
    Dates dates;
    for (int i = 0; i < patient.acts.size(); ++i) {
        const QDate &date = patient.acts.at(i).date;
        if (date.isValid() && date >= from && date <= day && holds(i, rule, patient))
            dates << date;
    }
    std::sort(dates.begin(), dates.end());
    // Two entries of one day (the act and its memo line written by hand) are one dose.
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

std::optional<DueItem> DueItems::autumnItem(const CalendarRule &rule, const PatientFacts &patient,
                                            const QDate &day) const
{
    // Dates from January to August belong to the previous year's campaign: 10 January 2024 gives
    // year 2023, with a window from 15 October 2023 to 31 January 2024.
    const int year = day.month() >= 9 ? day.year() : day.year() - 1;
    if (day < campaignStart(year) || day > campaignEnd(year))
        return std::nullopt;
    // The item is due from the later of the campaign start and the day the patient reaches the
    // rule's start age.
    const QDate due = std::max(campaignStart(year), rule.start.after(patient.birth));
    if (due > day)
        return std::nullopt;
    // Any act in the wider counting window that holds the rule's valences settles the campaign for
    // this year.
    for (int i = 0; i < patient.acts.size(); ++i) {
        const QDate &date = patient.acts.at(i).date;
        if (date >= campaignCountsFrom(year) && date <= campaignCountsTo(year) && holds(i, rule, patient))
            return std::nullopt;
    }
    DueItem item{&rule, 0, due, day >= rule.lateAfterDose(0).after(due), {}};
    item.reason = QStringLiteral("campagne d'automne %1-%2, dès %3 ; âge : %4")
                      .arg(year)
                      .arg(year + 1)
                      .arg(rule.start.text(), ageText(patient.birth, day));
    return item;
}

std::optional<DueItem> DueItems::seriesItem(const CalendarRule &rule, const PatientFacts &patient,
                                            const QDate &day) const
{
    const Dates done = counted(rule, patient, day);
    const int k = int(done.size());
    const int doses = int(rule.doses.size());
    // The rule named by after is ignored when it does not apply to this patient.
    const CalendarRule *other = rule.after.isEmpty() ? nullptr : m_calendar.rule(rule.after);
    if (other && !applies(*other, patient))
        other = nullptr;
    // A rule that stands in for another (a catch-up) is not asked once the other is complete.
    if (other && !rule.afterDelay && counted(*other, patient, day).size() >= other->doses.size())
        return std::nullopt;
    QDate due;
    QString why;
    if (k < doses) {
        // The schedule on this patient's birth date: a late dose keeps the calendar's gap to the next.
        QVarLengthArray<QDate, 4> scheduled;
        // Each dose is placed either from birth or from the previous scheduled dose, giving this
        // patient's ideal schedule.
        for (const DoseTiming &d : rule.doses)
            scheduled << (d.afterPrevious ? d.span.after(scheduled.last()) : d.span.after(patient.birth));
        const DoseTiming &next = rule.doses.at(k);
        if (next.afterPrevious) {
            due = next.span.after(done.last());
            why = QStringLiteral("%1 après la dose %2 du %3")
                      .arg(next.span.text())
                      .arg(k)
                      .arg(platform::shortDate(done.last()));
        } else {
            due = scheduled.at(k);
            // Suppose doses are scheduled at 2 and 4 months and dose 1 was given at 3 months: dose
            // 2 is due at the later of 4 months and dose 1 plus the 2-month gap, counted in days.
            if (k > 0)
                due = std::max(due, done.last().addDays(scheduled.at(k - 1).daysTo(scheduled.at(k))));
            why = doses > 1 ? QStringLiteral("prévue à %1").arg(next.span.text())
                            : QStringLiteral("à %1").arg(next.span.text());
        }
        if (doses > 1)
            why = QStringLiteral("dose %1 sur %2, %3").arg(k + 1).arg(doses).arg(why);
        // A rule with afterDelay waits before its first dose until that delay has passed since the
        // other rule's last dose, when that is later than the schedule.
        if (k == 0 && other && rule.afterDelay) {
            const Dates otherDone = counted(*other, patient, day);
            if (!otherDone.isEmpty() && rule.afterDelay->after(otherDone.last()) > due) {
                due = rule.afterDelay->after(otherDone.last());
                why = QStringLiteral("%1 après « %2 » du %3")
                          .arg(rule.afterDelay->text(), other->label, platform::shortDate(otherDone.last()));
            }
        }
    } else if (rule.booster) {
        due = rule.booster->after(done.last());
        why = QStringLiteral("rappel tous les %1, dernier le %2")
                  .arg(rule.booster->text(), platform::shortDate(done.last()));
    } else {
        return std::nullopt;
    }
    // A series begun before the rule's age (a dose counted from `countsFrom`) goes on at its own pace.
    const QDate start = rule.start.after(patient.birth);
    // Only a first dose or a booster is pushed back to the start age; a series already begun keeps
    // its own dates.
    if (due < start && (k == 0 || k >= doses)) {
        due = start;
        why += QStringLiteral(", à partir de %1").arg(rule.start.text());
    }
    // Nothing is shown before its due day, or when it would fall on or past the rule's end age.
    if (due > day || (rule.end && due >= rule.end->after(patient.birth)))
        return std::nullopt;
    // The dose is numbered k+1 while the series is open and 0 for a booster; the item is late once
    // the rule's delay for that dose has passed since the due date.
    DueItem item{&rule, k < doses ? k + 1 : 0, due, day >= rule.lateAfterDose(k).after(due), {}};
    item.reason = QStringLiteral("%1 ; âge : %2").arg(why, ageText(patient.birth, day));
    return item;
}

QList<DueItem> DueItems::on(const PatientFacts &patient, const QDate &day) const
{
    QList<DueItem> items;
    // An unknown birth date, or one after the day, gives no items.
    if (!patient.birth.isValid() || patient.birth > day)
        return items;
    if (m_byBits) {
        // The bits of each act are rebuilt on every call, because holds() and hasMark() read these
        // members.
        m_actBits.resize(patient.acts.size());
        for (int i = 0; i < patient.acts.size(); ++i) {
            quint64 bits = 0;
            for (const QString &v : patient.acts.at(i).valences)
                if (const auto it = m_bits.constFind(v); it != m_bits.cend())
                    bits |= quint64(1) << *it;
            m_actBits[i] = bits;
        }
    }
    // Months added to a date end on the last day of a shorter month: the whole months are those addMonths()
    // gives without passing the day, as every rule's age is then compared.
    m_monthsOld = (day.year() - patient.birth.year()) * 12 + day.month() - patient.birth.month();
    // Born 31 January, on 30 March: the difference is 2, but addMonths(2) gives 31 March, which is
    // past the day, so the count is 1.
    if (patient.birth.addMonths(m_monthsOld) > day)
        --m_monthsOld;
    for (const CalendarRule &rule : m_calendar.rules()) {
        // A rule is skipped until its start age is reached, once its end age is reached, or when
        // it does not apply to this patient.
        if (!reached(rule.start, patient, day) || (rule.end && reached(*rule.end, patient, day)) ||
            !applies(rule, patient))
            continue;
        const std::optional<DueItem> item =
            rule.autumn ? autumnItem(rule, patient, day) : seriesItem(rule, patient, day);
        if (item)
            items << *item;
    }
    // Two rules asking the same valences (the same vaccine for two reasons) show once, the older first.
    std::stable_sort(items.begin(), items.end(),
                     [](const DueItem &a, const DueItem &b) { return a.dueSince < b.dueSince; });
    QList<DueItem> unique;
    for (const DueItem &i : std::as_const(items))
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const DueItem &u) { return u.rule->valences == i.rule->valences; }))
            unique << i;
    return unique;
}

} // namespace praxo::followup
