// Patient file on a practice of 1,000,000 patients: a keystroke of the search dialog and Page Down in the
// main window, each beside the bare indexed SQL query that makes the same seek; then, given a PostgreSQL
// server, the same two measures on a copy of that practice over loopback, and each engine's figure beside
// the other's.
// Usage: bench_patients [PRACTICE.sqlite [PATIENTS [POSTGRES_URL]]]
//   The SQLite practice is built once and kept for later runs. POSTGRES_URL (default: $PRAXO_BENCH_PG_URL,
//   else $PRAXO_TEST_PG_URL) names a database on the server; the copy goes into the database
//   "praxo_bench_<PATIENTS>" beside it, created and filled once with praxo32's own copy, then kept.
#include "PracticeGenerator.h"
#include "SampleStats.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DatabaseCopy.h"
#include "data/SortKey.h"
#include "data/Table.h"
#include "patients/PatientFile.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "patients/ui/IdentityPanel.h"
#include "patients/ui/TRechercher.h"
#include "platform/Clock.h"
#include "platform/Launcher.h"
#include "platform/ScriptedPrompter.h"
#include "shell/ui/TPraxo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTextStream>
#include <QtTest>
#include <algorithm>
#include <random>

using namespace praxo;

namespace {

// Shared by every measure below; the flushes between phases push each report out before the next
// long run starts.
QTextStream out(stdout);

// Both calls do nothing, so the main window under test can neither start a program nor open a
// document while it is timed.
class NoLauncher final : public platform::Launcher
{
public:
    void launchProgram(const QString &, const QString &, const QString &) override {}
    void openDocument(const QString &) override {}
};

using bench::median;
using bench::percentile;

// Surnames of two or three syllables (tens of thousands of distinct ones, some accented) and common first
// names, so nearest matches land among namesakes as in a real practice.
struct Names
{
    // A fixed seed makes each build draw the same sequence of names and sexes for the same patient
    // count.
    std::mt19937 rng{20260101};
    QStringList onsets{u"B"_qs,  u"C"_qs,  u"D"_qs,  u"F"_qs, u"G"_qs, u"L"_qs, u"M"_qs,
                       u"N"_qs,  u"P"_qs,  u"R"_qs,  u"S"_qs, u"T"_qs, u"V"_qs, u"CH"_qs,
                       u"BR"_qs, u"GR"_qs, u"TR"_qs, u"J"_qs, u"H"_qs};
    QStringList vowels{u"A"_qs,  u"E"_qs,  u"I"_qs,  u"O"_qs, u"U"_qs,
                       u"OU"_qs, u"AI"_qs, u"AU"_qs, u"É"_qs, u"EI"_qs};
    // Two of the ten codas are empty, so about one surname in five ends on its last vowel.
    QStringList codas{QString(), QString(), u"N"_qs,  u"R"_qs,   u"T"_qs,
                      u"S"_qs,   u"UX"_qs,  u"ND"_qs, u"LLE"_qs, u"RT"_qs};
    QStringList firsts{u"Jean"_qs,      u"Marie"_qs,    u"Pierre"_qs,   u"Anne"_qs,    u"Michel"_qs,
                       u"Françoise"_qs, u"Philippe"_qs, u"Isabelle"_qs, u"Alain"_qs,   u"Hélène"_qs,
                       u"Jérôme"_qs,    u"Élodie"_qs,   u"Nicolas"_qs,  u"Sophie"_qs,  u"Luc"_qs,
                       u"Zoé"_qs,       u"Thomas"_qs,   u"Camille"_qs,  u"Léa"_qs,     u"Hugo"_qs,
                       u"Chloé"_qs,     u"Louis"_qs,    u"Emma"_qs,     u"Gabriel"_qs, u"Jacques"_qs,
                       u"Monique"_qs,   u"Bernard"_qs,  u"Sylvie"_qs,   u"Patrick"_qs, u"Nathalie"_qs};
    // Chooses by rng() % size, so the list must not be empty; each call also advances the shared
    // generator.
    QString pick(const QStringList &l) { return l[int(rng() % l.size())]; }
    QString surname()
    {
        QString s;
        // Two or three onset+vowel syllables plus a coda, e.g. "BR"+"OU", "T"+"A", then "ND" gives
        // "BROUTAND".
        const int syllables = 2 + int(rng() % 2);
        for (int i = 0; i < syllables; ++i)
            s += pick(onsets) + pick(vowels);
        return s + pick(codas);
    }
};

// Expects no practice at the path: main removes the file and its side files before calling. Every
// row goes in under one write transaction; ANALYZE runs only after the commit, so the statistics
// describe the filled tables.
void buildPractice(const QString &path, int patients)
{
    QElapsedTimer t;
    t.start();
    data::Database db(data::DatabaseUrl::parse(QStringLiteral("sqlite:") + path));
    db.createSchema(patients::practiceTables());
    db.exec(QStringLiteral("PRAGMA synchronous=OFF")); // building only; the program runs with FULL
    Names names;
    // Rows per multi-row INSERT; the remainder that does not fill a batch goes through a one-row
    // statement.
    const int batch = 200;
    // row(n) is called for n from 1 to rowCount and must return exactly cols.size() values, in the
    // order of cols, since they are bound by position.
    auto insertRows = [&](const QString &table, const QStringList &cols, int rowCount,
                          const std::function<QVariantList(int)> &row) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        QStringList quoted;
        for (const QString &c : cols)
            quoted << data::Database::quote(c);
        // One "(?,?,…)" tuple with a mark per column; the batched statement repeats it batch
        // times.
        const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        QSqlQuery full(db.connection());
        QStringList many;
        for (int i = 0; i < batch; ++i)
            many << one;
        full.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                         .arg(data::Database::quote(table), quoted.join(QLatin1Char(',')),
                              many.join(QLatin1Char(','))));
        int i = 1;
        // Whole batches only: for 1,000,000 rows, 5000 batches and no remainder; for 333,333 rows,
        // 1666 batches cover 1..333,200 and i stops at 333,201.
        for (; i + batch - 1 <= rowCount; i += batch) {
            for (int k = 0; k < batch; ++k)
                for (const QVariant &v : row(i + k))
                    full.addBindValue(v);
            // Any failed batch aborts the run, so a half-built practice is never counted as
            // complete later.
            if (!full.exec())
                qFatal("insert into %s failed", qPrintable(table));
        }
        // Takes the rows left after the whole batches, e.g. 333,201..333,333, 133 rows.
        QSqlQuery single(db.connection());
        single.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                           .arg(data::Database::quote(table), quoted.join(QLatin1Char(',')), one));
        for (; i <= rowCount; ++i) {
            for (const QVariant &v : row(i))
                single.addBindValue(v);
            if (!single.exec())
                qFatal("insert into %s failed", qPrintable(table));
        }
    };

    // Committed only after every table and the NUMERO row are in.
    data::WriteTransaction tx(db);
    insertRows(patients::tables::Donnees,
               {u"NomPrénom"_qs, u"_tri_NomPrénom"_qs, u"Nom"_qs, u"_tri_Nom"_qs, u"Prénom"_qs,
                u"_tri_Prénom"_qs, patients::FileNumber, u"Téléphone"_qs, u"Adresse"_qs, u"Profession"_qs,
                u"Jour"_qs, u"Mois"_qs, u"Année"_qs, u"Sexe"_qs, u"SS"_qs},
               patients, [&](int n) {
                   // Surname, first name, then sex are drawn in this order for each patient;
                   // changing the order changes the whole generated practice.
                   const QString nom = names.surname(), prenom = names.pick(names.firsts);
                   const QString np = nom + QLatin1Char(' ') + prenom;
                   const int sex = int(names.rng() % 2);
                   // Each text column is followed by its sort key from data::sortKey. The phone is
                   // built from n: n = 123456 gives 01-56-34-36-52. The day runs 1..28, the month
                   // 1..12 and the year 1920..2019.
                   return QVariantList{np,
                                       data::sortKey(np),
                                       nom,
                                       data::sortKey(nom),
                                       prenom,
                                       data::sortKey(prenom),
                                       double(n),
                                       QStringLiteral("01-%1-%2-%3-%4")
                                           .arg(n % 100, 2, 10, QLatin1Char('0'))
                                           .arg((n / 100) % 100, 2, 10, QLatin1Char('0'))
                                           .arg((n / 7) % 100, 2, 10, QLatin1Char('0'))
                                           .arg((n / 3) % 100, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("%1 rue des Lilas\r\n75020 Paris").arg(n % 150 + 1),
                                       QStringLiteral("retraité"),
                                       double(1 + n % 28),
                                       double(1 + n % 12),
                                       double(1920 + n % 100),
                                       sex ? u"Feminin"_qs : u"Masculin"_qs,
                                       QStringLiteral("%1%2-%3")
                                           .arg(sex + 1)
                                           .arg(n, 12, 10, QLatin1Char('0'))
                                           .arg(n % 97, 2, 10, QLatin1Char('0'))};
               });
    // The records a patient gets at the first tab change or move, so that Page Down only reads them.
    insertRows(patients::tables::Consult, {patients::FileNumber, u"Consultation"_qs}, patients, [](int n) {
        // One record per patient in each of these four tables, with file numbers 1..patients.
        return QVariantList{double(n),
                            QStringLiteral("\r\n12/03/2024\r\nToux depuis 3 jours.\r\nExamen Normal\r\n")};
    });
    insertRows(patients::tables::Ante, {patients::FileNumber, u"Antécédents médicaux"_qs}, patients,
               [](int n) {
                   return QVariantList{double(n), QStringLiteral("HTA\r\nAppendicectomie 1982\r\n")};
               });
    insertRows(patients::tables::Ttt, {patients::FileNumber, u"Traitement général"_qs}, patients, [](int n) {
        return QVariantList{double(n), QStringLiteral("AMLODIPINE 5 mg\r\n")};
    });
    insertRows(patients::tables::Stat, {patients::FileNumber, u"Poids"_qs}, patients, [](int n) {
        return QVariantList{double(n), QStringLiteral("12/03/2024\r72\r")};
    });
    // Only every third patient gets a row: n runs 1..patients/3 and the file number is n*3.
    insertRows(patients::tables::Am, {patients::FileNumber, u"Type d'AM"_qs}, patients / 3, [](int n) {
        return QVariantList{double(n * 3), QStringLiteral("R G")};
    });
    // Every fourth patient, file numbers 4, 8, … up to patients.
    insertRows(patients::tables::Arch, {patients::FileNumber, u"Prescription"_qs}, patients / 4, [](int n) {
        return QVariantList{double(n * 4), QStringLiteral("DOLIPRANE 1000\r\n")};
    });
    // The single NUMERO row holds the patient count, which is also the highest file number
    // written.
    db.exec(QStringLiteral("INSERT INTO \"NUMERO\" (\"N°Dossier\") VALUES (%1)").arg(patients));
    tx.commit();
    db.exec(QStringLiteral("ANALYZE"));
    out << "practice of " << patients << " patients built in " << t.elapsed() / 1000.0 << " s (" << path
        << ")\n";
}

