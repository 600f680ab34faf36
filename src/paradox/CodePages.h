// The code pages Paradox tables are written in, converted by the C library's iconv.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace praxo::paradox {

// What the Borland engine's default language driver wrote, and what a table whose header names no code page
// (file versions 3 and 4) is read as unless the practice says otherwise.
constexpr int DefaultCodePage = 437;

// Whether iconv converts from and to this code page (437, 850, 866, 1252...).
bool isKnownCodePage(int codePage);
// Bytes of a table in its code page as Unicode; a byte the code page leaves undefined becomes U+FFFD. The
// code page must be known.
QString decode(QByteArrayView bytes, int codePage);
// Characters without a byte in the code page become '?'.
QByteArray encode(const QString &text, int codePage);

} // namespace praxo::paradox
