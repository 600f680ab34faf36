// Windows-1252, the code page of the files the Windows program wrote, of outside data and of the drug
// library's C interface.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace praxo::encoding {

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in Windows-1252 and become U+FFFD.
QString fromWin1252(QByteArrayView bytes);
// Characters without a Windows-1252 byte become '?'.
QByteArray toWin1252(QStringView text);
bool fitsWin1252(QStringView text);
// One character's byte, or -1 when it has none.
int win1252Byte(QChar c);

} // namespace praxo::encoding
