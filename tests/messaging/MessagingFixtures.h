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
    static constexpr const char *user = "docteur.dupont";
    static constexpr const char *password = "p4ss-Wörd";

    ~SmtpTestServer();
    // Starts the server; for TLS a self-signed certificate for `host` is made first with openssl.
    // Empty on success, the reason otherwise.
    QString start(Tls tls, const QString &host = QStringLiteral("127.0.0.1"), int port = 0);
    void stop();

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString certificate() const { return m_dir.filePath(QStringLiteral("cert.pem")); }

    // Messages received so far, oldest first: the record written beside each message.
    QList<QJsonObject> received() const;
    QByteArray rawMessage(int index) const;
    // Waits until `count` messages have arrived (the server writes them after answering).
    bool waitForMessages(int count, int timeoutMs = 10000) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_host;
    int m_port = 0;
};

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
