// Copying the sample folder so that a test may spoil its files without touching the shipped ones.
#include "DruglibFixtures.h"

#include <QDir>
#include <QFile>

namespace druglibtest {

bool copySample(const QString &target, bool withClinicalTables)
{
    // The sample folder is fixed at build time by PRAXO_SAMPLE_DIR. mkpath also returns true when
    // `target` already exists.
    const QDir source(QStringLiteral(PRAXO_SAMPLE_DIR));
    if (!QDir().mkpath(target))
        return false;
    for (const QString &name : source.entryList(QDir::Files)) {
        // Markdown notes are not data files, so they are left behind.
        if (name.endsWith(u".md"))
            continue;
        // Without clinical tables, the `praxo-` files are left out. The import then has no
        // practice tables of its own in the copy.
        if (!withClinicalTables && name.startsWith(u"praxo-"))
            continue;
        // QFile::copy refuses an existing destination, so `target` must not already hold these
        // files.
        if (!QFile::copy(source.filePath(name), target + u'/' + name))
            return false;
        // Owner read and write are set so that tests can append to or truncate a copy even when
        // the shipped files are read-only.
        QFile::setPermissions(target + u'/' + name, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

bool appendTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Succeeds only when the open succeeded and every byte was written. Append mode creates a
    // missing file, which lets a test write a new file after removing the old one.
    return f.open(QIODevice::Append) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array. Callers test for empty before
    // comparing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace druglibtest
