// The one rule for code loaded while a program runs: only from files nobody else can have put there.
#pragma once

#include <QString>

namespace praxo::platform {

// Empty when the library at `path` may be loaded: the file (links followed) and the folders holding
// the link and the file are owned by this user or by root, and neither group nor others may write
// them. Otherwise the reason, in French, with the way to mend it.
QString untrustedLibraryReason(const QString &path);

} // namespace praxo::platform
