// The recall list over the whole practice.
#include "RecallList.h"

#include "DueItems.h"
#include "FollowupTables.h"
#include "VaccinationActs.h"
#include "Vaccinations.h"
#include "data/Database.h"
#include "data/FieldValue.h"
#include "patients/PracticeSchema.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/SystemWords.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace praxo::followup {

namespace {

using data::Database;

// The part of a patient's identity record that the recall list needs, keyed by file number.
struct Identity
{
    QString name;
    QDate birth;
    Sex sex = Sex::Unknown;
};

// File numbers come back as doubles. Rounding them gives one integer key for the same file in all
// three tables.
qint64 keyOf(const QVariant &number)
{
    return qRound64(number.toDouble());
}

// The rows are read once, front to back, so the query is made forward-only.
QSqlQuery select(Database &db, const QString &sql)
{
    QSqlQuery q = db.query();
    q.setForwardOnly(true);
    q.prepare(sql);
    db.exec(q);
    return q;
}

// A cell as a spreadsheet takes it: quoted when it holds a separator, a quote or a line break, and never
// read as a formula (a name typed "=..." would otherwise run in the doctor's spreadsheet).
QString csvCell(QString text)
{
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return text;
}

} // namespace

// The identity, act and memo maps are all keyed by the rounded file number. Only patients in the
// identity map are walked, in name order, so acts whose file has no identity are never used.
QList<RecallRow> overdueRecalls(Database &db, const VaccinationCalendar &calendar, const QDate &day)
{
    const auto q = [](const QString &n) { return Database::quote(n); };
    const QString number = q(patients::FileNumber);

    QHash<qint64, Identity> identities;
    {
        QSqlQuery rows = select(db, QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7 FROM %8")
                                        .arg(number, q(patients::fields::Nom), q(patients::fields::Prenom),
                                             q(patients::fields::Jour), q(patients::fields::Mois),
                                             q(patients::fields::Annee), q(patients::fields::Sexe))
                                        .arg(q(patients::tables::Donnees)));
        while (rows.next()) {
            const QDate birth = birthDateFrom(rows.value(3), rows.value(4), rows.value(5));
            // A patient without a full, valid birth date is left out of the list entirely,
            // whatever acts are on file.
            if (!birth.isValid())
                continue;
            identities.insert(keyOf(rows.value(0)),
                              {rows.value(1).toString() + u' ' + rows.value(2).toString(), birth,
                               sexFromText(rows.value(6).toString())});
        }
    }

    QHash<qint64, QList<DoneAct>> stored;
    {
        const data::TableDef &def = patients::practiceTable(patients::tables::Actes);
        // The act's date is read through its field definition, so storedValue() can turn the
        // stored form into a date.
        const data::FieldDef &dateField = def.fields.at(def.indexOf(actFields::Date));
        QSqlQuery rows =
            select(db, QStringLiteral("SELECT %1, %2, %3 FROM %4")
                           .arg(number, q(actFields::Date), q(actFields::Valences), q(def.name)));
        // A practice writes a few dozen kinds of act: each list of valences is split once and shared.
        QHash<QString, QStringList> split;
        while (rows.next()) {
            const QString text = rows.value(2).toString();
            auto it = split.constFind(text);
            if (it == split.cend())
                it = split.insert(text, splitValences(text));
            // The key is the raw valence text: two acts written with the same text share one split
            // list.
            stored[keyOf(rows.value(0))]
                << DoneAct{data::storedValue(dateField, rows.value(1)).toDate(), *it};
        }
    }

    QHash<qint64, QList<DoneAct>> fromMemo;
    {
        // Empty memos are filtered in SQL, and memos that yield no act are not inserted, so a
        // missing key means no memo acts.
        QSqlQuery rows = select(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL AND %2 <> ''")
                                        .arg(number, q(fields::Vaccinations), q(patients::tables::Ttt)));
        while (rows.next())
            if (QList<DoneAct> acts = actsFromMemo(rows.value(1).toString()); !acts.isEmpty())
                fromMemo.insert(keyOf(rows.value(0)), acts);
    }

    // By name as a French reader sorts them (accents, letter case), each key made once per patient.
    struct Order
    {
        QCollatorSortKey key;
        qint64 number;
    };
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    std::vector<Order> order;
    order.reserve(std::size_t(identities.size()));
    for (auto it = identities.cbegin(); it != identities.cend(); ++it)
        order.push_back({collator.sortKey(it->name), it.key()});
    // Two patients with the same collated name are ordered by file number, so the list comes out
    // in the same order on every run.
    std::sort(order.begin(), order.end(), [](const Order &a, const Order &b) {
        if (const int c = a.key.compare(b.key); c != 0)
            return c < 0;
        return a.number < b.number;
    });

    // The due items see the requested day as today, not the machine's clock. This lets a list be
    // drawn for any day.
    const platform::FixedClock clock{QDateTime(day, QTime(12, 0))};
    const DueItems due(calendar, clock);
    QList<RecallRow> list;
    for (const Order &o : order) {
        // Each key in order came from identities, so operator[] finds an existing entry and
        // inserts nothing.
        const Identity &who = identities[o.number];
        const PatientFacts facts{who.birth, who.sex,
                                 mergeActs(stored.value(o.number), fromMemo.value(o.number))};
        QString age;
        // Oldest first within a patient, as the due items come.
        for (const DueItem &item : due.on(facts, day))
            if (item.overdue) {
                // The age is worked out at most once per patient, and only for patients who have
                // an overdue item.
                if (age.isEmpty())
                    age = ageText(who.birth, day);
                list << RecallRow{double(o.number), who.name,      who.birth,  age,
                                  item.label(),     item.dueSince, item.reason};
            }
    }
    return list;
}

