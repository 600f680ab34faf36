// Memo bytes to text; a small RTF reader keeps only what a reader of the page would see.
#include "MemoText.h"

#include "CodePages.h"

#include <QList>

namespace praxo::paradox {

// A text without NUL is decoded straight from the view; otherwise the NULs are dropped before
// decoding, so "AB\0C" gives "ABC".
QString plainMemoText(QByteArrayView bytes, int codePage)
{
    if (!bytes.contains('\0'))
        return decode(bytes, codePage);
    QByteArray kept;
    kept.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\0')
            kept.append(c);
    return decode(kept, codePage);
}

// RTF is recognised only by its opening "{\rtf"; any other text is cut at its first NUL, so
// "Note\0" followed by other bytes gives "Note".
QString formattedMemoText(QByteArrayView bytes, int codePage)
{
    if (bytes.startsWith("{\\rtf"))
        return rtfToPlainText(bytes, codePage);
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0)
        bytes = bytes.first(end);
    return decode(bytes, codePage);
}

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Returns -1 for anything but a hex digit, which makes a malformed \' control produce no byte.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString rtfToPlainText(QByteArrayView rtf, int codePage)
{
    // Groups whose content is not text: tables of fonts and colours, styles, document information, pictures.
    static const QList<QByteArrayView> hidden = {"fonttbl",   "colortbl",         "stylesheet", "info",
                                                 "pict",      "header",           "footer",     "object",
                                                 "listtable", "listoverridetable"};
    struct Group
    {
        bool skip;
        int unicodeSkip;
    };
    // The root level is never popped, which is why the closing brace checks the size, so an extra
    // '}' cannot empty the stack.
    QList<Group> groups{{false, 1}};
    QString out;
    // Bytes gathered here are decoded in one call when text of another kind comes or the code page
    // changes, and flush() runs before any QString is appended so output keeps the order of the
    // source.
    QByteArray pending; // bytes in the code page, decoded together
    int skipAfterUnicode = 0;
    int bytesCodePage = codePage; // \ansicpg names the page of the \'hh bytes
    auto flush = [&] {
        if (!pending.isEmpty())
            out += decode(pending, bytesCodePage);
        pending.clear();
    };
    auto emitByte = [&](char c) {
        if (groups.last().skip)
            return;
        if (skipAfterUnicode > 0) {
            --skipAfterUnicode;
            return;
        }
        pending.append(c);
    };
    auto emitText = [&](const QString &s) {
        if (groups.last().skip)
            return;
        flush();
        out += s;
    };

    const qsizetype n = rtf.size();
    qsizetype i = 0;
    // True only right after '{' and before any content: a \* or a listed destination word marks a
    // group hidden only when it is the group's first control.
    bool groupStart = false;
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            groups.append(groups.last());
            groupStart = true;
            ++i;
            continue;
        }
        if (c == '}') {
            if (groups.size() > 1)
                groups.removeLast();
            groupStart = false;
            ++i;
            continue;
        }
        // Raw line breaks in RTF source carry no text; only \par, \line or an escaped line break
        // make one.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            groupStart = false;
            emitByte(c);
            ++i;
            continue;
        }
        // A control: "\word[-]N[ ]", "\'hh" or one symbol.
        ++i;
        if (i >= n)
            break;
        const char s = rtf[i];
        if (!isLetter(s)) {
            ++i;
            if (s == '\'') {
                // The hex digits are read only when they are within the input; an incomplete \'
                // emits nothing and whatever follows is read as ordinary text.
                const int hi = i < n ? hexValue(rtf[i]) : -1;
                const int lo = i + 1 < n ? hexValue(rtf[i + 1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    emitByte(char(hi * 16 + lo));
                    i += 2;
                }
            } else if (s == '*') {
                if (groupStart)
                    groups.last().skip = true;
            } else if (s == '~') {
                emitText(QString(QChar(0x00A0)));
            } else if (s == '\\' || s == '{' || s == '}') {
                emitByte(s);
            } else if (s == '\r' || s == '\n') {
                emitText(QStringLiteral("\r\n"));
            }
            groupStart = false;
            continue;
        }
        const qsizetype wordStart = i;
        // Digits go on being consumed past the cap, but the value stops growing once it reaches
        // 1000000, so a long run of digits cannot overflow.
        while (i < n && isLetter(rtf[i]))
            ++i;
        const QByteArrayView word = rtf.sliced(wordStart, i - wordStart);
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        if (i < n && rtf[i] == '-') {
            negative = true;
            ++i;
        }
        while (i < n && isDigit(rtf[i])) {
            hasParam = true;
            if (param < 1000000)
                param = param * 10 + (rtf[i] - '0');
            ++i;
        }
        if (negative)
            param = -param;
        // A single space after a control word only delimits it and is not text.
        if (i < n && rtf[i] == ' ')
            ++i;

        if (groupStart && hidden.contains(word))
            groups.last().skip = true;
        groupStart = false;
        if (word == "par" || word == "line") {
            emitText(QStringLiteral("\r\n"));
        } else if (word == "tab") {
            emitText(QStringLiteral("\t"));
        } else if (word == "ansicpg" && hasParam && isKnownCodePage(int(param))) {
            flush();
            bytesCodePage = int(param);
        } else if (word == "uc" && hasParam) {
            groups.last().unicodeSkip = int(qBound(qint64(0), param, qint64(10)));
        } else if (word == "u" && hasParam) {
            if (!groups.last().skip) {
                const qint64 code = param < 0 ? param + 65536 : param;
                if (code > 0 && code < 65536)
                    emitText(QString(QChar(char16_t(code))));
                skipAfterUnicode = groups.last().unicodeSkip;
            }
        }
    }
    flush();
    // A text ending with a paragraph mark loses that last CR LF, so "a\par" gives "a".
    if (out.endsWith(QLatin1String("\r\n")))
        out.chop(2);
    return out;
}

} // namespace praxo::paradox
