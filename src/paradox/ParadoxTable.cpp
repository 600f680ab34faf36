// Header and block-chain checks, then pxlib over an in-memory copy of the file.
#include "ParadoxTable.h"

#include "CodePages.h"
#include "platform/SystemWords.h"

#include "platform/OutsideFile.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace praxo::paradox {
namespace {

// Reads a little-endian 16-bit value, low byte at `at`. openBytes reads header fields only after
// checking the size against BaseHeader and headerSize. It reads block heads only for blocks wholly
// inside the file, so `at + 1` stays in range.
quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// The same two bytes taken as signed, so that a block's add-size word can be negative, which marks
// a block with no record.
qint16 les16(const QByteArray &b, qsizetype at)
{
    return static_cast<qint16>(le16(b, at));
}
// Two 16-bit halves, low half first: bytes 01 02 03 04 give 0x04030201.
quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}
// Writes in the order le16 reads. openBytes uses it and put32 only to patch m_bytes, the in-memory
// copy that pxlib is given.
void put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}

// Where the header keeps what we check.
constexpr qsizetype RecordSize = 0x00, HeaderSize = 0x02, FileType = 0x04, MaxTableSize = 0x05,
                    NumRecords = 0x06, NextBlock = 0x0A, FileBlocks = 0x0C, FirstBlock = 0x0E,
                    LastBlock = 0x10, NumFields = 0x21, Encryption1 = 0x25, FileVersion = 0x39,
                    Encryption2 = 0x5C, CodePage = 0x6A;
constexpr qsizetype BaseHeader = 0x58, ExtendedHeader = 0x78, BlockHead = 6;
constexpr quint32 NotEncrypted = 0xFF00FF00u;

// The bytes a field of each type takes in the record, from the size the header gives it; -1 when that size
// is impossible for the type or the type unknown.
int storedLength(int type, int size)
{
    switch (type) {
    case pxfAlpha:
    case pxfBytes:
        // The size is one header byte, so an Alpha or Bytes field takes 1 to 255 bytes.
        return size >= 1 ? size : -1;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc:
        return size == 4 ? 4 : -1;
    case pxfShort:
        return size == 2 ? 2 : -1;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return size == 8 ? 8 : -1;
    case pxfLogical:
        return size == 1 ? 1 : -1;
    case pxfBCD:
        // The header gives the digits after the point; the value always takes 17 bytes.
        return size <= 32 ? 17 : -1;
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic:
        // A leader of 0 to 240 bytes, then the 10-byte pointer into the memo file.
        return size >= BlobPointer::size && size <= 250 ? size : -1;
    default:
        return -1;
    }
}

// pxlib's error handler. openBytes passes &m_pxError as `data`, so each message pxlib reports
// replaces the last one there. readRecord clears it before each read, and open and readRecord
// quote it in their reasons.
void collectError(pxdoc_t *, int, const char *message, void *data)
{
    if (data && message)
        *static_cast<QString *>(data) = QString::fromLocal8Bit(message);
}

} // namespace

ParadoxTable::ParadoxTable() = default;

// close() runs before the members are destroyed, so pxlib and the stream let go of m_bytes before
// its buffer is freed.
ParadoxTable::~ParadoxTable()
{
    close();
}

// The pxlib document is closed before the FILE it reads from. Both are reset to null, so close()
// may run again, as fail() and openBytes do.
void ParadoxTable::close()
{
    if (m_doc) {
        PX_close(m_doc);
        PX_delete(m_doc);
        m_doc = nullptr;
    }
    if (m_stream) {
        std::fclose(static_cast<FILE *>(m_stream));
        m_stream = nullptr;
    }
}

// Every failed open ends here, leaving m_doc null, so readRecord then refuses every index.
bool ParadoxTable::fail(QString *error, const QString &why)
{
    close();
    if (error)
        *error = why;
    return false;
}

