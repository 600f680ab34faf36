// A practice on a fresh database with the main window's cursors, a scripted prompter and a recording view.
#pragma once

#include "TestEnvironment.h"
#include "data/Database.h"
#include "data/Table.h"
#include "patients/PatientFile.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/ScriptedPrompter.h"

#include <QStringList>
#include <QtTest>
#include <memory>

namespace praxo::test {

// What the commands asked of the window, in order, and a clipboard of its own.
class RecordingView final : public patients::PatientFileView
{
public:
    // Commands append to this list in the order they are called, so a test can check the exact
    // sequence.
    QStringList calls;
    QString clipboard;
    // Goes up by one for each setBusy(true) and down by one for each setBusy(false), so balanced
    // calls leave it at 0 and an extra false makes it negative.
    int busyDepth = 0;

    void showIdentityTab() override { calls << QStringLiteral("tab"); }
    void clearPrescription() override { calls << QStringLiteral("clearPrescription"); }
    void focusName() override { calls << QStringLiteral("focusName"); }
    void focusAddress() override { calls << QStringLiteral("focusAddress"); }
    void focusTabControl() override { calls << QStringLiteral("focusTabs"); }
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    // Returns the view's own clipboard field, never the system clipboard, so tests stay
    // independent of the desktop.
    QString clipboardText() override { return clipboard; }
    void clearClipboard() override
    {
        calls << QStringLiteral("clearClipboard");
        clipboard.clear();
    }
};

// Members are destroyed in reverse order of declaration, so file goes first, before the tables,
// prompter, clock and view it was built on, and the temporary home is removed last, after the
// database closes.
struct Practice
{
    explicit Practice(data::Engine engine, const QString &name)
    {
        url = freshDatabaseUrl(engine, home.path(), name);
        db = std::make_unique<data::Database>(data::DatabaseUrl::parse(url));
        // The schema is created before the tables are opened.
        db->createSchema(patients::practiceTables());
        tables = std::make_unique<patients::PracticeTables>(*db);
        tables->openAll();
        file = std::make_unique<patients::PatientFile>(*tables, prompter, clock, view);
    }

    data::Table &ident() { return tables->identity(); }

    // A patient stored directly, with the sort name as the program composes it.
    void add(const QString &nom, const QString &prenom, double number, double year = 1960)
    {
        data::Table &t = ident();
        t.insert();
        t.setValue(QStringLiteral("Nom"), nom);
        t.setValue(QStringLiteral("Prénom"), prenom);
        t.setValue(QStringLiteral("NomPrénom"), nom + QLatin1Char(' ') + prenom);
        t.setValue(patients::FileNumber, number);
        t.setValue(QStringLiteral("Année"), year);
        t.post();
    }

    // The where text is appended to the query unchanged; -1 means the query returned no row.
    qint64 count(const QString &table, const QString &where = QString())
    {
        QSqlQuery q = db->query();
        q.exec(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                   .arg(data::Database::quote(table),
                        where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    qint64 detailRecords(const QString &table, double number)
    {
        // The file number is truncated to an integer for the comparison, so 41.0 becomes "41".
        return count(table, data::Database::quote(patients::FileNumber) + QStringLiteral(" = ") +
                                QString::number(qint64(number)));
    }

    QString currentName() { return ident().text(QStringLiteral("NomPrénom")); }
    double currentNumber() { return ident().value(patients::FileNumber).toDouble(); }

    // Declared first so that it exists before the constructor body reads its path.
    TemporaryHome home;
    QString url;
    std::unique_ptr<data::Database> db;
    std::unique_ptr<patients::PracticeTables> tables;
    platform::ScriptedPrompter prompter;
    // A fixed time, so dates stamped by the commands are the same on every run.
    platform::FixedClock clock{QDateTime(QDate(2025, 3, 14), QTime(10, 0))};
    RecordingView view;
    std::unique_ptr<patients::PatientFile> file;
};

} // namespace praxo::test
