// A practice made before the national-identity fields, opened by this release on both engines: the fields
// come in one journalled step, its records "Provisoire"; copies and backups then keep what is typed in them.
#include "TestEnvironment.h"
#include "backup/PracticeBackup.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/DatabaseCopy.h"
#include "data/Journal.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QtTest>

using namespace praxo;
using data::Engine;
namespace f = patients::fields;

namespace {

// The tables as the release before these fields made them: the identity table without them.
QList<data::TableDef> olderTables()
{
    // The current tables with the identity table's fields and sort orders swapped for those of the
    // first paradoxTables entry. That entry is relied on as the identity table before the new
    // fields. Only the table named Donnees is changed.
    QList<data::TableDef> tables = patients::practiceTables();
    const data::TableDef &former = patients::paradoxTables().first();
    for (data::TableDef &t : tables)
        if (t.name == patients::tables::Donnees) {
            t.fields = former.fields;
            t.orders = former.orders;
        }
    return tables;
}

// Kept in the order the journal is expected to list them, since the journal check compares the
// lists in order.
const QStringList newFields{f::NomNaissance,  f::PrenomsNaissance, f::PremierPrenomNaissance,
                            f::LieuNaissance, f::StatutIdentite,   f::PieceIdentite};

// "<absent>" for a failed query or no row with that number, and "<null>" for SQL NULL. A missing
// record, a null field and an empty text thus stay apart.
QString storedText(data::Database &db, const QString &field, double number)
{
    QSqlQuery q = db.query();
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                  .arg(data::Database::quote(field), data::Database::quote(patients::tables::Donnees),
                       data::Database::quote(patients::FileNumber)));
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return QStringLiteral("<absent>");
    return q.isNull(0) ? QStringLiteral("<null>") : q.value(0).toString();
}

} // namespace

class IdentityMigrationTest : public QObject
{
    Q_OBJECT

public:
    explicit IdentityMigrationTest(Engine engine) : m_engine(engine) {}

private:
    // Builds a practice with the older schema holding two patients, numbers 1 and 2 (MARTIN1 and
    // MARTIN2), born 1985. It returns the URL so each test reopens it with its own Database.
    QString makeOlderPractice(const QString &name)
    {
        const QString url = test::freshDatabaseUrl(m_engine, m_home->practice(), name);
        data::Database db(data::DatabaseUrl::parse(url));
        const QList<data::TableDef> older = olderTables();
        db.createSchema(older);
        // Relies on the identity table coming first in the table list.
        data::Table who(db, older.first());
        who.open();
        for (int n = 1; n <= 2; ++n) {
            who.insert();
            who.setValue(f::Nom, QStringLiteral("MARTIN%1").arg(n));
            who.setValue(f::Prenom, QStringLiteral("Émilie"));
            who.setValue(f::NomPrenom, QStringLiteral("MARTIN%1 Émilie").arg(n));
            who.setValue(patients::FileNumber, double(n));
            who.setValue(f::Annee, 1985.0);
            who.post();
        }
        return url;
    }

    // Uses the current identity definition so the new fields can be written. A failed locate
    // returns from this helper only; the caller's checks then fail.
    void typeIdentity(data::Database &db, double number)
    {
        data::Table who(db, patients::practiceTable(patients::tables::Donnees));
        who.open();
        QVERIFY(who.locate(patients::FileNumber, number));
        who.setValue(f::NomNaissance, QStringLiteral("DURAND"));
        who.setValue(f::PrenomsNaissance, QStringLiteral("Émilie Anne"));
        who.setValue(f::PremierPrenomNaissance, QStringLiteral("Émilie"));
        who.setValue(f::LieuNaissance, QStringLiteral("2A004"));
        who.setValue(f::StatutIdentite, QStringLiteral("Validée"));
        who.setValue(f::PieceIdentite, QStringLiteral("Passeport"));
        who.post();
    }