QString fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Alpha:
        return QStringLiteral("alphanumérique");
    case FieldKind::Date:
        return QStringLiteral("date");
    case FieldKind::Short:
        return QStringLiteral("entier court");
    case FieldKind::Long:
        return QStringLiteral("entier long");
    case FieldKind::Currency:
        return QStringLiteral("monétaire");
    case FieldKind::Number:
        return QStringLiteral("numérique");
    case FieldKind::Logical:
        return QStringLiteral("logique");
    case FieldKind::Memo:
        return QStringLiteral("mémo");
    case FieldKind::Blob:
        return QStringLiteral("binaire");
    case FieldKind::FormattedMemo:
        return QStringLiteral("mémo formaté");
    case FieldKind::Ole:
        return QStringLiteral("OLE");
    case FieldKind::Graphic:
        return QStringLiteral("graphique");
    case FieldKind::Time:
        return QStringLiteral("heure");
    case FieldKind::Timestamp:
        return QStringLiteral("date et heure");
    case FieldKind::AutoIncrement:
        return QStringLiteral("incrémentation automatique");
    case FieldKind::Bcd:
        return QStringLiteral("BCD");
    case FieldKind::Bytes:
        return QStringLiteral("octets");
    }
    // Reached only for a value outside the enumeration, e.g. "type 7".
    return QStringLiteral("type %1").arg(int(kind));
}

QString ParadoxTable::versionName(int fileVersion)
{
    if (fileVersion == 3)
        return QStringLiteral("Paradox 3.0");
    if (fileVersion == 4)
        return QStringLiteral("Paradox 3.5");
    if (fileVersion >= 5 && fileVersion <= 9)
        return QStringLiteral("Paradox 4.x");
    if (fileVersion == 10 || fileVersion == 11)
        return QStringLiteral("Paradox 5.x");
    if (fileVersion == 12)
        return QStringLiteral("Paradox 7.x");
    // Any header byte outside 3 to 12 gives "inconnue".
    return QStringLiteral("inconnue");
}

// The file is read whole, up to MaxTableFileBytes, following links. readOutsideFile's reason is
// passed on unchanged.
bool ParadoxTable::open(const QString &path, QString *error, int codePage)
{
    QString why;
    std::optional<QByteArray> bytes =
        platform::readOutsideFile(path, MaxTableFileBytes, platform::Links::Follow, &why);
    if (!bytes)
        return fail(error, why);
    return openBytes(std::move(*bytes), error, codePage);
}

