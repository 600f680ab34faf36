// Memo-file blocks: type 2 holds one text after a 9-byte head; type 3 holds up to 64 short texts, found
// through a table of 5-byte slots (offset and length in 16-byte units) after a 12-byte head.
#include "MemoFile.h"

namespace praxo::paradox {
namespace {

// Reads four bytes as little-endian whatever the host's byte order or alignment; going through
// unsigned char keeps bytes from 0x80 up from being sign-extended. Bytes 01 02 00 00 give 513.
quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
// The two-byte counterpart of le32, with the same unsigned reading.
quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

constexpr qsizetype singleHead = 9;
constexpr qsizetype slotTable = 12;
constexpr qsizetype slotSize = 5;
constexpr int slotCount = 64;
// The lowest position in a type 3 block where a slot's text may begin: 12 + 64 * 5 = 332, just
// past the slot table.
constexpr qsizetype firstSlotData = slotTable + slotCount * slotSize;

// Sets the reason only when the caller asked for one, and returns nullopt so that every check can
// end with a single return statement.
std::optional<QByteArrayView> fail(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return std::nullopt;
}

} // namespace

// A field shorter than the 10-byte pointer gives a default pointer, whose zero length read() turns
// into an empty text. In a 20-byte field the leader is bytes 0 to 9, the offset bytes 10 to 13,
// the length bytes 14 to 17 and the modification number bytes 18 and 19.
BlobPointer BlobPointer::fromField(const char *field, int fieldLength)
{
    BlobPointer p;
    if (fieldLength < size)
        return p;
    const char *tail = field + fieldLength - size;
    p.leader = QByteArrayView(field, fieldLength - size);
    p.offset = le32(tail);
    p.length = le32(tail + 4);
    p.modification = le16(tail + 8);
    return p;
}

// Only the first byte and a minimum size are checked; the importer merely notes a failure, since
// every read checks its own block anyway.
bool MemoFile::hasValidHeader() const
{
    return m_bytes.size() >= 3 && m_bytes[0] == 0;
}

// A length of zero gives an empty view rather than nullopt, so an empty memo is not an error. With
// offset zero the whole text must lie in the leader: a 10-byte leader and a length of 6 give its
// first 6 bytes, while a length of 12 fails because nothing says where the rest lies.
std::optional<QByteArrayView> MemoFile::read(const BlobPointer &pointer, QString *reason) const
{
    if (pointer.length == 0)
        return QByteArrayView();
    if (pointer.offset == 0) {
        if (pointer.length <= quint32(pointer.leader.size()))
            return pointer.leader.first(pointer.length);
        return fail(reason,
                    QStringLiteral("le mémo annonce %1 octets sans dire où les trouver").arg(pointer.length));
    }
    return read(pointer.offset, pointer.length, reason);
}

// The offset's upper 24 bits give the block's position in the file and its low byte the slot:
// 0x30FF gives block 12288 holding a text of its own, and 0x3005 gives slot 5 of block 12288.
// Block zero is refused because it is the header.
std::optional<QByteArrayView> MemoFile::read(quint32 offset, quint32 length, QString *reason) const
{
    const qsizetype block = qsizetype(offset & 0xFFFFFF00u);
    const unsigned slot = offset & 0xFFu;
    const qsizetype size = m_bytes.size();
    if (block == 0 || block % blockSize != 0 || block + slotTable > size)
        return fail(reason, QStringLiteral("le mémo pointe hors du fichier (position %1)").arg(block));
    const char *head = m_bytes.data() + block;
    const int type = static_cast<unsigned char>(head[0]);

    if (slot == 0xFF) {
        if (type != 2)
            return fail(reason, QStringLiteral("bloc de mémo de type %1 inattendu").arg(type));
        // The number of 4096-byte blocks the text spans; the text must fit inside them as well as
        // inside the file. With one block, a length of 4000 ends at 4009 and passes, while 4090
        // ends at 4099 and fails.
        const qsizetype chunks = le16(head + 1);
        const quint32 stored = le32(head + 3);
        if (stored != length)
            return fail(reason, QStringLiteral("longueur du mémo incohérente (%1 au lieu de %2 octets)")
                                    .arg(stored)
                                    .arg(length));
        if (singleHead + qsizetype(length) > chunks * blockSize ||
            block + singleHead + qsizetype(length) > size)
            return fail(reason, QStringLiteral("mémo coupé par la fin du fichier"));
        return m_bytes.sliced(block + singleHead, length);
    }

    // Slots are numbered 0 to 63; any other low byte except 0xFF names no slot.
    if (slot >= unsigned(slotCount))
        return fail(reason, QStringLiteral("emplacement de mémo %1 invalide").arg(slot));
    if (type != 3)
        return fail(reason, QStringLiteral("bloc de mémo de type %1 inattendu").arg(type));
    // The whole slot table must lie in the file before any entry of it is read.
    if (block + firstSlotData > size)
        return fail(reason, QStringLiteral("mémo coupé par la fin du fichier"));
    // Each entry starts with the text's position and then its length, both in 16-byte units; a
    // zero in either marks an unused slot.
    const auto *entry = reinterpret_cast<const unsigned char *>(head + slotTable + slot * slotSize);
    const qsizetype start = qsizetype(entry[0]) * 16;
    const qsizetype units = entry[1];
    if (start == 0 || units == 0)
        return fail(reason, QStringLiteral("emplacement de mémo vide"));
    // The slot holds the length rounded up to 16 bytes; the fifth byte only refines it.
    if (qsizetype(length) > units * 16 || qsizetype(length) <= (units - 1) * 16)
        return fail(reason, QStringLiteral("longueur du mémo incohérente (%1 octets annoncés)").arg(length));
    // The text must begin past the slot table and end inside its 4096-byte block: a position byte
    // of 21 gives 336 and passes, while 20 gives 320, inside the table, and fails.
    if (start < firstSlotData || start + qsizetype(length) > blockSize)
        return fail(reason, QStringLiteral("emplacement de mémo hors de son bloc"));
    if (block + start + qsizetype(length) > size)
        return fail(reason, QStringLiteral("mémo coupé par la fin du fichier"));
    return m_bytes.sliced(block + start, length);
}

} // namespace praxo::paradox