QByteArray recallCsv(const QList<RecallRow> &rows)
{
    QString text = QStringLiteral("N° de dossier;Nom;Âge;À faire;Dû depuis;Pourquoi\r\n");
    for (const RecallRow &r : rows)
        text +=
            QStringList{
                QString::number(qint64(r.fileNumber)), csvCell(r.name),  csvCell(r.age), csvCell(r.item),
                platform::shortDate(r.dueSince),       csvCell(r.reason)}
                .join(u';') +
            QStringLiteral("\r\n");
    // The byte-order mark is prepended to the whole text, header line included.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeRecallCsv(const QString &path, const QList<RecallRow> &rows, QString *error)
{
    QSaveFile file(path);
    // If open or write fails, commit() is not reached and QSaveFile discards the temporary file,
    // so the target stays as it was. error must not be null, since it is written on failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(recallCsv(rows)) < 0 || !file.commit()) {
        *error = QStringLiteral("%1 : écriture impossible (%2)").arg(path, platform::fileErrorText(file));
        return false;
    }
    return true;
}

int runRecallCommand(Database &db, const VaccinationCalendar &calendar, const QDate &day,
                     const QString &csvPath, QTextStream &out)
{
    const QList<RecallRow> rows = overdueRecalls(db, calendar, day);
    // Rows repeat a patient once per overdue item. The set counts distinct file numbers for the
    // summary line.
    QSet<qint64> patients;
    for (const RecallRow &r : rows) {
        patients.insert(qint64(r.fileNumber));
        out << QStringLiteral("%1 (dossier %2), %3 : %4, dû depuis le %5\n")
                   .arg(r.name)
                   .arg(qint64(r.fileNumber))
                   .arg(r.age, r.item, platform::shortDate(r.dueSince));
    }
    out << QStringLiteral(
               "Rappels dus au %1 : %2 patient(s), %3 acte(s) en retard (calendrier « %4 », %5).\n")
               .arg(platform::shortDate(day))
               .arg(patients.size())
               .arg(rows.size())
               .arg(calendar.title(), calendar.edition());
    // Without a CSV path the console list is the whole result and the command succeeds.
    if (csvPath.isEmpty())
        return 0;
    QString error;
    if (!writeRecallCsv(csvPath, rows, &error)) {
        out << error << '\n';
        // Exit status 1 tells the caller the file could not be written. The list has already been
        // printed.
        return 1;
    }
    out << QStringLiteral("Liste écrite dans %1.\n").arg(csvPath);
    return 0;
}

} // namespace praxo::followup
