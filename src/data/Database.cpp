// Connection, schema creation, transactions and the atomic counter, the same for SQLite and PostgreSQL.
#include "Database.h"

#include "DataError.h"
#include "DuplicateRecords.h"
#include "Journal.h"
#include "SortKey.h"
#include "platform/SystemWords.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace praxo::data {

// Prepared statements of this connection, keyed by their SQL text, so prepared() prepares each
// text once.
struct PreparedCache
{
    QHash<QString, QSqlQuery> queries;
};

namespace {

// Qt registers connections by name for the whole process: each Database takes the next number, so
// two open databases never share a name; the first is "praxo-0".
QAtomicInt connectionCounter;
// Any number of our own, the same for every workstation ("praxo" in ASCII).
constexpr qint64 SchemaLockKey = 0x707261786f;

// The server's own wording is preferred; the driver's text is used only when the server gave none.
QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return platform::systemText(text);
}

// libpq's connection options; a value goes between single quotes with its quotes and backslashes escaped.
QString postgresOptions(const DatabaseUrl &url)
{
    // The sslmode values libpq knows; any other mode is refused, and this list is quoted in the
    // message.
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    // Example: a path a'b\c becomes 'a\'b\\c'; backslashes are doubled first so the ones added
    // before quotes are not doubled again.
    auto quoted = [](QString v) {
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    // libpq reads connect_timeout in seconds: an unreachable server fails after about five instead
    // of waiting on the system's own timeout.
    QStringList options{QStringLiteral("connect_timeout=5")};
    // An empty mode adds no sslmode option and leaves libpq's own default.
    const QString mode = url.effectiveSslMode();
    if (!mode.isEmpty()) {
        if (!modes.contains(mode))
            throw DataError(
                QStringLiteral("Mode de chiffrement « %1 » inconnu pour la base de données praxo : "
                               "choisissez parmi %2.")
                    .arg(mode, modes.join(QStringLiteral(", "))));
        options << QStringLiteral("sslmode=") + mode;
    }
    if (!url.sslRootCert.isEmpty()) {
        // The driver turns every ";" of its options into a separator.
        if (url.sslRootCert.contains(QLatin1Char(';')))
            throw DataError(QStringLiteral("Le chemin du certificat « %1 » ne peut pas contenir « ; ».")
                                .arg(url.sslRootCert));
        // Checked here so a wrong path gets its own message instead of a failed connection.
        if (!QFileInfo(url.sslRootCert).isReadable())
            throw DataError(
                QStringLiteral("Le certificat « %1 » de l'autorité du serveur est introuvable ou illisible.")
                    .arg(url.sslRootCert));
        options << QStringLiteral("sslrootcert=") + quoted(url.sslRootCert);
    }
    // Example: "connect_timeout=5;sslmode=verify-full;sslrootcert='/etc/ca.pem'".
    return options.join(QLatin1Char(';'));
}

// The practice must write beside its database (journal, shared memory): a read-only place is said so.
QString readOnlyMessage(const DatabaseUrl &url, const QString &why)
{
    return QStringLiteral(
               "La base de données praxo (%1) est en lecture seule : Praxo doit pouvoir écrire dans "
               "ce fichier et dans son dossier (disque ou partage monté en lecture seule, fichier "
               "protégé ?).\nDétail : %2")
        .arg(url.describe(), why);
}

} // namespace

DatabaseUrl DatabaseUrl::parse(const QString &url)
{
    DatabaseUrl out;
    if (url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://"))) {
        const QUrl u(url);
        out.engine = Engine::PostgreSQL;
        out.user = u.userName();
        out.host = u.host().isEmpty() ? QStringLiteral("localhost") : u.host();
        out.port = u.port(5432);
        out.dbName = u.path().mid(1);
        if (out.dbName.isEmpty())
            out.dbName = QStringLiteral("praxo");
        const QUrlQuery query(u);
        // Decoded, so a certificate path percent-encoded by toString() reads back as written.
        out.sslMode = query.queryItemValue(QStringLiteral("sslmode"), QUrl::FullyDecoded).trimmed();
        out.sslRootCert = query.queryItemValue(QStringLiteral("sslrootcert"), QUrl::FullyDecoded).trimmed();
        return out;
    }
    out.engine = Engine::SQLite;
    // Seven is the length of "sqlite:": "sqlite:/srv/praxo.sqlite" gives "/srv/praxo.sqlite".
    out.path = url.startsWith(QLatin1String("sqlite:")) ? url.mid(7) : url;
    return out;
}