    // Patient 1 must carry what typeIdentity wrote. Patient 2, never typed, must keep the
    // "Provisoire" status the migration gave it.
    void expectIdentity(data::Database &db)
    {
        QCOMPARE(storedText(db, f::NomNaissance, 1), u"DURAND"_qs);
        QCOMPARE(storedText(db, f::PrenomsNaissance, 1), u"Émilie Anne"_qs);
        QCOMPARE(storedText(db, f::LieuNaissance, 1), u"2A004"_qs);
        QCOMPARE(storedText(db, f::StatutIdentite, 1), u"Validée"_qs);
        QCOMPARE(storedText(db, f::PieceIdentite, 1), u"Passeport"_qs);
        QCOMPARE(storedText(db, f::StatutIdentite, 2), u"Provisoire"_qs);
    }

private Q_SLOTS:
    void init()
    {
        if (m_engine == Engine::PostgreSQL && test::postgresAdminUrl().isEmpty())
            QSKIP("PRAXO_TEST_PG_URL is not set");
        m_home = std::make_unique<test::TemporaryHome>();
        // The practice folder must exist before a database is made under it.
        QDir().mkpath(m_home->practice());
    }
    void cleanup() { m_home.reset(); }

    void openingAnOlderPractice_addsTheFieldsInOneJournalledStep()
    {
        const QString url = makeOlderPractice(u"tst_identitymigration"_qs);
        data::Database db(data::DatabaseUrl::parse(url));
        const QSqlRecord before = db.connection().record(data::Database::quote(patients::tables::Donnees));
        for (const QString &field : newFields)
            QVERIFY2(!before.contains(field), qPrintable(field));

        // Opening with the current tables on an older database adds the missing fields to the
        // existing identity table.
        db.createSchema(patients::practiceTables());

        const QSqlRecord after = db.connection().record(data::Database::quote(patients::tables::Donnees));
        for (const QString &field : newFields)
            QVERIFY2(after.contains(field), qPrintable(field));
        // The old records are provisional identities, and nothing else was made up for them.
        for (double n : {1.0, 2.0}) {
            // Each of the two older records is set to "Provisoire", with its birth name left NULL
            // and its other fields untouched.
            QCOMPARE(storedText(db, f::StatutIdentite, n), u"Provisoire"_qs);
            QCOMPARE(storedText(db, f::NomNaissance, n), u"<null>"_qs);
            QCOMPARE(storedText(db, f::Nom, n), QStringLiteral("MARTIN%1").arg(n));
        }
        QSqlQuery q = db.query();
        // Ordered by _id, the journal rows come in the order the fields were added.
        QVERIFY(q.exec(QStringLiteral("SELECT \"Champ\", \"Détail\" FROM \"JOURNAL\" WHERE \"Action\" = '%1' "
                                      "ORDER BY \"_id\"")
                           .arg(data::journal::fieldAdded())));
        QStringList journalled;
        QString statusDetail;
        while (q.next()) {
            journalled << q.value(0).toString();
            if (q.value(0).toString() == f::StatutIdentite)
                statusDetail = q.value(1).toString();
        }
        // Each new field is journalled once, in that order, and no other field is.
        QCOMPARE(journalled, newFields);
        // The status field's journal detail counts the two records it set.
        QVERIFY2(statusDetail.contains(u"2 enregistrement(s) mis à « Provisoire »"_qs),
                 qPrintable(statusDetail));

        // A second opening finds nothing to add.
        db.createSchema(patients::practiceTables());
        // Still six entries after the second opening: no field is journalled twice.
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Action\" = '%1'")
                           .arg(data::journal::fieldAdded())));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), int(newFields.size()));

        // The birth name has its sort order, as the search uses it.
        typeIdentity(db, 1);
        // A fresh Table on the current definition, sorted by birth name. "dur" lands on patient 1,
        // whose birth name is now DURAND.
        data::Table byBirthName(db, patients::practiceTable(patients::tables::Donnees));
        byBirthName.open();
        byBirthName.setOrder({f::NomNaissance});
        byBirthName.findNearest({u"dur"_qs});
        QCOMPARE(byBirthName.value(patients::FileNumber).toDouble(), 1.0);
    }

    void aFailedStep_leavesTheOlderPracticeAsItWas()
    {
        const QString url = makeOlderPractice(u"tst_identitymigration_failed"_qs);
        data::Database db(data::DatabaseUrl::parse(url));
        QList<data::TableDef> broken = patients::practiceTables();
        // A table that cannot be made (a field twice) stops the whole step after the identity table got its
        // fields.
        broken << data::TableDef{
            u"zz_impossible"_qs,
            u"zz.db"_qs,
            {{u"x"_qs, data::FieldType::Text, 5, false}, {u"x"_qs, data::FieldType::Text, 5, false}},
            {},
            {}};
        // The duplicated field makes the extra table fail after the identity table was already
        // altered.
        QVERIFY_THROWS_EXCEPTION(data::DataError, db.createSchema(broken));
        const QSqlRecord after = db.connection().record(data::Database::quote(patients::tables::Donnees));
        // The identity table has no status field and the journal has no field-added entry. The
        // fields added before the failure are undone with it.
        QVERIFY(!after.contains(f::StatutIdentite));
        QSqlQuery q = db.query();
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"JOURNAL\" WHERE \"Action\" = '%1'")
                           .arg(data::journal::fieldAdded())));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void copyingAnOlderPractice_givesProvisionalIdentities()
    {
        const QString from = makeOlderPractice(u"tst_identitymigration_src"_qs);
        const QString to =
            test::freshDatabaseUrl(m_engine, m_home->practice(), u"tst_identitymigration_dst"_qs);
        data::Database a(data::DatabaseUrl::parse(from));
        data::Database b(data::DatabaseUrl::parse(to));
        QString log;
        QTextStream out(&log);
        // The copy's log goes to a string that is never checked; only the report decides.
        const data::CopyReport r = data::copyDatabase(a, b, patients::practiceTables(), false, out);
        QVERIFY2(r.ok, qPrintable(r.message));
        // Copying an older source into a new database with the current tables gives the same
        // defaults as migrating in place.
        QCOMPARE(storedText(b, f::StatutIdentite, 1), u"Provisoire"_qs);
        QCOMPARE(storedText(b, f::NomNaissance, 1), u"<null>"_qs);
    }

    void copyAndBackup_keepTheNewFields()
    {
        const QString url = makeOlderPractice(u"tst_identitymigration_rt"_qs);
        {
            // Each Database lives only within its braces, so the practice is closed before the
            // next step opens the same URL.
            data::Database db(data::DatabaseUrl::parse(url));
            db.createSchema(patients::practiceTables());
            typeIdentity(db, 1);
        }
        // A copy to the other engine's kind of file and back.
        const QString copyUrl =
            test::freshDatabaseUrl(m_engine, m_home->practice(), u"tst_identitymigration_copy"_qs);
        {
            data::Database a(data::DatabaseUrl::parse(url));
            data::Database b(data::DatabaseUrl::parse(copyUrl));
            QString log;
            QTextStream out(&log);
            const data::CopyReport r = data::copyDatabase(a, b, patients::practiceTables(), false, out);
            QVERIFY2(r.ok, qPrintable(r.message));
            expectIdentity(b);
        }
        // A backup restored into a new practice.
        const backup::PracticeSource source{data::DatabaseUrl::parse(url), QString(), m_home->practice(),
                                            m_home->config() + QStringLiteral("/Praxo/praxo32.ini")};
        backup::BackupOptions o;
        o.folder = m_home->path() + QStringLiteral("/sauvegardes");
        o.passphrase = QStringLiteral("cheval agrafe pile 2025");
        // Quick key-derivation parameters; the restore below is given the same passphrase and
        // parameters.
        o.kdf = backup::KdfParams::quick();
        const backup::BackupOutcome taken = backup::takeBackup(source, o);
        QVERIFY2(taken.verified, qPrintable(taken.message));
        // A second temporary home, so the restore writes into a practice folder and configuration
        // of its own.
        test::TemporaryHome other;
        // For SQLite the restored database is a file in the other home; for PostgreSQL it is a
        // fresh database.
        const QString restoredUrl =
            m_engine == Engine::SQLite
                ? QStringLiteral("sqlite:") + other.path() + QStringLiteral("/restored.sqlite")
                : test::freshDatabaseUrl(m_engine, other.path(), u"tst_identitymigration_restored"_qs);
        const backup::PracticeSource target{data::DatabaseUrl::parse(restoredUrl), QString(),
                                            other.practice(),
                                            other.config() + QStringLiteral("/Praxo/praxo32.ini")};
        backup::RestoreOptions ro;
        ro.passphrase = o.passphrase;
        ro.kdf = backup::KdfParams::quick();
        // Restores from the file the backup reported; the restored database must hold the same
        // identity values.
        const backup::RestoreOutcome restored = backup::restoreBackup(taken.file, target, ro);
        QVERIFY2(restored.ok, qPrintable(restored.message));
        data::Database c(data::DatabaseUrl::parse(restoredUrl));
        expectIdentity(c);
    }

private:
    Engine m_engine;
    std::unique_ptr<test::TemporaryHome> m_home;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return test::execOnBothEngines<IdentityMigrationTest>(argc, argv);
}

#include "tst_identitymigration.moc"