bool ParadoxTable::openBytes(QByteArray bytes, QString *error, int codePage)
{
    // Closes before m_bytes is replaced, because the old stream reads that buffer. Every member is
    // then reset so that nothing of a table opened before survives.
    close();
    m_fields.clear();
    m_records = m_declared = 0;
    m_truncated = false;
    m_fileVersion = 0;
    m_codePage = 0;
    m_codePageFromHeader = false;
    // fmemopen later reads this very buffer, patches included, so it must stay in place as long as
    // m_stream is open.
    m_bytes = std::move(bytes);
    QByteArray &b = m_bytes;
    const qsizetype size = b.size();
    const auto notParadox = QStringLiteral("ce n'est pas une table Paradox lisible");

    // BaseHeader bytes hold the version, the file type, the sizes, the field count and the first
    // encryption word, all read before headerSize is known.
    if (size < BaseHeader)
        return fail(error, QStringLiteral("fichier tronqué : en-tête incomplet"));
    const int version = static_cast<unsigned char>(b[FileVersion]);
    const int fileType = static_cast<unsigned char>(b[FileType]);
    if (version < 3 || version > 12 || (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB))
        return fail(error, notParadox);
    // From version 5 on, the header is extended: its field information starts at ExtendedHeader,
    // and it holds a second encryption word and the code page.
    const bool extended = version >= 5;
    const int recordSize = le16(b, RecordSize);
    const qsizetype headerSize = le16(b, HeaderSize);
    const int maxTableSize = static_cast<unsigned char>(b[MaxTableSize]);
    const int fieldCount = le16(b, NumFields);
    const qsizetype fieldInfo = extended ? ExtendedHeader : BaseHeader;
    // maxTableSize is the block size in kilobytes; only the listed sizes are accepted.
    if (recordSize == 0 || fieldCount == 0 || fieldCount > 255 ||
        !(maxTableSize == 1 || maxTableSize == 2 || maxTableSize == 3 || maxTableSize == 4 ||
          maxTableSize == 8 || maxTableSize == 16 || maxTableSize == 32))
        return fail(error, notParadox);
    // Field types and sizes, then the table name and field-name pointers, all inside the header.
    if (headerSize < fieldInfo + fieldCount * 6 + 4)
        return fail(error, notParadox);
    // This check is made only after headerSize has been found large enough to hold the field
    // information, so every later header read lies inside the file.
    if (size < headerSize)
        return fail(error, QStringLiteral("fichier tronqué : en-tête incomplet"));
    const quint32 enc1 = le32(b, Encryption1);
    // A first encryption word other than 0 or NotEncrypted, or a nonzero second word in an
    // extended header, is taken as a password.
    if ((enc1 != 0 && enc1 != NotEncrypted) || (extended && le32(b, Encryption2) != 0))
        return fail(error, QStringLiteral("table protégée par un mot de passe"));
    m_fileVersion = version;
    // Older headers have no place for a code page; a newer one may leave it at 0.
    const int named = extended ? le16(b, CodePage) : 0;
    m_codePageFromHeader = named != 0;
    // A version 4 table opened with 850 is read in 850, and the flag stays false. A version 7
    // header naming 1252 wins over the argument.
    m_codePage = named != 0 ? named : codePage;
    if (!isKnownCodePage(m_codePage))
        return fail(
            error,
            QStringLiteral("page de codes %1 inconnue du système : textes illisibles").arg(m_codePage));

    // Each field has a type byte and a size byte. The bytes stored for all fields must add up to
    // the record size: Alpha 20, Long 4 and Date 4 need a record size of 28.
    int sum = 0;
    QList<int> stored(fieldCount);
    for (int i = 0; i < fieldCount; ++i) {
        const int type = static_cast<unsigned char>(b[fieldInfo + 2 * i]);
        const int size = static_cast<unsigned char>(b[fieldInfo + 2 * i + 1]);
        stored[i] = storedLength(type, size);
        if (stored[i] < 0)
            return fail(error, notParadox);
        sum += stored[i];
    }
    if (sum != recordSize)
        return fail(error, notParadox);

    // Walk the chain of data blocks: each in range, none twice, record counts that fit their block.
    const qsizetype blockSize = qsizetype(maxTableSize) * 1024;
    const int fileBlocks = le16(b, FileBlocks);
    // Blocks wholly present after the header. For a 100000-byte file with a 2048-byte header and
    // 4096-byte blocks, (100000 - 2048) / 4096 gives 23.
    const qsizetype completeBlocks = (size - headerSize) / blockSize;
    // Records that fit after the 6-byte block head. With 2048-byte blocks and 100-byte records,
    // 2042 / 100 gives 20.
    const int perBlock = int((blockSize - BlockHead) / recordSize);
    // Indexed by block number, from 1 to fileBlocks; slot 0 is unused. A block met twice would
    // make the chain a loop.
    QList<bool> seen(fileBlocks + 1, false);
    // Blocks are numbered from 1; a link of 0 ends the chain.
    int block = le16(b, FirstBlock);
    int lastGood = 0, total = 0;
    const auto badChain = QStringLiteral("chaîne des blocs de données endommagée");
    if (fileBlocks == 0) {
        // No data block at all: whatever the header says, there is nothing to walk.
        put16(b, FirstBlock, 0);
        put16(b, LastBlock, 0);
        block = 0;
    }
    {
        while (block != 0) {
            if (block > fileBlocks || seen[block])
                return fail(error, badChain);
            seen[block] = true;
            // A block that the file holds only in part stops the walk. The records of the blocks
            // before it are kept, and the table is marked truncated rather than refused.
            if (block > completeBlocks) {
                m_truncated = true;
                break;
            }
            // Block n starts at headerSize + (n - 1) × blockSize. With a 2048-byte header and
            // 4096-byte blocks, block 3 starts at 10240.
            const qsizetype at = headerSize + qsizetype(block - 1) * blockSize;
            // The add-size word at offset 4 of the block head gives the count. With 100-byte
            // records, 200 means 3 records, and a negative word means 0. The word must be a whole
            // multiple of the record size, and the count must fit in the block.
            const int addSize = les16(b, at + 4);
            int count = 0;
            if (addSize >= 0) {
                if (addSize % recordSize != 0)
                    return fail(error, badChain);
                count = addSize / recordSize + 1;
                if (count > perBlock)
                    return fail(error, badChain);
            }
            total += count;
            // The last block wholly present, where the chain is cut if a later one is missing.
            lastGood = block;
            // The link to the next block is the first word of the block head.
            block = le16(b, at);
        }
    }
    const quint32 declared = le32(b, NumRecords);
    // Clamped to fit the int member. The full 32-bit value is what is compared with `total` below.
    m_declared = int(qMin<quint32>(declared, quint32(INT_MAX)));
    m_records = total;

    // Hand pxlib a header that agrees with the blocks it will walk.
    if (m_truncated || declared != quint32(total)) {
        // pxlib is then told exactly the records the walk found.
        put32(b, NumRecords, quint32(total));
        if (m_truncated) {
            // With no good block, the chain is emptied. Otherwise the next link of the last good
            // block is zeroed, so pxlib stops where the file's whole blocks end.
            if (lastGood == 0) {
                put16(b, FirstBlock, 0);
            } else {
                put16(b, headerSize + qsizetype(lastGood - 1) * blockSize, 0);
            }
            put16(b, LastBlock, quint16(lastGood));
            // The block count is lowered to the blocks the file holds: a header announcing 30 when
            // 23 are complete keeps 23. The next-free-block word is held within that count.
            const auto kept = quint16(qMin<qsizetype>(completeBlocks, fileBlocks));
            put16(b, FileBlocks, kept);
            if (le16(b, NextBlock) > kept)
                put16(b, NextBlock, kept);
        }
    }

    // A FILE over m_bytes, so pxlib reads the patched copy and never the file on disk.
    FILE *stream = fmemopen(b.data(), size_t(b.size()), "rb");
    if (!stream)
        return fail(error, QStringLiteral("mémoire insuffisante"));
    m_stream = stream;
    // pxlib's messages go through collectError into m_pxError.
    m_doc = PX_new3(collectError, nullptr, nullptr, nullptr, &m_pxError);
    if (!m_doc)
        return fail(error, QStringLiteral("mémoire insuffisante"));
    if (PX_open_fp(m_doc, stream) < 0) {
        // pxlib frees its block index when the open fails but keeps the pointer, which PX_delete would free
        // again.
        m_doc->px_indexdata = nullptr;
        m_doc->px_indexdatalen = 0;
        return fail(error, notParadox + QStringLiteral(" (%1)").arg(m_pxError));
    }

    // pxlib must have read what we checked.
    if (PX_get_num_fields(m_doc) != fieldCount || PX_get_recordsize(m_doc) != recordSize ||
        PX_get_num_records(m_doc) != total)
        return fail(error, notParadox);
    // Offsets add up the lengths in field order: lengths 20, 4 and 4 give offsets 0, 20 and 24.
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const pxfield_t *f = PX_get_field(m_doc, i);
        // Each field pxlib read must have a name, and must carry the type byte and stored length
        // checked above.
        if (!f || !f->px_fname || f->px_flen != stored[i] ||
            static_cast<unsigned char>(f->px_ftype) != static_cast<unsigned char>(b[fieldInfo + 2 * i]))
            return fail(error, notParadox);
        ParadoxField field;
        // The name is decoded in the table's code page, reading at most 256 bytes.
        field.name = decode(QByteArrayView(f->px_fname, qsizetype(strnlen(f->px_fname, 256))), m_codePage);
        field.kind = static_cast<FieldKind>(static_cast<unsigned char>(f->px_ftype));
        field.length = f->px_flen;
        // Only a BCD field keeps pxlib's count of decimals; number() compares each value against
        // it.
        field.decimals = field.kind == FieldKind::Bcd ? f->px_fdc : 0;
        field.offset = offset;
        offset += f->px_flen;
        m_fields.append(field);
    }
    // One buffer, sized to the record, reused by every readRecord. The value getters read whatever
    // record was last read into it.
    m_record = QByteArray(recordSize, '\0');
    return true;
}

