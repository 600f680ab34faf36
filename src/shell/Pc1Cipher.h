// PC1, the stream cipher (128-bit key form) that protects the stored access password.
#pragma once

#include <QByteArray>
#include <QString>

namespace praxo::shell {

// The most password characters the cipher takes.
constexpr int Pc1MaxCharacters = 16500;

// Password and key are Windows-1252 text; the result is two letters "a".."p" per password byte.
QString pc1Encipher(const QString &key, const QString &text);
QString pc1Decipher(const QString &key, const QString &letters);
// True when the stored text could have been written by pc1Encipher: letters "a".."p", an even count.
bool isPc1Letters(const QString &letters);

} // namespace praxo::shell
