// Whole files as bytes, for tests that keep seeds, corpora and damaged copies on disk. An unreadable file
// reads as empty and a failed write leaves nothing: the test's own comparison then tells what went wrong.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace praxo::test {

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace praxo::test
