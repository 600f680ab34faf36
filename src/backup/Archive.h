// The backup's inner layer: named entries (the manifest, the database, the practice's files) one after
// another.
//
// Entry: a type byte ('M' manifest, 'D' database, 'F' file, 'E' end), a u16 name length and the UTF-8 name,
// then the data as pieces (u32 length and bytes) ended by an empty piece. The archive ends with an 'E' entry.
#pragma once

#include "SealedStream.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

namespace praxo::backup {

enum class EntryType : char { Manifest = 'M', Database = 'D', File = 'F', End = 'E' };

class ArchiveWriter
{
public:
    explicit ArchiveWriter(SealedWriter &out) : m_out(out) {}

    bool beginEntry(EntryType type, const QString &name);
    bool writeData(const char *data, qint64 size);
    bool writeData(const QByteArray &data) { return writeData(data.constData(), data.size()); }
    bool endEntry();
    // An entry from a file on disk, whole or its first `limit` bytes; `progress` gets the bytes written so
    // far.
    bool addFile(EntryType type, const QString &name, const QString &path,
                 const std::atomic<bool> *cancel = nullptr, const std::function<void(qint64)> &progress = {},
                 qint64 limit = -1);
    bool finish();

    QString error() const { return m_error.isEmpty() ? m_out.error() : m_error; }
    bool cancelled() const { return m_cancelled; }

private:
    bool flushPiece();

    SealedWriter &m_out;
    QByteArray m_piece;
    QString m_error;
    bool m_cancelled = false;
};

class ArchiveReader
{
public:
    explicit ArchiveReader(SealedReader &in) : m_in(in) {}

    // The next entry; false at the end entry (check failed()) or on a failure.
    bool nextEntry(EntryType &type, QString &name);
    // Up to `max` bytes of the current entry; 0 at its end, -1 on a failure.
    qint64 readData(char *data, qint64 max);
    QByteArray readAll(qint64 limit);
    bool skipEntry();
    // The end entry was read and the sealed stream ended right after it.
    bool complete() const { return m_complete; }
    bool failed() const { return m_failed || m_in.failure() != Failure::None; }
    Failure failure() const
    {
        return m_in.failure() != Failure::None ? m_in.failure()
                                               : (m_failed ? Failure::Damaged : Failure::None);
    }
    QString error() const { return describeFailure(failure()); }

private:
    SealedReader &m_in;
    quint32 m_left = 0;
    bool m_inEntry = false;
    bool m_entryDone = false;
    bool m_complete = false;
    bool m_failed = false;
};

} // namespace praxo::backup
