// Starting and reading the loopback SMTP server, and the GnuPG home of a test.
#include "MessagingFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QThread>

namespace praxo::test {

// The destructor stops the server process first, so a server still running when the fixture goes
// away is ended before its temporary folder is removed. That folder holds the certificates and the
// received mail.
SmtpTestServer::~SmtpTestServer()
{
    stop();
}

// Every file the server uses lives under the temporary folder. For TLS, the openssl steps run to
// completion before the server is launched. Success is known only once the server prints its READY
// line. An empty string means it started; any other value is the reason it did not.
QString SmtpTestServer::start(Tls tls, const QString &host, int port, Auth auth)
{
    // An invalid temporary folder has no path, so neither the mail folder nor the certificates
    // below could be written.
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    m_host = host;
    // The server writes its records here, and received(), rawMessage() and authAttempts() read
    // them back from the same folder.
    const QString out = m_dir.filePath(QStringLiteral("received"));
    QDir().mkpath(out);
    // The user name goes on the command line, while the password is passed to the server through
    // its environment further down.
    QStringList args{QStringLiteral(PRAXO_SMTP_SERVER_SCRIPT),
                     QStringLiteral("--host"),
                     host,
                     QStringLiteral("--port"),
                     QString::number(port),
                     QStringLiteral("--out"),
                     out,
                     QStringLiteral("--user"),
                     QString::fromUtf8(user)};
    if (auth == Auth::Relay)
        args << QStringLiteral("--relay");
    if (tls != Tls::None) {
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString serverCert = m_dir.filePath(QStringLiteral("server.pem"));
        const QString caKey = m_dir.filePath(QStringLiteral("ca-key.pem"));
        const QString request = m_dir.filePath(QStringLiteral("server.csr"));
        const QString extensions = m_dir.filePath(QStringLiteral("server.ext"));
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + extensions;
        ext.write(QStringLiteral("subjectAltName=IP:%1,DNS:localhost\n").arg(host).toUtf8());
        ext.close();
        // Both key-making steps share these options: a new P-256 elliptic-curve key, written
        // without encryption (-nodes), so the server and openssl read it without a passphrase.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The order is required. The authority's certificate and key must exist before the signing
        // step reads them, and the request must exist before it is signed. Both certificates are
        // valid for one day, and the authority's certificate is written to certificate().
        const QList<QStringList> steps{
            // The practice's own authority...
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                QStringList{QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=Cabinet test CA"), QStringLiteral("-addext"),
                            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
                            QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), certificate()},
            // ...and the server's certificate it signs.
            QStringList{QStringLiteral("req"), QStringLiteral("-new")} + ec +
                QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + host, QStringLiteral("-keyout"),
                            key, QStringLiteral("-out"), request},
            QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                        QStringLiteral("-CA"), certificate(), QStringLiteral("-CAkey"), caKey,
                        QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("1"),
                        QStringLiteral("-extfile"), extensions, QStringLiteral("-out"), serverCert}};
        // Each step may take up to 30 seconds. A timeout or a nonzero exit ends start() with
        // openssl's error output, and the server is never launched.
        for (const QStringList &step : steps) {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"), step);
            if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
                return QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        }
        // StartTls becomes "starttls" and Implicit becomes "implicit". The server gets only the
        // signed certificate and its own key, never the authority's key.
        args << QStringLiteral("--tls")
             << (tls == Tls::StartTls ? QStringLiteral("starttls") : QStringLiteral("implicit"))
             << QStringLiteral("--cert") << serverCert << QStringLiteral("--key") << key;
    }
    // The whole system environment is copied so that the interpreter still finds its paths; only
    // the password variable is added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PRAXO_TEST_SMTP_PASSWORD"), QString::fromUtf8(password));
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral(PRAXO_SYSTEM_PYTHON), args);
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    // Standard output is polled every 200 ms until a whole line has arrived, for at most 20
    // seconds. The loop leaves early if the process has already exited.
    while (!line.contains('\n') && clock.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(200);
        line += m_process.readAllStandardOutput();
    }
    // Anything other than a READY line counts as failure: a timeout, an early exit or other
    // output. The error output is read before stop(), so the reason survives.
    if (!line.startsWith("READY ")) {
        const QString why = QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return QStringLiteral("the SMTP server did not start: ") + why;
    }
    // The port is read back from the server rather than taken from the argument. For "READY
    // 2525\n", mid(6) gives "2525\n", which is trimmed and converted to 2525. A tail that is not a
    // number gives 0.
    m_port = line.mid(6).trimmed().toInt();
    return {};
}

