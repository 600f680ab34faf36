// The operating system's and the database drivers' English texts said in French for the messages, with the
// original kept after it in brackets for whoever gives support ("Accès refusé (Permission denied)").
#pragma once

#include <QFileDevice>
#include <QString>

namespace praxo::platform {

// The French for the known phrases of `original` (a system, SQLite, PostgreSQL or Qt file-copy text), the
// original following in brackets; a text with no known phrase (already French, or unknown) is returned as it
// is, trimmed.
QString systemText(const QString &original);
// Whether `original` says a file or a database cannot be written because it is read-only.
bool saysReadOnly(const QString &original);
// Whether the file at `path` (or, when there is none, its folder) cannot be written: a read-only disk or
// share, or a file or folder whose rights refuse it. SQLite only says "unable to open database file" then.
bool isReadOnlyPlace(const QString &path);
// What went wrong with a file, in French: its error text as systemText gives it, or, when that text holds no
// known phrase, the kind of failure the error code tells followed by the text.
QString fileErrorText(const QFileDevice &file);
QString fileErrorText(QFileDevice::FileError error, const QString &original);
// The text of an errno value, as systemText gives it.
QString errnoText(int error);

} // namespace praxo::platform
