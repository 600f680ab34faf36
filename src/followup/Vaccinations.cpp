// Vaccination and screening entries.
#include "Vaccinations.h"

#include "FollowupTables.h"
#include "VaccinationActs.h"
#include "data/Database.h"
#include "data/Journal.h"
#include "data/Table.h"
#include "notes/NoteMemo.h"
#include "patients/CurrentPatient.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"

namespace praxo::followup {

// Scans the whole constant table and keeps its order, so the items come out as the tab lists them;
// an unknown group gives an empty list. The pointers point into the constexpr array and stay valid
// for the whole run.
QList<const VaccinationItem *> vaccinationItemsOf(std::u16string_view group)
{
    QList<const VaccinationItem *> items;
    for (const VaccinationItem &v : vaccinationItems)
        if (v.group == group)
            items << &v;
    return items;
}

// The first entry matching both group and caption wins; the captions are compared exactly, case
// and spaces included.
const VaccinationItem *findVaccination(std::u16string_view group, std::u16string_view item)
{
    for (const VaccinationItem &v : vaccinationItems)
        if (v.group == group && v.item == item)
            return &v;
    return nullptr;
}

QDate reminderDate(const QDate &today, int days)
{
    // Plain day arithmetic: "rappel 10 ans" adds 3650 days, which ends two or three days before
    // the same calendar date ten years on because of leap days.
    return today.addDays(days);
}

QStringList vaccinationLines(const VaccinationItem &item, const QDate &today)
{
    QStringList lines{toQString(item.firstLine)};
    // The label is joined to the date with no space between them. Items with an empty label
    // (Monovax, RORVax, Vaxigrip) give a single line, and their day count of 0 is never used.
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
    VaccinationAct act;
    act.date = today;
    act.what = toQString(item.firstLine);
    // The valences come from the group's name, not from a calendar rule; the act's rule and dose
    // are left at their defaults.
    act.valences = groupValences(toQString(item.group));
    act.givenBy = data::operatingSystemUser();
    // The file number the act is filed under; it throws when no patient is open, before anything
    // is written.
    const double patient = tables.currentPatient().requireOpen();
    // Commit is reached only after both the act and the memo lines are written, so an exception
    // from either step stops before commit.
    data::WriteTransaction tx(tables.database());
    insertAct(tables.database(), patient, act);
    // The heading test and the lines go against the stored text in one write, so a heading another
    // workstation has just added is not doubled.
    notes::appendUnderDateHeading(tables.ttt(), fields::Vaccinations, date, lines);
    tx.commit();
}

QString dueItemLine(const DueItem &item, const QString &batch)
{
    QString line = item.rule->label;
    // A series of several doses writes its position, e.g. dose 2 of a three-dose rule with batch
    // "X" gives "label : dose 2 sur 3, lot X". Dose 0 is a booster and writes " : rappel", except
    // for autumn rules. Dose 1 of a single-dose rule adds nothing.
    if (item.dose > 0 && item.rule->doses.size() > 1)
        line += QStringLiteral(" : dose %1 sur %2").arg(item.dose).arg(item.rule->doses.size());
    else if (item.dose == 0 && !item.rule->autumn)
        line += QStringLiteral(" : rappel");
    if (!batch.isEmpty())
        line += QStringLiteral(", lot %1").arg(batch);
    return line;
}

void recordDueItem(patients::PracticeTables &tables, const DueItem &item, const QString &batch,
                   const platform::Clock &clock)
{
    const double patient = tables.currentPatient().requireOpen();
    const QDate today = clock.today();
    VaccinationAct act;
    act.date = today;
    act.what = item.rule->label;
    act.valences = item.rule->valences;
    act.rule = item.rule->code;
    act.dose = item.dose;
    // Trimmed once here. The memo line below is built from this trimmed value, so the table and
    // the memo show the same batch.
    act.batch = batch.trimmed();
    act.givenBy = data::operatingSystemUser();
    data::WriteTransaction tx(tables.database());
    insertAct(tables.database(), patient, act);
    notes::appendUnderDateHeading(tables.ttt(), fields::Vaccinations, platform::shortDate(today),
                                  {dueItemLine(item, act.batch)});
    tx.commit();
}

void recordRiskMark(patients::PracticeTables &tables, const CalendarRule &rule, const platform::Clock &clock)
{
    const double patient = tables.currentPatient().requireOpen();
    VaccinationAct act;
    act.date = clock.today();
    act.what = QStringLiteral("Facteur de risque : %1").arg(rule.label);
    // The mark is the act's only valence, so the act matches the rule's `mark` and no vaccine
    // valence.
    act.valences = {rule.mark};
    act.rule = rule.code;
    act.givenBy = data::operatingSystemUser();
    data::WriteTransaction tx(tables.database());
    insertAct(tables.database(), patient, act);
    notes::appendUnderDateHeading(tables.ttt(), fields::Vaccinations, platform::shortDate(act.date),
                                  {QStringLiteral("Facteur de risque noté : %1").arg(rule.label)});
    tx.commit();
}

PatientFacts currentPatientFacts(patients::PracticeTables &tables)
{
    PatientFacts facts;
    // With no patient open the facts stay default: no birth date, default sex, no acts.
    if (!tables.currentPatient().isOpen())
        return facts;
    const patients::PatientIdentity id = tables.currentPatient().identity();
    facts.birth = birthDateFrom(id.jour, id.mois, id.annee);
    facts.sex = sexFromText(id.sexe);
    QList<DoneAct> stored;
    for (const VaccinationAct &a : storedActs(tables.database(), id.fileNumber))
        stored << doneAct(a);
    // Done before the Vaccinations text is read on the next line, so that read sees what the flush
    // puts into the table.
    tables.ttt().flushEditors();
    // Both sources go into one list: acts from the acts table, and acts read back from the memo's
    // text.
    facts.acts = mergeActs(stored, actsFromMemo(tables.ttt().text(fields::Vaccinations)));
    return facts;
}

} // namespace praxo::followup