void SmtpTestServer::stop()
{
    // Returning at once when nothing runs lets stop() be called twice: once from a failed start()
    // and again from the destructor.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // On Unix, terminate() sends SIGTERM. If the process has not ended after 5 seconds it is
    // killed, with 2 more seconds allowed for it to exit.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QList<QJsonObject> SmtpTestServer::received() const
{
    QList<QJsonObject> out;
    // Records are numbered from 1 with no upper bound, and the first missing number ends the list.
    // A file that does not parse as JSON still takes its place in the list, as an empty object.
    for (int n = 1;; ++n) {
        QFile file(m_dir.filePath(QStringLiteral("received/%1.json").arg(n)));
        if (!file.open(QIODevice::ReadOnly))
            break;
        out << QJsonDocument::fromJson(file.readAll()).object();
    }
    return out;
}

QByteArray SmtpTestServer::rawMessage(int index) const
{
    // The index counts from 0 while the files count from 1, so index 0 reads 1.eml. A missing file
    // gives an empty array.
    QFile file(m_dir.filePath(QStringLiteral("received/%1.eml").arg(index + 1)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> SmtpTestServer::authAttempts() const
{
    QList<QJsonObject> out;
    QFile file(m_dir.filePath(QStringLiteral("received/auth.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // The file holds one JSON object per line. The empty piece after the final newline is skipped,
    // and a missing file gives an empty list.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

bool SmtpTestServer::waitForMessages(int count, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    // All records are reread every 20 ms. The wait succeeds as soon as at least `count` messages
    // exist, so extra messages also pass, and a count of 0 returns true at once.
    while (received().size() < count) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool installDllapi(const QString &from, const QString &folder)
{
    // Both statics live until the program exits, so each copy outlives every practice folder that
    // links to it.
    static QTemporaryDir copies;
    static QHash<QString, QString> copied;
    // operator[] inserts an empty string for a library not seen before, so size() already counts
    // it. The first library is copied as 1.so and the second as 2.so.
    QString &copy = copied[from];
    if (copy.isEmpty()) {
        const QString target = copies.filePath(QString::number(copied.size()) + QStringLiteral(".so"));
        // If the copy fails, the empty entry stays in the table, and the next call for the same
        // library tries again under the same name.
        if (!copies.isValid() || !QFile::copy(from, target))
            return false;
        copy = target;
    }
    // A symbolic link named dllapi.so is made in the folder. This returns false when the link
    // cannot be made, for example when that name already exists there.
    return QFile::link(copy, folder + QStringLiteral("/dllapi.so"));
}

GpgTestHome::~GpgTestHome()
{
    // Only the agent of this home is stopped.
    QProcess gpgconf;
    // GNUPGHOME is what points gpgconf at this home instead of the user's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GNUPGHOME"), m_dir.path());
    gpgconf.setProcessEnvironment(env);
    gpgconf.start(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("all")});
    gpgconf.waitForFinished(10000);
}

QByteArray GpgTestHome::run(const QStringList &args, const QByteArray &input, QString *error) const
{
    // Every gpg run uses this home through GNUPGHOME, so the keys made here stay out of the user's
    // keyring.
    QProcess gpg;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GNUPGHOME"), m_dir.path());
    gpg.setProcessEnvironment(env);
    // --batch rules out interactive prompts. The caller's arguments follow these two options.
    gpg.start(QStringLiteral("gpg"),
              QStringList{QStringLiteral("--batch"), QStringLiteral("--quiet")} + args);
    // The input is written whole and then the write channel is closed, so gpg sees the end of its
    // input. With empty input, gpg gets end of input at once.
    gpg.write(input);
    gpg.closeWriteChannel();
    // A timeout or a nonzero exit gives an empty result, with the error output placed in `error`
    // when that pointer is given. On success `error` is left untouched and the error output is
    // dropped.
    if (!gpg.waitForFinished(60000) || gpg.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(gpg.readAllStandardError());
        return {};
    }
    return gpg.readAllStandardOutput();
}

QString GpgTestHome::generateKey(const QString &userId)
{
    // The home is restricted to its owner before the first gpg run.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;
    // Loopback pinentry with an empty passphrase makes a key without a passphrase and needs no
    // pinentry program. The three words after the user id are the algorithm, usage and expiry for
    // --quick-gen-key. Only the error text is kept.
    run({QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"), QStringLiteral("--passphrase"),
         QString(), QStringLiteral("--quick-gen-key"), userId, QStringLiteral("default"),
         QStringLiteral("default"), QStringLiteral("never")},
        {}, &error);
    return error;
}

QByteArray GpgTestHome::exportPublicKey(const QString &userId) const
{
    // On failure this gives an empty array, and the reason is not reported.
    return run({QStringLiteral("--armor"), QStringLiteral("--export"), userId}, {}, nullptr);
}

QByteArray GpgTestHome::decrypt(const QByteArray &armoured, QString *error) const
{
    // It uses the same empty passphrase through loopback as generateKey(), so the secret key opens
    // without a prompt. The armoured text is fed to gpg on its standard input.
    return run({QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"), QStringLiteral("--passphrase"),
                QString(), QStringLiteral("--decrypt")},
               armoured, error);
}

} // namespace praxo::test