// Any failure, whether an unreadable URL, a missing table or a failed query, yields 0, which
// callers take as "build or copy again".
qint64 patientCount(const QString &url)
{
    try {
        data::Database db(data::DatabaseUrl::parse(url));
        QSqlQuery q(db.connection());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM donnees")) || !q.next())
            return 0;
        return q.value(0).toLongLong();
    } catch (const data::DataError &) {
        return 0;
    }
}

// Nanoseconds to milliseconds, e.g. 1,500,000 ns gives 1.5.
double elapsedMs(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Medians of the measured (second) pass, in milliseconds.
struct Figures
{
    double keystroke = 0, pageDown = 0;
};

// Compares the painted figures (ours) with the target; unpainted is the same keystroke timed
// before the repaint; the ratio falls back to 0 when the bare median is 0 so it never divides by
// zero.
void report(const QString &what, const QList<double> &ours, const QList<double> &unpainted,
            const QList<double> &bare, double target)
{
    const double m = median(ours), b = median(bare);
    out << what << ": median " << QString::number(m, 'f', 3) << " ms (p90 "
        << QString::number(percentile(ours, 0.9), 'f', 3) << " ms), target <= " << target << " ms "
        << (m <= target ? "OK" : "MISSED") << '\n'
        << "    of which before painting: median " << QString::number(median(unpainted), 'f', 3) << " ms\n"
        << "    bare indexed SQL of the same seek: median " << QString::number(b, 'f', 3) << " ms; ratio "
        << QString::number(b > 0 ? m / b : 0, 'f', 1) << "x\n";
}

// The search dialog: each keystroke refreshes the cursor, orders it by name, finds the nearest match and
// shows the window of rows around it, selected.
double benchKeystrokes(data::Database &db, platform::Prompter &prompter, int samples)
{
    patients::ui::TRechercher dialog(db, prompter);
    dialog.show();
    // Lets the first layout and paint happen before any timing, so the first sample does not pay
    // for them.
    QCoreApplication::processEvents();
    QTableView *grid = dialog.grid();
    // The grid's row count, reused as the bare query's LIMIT so both sides fetch the same number
    // of rows.
    const int windowRows = dialog.search().windowRows();

    // Prefixes of real names, typed one key at a time.
    QStringList typed;
    {
        QSqlQuery q(db.connection());
        // About one row in 4999 by _id, at most samples/5+1 names; each gives up to five
        // keystrokes, e.g. 1000 samples → 201 names, so about 1000 keys.
        q.exec(QStringLiteral("SELECT \"NomPrénom\" FROM donnees WHERE \"_id\" % 4999 = 7 LIMIT %1")
                   .arg(samples / 5 + 1));
        while (q.next())
            typed << q.value(0).toString().left(5);
    }
    // The same names are typed twice: the first pass fills the engine's cache, the second is measured.
    QList<double> ours, unpainted, cold;
    for (int pass = 0; pass < 2; ++pass) {
        // Only the second pass is kept; the first is saved as cold below.
        ours.clear();
        unpainted.clear();
        for (const QString &name : typed) {
            // Each name is typed from an empty box, so every keystroke extends a prefix of one to
            // five characters.
            dialog.searchBox()->clear();
            for (QChar c : name) {
                // Leaves only the inner loop; once samples are in, each further name breaks at its
                // first character.
                if (ours.size() >= samples)
                    break;
                QElapsedTimer t;
                t.start();
                // Key_unknown with the character as text: the box gets the text as if typed.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(dialog.searchBox(), &press);
                // sendEvent returns after the handler has run, so this is the search without the
                // paint; the forced repaint that follows adds the paint to ours.
                unpainted << elapsedMs(t);
                grid->viewport()->repaint();
                ours << elapsedMs(t);
            }
        }
        if (pass == 0)
            cold = ours;
    }
    // Checked once after the last keystroke: the figures are reported only if the grid selects the
    // row the search found.
    if (grid->currentIndex().row() != dialog.search().currentRow())
        qFatal("the grid does not show the found row");

    // The same seek done directly: rows from the prefix's sort key onward in _tri_NomPrénom then
    // _id order, windowRows of them; prepared once and rebound at each run.
    QSqlQuery &bare = db.prepared(
        QStringLiteral("SELECT \"N°Dossier\", \"NomPrénom\", \"Jour\", \"Mois\", \"Année\", \"_id\" "
                       "FROM donnees WHERE \"_tri_NomPrénom\" >= ? "
                       "ORDER BY \"_tri_NomPrénom\", \"_id\" LIMIT %1")
            .arg(windowRows));
    QList<double> plain;
    for (int pass = 0; pass < 2; ++pass) {
        plain.clear();
        for (const QString &name : typed)
            for (int len = 1; len <= name.size(); ++len) {
                QElapsedTimer t;
                t.start();
                bare.addBindValue(data::sortKey(name.left(len)));
                db.exec(bare);
                // Reads each row so the rows are actually fetched, not only the statement run.
                while (bare.next())
                    bare.value(0);
                // Releases the result so the same prepared query can be bound and run again.
                bare.finish();
                plain << elapsedMs(t);
            }
    }
    report(QStringLiteral("search dialog, one keystroke (nearest match, %1-row grid shown)").arg(windowRows),
           ours, unpainted, plain, 5);
    out << "    first pass, before the engine cache holds these records: median "
        << QString::number(median(cold), 'f', 3) << " ms\n";
    return median(ours);
}

// Page Down in the main window: save steps on the four notes tables, refresh, the next patient in the browse
// order, the six per-patient tables following and the Identité tab showing the new patient.
double benchPageDown(data::Database &db, platform::ScriptedPrompter &prompter, int samples, int patients)
{
    patients::PracticeTables tables(db);
    tables.openAll();
    // A fixed clock, so the age the Identité tab shows is computed from the same day on every run.
    platform::FixedClock clock(QDateTime(QDate(2025, 6, 2), QTime(9, 0)));
    NoLauncher launcher;
    shell::ui::TPraxo window(tables, prompter, clock, launcher);
    // The panel joins the Identité page's layout, and its yearChanged signal shows the age for the
    // clock's year, as the program wires it.
    auto *identity = new patients::ui::IdentityPanel(tables, prompter, window.page(shell::ui::Tab::Identite));
    window.page(shell::ui::Tab::Identite)->layout()->addWidget(identity);
    QObject::connect(identity, &patients::ui::IdentityPanel::yearChanged, identity, [&](const QString &year) {
        identity->showAge(patients::ageFor(year, clock.today().year()));
    });
    window.show();
    QCoreApplication::processEvents();

    data::Table &ident = tables.identity();
    // The same patients are paged through twice: the first pass fills the engine's cache, the second is
    // measured.
    const double start = double(patients / 3);
    QList<double> ours, unpainted, cold;
    int moves = 0;
    for (int pass = 0; pass < 2; ++pass) {
        ident.locate(patients::FileNumber, start);
        ours.clear();
        unpainted.clear();
        moves = 0;
        for (int i = 0; i < samples; ++i) {
            // A keystroke counts as a move only if the current record id changed.
            const qint64 before = ident.recordId();
            QElapsedTimer t;
            t.start();
            // As a typed key comes: through the window.
            QTest::keyClick(window.windowHandle(), Qt::Key_PageDown);
            unpainted << elapsedMs(t);
            window.page(shell::ui::Tab::Identite)->repaint();
            ours << elapsedMs(t);
            moves += ident.recordId() != before ? 1 : 0;
        }
        if (pass == 0)
            cold = ours;
    }
    // Counts only the measured pass: every one of its keystrokes must have moved to another
    // patient.
    if (moves != samples)
        qFatal("Page Down moved %d times out of %d", moves, samples);
    const QString shown = window.findChild<QLineEdit *>(QStringLiteral("EditNomPrnom"))->text();
    // The name field must show the current record and the prompter must hold no notice; notices
    // left by the keystroke measure count too, since benchEngine passes both measures the same
    // prompter.
    if (shown != ident.text(QStringLiteral("NomPrénom")) || prompter.notices().size() > 0)
        qFatal("Page Down did not show the next patient");

    // The same seek in SQL: the next record in the browse order after a known key.
    QSqlQuery keys(db.connection());
    // About one row in 997 by _id, up to samples, each with its full browse key.
    keys.exec(
        QStringLiteral(
            "SELECT \"_tri_NomPrénom\", \"_tri_Nom\", \"_tri_Prénom\", \"N°Dossier\", \"_id\" FROM donnees "
            "WHERE \"_id\" % 997 = 5 LIMIT %1")
            .arg(samples));
    QList<QVariantList> starts;
    while (keys.next())
        starts << QVariantList{keys.value(0), keys.value(1), keys.value(2), keys.value(3), keys.value(4)};
    // Row-value comparison: the first record strictly after the key over all five browse columns,
    // with _id last to break ties.
    QSqlQuery &seek = db.prepared(QStringLiteral("SELECT * FROM donnees WHERE (\"_tri_NomPrénom\", "
                                                 "\"_tri_Nom\", \"_tri_Prénom\", \"N°Dossier\", \"_id\") "
                                                 "> (?, ?, ?, ?, ?) ORDER BY \"_tri_NomPrénom\", "
                                                 "\"_tri_Nom\", \"_tri_Prénom\", \"N°Dossier\", \"_id\" "
                                                 "LIMIT 1"));
    // One lookup per per-patient table: that patient's first record by _id.
    QList<QSqlQuery *> details;
    for (const QString &t : {patients::tables::Consult, patients::tables::Ante, patients::tables::Ttt,
                             patients::tables::Stat, patients::tables::Arch, patients::tables::Am})
        details << &db.prepared(
            QStringLiteral("SELECT * FROM %1 WHERE \"N°Dossier\" = ? ORDER BY \"_id\" LIMIT 1")
                .arg(data::Database::quote(t)));
    QList<double> plain, plainWithDetails;
    for (int pass = 0; pass < 2; ++pass) {
        plain.clear();
        plainWithDetails.clear();
        for (const QVariantList &k : starts) {
            QElapsedTimer t;
            t.start();
            for (const QVariant &v : k)
                seek.addBindValue(v);
            db.exec(seek);
            seek.next();
            const QVariant number = seek.value(patients::FileNumber);
            seek.finish();
            // plain stops here, after the seek alone; plainWithDetails goes on through the six
            // lookups.
            plain << elapsedMs(t);
            for (QSqlQuery *d : details) {
                d->addBindValue(number);
                db.exec(*d);
                d->next();
                d->finish();
            }
            plainWithDetails << elapsedMs(t);
        }
    }
    report(QStringLiteral("Page Down (save steps, next patient, six per-patient tables, Identité tab shown)"),
           ours, unpainted, plain, 10);
    out << "    bare SQL of the seek and the six per-patient lookups: median "
        << QString::number(median(plainWithDetails), 'f', 3) << " ms; ratio "
        << QString::number(median(ours) / median(plainWithDetails), 'f', 1) << "x\n";
    out << "    first pass, before the engine cache holds these records: median "
        << QString::number(median(cold), 'f', 3) << " ms\n";
    return median(ours);
}

// Both measures share one prompter; the keystroke measure takes 1000 samples, Page Down 2000.
Figures benchEngine(const QString &url, int patients)
{
    data::Database db(data::DatabaseUrl::parse(url));
    out << "\n== " << db.url().describe() << " ==\n";
    out.flush();
    platform::ScriptedPrompter prompter;
    Figures f;
    f.keystroke = benchKeystrokes(db, prompter, 1000);
    out.flush();
    f.pageDown = benchPageDown(db, prompter, 2000, patients);
    out.flush();
    return f;
}

// The program's own copy command fills it, so both engines hold the same patients in the same order.
void copyPractice(const QString &fromUrl, const QString &toUrl, int patients)
{
    if (patientCount(toUrl) == patients) {
        out << "copy of " << patients << " patients reused (" << toUrl << ")\n";
        return;
    }
    QElapsedTimer t;
    t.start();
    data::Database from(data::DatabaseUrl::parse(fromUrl));
    data::Database to(data::DatabaseUrl::parse(toUrl));
    const data::CopyReport copied = data::copyDatabase(from, to, patients::practiceTables(), true, out);
    if (!copied.ok)
        qFatal("copy failed: %s", qPrintable(copied.message));
    to.exec(QStringLiteral("VACUUM ANALYZE"));
    out << "practice copied with the copy command in " << t.elapsed() / 1000.0 << " s (" << toUrl << ")\n";
}

} // namespace

