// Finding pg_dump and pg_restore, and the environment they connect with.
#include "PgTools.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>

namespace praxo::backup {

// Runs the tool with --version, at most 10 seconds: "pg_dump (PostgreSQL) 16.2" gives 16; a
// timeout, failure or unmatched output gives 0, which findPgTool drops.
int pgToolMajor(const QString &path)
{
    QProcess p;
    p.start(path, {QStringLiteral("--version")});
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return 0;
    static const QRegularExpression version(QStringLiteral("\\(PostgreSQL\\)\\s+(\\d+)"));
    const auto m = version.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

Result<PgTool> findPgTool(const QString &name, int serverMajor)
{
    // Candidates: the one on PATH, then each /usr/lib/postgresql/<dir>/bin copy; a tool may appear
    // twice.
    QStringList candidates;
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString &dir :
         QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(dir, name);
        if (QFileInfo(path).isExecutable())
            candidates << path;
    }
    QList<PgTool> tools;
    for (const QString &c : candidates)
        if (const int major = pgToolMajor(c); major > 0)
            tools << PgTool{c, major};
    // The stable sort keeps the PATH copy ahead of an equal-major copy found afterwards.
    std::stable_sort(tools.begin(), tools.end(),
                     [](const PgTool &a, const PgTool &b) { return a.major < b.major; });
    // An exact major match wins; else the oldest newer tool. Example: server 15 with tools 14, 16
    // and 17 picks 16.
    for (const PgTool &t : tools)
        if (t.major == serverMajor)
            return t;
    for (const PgTool &t : tools)
        if (t.major > serverMajor)
            return t;
    if (tools.isEmpty())
        return Error{QStringLiteral("L'outil %1 de PostgreSQL est introuvable : installez le paquet "
                                    "« postgresql-client » (version %2 ou plus récente).")
                         .arg(name)
                         .arg(serverMajor)};
    // Every tool found is older; the message names the newest of them (the last after sorting).
    return Error{
        QStringLiteral("L'outil %1 installé (version %2) est plus ancien que le serveur (version %3) : "
                       "installez « postgresql-client-%3 ».")
            .arg(name)
            .arg(tools.last().major)
            .arg(serverMajor)};
}

PgConnectionEnvironment::PgConnectionEnvironment(const data::DatabaseUrl &url, const QString &password)
{
    // Every PG* variable is dropped, PGPASSWORD and PGPASSFILE included, then only the values
    // below are set.
    m_env = QProcessEnvironment::systemEnvironment();
    // Only what this practice names: nothing inherited may point the tools elsewhere.
    for (const QString &key : m_env.keys())
        if (key.startsWith(QLatin1String("PG")))
            m_env.remove(key);
    m_env.insert(QStringLiteral("PGHOST"), url.host);
    m_env.insert(QStringLiteral("PGPORT"), QString::number(url.port));
    if (!url.user.isEmpty())
        m_env.insert(QStringLiteral("PGUSER"), url.user);
    m_env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    m_env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("praxo-sauvegarde"));
    const QString mode = url.effectiveSslMode();
    if (!mode.isEmpty())
        m_env.insert(QStringLiteral("PGSSLMODE"), mode);
    if (!url.sslRootCert.isEmpty())
        m_env.insert(QStringLiteral("PGSSLROOTCERT"), url.sslRootCert);
    // The password goes through a file only this account can read, never a command line nor the
    // environment that other tools of the session could read.
    QString secret = password.isEmpty() ? qEnvironmentVariable("PGPASSWORD") : password;
    // No password at all: an inherited PGPASSFILE is put back, since the loop above removed it.
    if (secret.isEmpty()) {
        const QString inherited = qEnvironmentVariable("PGPASSFILE");
        if (!inherited.isEmpty())
            m_env.insert(QStringLiteral("PGPASSFILE"), inherited);
        return;
    }
    // The file lives as long as m_passFile; QTemporaryFile removes it when destroyed.
    m_passFile = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/praxo-pgpass-XXXXXX"));
    if (!m_passFile->open()) {
        m_ok = false;
        return;
    }
    m_passFile->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Backslashes are doubled before colons are escaped, so the added backslashes are not doubled:
    // a:b\c becomes a\:b\\c.
    secret.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char(':'), QStringLiteral("\\:"));
    // The four wildcards match any host, port, database and user.
    m_passFile->write(QStringLiteral("*:*:*:*:%1\n").arg(secret).toUtf8());
    // Flushed so the tools read the whole line while the file stays open.
    m_passFile->flush();
    m_env.insert(QStringLiteral("PGPASSFILE"), m_passFile->fileName());
}

int serverMajor(data::Database &db)
{
    QSqlQuery q = db.query();
    if (!q.exec(QStringLiteral("SHOW server_version_num")) || !q.next())
        return 0;
    // server_version_num is major times 10000 plus minor: 160002 / 10000 = 16; a failed query
    // gives 0.
    return q.value(0).toString().toInt() / 10000;
}

} // namespace praxo::backup
