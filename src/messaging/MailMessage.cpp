// Composing the message text: header encoding, charset choice, quoted-printable body.
#include "MailMessage.h"

#include "encoding/Win1252.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace praxo::messaging {
namespace {

// Header values never carry a line break of their own: one would start a new header.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return out;
}

bool plainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

void header(QByteArray &out, const char *name, const QByteArray &value)
{
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
}

QByteArray addressList(const QStringList &addresses)
{
    QStringList clean;
    for (const QString &a : addresses)
        clean << oneLine(a).trimmed();
    // Addresses are joined with ", " as given; an empty entry stays in the list.
    return clean.join(QStringLiteral(", ")).toUtf8();
}

} // namespace

QByteArray charsetFor(const QString &text)
{
    return encoding::fitsWin1252(text) ? QByteArrayLiteral("windows-1252") : QByteArrayLiteral("utf-8");
}

QByteArray encodeIn(const QByteArray &charset, const QString &text)
{
    return charset == "windows-1252" ? encoding::toWin1252(text) : text.toUtf8();
}

QStringList splitAddresses(const QString &field)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList out;
    for (const QString &part : field.split(separators)) {
        const QString address = part.trimmed();
        if (!address.isEmpty())
            out << address;
    }
    return out;
}

Result<int> parsePort(const QString &setting)
{
    // Empty means unset, so the usual SMTP port 25 is used; " 587 " is accepted because only the
    // trimmed text is parsed.
    if (setting.isEmpty())
        return 25;
    bool ok = false;
    const int port = setting.trimmed().toInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        return port;
    // ok tells a number out of range, such as 70000, from text that is no number, such as "abc";
    // each gets its own message.
    return Error{
        ok ? QStringLiteral("Le port « %1 » n'est pas un port SMTP valide (de 1 à 65535).").arg(setting)
           : QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(setting)};
}

QByteArray quotedPrintable(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Splitting on LF leaves CR on every line but the last; brokenHere marks the lines that had a
    // break after them, rewritten as CR LF, while a final piece gets none.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        const bool brokenHere = n + 1 < lines.size();
        if (brokenHere && line.endsWith('\r'))
            line.chop(1);
        QByteArray encoded;
        int width = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            // Blanks are kept except at a line's end, where mail software may strip them.
            const bool literal = (b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last);
            // An escaped byte takes "=" and two uppercase hex digits: byte 0xE9 gives "=E9".
            const char escaped[] = {'=', hex[b >> 4], hex[b & 0x0F]};
            const QByteArray piece = literal ? QByteArray(1, char(b)) : QByteArray(escaped, 3);
            // A soft break keeps every encoded line within 76 characters.
            if (width + piece.size() > (last ? 76 : 75)) {
                encoded += "=\r\n";
                width = 0;
            }
            encoded += piece;
            width += int(piece.size());
        }
        out += encoded;
        // Only breaks present in the input come back, so a body without a final newline ends
        // without one.
        if (brokenHere)
            out += "\r\n";
    }
    return out;
}

QByteArray headerText(const QString &text)
{
    const QString clean = oneLine(text);
    // Short plain ASCII is sent as it is; past 900 characters it is encoded too, which splits it
    // over folded lines.
    if (plainAscii(clean) && clean.size() <= 900)
        return clean.toLatin1();
    const QByteArray charset = charsetFor(clean);
    const QByteArray prefix = "=?" + charset + "?B?";
    // Each encoded word stays within 75 characters and never splits a character's bytes.
    constexpr qsizetype maxBytes = 42;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        // A surrogate pair is encoded together, so a character's four UTF-8 bytes never straddle
        // two words.
        qsizetype len = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = encodeIn(charset, clean.mid(i, len));
        i += len - 1;
        if (chunk.size() + bytes.size() > maxBytes) {
            words << prefix + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words << prefix + chunk.toBase64() + "?=";
    // CR LF and a blank fold the header, one encoded word per line.
    return words.join("\r\n ");
}

QByteArray composeMessage(const MailMessage &m, const QDateTime &date)
{
    QString body;
    for (const QString &line : m.bodyLines)
        body += line + QStringLiteral("\r\n");
    // The charset is chosen over the whole body: one character outside Windows-1252 makes the
    // whole body UTF-8.
    const QByteArray charset = charsetFor(body);

    const QString from = oneLine(m.from).trimmed();
    const qsizetype at = from.lastIndexOf(QLatin1Char('@'));
    // The text after the sender's last "@" is the Message-ID's domain; without one,
    // "praxo.invalid" is used.
    const QString domain =
        at >= 0 && at + 1 < from.size() ? from.mid(at + 1) : QStringLiteral("praxo.invalid");
    // A random 64-bit number in hex and the send time in seconds form the ID's left part.
    const QByteArray id = QByteArray::number(QRandomGenerator::system()->generate64(), 16) + '.' +
                          QByteArray::number(date.toSecsSinceEpoch());

    QByteArray out;
    header(out, "Date", date.toString(Qt::RFC2822Date).toLatin1());
    header(out, "From", from.toUtf8());
    header(out, "Reply-To", oneLine(m.replyTo).trimmed().toUtf8());
    header(out, "To", addressList(m.to));
    header(out, "Subject", headerText(m.subject));
    header(out, "Message-ID", '<' + id + '@' + oneLine(domain).toUtf8() + '>');
    if (!m.receiptTo.isEmpty())
        header(out, "Disposition-Notification-To", oneLine(m.receiptTo).trimmed().toUtf8());
    header(out, "MIME-Version", "1.0");
    header(out, "Content-Type", "text/plain; charset=" + charset);
    header(out, "Content-Transfer-Encoding", "quoted-printable");
    out += "\r\n";
    out += quotedPrintable(encodeIn(charset, body));
    return out;
}

} // namespace praxo::messaging
