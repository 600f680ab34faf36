// Entries of a backup, written and read as pieces so that a database streamed from pg_dump needs no size.
#include "Archive.h"
#include "platform/SystemWords.h"

#include <QFile>

#include <cstring>

namespace praxo::backup {
namespace {

// Pieces hold at most 256 KiB. The reader refuses any piece length above this value, so writer and
// reader depend on sharing it.
constexpr qsizetype pieceSize = 256 * 1024;
// Names are limited to this many UTF-8 bytes on both sides, which fits in the u16 length field
// whose maximum is 65535.
constexpr int maxName = 4096;

// Encodes v as four bytes, least significant first: 262144 (0x00040000) gives 00 00 04 00. It is
// used for piece lengths and for the zero that ends an entry.
QByteArray u32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

// The two length bytes are little-endian: a 300-byte name gives 0x2C then 0x01. Clearing m_piece
// drops any bytes still held from an earlier entry, so endEntry must come before the next
// beginEntry.
bool ArchiveWriter::beginEntry(EntryType type, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    if (utf8.size() > maxName) {
        m_error = QStringLiteral("Nom de fichier trop long : %1").arg(name);
        return false;
    }
    QByteArray head;
    head.append(char(type));
    head.append(char(utf8.size() & 0xFF));
    head.append(char((utf8.size() >> 8) & 0xFF));
    head += utf8;
    m_piece.clear();
    return m_out.write(head);
}

bool ArchiveWriter::flushPiece()
{
    // Skipping an empty buffer keeps the zero-length piece reserved for endEntry's terminator.
    if (m_piece.isEmpty())
        return true;
    if (!m_out.write(u32(quint32(m_piece.size()))) || !m_out.write(m_piece))
        return false;
    m_piece.clear();
    return true;
}

// A piece is written each time it reaches exactly pieceSize. For example, 600 KiB in one call
// writes two full pieces and holds the remaining 88 KiB until more data arrives or endEntry
// flushes it.
bool ArchiveWriter::writeData(const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 n = qMin<qint64>(size, pieceSize - m_piece.size());
        m_piece.append(data, n);
        data += n;
        size -= n;
        if (m_piece.size() == pieceSize && !flushPiece())
            return false;
    }
    return true;
}

bool ArchiveWriter::endEntry()
{
    // The remainder goes out first, then the u32 zero. An entry with no data is just its head
    // followed by that zero.
    return flushPiece() && m_out.write(u32(0));
}

// A negative limit reads to the end of the file. On cancellation or a read failure, the entry is
// left open without its terminator.
bool ArchiveWriter::addFile(EntryType type, const QString &name, const QString &path,
                            const std::atomic<bool> *cancel, const std::function<void(qint64)> &progress,
                            qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Impossible de lire « %1 » : %2").arg(path, platform::fileErrorText(f));
        return false;
    }
    if (!beginEntry(type, name))
        return false;
    QByteArray buffer(pieceSize, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        // This is checked before each read, so cancellation stops the copy within one buffer.
        if (cancel && cancel->load()) {
            m_cancelled = true;
            m_error = describeFailure(Failure::Cancelled);
            return false;
        }
        // With limit 1000 and done 1000, want is 0 and no read happens. n is then 0, so the entry
        // ends exactly as it would at end of file.
        const qint64 want = limit < 0 ? buffer.size() : qMin<qint64>(buffer.size(), limit - done);
        const qint64 n = want > 0 ? f.read(buffer.data(), want) : 0;
        if (n < 0) {
            m_error = QStringLiteral("Impossible de lire « %1 » : %2").arg(path, platform::fileErrorText(f));
            return false;
        }
        if (n == 0)
            break;
        if (!writeData(buffer.constData(), n))
            return false;
        done += n;
        if (progress)
            progress(done);
    }
    return endEntry();
}

bool ArchiveWriter::finish()
{
    // The end entry has an empty name and no data. m_out.finish runs only when both earlier steps
    // succeed.
    return beginEntry(EntryType::End, QString()) && endEntry() && m_out.finish();
}

bool ArchiveReader::nextEntry(EntryType &type, QString &name)
{
    if (m_failed || m_complete)
        return false;
    // Skipping the rest of the current entry first lets callers ignore entries they do not need.
    if (m_inEntry && !skipEntry())
        return false;
    char head[3];
    if (!m_in.readExactly(head, 3))
        return false;
    // This is a little-endian u16: bytes 0x2C 0x01 give 300.
    const int length = quint8(head[1]) | (quint8(head[2]) << 8);
    if (length > maxName) {
        m_failed = true;
        return false;
    }
    QByteArray utf8(length, Qt::Uninitialized);
    if (length > 0 && !m_in.readExactly(utf8.data(), length))
        return false;
    type = EntryType(head[0]);
    name = QString::fromUtf8(utf8);
    switch (type) {
    case EntryType::Manifest:
    case EntryType::Database:
    case EntryType::File:
        break;
    case EntryType::End: {
        // Marking the reader as inside an empty entry makes readData read the terminating length,
        // which must be zero for the end entry.
        m_inEntry = true;
        m_left = 0;
        m_entryDone = false;
        char extra;
        // The end entry holds nothing, and nothing may follow it.
        if (readData(&extra, 1) != 0 || m_in.read(&extra, 1) != 0) {
            m_failed = true;
            return false;
        }
        // Even after a valid end entry, the archive counts as damaged unless the sealed stream
        // also ends here.
        m_complete = m_in.atEnd();
        if (!m_complete)
            m_failed = true;
        return false;
    }
    default:
        m_failed = true;
        return false;
    }
    m_inEntry = true;
    m_entryDone = false;
    m_left = 0;
    return true;
}

// When the current piece is used up, the next u32 length is read. A zero length closes the entry,
// and later calls return 0 until nextEntry.
qint64 ArchiveReader::readData(char *data, qint64 max)
{
    if (m_failed)
        return -1;
    if (m_entryDone)
        return 0;
    if (!m_inEntry)
        return -1;
    if (m_left == 0) {
        char len[4];
        if (!m_in.readExactly(len, 4))
            return -1;
        m_left = quint32(quint8(len[0])) | quint32(quint8(len[1])) << 8 | quint32(quint8(len[2])) << 16 |
                 quint32(quint8(len[3])) << 24;
        if (m_left == 0) {
            m_entryDone = true;
            m_inEntry = false;
            return 0;
        }
        // No length above pieceSize comes from ArchiveWriter, so one is taken as damage and stops
        // all further reading.
        if (m_left > pieceSize) {
            m_failed = true;
            return -1;
        }
    }
    // A read never goes past the current piece: max 16384 with 5000 left in the piece returns
    // 5000.
    const qint64 n = qMin<qint64>(max, m_left);
    if (!m_in.readExactly(data, n))
        return -1;
    m_left -= quint32(n);
    return n;
}

QByteArray ArchiveReader::readAll(qint64 limit)
{
    QByteArray out;
    char buffer[16384];
    for (;;) {
        const qint64 n = readData(buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
        // The size is checked after each append. An entry over the limit fails the whole reader
        // and returns nothing, not a truncated prefix.
        if (out.size() > limit) {
            m_failed = true;
            return {};
        }
    }
    return out;
}

// Reads and discards up to the entry's terminator; returns false as soon as readData reports a
// failure.
bool ArchiveReader::skipEntry()
{
    QByteArray buffer(pieceSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = readData(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
    }
}

} // namespace praxo::backup
