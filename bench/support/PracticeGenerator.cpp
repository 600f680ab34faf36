// The generated practice: identities, per-patient records, dated notes of plausible French lines.
#include "PracticeGenerator.h"

#include "data/Database.h"
#include "data/SortKey.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"

#include <QDate>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>
#include <random>

namespace praxo::bench {
namespace {

// Surnames, first names and note phrases are drawn at random. The accented ones make the text
// carry non-ASCII characters.
const QStringList surnames{QStringLiteral("MARTIN"), QStringLiteral("BERNARD"), QStringLiteral("DUBOIS"),
                           QStringLiteral("THOMAS"), QStringLiteral("ROBERT"),  QStringLiteral("RICHARD"),
                           QStringLiteral("PETIT"),  QStringLiteral("DURAND"),  QStringLiteral("LEFÈVRE"),
                           QStringLiteral("MOREAU"), QStringLiteral("GARNIER"), QStringLiteral("FRANÇOIS")};
const QStringList firstNames{QStringLiteral("Louis"),  QStringLiteral("Jeanne"), QStringLiteral("Zoé"),
                             QStringLiteral("Hélène"), QStringLiteral("Paul"),   QStringLiteral("Anaïs")};
const QStringList phrases{
    QStringLiteral("Toux sèche depuis 5 jours, apyrexie, auscultation pulmonaire normale."),
    QStringLiteral("TA 13/8, pouls 72, poids stable. Renouvellement du traitement."),
    QStringLiteral("Douleurs lombaires mécaniques, pas de signe neurologique. Repos, antalgiques."),
    QStringLiteral("Angine érythémateuse, TDR négatif : traitement symptomatique."),
    QStringLiteral("Bilan biologique : HbA1c 6,8 %, cholestérol LDL 1,1 g/l, créatinine normale."),
    QStringLiteral("Vaccination grippe saisonnière faite ce jour, lot noté au carnet."),
    QStringLiteral("Céphalées de tension, examen neurologique normal, conseils d'hygiène de vie."),
    QStringLiteral("Certificat de non contre-indication au sport remis."),
};

// Appends dated entries until the text holds at least `bytes` characters, counted as QString
// units, not encoded bytes. The last entry may run past the target.
QString notes(std::mt19937 &rng, qint64 bytes, int years)
{
    QString text;
    // The extra 200 leaves room for the final entry that overshoots the target.
    text.reserve(int(bytes) + 200);
    const QDate start = QDate::currentDate().addYears(-years);
    // `span` is the number of days from `years` years ago to today.
    const int span = int(start.daysTo(QDate::currentDate()));
    std::uniform_int_distribution<int> phrase(0, int(phrases.size()) - 1);
    int day = 0;
    while (text.size() < bytes) {
        // Each entry moves 1 to 90 days later. The date is capped at today, so once the span is
        // used up, every further entry is dated today.
        day = qMin(span, day + int(rng() % 90) + 1);
        text += start.addDays(day).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" : ");
        // Each entry holds 1 to 3 random phrases.
        for (int i = 0, n = int(rng() % 3) + 1; i < n; ++i)
            text += phrases[phrase(rng)] + QLatin1Char(' ');
        text += QStringLiteral("\r\n"); // as the notes boxes store their lines
    }
    return text;
}

// Inserts the fields given, and the sort column of those that have one, as the table layer would write it.
struct Inserter
{
    QSqlQuery query;
    QList<bool> sorted;

    Inserter(data::Database &db, const QString &table, const QStringList &fields) : query(db.query())
    {
        const data::TableDef &def = patients::practiceTable(table);
        QStringList cols, marks;
        for (const QString &f : fields) {
            cols << data::Database::quote(f);
            marks << QStringLiteral("?");
            // One flag is kept per field, in field order, so insert knows which values need a sort
            // key bound right after them.
            sorted << def.hasSortColumn(f);
            if (sorted.last()) {
                cols << data::Database::quote(data::sortColumn(f));
                marks << QStringLiteral("?");
            }
        }
        // For example, fields {Nom, Année} with only Nom sorted give the columns Nom, Nom's sort
        // column, Année, and three placeholders.
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(data::Database::quote(table), cols.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", "))));
    }

    // Values must come in the order of the fields given to the constructor. A value past the flags
    // gets no sort key, because QList::value returns false out of range.
    void insert(data::Database &db, const QVariantList &values)
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            query.addBindValue(values[i]);
            if (sorted.value(i))
                query.addBindValue(data::sortKey(values[i].toString()));
        }
        db.exec(query);
    }
};

