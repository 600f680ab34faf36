// Acts written and read, and the older memo lines read as acts.
#include "VaccinationActs.h"

#include "FollowupTables.h"
#include "Vaccinations.h"
#include "data/Database.h"
#include "data/FieldValue.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "platform/FrenchFormat.h"

#include <QSqlQuery>
#include <algorithm>

namespace praxo::followup {

namespace {

// Pairs a radio group's name with its valences kept as one semicolon-separated text, which
// groupValences splits when it is looked up.
struct GroupValences
{
    std::u16string_view group;
    std::u16string_view valences;
};

// What each of the tab's items gave: the vaccine's valences, or the examination.
constexpr GroupValences groupValenceRows[] = {
    {u"Pentacoq", u"D;T;Ca;P;Hib"}, {u"Monovax", u"BCG"}, {u"RORVax", u"ROR"},
    {u"Vaxigrip", u"Grippe"},       {u"Tetavax", u"T"},   {u"mammo", u"Mammographie"},
};

// Stores empty text as the field's typed null rather than as an empty string, so an act that
// answers no calendar rule has a null rule code.
QVariant orNull(const QString &text, const data::FieldDef &f)
{
    return text.isEmpty() ? data::typedNull(f) : QVariant(text);
}

} // namespace

// Scans the table in order for an exact, case-sensitive name match. The result goes through
// splitValences, so it comes back trimmed, lowercased and deduplicated: "Pentacoq" gives d, t, ca,
// p, hib.
QStringList groupValences(QStringView group)
{
    for (const GroupValences &g : groupValenceRows)
        if (toView(group) == g.group)
            return splitValences(toQString(g.valences));
    return {};
}

// Writes one row per call. Empty texts, a dose of zero or less and an invalid expiry date are left
// unset rather than written.
void insertAct(data::Database &db, double patient, const VaccinationAct &act)
{
    const data::TableDef &def = patients::practiceTable(patients::tables::Actes);
    data::Table table(db, def);
    table.open();
    table.insert();
    table.setValue(patients::FileNumber, patient);
    table.setValue(actFields::Date, act.date);
    table.setValue(actFields::Acte, act.what);
    // Joined with ';' so that storedActs can read the list back through splitValences.
    table.setValue(actFields::Valences, act.valences.join(u';'));
    table.setValue(actFields::Regle, orNull(act.rule, def.fields.at(def.indexOf(actFields::Regle))));
    if (act.dose > 0)
        table.setValue(actFields::Dose, act.dose);
    auto text = [&](const QString &field, const QString &value) {
        if (!value.isEmpty())
            table.setValue(field, value);
    };
    text(actFields::Lot, act.batch);
    if (act.expiry.isValid())
        table.setValue(actFields::Peremption, act.expiry);
    text(actFields::Voie, act.route);
    text(actFields::Site, act.site);
    text(actFields::FaitPar, act.givenBy);
    text(actFields::Remarque, act.remark);
    table.post();
}

QList<VaccinationAct> storedActs(data::Database &db, double patient)
{
    using data::Database;
    const data::TableDef &def = patients::practiceTable(patients::tables::Actes);
    const QStringList names{actFields::Date, actFields::Acte,    actFields::Valences,   actFields::Regle,
                            actFields::Dose, actFields::Lot,     actFields::Peremption, actFields::Voie,
                            actFields::Site, actFields::FaitPar, actFields::Remarque};
    QStringList quoted;
    for (const QString &n : names)
        quoted << Database::quote(n);
    QSqlQuery q = db.query();
    // Ties on the same date are ordered by the id column.
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4, %5")
                  .arg(quoted.join(QStringLiteral(", ")), Database::quote(def.name),
                       Database::quote(patients::FileNumber), Database::quote(actFields::Date),
                       Database::quote(data::idColumn())));
    q.addBindValue(patient);
    db.exec(q);
    QList<VaccinationAct> acts;
    // Reads column i through its field definition, looked up by position in names. The indexes 0
    // to 10 used below must follow the order of names.
    auto value = [&](int i) {
        return data::storedValue(def.fields.at(def.indexOf(names.at(i))), q.value(i));
    };
    while (q.next()) {
        VaccinationAct a;
        a.date = value(0).toDate();
        a.what = value(1).toString();
        a.valences = splitValences(value(2).toString());
        a.rule = value(3).toString();
        // A null dose reads as 0, which is the value for an act that is not one of a series.
        a.dose = value(4).toInt();
        a.batch = value(5).toString();
        a.expiry = value(6).toDate();
        a.route = value(7).toString();
        a.site = value(8).toString();
        a.givenBy = value(9).toString();
        a.remark = value(10).toString();
        acts << a;
    }
    return acts;
}

QList<DoneAct> actsFromMemo(const QString &memo)
{
    // The first words each item writes, up to its colon ("Pentacoq:", "MonoVax:"), or its whole line.
    struct Form
    {
        QString start;
        bool wholeLine;
        QStringList valences;
    };
    // Built once, on the first call. The prefix is the group's first item's first line up to and
    // including its colon; a line with no colon must match whole. A group with no items gives no
    // form.
    static const QList<Form> forms = [] {
        QList<Form> f;
        for (const VaccinationGroup &g : vaccinationGroups) {
            const VaccinationItem *first = vaccinationItemsOf(g.name).value(0);
            if (!first)
                continue;
            const QString line = toQString(first->firstLine);
            const qsizetype colon = line.indexOf(u':');
            f << Form{colon < 0 ? line : line.left(colon + 1), colon < 0, groupValences(toQString(g.name))};
        }
        return f;
    }();
    QList<DoneAct> acts;
    QDate date;
    // Memos typed elsewhere may break lines with a lone CR or LF.
    const QString text = QString(memo).replace(u'\r', u'\n');
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Only short lines that start with a digit are tried as dates, e.g. "12/03/2025" (10
        // characters). A line that fails to parse as a date falls through and is matched against
        // the forms.
        if (line.size() <= 10 && line.front().isDigit()) {
            if (const QDate d = platform::parseShortDate(line.toString()); d.isValid()) {
                date = d;
                continue;
            }
        }
        // Lines before the first date line are skipped.
        if (!date.isValid())
            continue;
        // Matching ignores case, and the first form that matches wins, so a line gives at most one
        // act.
        for (const Form &f : forms)
            if (f.wholeLine ? line.compare(f.start, Qt::CaseInsensitive) == 0
                            : line.startsWith(f.start, Qt::CaseInsensitive)) {
                acts << DoneAct{date, f.valences};
                break;
            }
    }
    return acts;
}

DoneAct doneAct(const VaccinationAct &act)
{
    return {act.date, act.valences};
}

// Each memo act is compared only with the stored acts, not with earlier memo acts, so two
// identical memo lines are both kept. The valence lists must be equal in the same order.
QList<DoneAct> mergeActs(const QList<DoneAct> &stored, const QList<DoneAct> &fromMemo)
{
    QList<DoneAct> all = stored;
    for (const DoneAct &m : fromMemo)
        if (std::none_of(stored.begin(), stored.end(),
                         [&](const DoneAct &s) { return s.date == m.date && s.valences == m.valences; }))
            all << m;
    return all;
}

} // namespace praxo::followup