// Exact match first, so with fields "Nom" and "NOM", "NOM" finds the second and "nom" finds the
// first.
int ParadoxTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return i;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ParadoxTable::readRecord(int index, QString *error)
{
    // Refused when no table is open, which is also the case after a failed open, or when `index`
    // lies outside 0 to recordCount() - 1.
    if (!m_doc || index < 0 || index >= m_records) {
        if (error)
            *error = QStringLiteral("enregistrement hors de la table");
        return false;
    }
    // Cleared so that the reason names only this read's messages.
    m_pxError.clear();
    if (!PX_get_record(m_doc, index, m_record.data())) {
        if (error)
            *error = QStringLiteral("enregistrement illisible (%1)").arg(m_pxError);
        return false;
    }
    return true;
}

// Returns the raw bytes, undecoded, cut at the first zero byte or at the field's length. pxlib
// allocates the text and its own free releases it. A result of 0 or below, or no text, gives
// nullopt.
std::optional<QByteArray> ParadoxTable::alpha(int field) const
{
    const ParadoxField &f = m_fields[field];
    char *value = nullptr;
    auto *data = const_cast<char *>(m_record.constData()) + f.offset;
    if (PX_get_data_alpha(m_doc, data, f.length, &value) <= 0 || !value)
        return std::nullopt;
    QByteArray out(value, qsizetype(strnlen(value, size_t(f.length))));
    m_doc->free(m_doc, value);
    return out;
}

