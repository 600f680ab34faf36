// Clipboard text that carries patient data: desktop clipboard managers are asked not to keep it.
#pragma once

#include <QString>

class QClipboard;

namespace praxo::platform {

// Puts `text` on the clipboard as plain text, marked with "x-kde-passwordManagerHint" = "secret", the
// mark clipboard managers read to leave a text out of their history.
void setSecretText(QClipboard &clipboard, const QString &text);

// True when what the clipboard holds carries that mark.
bool holdsSecretText(const QClipboard &clipboard);

} // namespace praxo::platform
