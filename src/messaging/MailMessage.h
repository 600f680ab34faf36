// An e-mail as the SMTP server receives it: headers, charset choice and quoted-printable body.
#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::messaging {

struct MailMessage
{
    QString from;
    QString replyTo;
    QStringList to;
    QString subject;
    QStringList bodyLines;
    QString receiptTo; // read receipt address; none when empty
};

// The charset a text is declared in: "windows-1252" whenever every character has a byte there,
// "utf-8" otherwise.
QByteArray charsetFor(const QString &text);
QByteArray encodeIn(const QByteArray &charset, const QString &text);

// The addresses of a recipient field; "," and ";" separate them.
QStringList splitAddresses(const QString &field);

// The port setting as a number: 25 when empty. Fails with the French message when it is not a whole number
// from 1 to 65535.
Result<int> parsePort(const QString &setting);

QByteArray quotedPrintable(const QByteArray &bytes);
// A header text as it may travel: kept when plain ASCII, RFC 2047 encoded words otherwise.
QByteArray headerText(const QString &text);

// The whole message, CR LF line ends, ready for the DATA command.
QByteArray composeMessage(const MailMessage &message, const QDateTime &date);

} // namespace praxo::messaging