// An empty field is all zero bytes. pxlib says so for shorts and numbers, but reads an empty long or date
// as -2147483648.
bool ParadoxTable::isBlank(int field) const
{
    const ParadoxField &f = m_fields[field];
    const char *data = m_record.constData() + f.offset;
    for (int i = 0; i < f.length; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

// Blank bytes give nullopt first. BCD is read as text from pxlib, and Number and Currency through
// pxlib's double reader.
std::optional<double> ParadoxTable::number(int field) const
{
    const ParadoxField &f = m_fields[field];
    if (isBlank(field))
        return std::nullopt;
    auto *data = const_cast<char *>(m_record.constData()) + f.offset;
    if (f.kind == FieldKind::Bcd) {
        // An empty value keeps only its count of decimals, without the sign bit.
        const auto *u = reinterpret_cast<const unsigned char *>(data);
        if (!(u[0] & 0x80) && std::all_of(u + 1, u + f.length, [](unsigned char c) { return c == 0; }))
            return std::nullopt;
        // pxlib would refuse a value of another count of decimals only after allocating its text, and leak
        // it.
        if ((u[0] & 0x3F) != f.decimals)
            return std::nan("");
        char *text = nullptr;
        const int got = PX_get_data_bcd(m_doc, reinterpret_cast<unsigned char *>(data), f.decimals, &text);
        // A result of 0 gives nullopt; a negative one, or no text, gives NaN.
        if (got <= 0 || !text)
            return got == 0 ? std::nullopt : std::optional<double>(std::nan(""));
        // pxlib writes the decimal point of the C library's locale.
        QByteArray digits(text);
        m_doc->free(m_doc, text);
        for (char &c : digits)
            if (c != '-' && (c < '0' || c > '9'))
                c = '.';
        bool ok = false;
        const double value = digits.toDouble(&ok);
        return ok ? value : std::nan("");
    }
    double value = 0;
    if (PX_get_data_double(m_doc, data, f.length, &value) <= 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> ParadoxTable::integer(int field) const
{
    const ParadoxField &f = m_fields[field];
    if (isBlank(field))
        return std::nullopt;
    auto *data = const_cast<char *>(m_record.constData()) + f.offset;
    // Short goes through pxlib's short reader; Long and AutoIncrement go through its long reader.
    // The blank check above keeps an empty long from reading as -2147483648.
    if (f.kind == FieldKind::Short) {
        short value = 0;
        if (PX_get_data_short(m_doc, data, f.length, &value) <= 0)
            return std::nullopt;
        return value;
    }
    long value = 0;
    if (PX_get_data_long(m_doc, data, f.length, &value) <= 0)
        return std::nullopt;
    return value;
}

std::optional<QDate> ParadoxTable::date(int field) const
{
    const ParadoxField &f = m_fields[field];
    if (isBlank(field))
        return std::nullopt;
    auto *data = const_cast<char *>(m_record.constData()) + f.offset;
    if (f.kind == FieldKind::Timestamp) {
        // Milliseconds from the start of day 1.
        double ms = 0;
        if (PX_get_data_double(m_doc, data, f.length, &ms) <= 0)
            return std::nullopt;
        // Out of range gives an invalid QDate, not nullopt, so the caller can tell a bad day from
        // an empty field.
        if (!std::isfinite(ms) || ms < 0 || ms > 4.0e14)
            return QDate();
        // Whole days: 86400000 × 738000 ms gives day 738000, and a part-day is dropped.
        return dateFromDays(qint64(ms / 86400000.0));
    }
    long value = 0;
    if (PX_get_data_long(m_doc, data, f.length, &value) <= 0)
        return std::nullopt;
    return dateFromDays(value);
}

// Hands the field's bytes in the current record to BlobPointer::fromField; no memo file is read
// here.
BlobPointer ParadoxTable::blob(int field) const
{
    const ParadoxField &f = m_fields[field];
    return BlobPointer::fromField(m_record.constData() + f.offset, f.length);
}

QDate ParadoxTable::dateFromDays(qint64 days)
{
    // Beyond 31/12/9999 no engine keeps the date.
    if (days < 1 || days > 3652059)
        return {};
    // Day 1 is 1 January of year 1, and day 366 is 2 January of year 2, since year 1 has 365 days.
    return QDate(1, 1, 1).addDays(days - 1);
}

qint64 ParadoxTable::daysFromDate(const QDate &date)
{
    // The inverse of dateFromDays: 1 January of year 1 gives 1.
    return QDate(1, 1, 1).daysTo(date) + 1;
}

} // namespace praxo::paradox
