// Windows-1252 differs from Latin-1 only in 0x80..0x9F; five of those bytes are unassigned.
#include "Win1252.h"

namespace praxo::encoding {
namespace {

// Indexed by byte minus 0x80, this gives the UTF-16 unit for each byte from 0x80 to 0x9F; the
// U+FFFD entries are the five unassigned bytes.
constexpr char16_t high[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

} // namespace

QString fromWin1252(QByteArrayView bytes)
{
    // Each byte always yields exactly one UTF-16 unit, so the string is sized once and filled
    // through a raw pointer.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *dst++ = b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

int win1252Byte(QChar c)
{
    const char16_t u = c.unicode();
    // Below 0x80 and from 0xA0 to 0xFF the code unit is the byte itself, as in Latin-1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // U+FFFD is refused before the table search, so it never encodes back to the first unassigned
    // byte that decodes to it.
    if (u == 0xFFFD)
        return -1;
    for (int i = 0; i < 32; ++i)
        if (high[i] == u)
            return 0x80 + i;
    return -1;
}

QByteArray toWin1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int b = win1252Byte(c);
        // A refused character still takes one byte, so the output keeps the text's length.
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

bool fitsWin1252(QStringView text)
{
    for (QChar c : text)
        if (win1252Byte(c) < 0)
            return false;
    return true;
}

} // namespace praxo::encoding