int main(int argc, char **argv)
{
    // Unless a platform is chosen, the windows are drawn offscreen, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/patients-1000000.sqlite");
    // toInt gives 0 for text that is not a number.
    const int patients = argc > 2 ? QByteArray(argv[2]).toInt() : 1000000;
    // The server comes from the third argument, then PRAXO_BENCH_PG_URL, then PRAXO_TEST_PG_URL.
    QString server = argc > 3 ? QString::fromLocal8Bit(argv[3]) : qEnvironmentVariable("PRAXO_BENCH_PG_URL");
    if (server.isEmpty())
        server = qEnvironmentVariable("PRAXO_TEST_PG_URL");
    const QString sqliteUrl = QStringLiteral("sqlite:") + path;
    // A practice with another count is removed with its -wal and -shm files, so no stale side file
    // is opened with the new build.
    if (patientCount(sqliteUrl) != patients) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        buildPractice(path, patients);
    } else {
        out << "practice of " << patients << " patients reused (" << path << ")\n";
    }
    out.flush();

    const Figures lite = benchEngine(sqliteUrl, patients);
    if (server.isEmpty()) {
        out << "\nno PostgreSQL server given: SQLite only\n";
        return 0;
    }
    const QString pgUrl = bench::postgresBenchUrl(server, patients);
    copyPractice(sqliteUrl, pgUrl, patients);
    const Figures pg = benchEngine(pgUrl, patients);

    auto line = [](const char *what, double sqlite, double postgres) {
        // The ratio is PostgreSQL over SQLite and counts as OK up to 2; a zero SQLite figure
        // yields a ratio of 0.
        const double ratio = sqlite > 0 ? postgres / sqlite : 0;
        out << what << ": SQLite " << QString::number(sqlite, 'f', 3) << " ms, PostgreSQL "
            << QString::number(postgres, 'f', 3) << " ms, ratio " << QString::number(ratio, 'f', 2)
            << ", target <= 2 " << (ratio <= 2 ? "OK" : "MISSED") << '\n';
    };
    out << "\n== PostgreSQL over loopback beside SQLite (medians of the measured pass) ==\n";
    line("search keystroke", lite.keystroke, pg.keystroke);
    line("Page Down", lite.pageDown, pg.pageDown);
    return 0;
}
