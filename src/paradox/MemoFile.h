// Our reader of Paradox memo files (.MB): pxlib's own reader aborts on files its writer made, so we read
// the blocks ourselves, checking every offset and length against the file before touching a byte.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace praxo::paradox {

// The last ten bytes of a memo field in a record say where the whole text lies; the bytes before them
// keep its beginning.
struct BlobPointer
{
    QByteArrayView leader;
    quint32 offset = 0; // block offset in the .MB, its low byte the slot (0xFF: a block of its own)
    quint32 length = 0; // of the whole text
    quint16 modification = 0;

    static constexpr int size = 10;
    // `field` holds `fieldLength` (>= 10) bytes.
    static BlobPointer fromField(const char *field, int fieldLength);
    // The text is wholly in the record and needs no .MB.
    bool inRecord() const { return length == 0 || (offset == 0 && length <= quint32(leader.size())); }
};

class MemoFile
{
public:
    static constexpr qsizetype blockSize = 4096;

    // `bytes` must outlive the reader (a mapped file or a buffer).
    explicit MemoFile(QByteArrayView bytes) : m_bytes(bytes) {}

    // The first block is the memo-file header.
    bool hasValidHeader() const;
    // The text a pointer designates, as a view into the file; nullopt with a French reason when the pointer
    // does not lead to a well-formed block holding exactly that length.
    std::optional<QByteArrayView> read(quint32 offset, quint32 length, QString *reason = nullptr) const;
    // A memo field's whole text: from the record when it fits there, else from this file.
    std::optional<QByteArrayView> read(const BlobPointer &pointer, QString *reason = nullptr) const;

private:
    QByteArrayView m_bytes;
};

} // namespace praxo::paradox
