// One connection to the practice database named by the alias: a SQLite file or a PostgreSQL server.
#pragma once

#include "TableDef.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>

namespace praxo::data {

enum class Engine { SQLite, PostgreSQL };

struct DatabaseUrl
{
    Engine engine = Engine::SQLite;
    QString path; // SQLite file
    QString user, host, dbName;
    int port = 5432;
    // How the server's traffic is protected (PostgreSQL's own names: disable, allow, prefer, require,
    // verify-ca, verify-full) and the certificate authority that signed the server's certificate.
    QString sslMode, sslRootCert;

    // "sqlite:PATH" or "postgresql://user@host:port/dbname[?sslmode=MODE&sslrootcert=FILE]"; a bare path
    // means SQLite.
    static DatabaseUrl parse(const QString &url);
    // Why `url` names no database this program can open (French, naming it), or empty. Told before anything
    // is created: an address read the wrong way would start an empty practice somewhere else.
    static QString problem(const QString &url);
    QString toString() const;
    // The server is this computer (its traffic never leaves it).
    bool isLoopback() const;
    // The mode the connection asks for: the one given, else for a server elsewhere "require", or
    // "verify-full" when a root certificate is given; empty (the client library's own choice) on loopback.
    QString effectiveSslMode() const;
    // What the doctor reads in messages: the file, or the server and database, never a password.
    QString describe() const;
};

class Journal;

class Database
{
public:
    // Opens the connection; throws DataError with a French message naming the file or server.
    explicit Database(const DatabaseUrl &url, const QString &password = QString());
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Engine engine() const { return m_url.engine; }
    const DatabaseUrl &url() const { return m_url; }
    QSqlDatabase &connection() { return m_db; }

    // Creates what is missing: tables, fields added since a table was made, hidden columns and indexes, in
    // one transaction. Existing data is kept; a patient's records that a per-patient table holds twice are
    // merged into one, and each merge is named (French).
    QStringList createSchema(const QList<TableDef> &tables);
    bool hasTable(const QString &name);
    bool hasIndex(const QString &name);

    static QString quote(const QString &identifier);
    QString sqlType(const FieldDef &field) const;
    // "IS" on SQLite, "IS NOT DISTINCT FROM" on PostgreSQL.
    QString nullSafeEquals() const;

    QSqlQuery query();
    // Prepares (once per text, reused afterwards) or throws.
    QSqlQuery &prepared(const QString &sql);
    void exec(QSqlQuery &q);
    void exec(const QString &sql);

    // A write transaction that serialises writers on both engines (BEGIN IMMEDIATE on SQLite).
    void beginWrite();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // The journal of changes, written by the table layer inside each change's transaction.
    Journal &journal();

    // Adds 1 to a one-record counter table and returns the new value, atomically across processes.
    qint64 incrementCounter(const TableDef &table, const QString &field);

private:
    // Fields designed since the table was made are added to it, journalled (inside createSchema's
    // transaction).
    void addMissingFields(const TableDef &table);

    DatabaseUrl m_url;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<struct PreparedCache> m_cache;
    std::unique_ptr<Journal> m_journal;
    int m_depth = 0;
};

// Rolls back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database &db) : m_db(db) { m_db.beginWrite(); }
    ~WriteTransaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace praxo::data
