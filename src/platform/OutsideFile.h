// Files other programs leave for us (laboratory reports, the agency's drug files, an old practice's Paradox
// tables): opened only when they are regular files of a bounded size, as the opened descriptor shows, so that
// a named pipe, a device or a folder reached by mistake or on purpose never hangs a reader or fills memory.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QFile;

namespace praxo::platform {

enum class Links {
    Follow, // a link leading to a regular file is read (a practice may link its files from elsewhere)
    Refuse, // only what lies in the folder itself is read
};

// Opens `path` for reading into `file` when it is a regular file of at most `maxBytes` bytes; false with a
// French reason (without the file's name, which the caller puts first) otherwise. A named pipe is opened
// without waiting for a writer, and refused once seen.
bool openOutsideFile(QFile &file, const QString &path, qint64 maxBytes, Links links, QString *error);

// The whole file, under the same conditions; a file that grows past `maxBytes` while it is read is refused.
std::optional<QByteArray> readOutsideFile(const QString &path, qint64 maxBytes, Links links, QString *error);

// A name as it may be shown in a message or a report line: line breaks, tabs and other control characters
// written as \n, \r, \t or \xNN (\uNNNN beyond Latin-1), so that a file's name can never start a line of its
// own in a report.
QString escapedName(const QString &name);

} // namespace praxo::platform
