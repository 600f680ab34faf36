// Real servers for the messaging tests: a loopback SMTP server, a throw-away GnuPG home.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace praxo::test {

// The aiosmtpd server of smtp_server.py, checking AUTH and writing each message received to a folder.
class SmtpTestServer
{
public:
    enum class Tls { None, StartTls, Implicit };
    enum class Auth { Required, Relay };
    static constexpr const char *user = "docteur.dupont";
    static constexpr const char *password = "p4ss-Wörd";

    ~SmtpTestServer();
    // Starts the server; for TLS a certificate authority of its own and a certificate it signs for
    // `host` are made first with openssl, as a practice does for its own server. A relay takes mail
    // without AUTH. Empty on success, the reason otherwise.
    QString start(Tls tls, const QString &host = QStringLiteral("127.0.0.1"), int port = 0,
                  Auth auth = Auth::Required);
    void stop();

    QString host() const { return m_host; }
    int port() const { return m_port; }
    // The certificate authority's certificate, what the practice gives as its CA file.
    QString certificate() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    // Messages received so far, oldest first: the record written beside each message.
    QList<QJsonObject> received() const;
    QByteArray rawMessage(int index) const;
    // Every AUTH command received so far, oldest first: its mechanism and whether TLS protected it.
    QList<QJsonObject> authAttempts() const;
    // Waits until `count` messages have arrived (the server writes them after answering).
    bool waitForMessages(int count, int timeoutMs = 10000) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_host;
    int m_port = 0;
};

// Puts the library `from` in `folder` as "dllapi.so": a link to one copy kept for the whole test program,
// so that the process loads each library once however many practice folders the tests make (the leak
// check of the sanitizer build is not reliable at exit with many copies of a library loaded). The copy
// and its folder are the user's own and writable by nobody else. False when it cannot be done.
bool installDllapi(const QString &from, const QString &folder);

// A GnuPG home of its own with a key made at test time; the agent it starts is stopped at the end.
class GpgTestHome
{
public:
    ~GpgTestHome();
    // Makes a key without passphrase for this user id. Empty on success, the reason otherwise.
    QString generateKey(const QString &userId);
    // The public key, ASCII-armoured.
    QByteArray exportPublicKey(const QString &userId) const;
    // gpg --decrypt; the reason in `error` when it fails.
    QByteArray decrypt(const QByteArray &armoured, QString *error) const;

private:
    QByteArray run(const QStringList &args, const QByteArray &input, QString *error) const;
    QTemporaryDir m_dir;
};

} // namespace praxo::test