// The size of one patient's notes over twenty years: most files are short (median about 8 KB), one in a
// hundred is a long-followed patient's of 500 KB to 2 MB. The mean is about 22 KB.
qint64 drawNotesSize(std::mt19937 &rng)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // For one patient in a hundred, the size is 500 KB × 4^u with u in [0, 1), so 500 KB up to
    // just under 2000 KB.
    if (unit(rng) < 0.01)
        return qint64(500.0 * 1024 * std::pow(4.0, unit(rng)));
    // The lognormal's median is e^log(8192), which is 8 KB. The cap at 480 KB keeps the usual
    // files below the long ones.
    std::lognormal_distribution<double> usual(std::log(8192.0), 0.8);
    return qint64(std::min(usual(rng), 480.0 * 1024));
}

// The lognormal's mean is 8192 × e^0.32 ≈ 11.3 KB. The long files add 1 % × 500 KB × 3 / ln 4 ≈
// 10.8 KB. That totals about 22 KB.
const double MeanNotesSize = 22.0 * 1024;

// A measurement series: a date line, CR, a value, CR, at each visit that took the measure.
QString series(std::mt19937 &rng, int entries, int years, double base, double spread)
{
    QString text;
    const QDate start = QDate::currentDate().addYears(-years);
    const int span = int(start.daysTo(QDate::currentDate()));
    std::normal_distribution<double> value(base, spread);
    for (int i = 0; i < entries; ++i) {
        // Entries are spread evenly over the span. With 3 entries over 7305 days, they fall on
        // days 0, 2435 and 4870.
        text += start.addDays(span * i / qMax(1, entries)).toString(QStringLiteral("dd/MM/yyyy"));
        text += QLatin1Char('\r');
        text += QString::number(value(rng), 'f', 0);
        text += QLatin1Char('\r');
    }
    return text;
}

} // namespace

