// The code pages Paradox tables are written in: Windows-1252 and the DOS code page 850.
#pragma once

#include <QByteArray>
#include <QString>

namespace praxo::paradox {

bool isSupportedCodePage(int codePage);
// Bytes of a table in its code page (1252 or 850) as Unicode; any other code page reads as 1252.
QString decode(const char *bytes, qsizetype size, int codePage);
inline QString decode(const QByteArray &bytes, int codePage)
{
    return decode(bytes.constData(), bytes.size(), codePage);
}
// Characters without a byte in the code page become '?'.
QByteArray encode(const QString &text, int codePage);

} // namespace praxo::paradox