// Returns an empty text when the address can be used, otherwise the French reason; the checks
// mirror how parse() will read it.
QString DatabaseUrl::problem(const QString &url)
{
    const QString usage = QStringLiteral("donnez sqlite:/chemin/complet/praxo.sqlite ou "
                                         "postgresql://utilisateur@hôte:port/base");
    if (url.trimmed().isEmpty())
        return QStringLiteral("Aucune base de données n'est donnée : %1.").arg(usage);
    const auto refused = [&](const QString &why) {
        return QStringLiteral("La base de données « %1 » est refusée : %2.").arg(url, why);
    };
    for (const QLatin1String scheme : {QLatin1String("postgresql:"), QLatin1String("postgres:")}) {
        if (!url.startsWith(scheme))
            continue;
        if (!url.mid(scheme.size()).startsWith(QLatin1String("//")))
            return refused(
                QStringLiteral("l'adresse d'un serveur commence par postgresql:// (%1)").arg(usage));
        // The port is read from the text: QUrl takes a port it cannot read for none, and 5432 would follow.
        const QString rest = url.mid(scheme.size() + 2);
        QString authority = rest.left(rest.indexOf(QRegularExpression(QStringLiteral("[/?#]"))));
        authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
        const qsizetype bracket = authority.lastIndexOf(QLatin1Char(']'));
        const qsizetype colon = authority.indexOf(QLatin1Char(':'), bracket + 1);
        if (colon >= 0) {
            const QString port = authority.mid(colon + 1);
            if (port.isEmpty())
                return refused(QStringLiteral("aucun port n'est donné après « : » (%1)").arg(usage));
            bool ok = false;
            const int n = port.toInt(&ok);
            // The range and the digit check must both pass: "0" and "70000" are refused, and so is
            // any character other than 0 to 9, whatever toInt made of it.
            if (!ok || n < 1 || n > 65535 || !std::all_of(port.cbegin(), port.cend(), [](QChar c) {
                    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                }))
                return refused(QStringLiteral("le port « %1 » n'est pas un nombre de 1 à 65535").arg(port));
        }
        // The port being sound, QUrl in strict mode judges the rest of the address.
        if (!QUrl(url, QUrl::StrictMode).isValid())
            return refused(QStringLiteral("l'adresse est mal formée (%1)").arg(usage));
        return {};
    }
    QString path = url;
    if (url.startsWith(QLatin1String("sqlite:"))) {
        path = url.mid(7);
        if (path.isEmpty())
            return refused(QStringLiteral("aucun fichier n'est donné après sqlite: (%1)").arg(usage));
    } else if (url.contains(QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:")))) {
        return refused(QStringLiteral("le type « %1 » n'est pas connu de Praxo (%2)")
                           .arg(url.left(url.indexOf(QLatin1Char(':'))), usage));
    }
    // "~" is the shell's, never the program's: it would name a folder "~" wherever the program started.
    if (path.startsWith(QLatin1Char('~')))
        return refused(
            QStringLiteral("le signe ~ n'est pas compris ici, donnez le chemin en entier (%1)").arg(usage));
    // A file path must be absolute, so the database does not depend on the folder the program was
    // started from.
    if (QDir::isRelativePath(path))
        return refused(
            QStringLiteral("le chemin du fichier doit être donné en entier, depuis / (%1)").arg(usage));
    return {};
}

// Writes an address parse() can read, with port and base always written, defaults included; the
// certificate path is percent-encoded except for its slashes.
QString DatabaseUrl::toString() const
{
    if (engine == Engine::SQLite)
        return QStringLiteral("sqlite:") + path;
    QString s = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        s += user + QLatin1Char('@');
    // An IPv6 address goes between brackets, or its colons would read as the port's.
    s += (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
         QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + dbName;
    QUrlQuery query;
    if (!sslMode.isEmpty())
        query.addQueryItem(QStringLiteral("sslmode"), sslMode);
    if (!sslRootCert.isEmpty())
        query.addQueryItem(QStringLiteral("sslrootcert"),
                           QString::fromUtf8(QUrl::toPercentEncoding(sslRootCert, "/")));
    if (!query.isEmpty())
        s += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
    return s;
}

// SQLite is always local. A host beginning with "/" is a Unix socket folder in libpq's convention,
// so it counts as local too.
bool DatabaseUrl::isLoopback() const
{
    if (engine == Engine::SQLite)
        return true;
    const QString h = host.toLower();
    if (h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("::1") ||
        h.startsWith(QLatin1Char('/')))
        return true;
    // 127.0.0.0/8, written as four numbers.
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
    }
    return true;
}

// An explicit sslmode wins; a local server gets none; a remote one gets require, or verify-full
// when a root certificate is given to check it with.
QString DatabaseUrl::effectiveSslMode() const
{
    if (engine == Engine::SQLite)
        return {};
    if (!sslMode.isEmpty())
        return sslMode;
    if (isLoopback())
        return {};
    return sslRootCert.isEmpty() ? QStringLiteral("require") : QStringLiteral("verify-full");
}

QString DatabaseUrl::describe() const
{
    if (engine == Engine::SQLite)
        return QStringLiteral("le fichier « %1 »").arg(path);
    return QStringLiteral("le serveur %1:%2 (base « %3 »)").arg(host, QString::number(port), dbName);
}

// Registers a named Qt connection and opens it; on any failure after registering, the registration
// is removed before the DataError is thrown.
Database::Database(const DatabaseUrl &url, const QString &password)
    : m_url(url), m_cache(std::make_unique<PreparedCache>())
{
    // Refused settings are told before any connection is registered.
    const QString pgOptions = url.engine == Engine::PostgreSQL ? postgresOptions(url) : QString();
    m_connectionName = QStringLiteral("praxo-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    if (url.engine == Engine::SQLite) {
        const QFileInfo fi(url.path);
        // The SQLite file's folder is created when missing, since SQLite creates the file but not
        // its folder.
        if (!fi.absoluteDir().exists() && !QDir().mkpath(fi.absolutePath()))
            throw DataError(QStringLiteral("Impossible de créer le dossier de la base de données « %1 ».")
                                .arg(fi.absolutePath()));
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(url.path);
        // A statement meeting another connection's lock waits up to 10000 ms before failing.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        m_db.setHostName(url.host);
        m_db.setPort(url.port);
        m_db.setDatabaseName(url.dbName);
        m_db.setUserName(url.user);
        m_db.setPassword(password);
        m_db.setConnectOptions(pgOptions);
    }
    // m_db is emptied first because Qt's removeDatabase expects no QSqlDatabase to still hold the
    // connection.
    if (!m_db.open()) {
        const QString why = errorText(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        if (url.engine == Engine::SQLite && platform::isReadOnlyPlace(url.path))
            throw DataError(readOnlyMessage(url, why));
        QString message =
            QStringLiteral("Impossible d'ouvrir la base de données praxo (%1) : %2").arg(url.describe(), why);
        // The encryption hint is added only for the modes that refuse an unencrypted connection:
        // require, verify-ca and verify-full.
        const QString mode = url.effectiveSslMode();
        if (!mode.isEmpty() && mode != QLatin1String("disable") && mode != QLatin1String("allow") &&
            mode != QLatin1String("prefer"))
            message +=
                QStringLiteral("\nLa connexion doit être chiffrée (sslmode=%1)%2 : vérifiez que le serveur "
                               "accepte SSL%3.")
                    .arg(mode,
                         url.sslRootCert.isEmpty()
                             ? QString()
                             : QStringLiteral(" et son certificat vérifié par « %1 »").arg(url.sslRootCert),
                         mode.startsWith(QLatin1String("verify"))
                             ? QStringLiteral(
                                   " avec un certificat signé par cette autorité, au nom du serveur")
                             : QString());
        throw DataError(message);
    }
    if (url.engine == Engine::SQLite) {
        // WAL lets a second instance read while the first writes; FULL keeps every posted note on power loss.
        // The first statement is the first to touch the file: SQLite opens a read-only one without a word.
        try {
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        } catch (const DataError &e) {
            // No destructor runs for a constructor that throws: the connection is let go here.
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            if (platform::isReadOnlyPlace(url.path))
                throw DataError(readOnlyMessage(url, e.message()));
            throw;
        }
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    } else {
        // Keeps PostgreSQL's notices below warning level out of the client.
        exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

// The journal and the prepared queries are released first, while the connection they were made on
// is still registered.
Database::~Database()
{
    m_journal.reset();
    m_cache.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

// Doubles any inner double quote: a"b becomes "a""b", so any name is read as one identifier.
QString Database::quote(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Text keeps its size only on PostgreSQL: a field of size 40 is varchar(40) there and plain TEXT
// in SQLite. Dates are text in SQLite.
QString Database::sqlType(const FieldDef &field) const
{
    const bool pg = m_url.engine == Engine::PostgreSQL;
    switch (field.type) {
    case FieldType::Text:
        return pg ? QStringLiteral("varchar(%1)").arg(field.size) : QStringLiteral("TEXT");
    case FieldType::Number:
        return pg ? QStringLiteral("double precision") : QStringLiteral("REAL");
    case FieldType::Short:
        return pg ? QStringLiteral("smallint") : QStringLiteral("INTEGER");
    case FieldType::Date:
        return pg ? QStringLiteral("date") : QStringLiteral("TEXT");
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// An equality that also holds when both sides are NULL, written for each engine.
QString Database::nullSafeEquals() const
{
    return m_url.engine == Engine::PostgreSQL ? QStringLiteral(" IS NOT DISTINCT FROM ")
                                              : QStringLiteral(" IS ");
}

bool Database::hasTable(const QString &name)
{
    if (m_url.engine == Engine::SQLite) {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
        q.addBindValue(name);
        exec(q);
        return q.next();
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() "
                             "AND table_name = ?"));
    q.addBindValue(name);
    exec(q);
    return q.next();
}

// Creates missing tables, columns and indexes in one write transaction and returns what
// mergeDuplicateLinks reports as merged; run on a practice that already has them, it only adds
// what is missing.
QStringList Database::createSchema(const QList<TableDef> &tables)
{
    QStringList merged;
    const bool pg = m_url.engine == Engine::PostgreSQL;
    // "C" collation makes PostgreSQL compare sort keys byte by byte, as SQLite's default binary
    // comparison does.
    const QString textKeyType = pg ? QStringLiteral("text COLLATE \"C\" NOT NULL DEFAULT ''")
                                   : QStringLiteral("TEXT NOT NULL DEFAULT ''");
    WriteTransaction tx(*this);
    // Workstations starting together on an empty server would race on CREATE ... IF NOT EXISTS (PostgreSQL
    // checks the name before it waits for the other creator): the first holds this lock until its tables are
    // committed, the others then find them. SQLite's write transaction already serialises them.
    if (pg)
        exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey));
    // First, so that the merges below are journalled.
    createJournal(*this);
    journal().setEnabled(true);
    for (const TableDef &t : tables) {
        QStringList cols;
        // The id column numbers records by itself on both engines and serves as the last key of
        // each index below.
        cols << quote(idColumn()) +
                    (pg ? QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                        : QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
        for (const FieldDef &f : t.fields) {
            cols << quote(f.name) + QLatin1Char(' ') + sqlType(f);
            if (t.hasSortColumn(f.name))
                cols << quote(sortColumn(f.name)) + QLatin1Char(' ') + textKeyType;
        }
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                 .arg(quote(t.name), cols.join(QStringLiteral(", "))));
        // A table that already existed keeps its old shape under CREATE ... IF NOT EXISTS, so its
        // newer fields are added here.
        addMissingFields(t);
        int n = 0;
        auto keyOf = [&](const QString &field) {
            return t.hasSortColumn(field) ? quote(sortColumn(field)) : quote(field);
        };
        // Each listed order gets an index named after the table with _ordre1, _ordre2 and so on;
        // the id ends each key, making it unique even where the fields repeat.
        for (const QStringList &order : t.orders) {
            QStringList keys;
            for (const QString &f : order)
                keys << keyOf(f);
            keys << quote(idColumn());
            exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                     .arg(quote(t.name + QStringLiteral("_ordre") + QString::number(++n)), quote(t.name),
                          keys.join(QStringLiteral(", "))));
        }
        if (!t.linkField.isEmpty()) {
            exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4)")
                     .arg(quote(t.name + QStringLiteral("_lien")), quote(t.name), quote(t.linkField),
                          quote(idColumn())));
            // One record per patient, whichever workstation creates it first: the others find it there.
            // Two records a patient already has (two workstations before this index) are merged first.
            const QString unique = t.name + QStringLiteral("_un_par_dossier");
            // The unique index is built once; while it is missing, duplicates are merged first, or
            // its creation would fail on them.
            if (!hasIndex(unique)) {
                mergeDuplicateLinks(*this, t, &merged);
                exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                         .arg(quote(unique), quote(t.name), quote(t.linkField)));
            }
        }
    }
    tx.commit();
    return merged;
}

void Database::addMissingFields(const TableDef &t)
{
    // A practice made by an earlier release lacks the fields added since: each is added in the caller's
    // transaction, its stored records take the field's first value, and the journal says so.
    const QSqlRecord existing = m_db.record(quote(t.name));
    const QString textKeyType = m_url.engine == Engine::PostgreSQL
                                    ? QStringLiteral("text COLLATE \"C\" NOT NULL DEFAULT ''")
                                    : QStringLiteral("TEXT NOT NULL DEFAULT ''");
    // Fields are matched by name against the table as stored; those present are left as they are.
    for (const FieldDef &f : t.fields) {
        if (existing.contains(f.name))
            continue;
        exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quote(t.name), quote(f.name), sqlType(f)));
        const bool sorted = t.hasSortColumn(f.name);
        // The sort column is added only if absent, even for a field that was itself missing.
        if (sorted && !existing.contains(sortColumn(f.name)))
            exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                     .arg(quote(t.name), quote(sortColumn(f.name)), textKeyType));
        qint64 filled = 0;
        // The UPDATE has no WHERE: every stored record takes the value, and its sort column gets
        // the matching key; the count goes into the journal detail.
        if (!f.filledWith.isEmpty()) {
            QSqlQuery q(m_db);
            q.prepare(
                QStringLiteral("UPDATE %1 SET %2 = ?%3")
                    .arg(quote(t.name), quote(f.name),
                         sorted ? QStringLiteral(", %1 = ?").arg(quote(sortColumn(f.name))) : QString()));
            q.addBindValue(f.filledWith);
            if (sorted)
                q.addBindValue(sortKey(f.filledWith));
            exec(q);
            filled = q.numRowsAffected();
        }
        // Tables without a journalField are altered without a journal row.
        if (t.journalField.isEmpty())
            continue;
        JournalEntry e;
        e.action = journal::fieldAdded();
        e.table = t.fileName;
        e.field = f.name;
        e.detail = f.filledWith.isEmpty()
                       ? QStringLiteral("Champ « %1 » ajouté à %2").arg(f.name, t.fileName)
                       : QStringLiteral("Champ « %1 » ajouté à %2 ; %3 enregistrement(s) mis à « %4 »")
                             .arg(f.name, t.fileName, QString::number(filled), f.filledWith);
        e.valueAfter = f.filledWith;
        journal().record(e);
    }
}