GeneratedPractice generatePractice(data::Database &db, const PracticeScale &scale,
                                   const std::function<void(int)> &progress)
{
    namespace t = patients::tables;
    db.createSchema(patients::practiceTables());
    // The same seed gives the same sequence of draws. The dates still count back from the current
    // day.
    std::mt19937 rng(scale.seed);
    const QString number = patients::FileNumber;
    Inserter who(db, t::Donnees,
                 {QStringLiteral("NomPrénom"), QStringLiteral("Nom"), QStringLiteral("Prénom"), number,
                  QStringLiteral("Année"), QStringLiteral("Adresse")});
    Inserter consult(db, t::Consult, {number, QStringLiteral("Nomprénom"), QStringLiteral("Consultation")});
    Inserter arch(db, t::Arch, {number, QStringLiteral("Nomprénom"), QStringLiteral("Consultation")});
    Inserter ante(db, t::Ante, {number, QStringLiteral("Antécédents médicaux")});
    Inserter ttt(db, t::Ttt, {number, QStringLiteral("Traitement général")});
    Inserter stat(db, t::Stat,
                  {number, QStringLiteral("Poids"), QStringLiteral("Taille"), QStringLiteral("Max"),
                   QStringLiteral("Min")});
    GeneratedPractice made;
    // Sizes are drawn from the distribution, then scaled so that the whole comes to about `memoBytes`.
    const double factor = double(scale.memoBytes) / (double(qMax(1, scale.patients)) * MeanNotesSize);
    const int batch = 500;
    for (int p = 1; p <= scale.patients; ++p) {
        // Patients go in by transactions of 500, opened at patients 1, 501, 1001…. With 1200
        // patients, the commits fall at 500, 1000 and 1200.
        if ((p - 1) % batch == 0)
            db.beginWrite();
        // The suffix p % 997, with a random surname, varies the names. Numbers repeat only every
        // 997 patients.
        const QString nom = surnames[int(rng() % surnames.size())] + QString::number(p % 997);
        const QString prenom = firstNames[int(rng() % firstNames.size())];
        const QString nomPrenom = nom + QLatin1Char(' ') + prenom;
        // The file number is the patient's index as a double. The birth year is 1930 to 2019.
        who.insert(db, {nomPrenom, nom, prenom, double(p), 1930.0 + double(rng() % 90),
                        QStringLiteral("%1, rue de la République\r\n75011 Paris").arg(p % 200)});
        // The first patient is the long-followed one every benchmark opens: a megabyte of notes of the
        // day and as much archived.
        const qint64 size = p == 1 ? 0 : qint64(double(drawNotesSize(rng)) * factor);
        // Three fifths of the drawn size go to the current notes and the rest to the archive. For
        // example, 10 000 gives 6000 and 4000. Patient 1 gets firstPatientNotes for each.
        const qint64 current = p == 1 ? scale.firstPatientNotes : size * 3 / 5;
        const qint64 archived = p == 1 ? scale.firstPatientNotes : size - current;
        // Each text is asked for at least 100 characters, so no record is left without notes.
        const QString text = notes(rng, qMax<qint64>(100, current), scale.years);
        const QString old = notes(rng, qMax<qint64>(100, archived), scale.years);
        // The total counts UTF-8 bytes actually written, so accents and overshoot make it exceed
        // the requested sizes.
        made.memoBytes += text.toUtf8().size() + old.toUtf8().size();
        consult.insert(db, {double(p), nomPrenom, text});
        arch.insert(db, {double(p), nomPrenom, old});
        ante.insert(db, {double(p), QStringLiteral("Appendicectomie 1998\r\nHTA depuis 2010")});
        ttt.insert(db, {double(p), QStringLiteral("AMLODIPINE 5 mg : 1 cp le matin")});
        // Weight and pressures at about one visit in three, height now and then.
        const int visits = int(qMin<qint64>(400, text.size() / 300 + 1));
        stat.insert(db,
                    {double(p), series(rng, visits, scale.years, 72, 9), series(rng, 3, scale.years, 168, 8),
                     series(rng, visits, scale.years, 130, 12), series(rng, visits, scale.years, 80, 8)});
        if (p % batch == 0 || p == scale.patients) {
            db.commit();
            if (progress)
                progress(p);
        }
        ++made.patients;
    }
    db.beginWrite();
    // The counter table gets one row holding the patient count, which is the highest file number
    // given here.
    db.exec(QStringLiteral("INSERT INTO \"NUMERO\" (\"N°Dossier\") VALUES (%1)").arg(scale.patients));
    db.commit();
    // ANALYZE refreshes the planner's statistics after the bulk load.
    db.exec(QStringLiteral("ANALYZE"));
    return made;
}

PracticeScale scaleFromArguments(const QStringList &arguments, PracticeScale scale)
{
    // Flags are read in pairs. A flag given as the last argument has no value and is ignored. A
    // non-numeric value gives 0.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--patients"))
            scale.patients = arguments[i + 1].toInt();
        if (arguments[i] == QLatin1String("--memo-mb"))
            scale.memoBytes = arguments[i + 1].toLongLong() << 20;
    }
    return scale;
}

QString postgresBenchUrl(const QString &serverUrl, int patients)
{
    data::DatabaseUrl url = data::DatabaseUrl::parse(serverUrl);
    // Any other engine stops the program through qFatal.
    if (url.engine != data::Engine::PostgreSQL)
        qFatal("not a PostgreSQL URL: %s", qPrintable(serverUrl));
    const QString name = QStringLiteral("praxo_bench_%1").arg(patients);
    data::Database server(url);
    QSqlQuery q(server.connection());
    // The name is bound, not spliced, when checking whether the database exists. It is created
    // only when the lookup returns no row.
    q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
    q.addBindValue(name);
    server.exec(q);
    if (!q.next())
        server.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                        .arg(data::Database::quote(name)));
    url.dbName = name;
    return url.toString();
}

} // namespace praxo::bench
