// Windows-1252, the code page of the files the Windows program wrote and of outside data.
#pragma once

#include <QByteArray>
#include <QString>

namespace praxo::platform {

QString fromWin1252(const QByteArray &bytes);
// Characters without a Windows-1252 byte become '?'.
QByteArray toWin1252(const QString &text);
bool fitsWin1252(const QString &text);
// One character's byte, or -1 when it has none.
int win1252Byte(QChar c);

} // namespace praxo::platform
