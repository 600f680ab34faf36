// A practice database on either engine with the main window's cursors and a few patients, for the notes
// tests.
#pragma once

#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"

#include <QtTest>
#include <memory>

namespace praxo::test {

class NotesFixture
{
public:
    // False (after QSKIP-ing the caller is up to it) when the engine is not available.
    static bool available(data::Engine engine)
    {
        return engine == data::Engine::SQLite || !postgresAdminUrl().isEmpty();
    }

    NotesFixture(data::Engine engine, const QString &name)
        : home(std::make_unique<TemporaryHome>()), url(freshDatabaseUrl(engine, home->path(), name)),
          db(std::make_unique<data::Database>(data::DatabaseUrl::parse(url))),
          clock(QDateTime(QDate(2005, 3, 12), QTime(9, 30)))
    {
        db->createSchema(patients::practiceTables());
        tables = std::make_unique<patients::PracticeTables>(*db);
        tables->openAll();
    }

    ~NotesFixture()
    {
        tables.reset();
        db.reset();
    }

    // Adds a patient and makes him current.
    void addPatient(const QString &nom, const QString &prenom, double number)
    {
        data::Table &t = tables->identity();
        t.insert();
        t.setValue(QStringLiteral("Nom"), nom);
        t.setValue(QStringLiteral("Prénom"), prenom);
        t.setValue(QStringLiteral("NomPrénom"), nom + QLatin1Char(' ') + prenom);
        t.setValue(patients::FileNumber, number);
        t.setValue(QStringLiteral("Année"), 1960);
        t.post();
    }

    void addWords(const QString &table, const QString &field, const QStringList &words)
    {
        data::Table t(*db, patients::practiceTable(table));
        t.open();
        for (const QString &w : words) {
            t.insert();
            t.setValue(field, w);
            t.post();
        }
    }

    // A field of a patient's record as stored, read through a cursor of its own.
    QString stored(const QString &table, const QString &field, double number)
    {
        data::Table t(*db, patients::practiceTable(table));
        t.open();
        if (!t.locate(patients::FileNumber, number))
            return QStringLiteral("<aucun enregistrement>");
        return t.text(field);
    }

    int recordCount(const QString &table, double number)
    {
        QSqlQuery q = db->query();
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                      .arg(data::Database::quote(patients::practiceTable(table).name),
                           data::Database::quote(patients::FileNumber)));
        q.addBindValue(number);
        db->exec(q);
        q.next();
        return q.value(0).toInt();
    }

    QString today() const { return clock.today().toString(QStringLiteral("dd/MM/yyyy")); }

    std::unique_ptr<TemporaryHome> home;
    QString url;
    std::unique_ptr<data::Database> db;
    std::unique_ptr<patients::PracticeTables> tables;
    platform::FixedClock clock;
    platform::ScriptedPrompter prompter;
};

} // namespace praxo::test
