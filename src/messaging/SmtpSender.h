// Sending one message through the doctor's SMTP server with libcurl.
#pragma once

#include "platform/Result.h"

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
    // The practice's own certificate authority file, used to verify the server; empty for the system's
    // authorities.
    QString caFile;
};

// Port 465 speaks TLS from the first byte; any other port upgrades with STARTTLS. With a user name the
// upgrade is required: a server that does not offer it is refused before the password is sent. Without
// one, STARTTLS is taken whenever the server offers it. The server's certificate is always verified,
// against `caFile` or the system's authorities. The connection is closed before returning, in every case.
// Fails with the French reason (the client's own error text when it gives one).
Result<void> sendMail(const SmtpAccount &account, const QString &envelopeFrom, const QStringList &recipients,
                      const QByteArray &message);

} // namespace praxo::messaging