bool Database::hasIndex(const QString &name)
{
    QSqlQuery q(m_db);
    q.prepare(m_url.engine == Engine::SQLite
                  ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?")
                  : QStringLiteral(
                        "SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"));
    q.addBindValue(name);
    exec(q);
    return q.next();
}

// Created on first use, bound to this Database.
Journal &Database::journal()
{
    if (!m_journal)
        m_journal = std::make_unique<Journal>(*this);
    return *m_journal;
}

QSqlQuery Database::query()
{
    return QSqlQuery(m_db);
}

// Returns the cached query for this SQL text, finished so it can run again; the first request
// prepares it and throws DataError if the SQL is refused.
QSqlQuery &Database::prepared(const QString &sql)
{
    auto it = m_cache->queries.find(sql);
    if (it != m_cache->queries.end()) {
        it->finish();
        return *it;
    }
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        throw DataError(QStringLiteral("Erreur de la base de données : %1").arg(errorText(q.lastError())));
    return *m_cache->queries.insert(sql, q);
}

// Every failed statement becomes a DataError carrying the database's wording.
void Database::exec(QSqlQuery &q)
{
    if (!q.exec())
        throw DataError(QStringLiteral("Erreur de la base de données : %1").arg(errorText(q.lastError())));
}

void Database::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw DataError(QStringLiteral("Erreur de la base de données : %1").arg(errorText(q.lastError())));
}

