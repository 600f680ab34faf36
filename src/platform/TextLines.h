// Text from a memo, the clipboard or another program's file, taken line by line.
#pragma once

#include <QStringList>

namespace praxo::platform {

// CR LF, LF and CR each end a line; a final line break does not start another line, and an empty text has
// no line.
QStringList textLines(const QString &text);

} // namespace praxo::platform
