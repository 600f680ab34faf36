// The practice's recall list over 100,000 patients (target: under 2 s): identities of every age, two acts
// each on average, and a vaccinations memo in the older form for one patient in three. Prints the median of
// five runs and the rows found. Runs on SQLite. Usage: bench_recalls [--patients N]
#include "data/Database.h"
#include "followup/FollowupTables.h"
#include "followup/RecallList.h"
#include "followup/VaccinationActs.h"
#include "followup/VaccinationCalendar.h"
#include "patients/PracticeSchema.h"
#include "platform/FrenchFormat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

using namespace praxo;

namespace {

QTextStream out(stdout);

// Writes, in one transaction, an identity for each patient from 1 to `patients`. Each patient also
// gets 0 to 4 acts, and every third one a vaccinations memo. The fixed seed gives the same
// practice on every run.
void fill(data::Database &db, int patients, const QDate &today)
{
    using data::Database;
    QRandomGenerator random(20251217);
    data::WriteTransaction tx(db);
    QSqlQuery id = db.query();
    // The nine column names are quoted and inserted into the statement in the same order as the
    // values bound below.
    id.prepare(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(Database::quote(patients::tables::Donnees), Database::quote(patients::FileNumber),
                 Database::quote(patients::fields::Nom), Database::quote(patients::fields::Prenom),
                 Database::quote(patients::fields::NomPrenom), Database::quote(patients::fields::Jour),
                 Database::quote(patients::fields::Mois), Database::quote(patients::fields::Annee))
            .arg(Database::quote(patients::fields::Sexe)));
    QSqlQuery act = db.query();
    act.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                    .arg(Database::quote(patients::tables::Actes), Database::quote(patients::FileNumber),
                         Database::quote(followup::actFields::Date),
                         Database::quote(followup::actFields::Acte),
                         Database::quote(followup::actFields::Valences)));
    QSqlQuery ttt = db.query();
    ttt.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                    .arg(Database::quote(patients::tables::Ttt), Database::quote(patients::FileNumber),
                         Database::quote(followup::fields::Vaccinations)));
    // Each act gets one of these kinds at random.
    const QStringList kinds{u"T"_qs,        u"Grippe"_qs, u"Mammographie"_qs, u"Colorectal"_qs,
                            u"D;T;Ca;P"_qs, u"Pneumo"_qs, u"Cytologie"_qs,    u"ROR"_qs};
    for (int n = 1; n <= patients; ++n) {
        // Birth dates fall between today and about 95 years earlier, so every age group is
        // present.
        const QDate birth = today.addDays(-qint64(random.bounded(95 * 365)));
        id.addBindValue(double(n));
        id.addBindValue(QStringLiteral("NOM%1").arg(n));
        id.addBindValue(QStringLiteral("Prénom"));
        id.addBindValue(QStringLiteral("NOM%1 Prénom").arg(n));
        id.addBindValue(birth.day());
        id.addBindValue(birth.month());
        id.addBindValue(birth.year());
        id.addBindValue(random.bounded(2) ? QStringLiteral("Feminin") : QStringLiteral("Masculin"));
        db.exec(id);
        // bounded(5) gives 0 to 4 acts, two on average.
        const int acts = int(random.bounded(5));
        for (int a = 0; a < acts; ++a) {
            // Act dates fall between birth and today. qMax keeps the range at least one day when
            // birth is today, because bounded(0) is not allowed.
            const QDate on = birth.addDays(random.bounded(qMax<qint64>(1, birth.daysTo(today))));
            act.addBindValue(double(n));
            act.addBindValue(on.toString(Qt::ISODate));
            act.addBindValue(QStringLiteral("acte"));
            act.addBindValue(kinds.at(int(random.bounded(qsizetype(kinds.size())))));
            db.exec(act);
        }
        // Patients whose number is a multiple of 3 get a memo. It holds one date and a next-recall
        // date ten years after it, both in short French format.
        if (n % 3 == 0) {
            const QDate on = birth.addDays(random.bounded(qMax<qint64>(1, birth.daysTo(today))));
            ttt.addBindValue(double(n));
            ttt.addBindValue(QStringLiteral("Notes d'enfance\r\n\r\n%1\r\n\r\nTetavax: rappel 10 ans\r\n"
                                            "Prochain rappel le:%2\r\nRORVax:1 injection\r\n")
                                 .arg(platform::shortDate(on), platform::shortDate(on.addYears(10))));
            db.exec(ttt);
        }
    }
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int patients = 100000;
    const QStringList args = app.arguments();
    // "--patients N" changes the size of the practice. The value is taken with toInt() without any
    // further check.
    if (const qsizetype i = args.indexOf(u"--patients"_qs); i >= 0 && i + 1 < args.size())
        patients = args.at(i + 1).toInt();
    QTemporaryDir dir;
    data::Database db(data::DatabaseUrl::parse(u"sqlite:"_qs + dir.filePath(u"recalls.sqlite"_qs)));
    db.createSchema(patients::practiceTables());
    // A fixed today makes the ages, the overdue recalls and the row count the same on every run.
    const QDate today(2026, 12, 17);
    QElapsedTimer timer;
    timer.start();
    fill(db, patients, today);
    out << "practice of " << patients << " patients generated in " << timer.elapsed() << " ms" << Qt::endl;

    const followup::VaccinationCalendar calendar = followup::VaccinationCalendar::builtIn();
    QList<qint64> times;
    qsizetype rows = 0;
    // Five runs, so after sorting, times.at(2) is the median. The row count reported comes from
    // the last run.
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        rows = followup::overdueRecalls(db, calendar, today).size();
        times << timer.elapsed();
    }
    std::sort(times.begin(), times.end());
    out << "recall list: " << rows << " overdue items, median " << times.at(2) << " ms (min " << times.first()
        << ", max " << times.last() << "), target < 2000 ms" << Qt::endl;
    return 0;
}
