// Strict UTF-8 checking and the folding that makes search ignore case and accents.
#include "druglib/Text.h"

namespace praxo::druglib {
namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// Folding of the Latin letters the agency's files use, worked out once: decomposing character by
// character is what made folding 16,000 names slow.
constexpr char16_t kTableEnd = 0x0250;
// For each code point from 0x80 up to kTableEnd, the character is KD-decomposed, its non-spacing
// marks are dropped and the rest is uppercased, so "é" maps to "E". Entries below 0x80 stay empty
// and are never read, because ASCII is folded directly.
struct FoldTable
{
    QString folded[kTableEnd];
    FoldTable()
    {
        for (char16_t u = 0x80; u < kTableEnd; ++u) {
            const QString decomposed = QString(QChar(u)).normalized(QString::NormalizationForm_KD);
            for (QChar d : decomposed)
                if (d.category() != QChar::Mark_NonSpacing)
                    folded[u].append(d.toUpper());
        }
    }
};

const FoldTable &foldTable()
{
    // The static local is built once, on first use; C++ makes that initialisation thread-safe.
    static const FoldTable table;
    return table;
}

} // namespace

// Rejects lone continuation bytes, lead bytes 0xF8 and above, truncated sequences, overlong forms,
// code points above 0x10FFFF and surrogates. For example C3 A9 gives 0xE9, which is at least 0x80
// and is accepted, while C0 80 gives 0, below 0x80, and is refused.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // The check "end - p <= extra" fails when fewer than extra bytes follow the lead byte.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// A null pointer gives an empty string. Text that is pure ASCII or not valid UTF-8 is read as
// Windows-1252; only non-ASCII valid UTF-8 is read as UTF-8.
QString fromCallerText(const char *text)
{
    if (!text)
        return {};
    const QByteArrayView bytes(text);
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii && isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return fromWin1252(bytes);
}

QString foldForSearch(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    // A whitespace run only marks a pending blank, and only once output exists; the blank is
    // written before the next visible character. So leading and trailing spaces vanish and runs
    // collapse: "  ab \t c " gives "AB C".
    auto put = [&](QChar c) {
        if (c.isSpace()) {
            pendingBlank = !out.isEmpty();
            return;
        }
        if (pendingBlank)
            out.append(u' ');
        pendingBlank = false;
        out.append(c);
    };
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            put(QChar(u >= 'a' && u <= 'z' ? char16_t(u - 32) : u));
            continue;
        }
        switch (u) {
        // The ligatures Œ, Æ and ß do not decompose under KD, so they are spelled out as two
        // letters here, before the table is consulted.
        case 0x0152:
        case 0x0153:
            put(u'O');
            put(u'E');
            continue;
        case 0x00C6:
        case 0x00E6:
            put(u'A');
            put(u'E');
            continue;
        case 0x00DF:
            put(u'S');
            put(u'S');
            continue;
        default:
            break;
        }
        if (u < kTableEnd) {
            for (QChar d : foldTable().folded[u])
                put(d);
            continue;
        }
        // Characters beyond the table are decomposed on the fly, which is slower but gives the
        // same folding.
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_KD);
        for (QChar d : decomposed) {
            if (d.category() == QChar::Mark_NonSpacing)
                continue;
            put(d.toUpper());
        }
    }
    return out;
}

QStringList foldedWords(QStringView text)
{
    const QString folded = foldForSearch(text);
    QStringList words;
    qsizetype start = -1;
    // The loop runs one step past the end so that a word ending the text is still closed and
    // appended.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool word = i < folded.size() && isWordChar(folded.at(i));
        if (word && start < 0)
            start = i;
        if (!word && start >= 0) {
            words.append(folded.mid(start, i - start));
            start = -1;
        }
    }
    return words;
}

QStringView withoutPlural(QStringView word)
{
    // Drops one trailing S or X only from words longer than three characters: "GELULES" gives
    // "GELULE", while "GAS" is kept.
    if (word.size() > 3 && (word.endsWith(u'S') || word.endsWith(u'X')))
        return word.chopped(1);
    return word;
}

// True only when the needle's words appear consecutively in the haystack, with each pair compared
// after withoutPlural. An empty needle never matches.
bool containsWords(const QStringList &haystack, const QStringList &needle)
{
    if (needle.isEmpty() || needle.size() > haystack.size())
        return false;
    for (qsizetype i = 0; i + needle.size() <= haystack.size(); ++i) {
        bool all = true;
        for (qsizetype j = 0; j < needle.size() && all; ++j)
            all = withoutPlural(haystack.at(i + j)) == withoutPlural(needle.at(j));
        if (all)
            return true;
    }
    return false;
}

QString flattened(QStringView text)
{
    QString out = text.toString();
    // C0 control characters and DEL become spaces, so a tab or line break reads as a space.
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return out;
}

QString htmlText(QStringView text)
{
    return flattened(text).toHtmlEscaped();
}

QByteArray asciiHtml(QStringView html)
{
    QByteArray out;
    // One extra eighth of the length is reserved because non-ASCII characters grow into
    // references.
    out.reserve(html.size() + html.size() / 8);
    for (qsizetype i = 0; i < html.size(); ++i) {
        char32_t u = html.at(i).unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            continue;
        }
        // A surrogate pair is joined into one code point before encoding, so a character outside
        // the BMP yields a single decimal reference; "é" gives "&#233;".
        if (QChar::isHighSurrogate(u) && i + 1 < html.size() && html.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(html.at(i), html.at(i + 1));
            ++i;
        }
        out.append("&#");
        out.append(QByteArray::number(static_cast<uint>(u)));
        out.append(';');
    }
    return out;
}

} // namespace praxo::druglib
