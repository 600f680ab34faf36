// Text helpers of the drug library: Windows-1252, UTF-8 detection, search folding, HTML output.
#pragma once

#include "encoding/Win1252.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace praxo::druglib {

using encoding::fromWin1252;
using encoding::toWin1252;
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);
// Text handed in by a caller of the C interface: Windows-1252, or UTF-8 when it is valid UTF-8.
QString fromCallerText(const char *text);

// Upper case without accents, ligatures spelt out, runs of blanks made one: what the name search and
// the matching of substance names compare.
QString foldForSearch(QStringView text);
// The folded text cut into words of letters and digits; apostrophes, hyphens, brackets and stray
// conversion marks all separate words.
QStringList foldedWords(QStringView text);
// True when `needle` (folded words) appears as consecutive words of `haystack`; a final S or X is
// ignored on words longer than three letters so that "PENICILLINES" meets "PENICILLINE".
bool containsWords(const QStringList &haystack, const QStringList &needle);
// A folded word as containsWords compares it: without its final S or X when longer than three letters.
QStringView withoutPlural(QStringView word);

// Control characters (tabs and line ends included) made blanks, so that a field can travel inside
// a tab-separated or line-based answer.
QString flattened(QStringView text);
// HTML text escaped, with every character outside ASCII as a numeric reference: the page then reads
// the same whatever encoding the caller saves it in.
QString htmlText(QStringView text);
// Characters outside ASCII of an HTML string replaced by numeric references.
QByteArray asciiHtml(QStringView html);

} // namespace praxo::druglib