// Nested calls only count: the outermost opens the transaction. SQLite's BEGIN IMMEDIATE takes the
// write lock at once, so a second writer waits under the busy timeout here rather than failing
// part way through. A failed BEGIN resets the depth so no later commit sends COMMIT.
void Database::beginWrite()
{
    if (m_depth++ > 0)
        return;
    try {
        exec(m_url.engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } catch (...) {
        m_depth = 0;
        throw;
    }
}

// Only the call that brings the depth back to zero commits: from depth 2, the first call sends
// nothing and the second sends COMMIT. Without an open transaction it does nothing.
void Database::commit()
{
    if (m_depth == 0)
        return;
    if (--m_depth > 0)
        return;
    exec(QStringLiteral("COMMIT"));
}

// Ends the whole transaction whatever the depth; the cached queries are finished first so none is
// left active on the connection.
void Database::rollback()
{
    if (m_depth == 0)
        return;
    m_depth = 0;
    for (auto &q : m_cache->queries)
        q.finish();
    exec(QStringLiteral("ROLLBACK"));
}

// The counter lives in the table's first record by id, stored as a number: 41 there gives 42,
// written back and returned. An empty table gets a record holding 1, and 1 is returned.
qint64 Database::incrementCounter(const TableDef &table, const QString &field)
{
    const QString t = quote(table.name), f = quote(field);
    WriteTransaction tx(*this);
    // This lock mode conflicts with itself, so two workstations counting at once take turns
    // between the SELECT and the UPDATE.
    if (m_url.engine == Engine::PostgreSQL)
        exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(t));
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1 LIMIT 1").arg(quote(idColumn()), f, t));
    exec(q);
    qint64 value = 1;
    if (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        value = qint64(q.value(1).toDouble()) + 1;
        // The reading statement is finished before the UPDATE so it is no longer active on the
        // connection.
        q.finish();
        QSqlQuery u(m_db);
        u.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(t, f, quote(idColumn())));
        u.addBindValue(double(value));
        u.addBindValue(id);
        exec(u);
    } else {
        q.finish();
        QSqlQuery u(m_db);
        u.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(t, f));
        u.addBindValue(double(value));
        exec(u);
    }
    tx.commit();
    return value;
}

} // namespace praxo::data
