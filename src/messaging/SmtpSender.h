// Sending one message through the doctor's SMTP server with libcurl.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace praxo::messaging {

struct SmtpAccount
{
    QString host;
    int port = 25;
    QString user; // no authentication when empty
    QString password;
    // Certificates trusted for the server besides the system's ones; empty for the system store.
    QString caFile;
};

// Port 465 speaks TLS from the first byte; any other port upgrades with STARTTLS whenever the server
// offers it, so the password travels protected whenever the server can protect it. The server's
// certificate is always verified. The connection is closed before returning, in every case.
// Returns the client's own error text, empty on success.
QString sendMail(const SmtpAccount &account, const QString &envelopeFrom, const QStringList &recipients,
                 const QByteArray &message);

} // namespace praxo::messaging
