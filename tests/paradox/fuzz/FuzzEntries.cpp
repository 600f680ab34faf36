// Whatever the bytes, the readers answer or refuse: no read outside the input, no crash, no hang.
#include "FuzzEntries.h"

#include "paradox/CodePages.h"
#include "paradox/MemoFile.h"
#include "paradox/MemoText.h"
#include "paradox/ParadoxTable.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>

namespace praxo::paradox::fuzz {
namespace {

// Reads a little-endian 32-bit value.
quint32 le32(const uint8_t *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// A text handed back must lie inside what was given.
void checkInside(const std::optional<QByteArrayView> &read, QByteArrayView file, QByteArrayView leader,
                 quint32 length)
{
    // Refusing is always allowed; only a text that is handed back is checked.
    if (!read)
        return;
    // A text handed back must have exactly the length the pointer or caller gave.
    if (read->size() != qsizetype(length))
        std::abort();
    if (read->isEmpty())
        return;
    // The view must begin and end inside `outer`. A text may come from the memo file or from the
    // field's leader, when the text fits in the record.
    auto inside = [&](QByteArrayView outer) {
        return read->data() >= outer.data() && read->data() + read->size() <= outer.data() + outer.size();
    };
    if (!inside(file) && !inside(leader))
        std::abort();
}

} // namespace

int memoFile(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    // The field is 10 to 18 bytes long: (byte+1)%9 gives 0 to 8 leader bytes, plus the 10-byte
    // pointer. A byte of 255 gives 256%9 = 4, so a 14-byte field.
    const int fieldLength = 10 + (data[8] + 1) % 9;
    if (size < size_t(9 + fieldLength))
        return 0;
    const quint32 offset = le32(data), length = le32(data + 4);
    const QByteArrayView file(reinterpret_cast<const char *>(data + 9 + fieldLength),
                              qsizetype(size) - 9 - fieldLength);
    const MemoFile mb(file);
    QString why;
    // The same file is read twice: once with the raw offset and length, once through a pointer
    // parsed from the field bytes.
    checkInside(mb.read(offset, length, &why), file, {}, length);
    const BlobPointer p = BlobPointer::fromField(reinterpret_cast<const char *>(data + 9), fieldLength);
    const auto read = mb.read(p, &why);
    checkInside(read, file, p.leader, p.length);
    if (read) {
        // The decoded texts are thrown away; only a crash or an abort counts.
        plainMemoText(*read, 850);
        formattedMemoText(*read, 1252);
        plainMemoText(*read, 866);
    }
    return 0;
}

int paradoxTable(const uint8_t *data, size_t size)
{
    ParadoxTable table;
    QString error;
    // Tables without a code page are read in the one the practice chose.
    static constexpr int chosen[] = {437, 850, 866, 1252};
    // The last byte modulo 4 picks the code page; empty input uses 437.
    const int codePage = chosen[size > 0 ? data[size - 1] % 4 : 0];
    if (!table.openBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error,
                         codePage)) {
        // A refusal must always come with a reason.
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    // The record count must not be negative, there must be no more records than input bytes, and
    // the code page must be a known one.
    if (table.recordCount() < 0 || qsizetype(table.recordCount()) > qsizetype(size) ||
        !isKnownCodePage(table.codePage()))
        std::abort();
    for (const ParadoxField &f : table.fields())
        if (f.name.size() > 300)
            std::abort();
    // With an empty memo file, any pointer that needs the file must be refused, so only text held
    // in the leader can come back.
    const MemoFile noMemo{QByteArrayView()};
    for (int r = 0; r < table.recordCount(); ++r) {
        // A record that cannot be read is skipped; the other records are still tried.
        if (!table.readRecord(r, &error))
            continue;
        for (int f = 0; f < table.fields().size(); ++f) {
            switch (table.fields()[f].kind) {
            case FieldKind::Alpha:
                if (const auto a = table.alpha(f))
                    decode(*a, table.codePage());
                break;
            case FieldKind::Number:
            case FieldKind::Currency:
            case FieldKind::Bcd:
                table.number(f);
                break;
            case FieldKind::Short:
            case FieldKind::Long:
            case FieldKind::AutoIncrement:
                table.integer(f);
                break;
            case FieldKind::Date:
            case FieldKind::Timestamp:
                table.date(f);
                break;
            case FieldKind::Memo:
            case FieldKind::FormattedMemo:
            case FieldKind::Blob:
            case FieldKind::Ole:
            case FieldKind::Graphic: {
                const BlobPointer p = table.blob(f);
                checkInside(noMemo.read(p, &error), {}, p.leader, p.length);
                break;
            }
            default:
                break;
            }
        }
    }
    return 0;
}

} // namespace praxo::paradox::fuzz
