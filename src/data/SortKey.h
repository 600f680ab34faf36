// The French-friendly order of words and names: letter case and accents do not split it.
#pragma once

#include <QString>

namespace praxo::data {

// "émile" and "Emile" fold to the same key; keys compare byte for byte (UTF-8) on every engine.
QString sortKey(const QString &text);

} // namespace praxo::data
