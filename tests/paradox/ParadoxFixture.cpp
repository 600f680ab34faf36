// pxlib's writer behind a small interface; the memo file it writes is read back by our own reader only.
#include "ParadoxFixture.h"

#include "paradox/CodePages.h"
#include "patients/PracticeSchema.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <stdexcept>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

namespace praxo::test {

// The constructor encodes each field name in the table's code page and has pxlib create the file.
// It then chooses where memos go: pxlib's own blob file, or, for the packed writer, an in-memory
// buffer that begins with a 4 KB header block. The field array is allocated with pxlib's allocator
// so that pxlib can free it.
PxTableWriter::PxTableWriter(const QString &path, const QList<PxFieldSpec> &fields, int codePage,
                             MemoWriter memoWriter)
    : m_fields(fields), m_codePage(codePage), m_memoWriter(memoWriter), m_path(path)
{
    m_doc = PX_new();
    // pxlib owns the field array and names once the file is created, and frees them with its own allocator.
    auto *spec =
        static_cast<pxfield_t *>(m_doc->malloc(m_doc, sizeof(pxfield_t) * size_t(fields.size()), "fields"));
    // `memo` is set when any field is a memo or a formatted memo, and only then is a .MB path
    // chosen. `size` is the record length, the sum of the field lengths: fields of 30, 8 and 20
    // bytes give a 58-byte record.
    bool memo = false;
    int size = 0;
    for (int i = 0; i < fields.size(); ++i) {
        const QByteArray name = paradox::encode(fields[i].name, codePage);
        spec[i].px_fname = PX_strdup(m_doc, name.constData());
        spec[i].px_ftype = char(fields[i].type);
        spec[i].px_flen = fields[i].length;
        spec[i].px_fdc = 0;
        memo = memo || fields[i].type == pxfMemoBLOb || fields[i].type == pxfFmtMemoBLOb;
        size += fields[i].length;
    }
    // encodeName turns the path into the local 8-bit file-system bytes that pxlib's C API takes.
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(m_doc, spec, int(fields.size()), file.constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("PX_create_file failed");
    // pxlib takes every header value as a float, so the code page number is passed as one.
    PX_set_value(m_doc, "codepage", float(codePage));
    if (memo) {
        const QFileInfo fi(path);
        // The memo file sits beside the table with its base name and a .MB suffix:
        // "/data/Donnees.DB" gives "/data/Donnees.MB".
        m_memoPath = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".MB");
        if (memoWriter == MemoWriter::Pxlib) {
            const QByteArray mb = QFile::encodeName(m_memoPath);
            if (PX_set_blob_file(m_doc, mb.constData()) < 0)
                throw std::runtime_error("PX_set_blob_file failed");
        } else {
            m_memo = QByteArray(4096, '\0'); // the header block, type 0
            m_memo[1] = 1;
        }
    }
    // One record buffer is allocated here and refilled by add for every row.
    m_record = QByteArray(size, '\0');
}

// close returns at once when m_doc is already null, so closing explicitly and then destroying the
// writer closes only once.
PxTableWriter::~PxTableWriter()
{
    close();
}

namespace {

// Writes the low 16 bits of v little-endian and drops the rest: 0x1234 gives the bytes 0x34, 0x12.
void put16(char *at, quint32 v)
{
    at[0] = char(v & 0xFF);
    at[1] = char((v >> 8) & 0xFF);
}
// Little-endian in two halves, low half first: 0x01020304 gives 04 03 02 01.
void put32(char *at, quint32 v)
{
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

} // namespace

// pxlib finishes and frees its document first, so the table on disk holds the header it wrote.
// Only after that does the packed writer write its memo buffer and lay its own data blocks after
// that header.
void PxTableWriter::close()
{
    if (!m_doc)
        return;
    PX_close(m_doc);
    PX_delete(m_doc);
    m_doc = nullptr;
    // In pxlib mode, pxlib has already written the records and the memo file.
    if (m_memoWriter != MemoWriter::Packed)
        return;
    // An empty memo path means the table has no memo field, so no .MB file is written.
    if (!m_memoPath.isEmpty()) {
        QFile f(m_memoPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_memo) != m_memo.size())
            throw std::runtime_error("memo file not written");
    }
    // This runs even without memo fields, because packed records exist only in m_rows until now.
    layBlocks();
}

// The empty table pxlib wrote, then data blocks chained in order: next, previous, offset of the last record.
void PxTableWriter::layBlocks()
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("table not reopened");
    QByteArray file = f.readAll();
    // Reads a little-endian 16-bit word from the table bytes.
    auto u16 = [&](int at) { return int(quint8(file[at]) | quint8(file[at + 1]) << 8); };
    // Overwrites byte 5 before the next lines read it back, so a size set with setBlockSize wins
    // over pxlib's choice.
    if (m_blockKilobytes > 0)
        file[5] = char(m_blockKilobytes);
    // Everything past headerSize (bytes 2-3) is cut off and replaced by the new blocks.
    const int headerSize = u16(2);
    const int blockSize = quint8(file[5]) * 1024;
    const int recordSize = int(m_record.size());
    // Each block has a 6-byte head. With 2 KB blocks and 58-byte records, (2048-6)/58 gives 35
    // records per block.
    const int perBlock = (blockSize - 6) / recordSize;
    // Rounds up: 100 rows at 35 per block give 3 blocks. Zero rows give zero blocks, which leaves
    // only the header.
    const qint64 blocks = (m_rowCount + perBlock - 1) / perBlock;
    if (blocks > 65535)
        throw std::runtime_error("too many blocks");
    file.truncate(headerSize);
    for (qint64 b = 0; b < blocks; ++b) {
        const qint64 first = b * perBlock;
        // The last block holds what is left over: 100 rows give counts of 35, 35 and 30.
        const int count = int(qMin<qint64>(perBlock, m_rowCount - first));
        QByteArray block(blockSize, '\0');
        // Blocks are numbered from 1. Block b's next is b+2, or 0 for the last block; its previous
        // is b, so the first block's previous is 0.
        put16(block.data(), b + 1 < blocks ? quint32(b + 2) : 0);
        put16(block.data() + 2, quint32(b));
        // The offset of the last record within the block's record area: 30 records of 58 bytes
        // give 29*58 = 1682.
        put16(block.data() + 4, quint32((count - 1) * recordSize));
        std::memcpy(block.data() + 6, m_rows.constData() + first * recordSize,
                    size_t(count) * size_t(recordSize));
        file += block;
    }
    // The record count goes at 0x06 and the block count into the words at 0x0A, 0x0C and 0x10. The
    // word at 0x0E is 1, the first block, or 0 when there are no blocks.
    put32(file.data() + 0x06, quint32(m_rowCount));
    put16(file.data() + 0x0A, quint32(blocks));
    put16(file.data() + 0x0C, quint32(blocks));
    put16(file.data() + 0x0E, blocks > 0 ? 1 : 0);
    put16(file.data() + 0x10, quint32(blocks));
    f.seek(0);
    if (f.write(file) != file.size())
        throw std::runtime_error("table not written");
}

// The last 10 bytes of the field form the pointer: a 4-byte offset, a 4-byte length and a word set
// to 1. The length-10 bytes before them, the leader, receive the start of the text. A text that
// fits in the leader adds nothing to the memo file, and its offset stays 0 because add zeroes the
// record first.
void PxTableWriter::packMemo(char *field, int length, const QByteArray &bytes)
{
    const int leader = length - 10;
    std::memcpy(field, bytes.constData(), size_t(qMin<qsizetype>(leader, bytes.size())));
    char *pointer = field + leader;
    put32(pointer + 4, quint32(bytes.size()));
    put16(pointer + 8, 1);
    if (bytes.size() <= leader)
        return; // all of it in the record
    // Memo space is counted in 16-byte units, rounded up: 300 bytes take 19 units.
    const int units = int((bytes.size() + 15) / 16);
    if (bytes.size() <= 2048) {
        // A slot of a shared block: 64 slots of 5 bytes after a 12-byte head, the texts from 0x150 on.
        if (m_shared < 0 || m_sharedSlots == 64 || m_sharedUnits + units > 256) {
            m_shared = m_memo.size();
            m_memo.append(QByteArray(4096, '\0'));
            // The type byte is 3 here, against 2 for a block of its own below and 0 for the header
            // block.
            m_memo[m_shared] = 3;
            m_memo[m_shared + 1] = 1;
            m_sharedSlots = 0;
            // The 12-byte head and 64 five-byte slots end at byte 332, so text starts at unit 21
            // (0x150).
            m_sharedUnits = 0x150 / 16;
        }
        const int slot = m_sharedSlots++;
        // Each slot entry holds the start unit, the unit count, a word set to 1, and the length
        // modulo 16. A 300-byte text at unit 21 gives 21, 19, 1, 12.
        char *entry = m_memo.data() + m_shared + 12 + slot * 5;
        entry[0] = char(m_sharedUnits);
        entry[1] = char(units);
        put16(entry + 2, 1);
        entry[4] = char(bytes.size() % 16);
        std::memcpy(m_memo.data() + m_shared + m_sharedUnits * 16, bytes.constData(), size_t(bytes.size()));
        m_sharedUnits += units;
        // Blocks start at multiples of 4096, so the offset's low byte is free for the slot number:
        // block 8192, slot 2 gives 0x2002.
        put32(pointer, quint32(m_shared) | quint32(slot));
        return;
    }
    // A block of its own: 9-byte head, then the text, in as many 4 KB chunks as it takes.
    const qsizetype start = m_memo.size();
    // The chunk count is rounded up including the 9-byte head: 5000 bytes need (9+5000+4095)/4096
    // = 2 chunks.
    const int chunks = int((9 + bytes.size() + 4095) / 4096);
    m_memo.append(QByteArray(qsizetype(chunks) * 4096, '\0'));
    char *head = m_memo.data() + start;
    head[0] = 2;
    put16(head + 1, quint32(chunks));
    put32(head + 3, quint32(bytes.size()));
    put16(head + 7, 1);
    std::memcpy(head + 9, bytes.constData(), size_t(bytes.size()));
    // A low byte of 0xFF marks a block of its own where a shared block would carry its slot
    // number.
    put32(pointer, quint32(start) | 0xFFu);
}

// Fields sit at offsets that are running sums of their lengths. A missing trailing value or an
// invalid QVariant leaves its field zeroed, because the buffer is cleared first.
void PxTableWriter::add(const QVariantList &values)
{
    m_record.fill('\0');
    int offset = 0;
    for (int i = 0; i < m_fields.size(); ++i) {
        const PxFieldSpec &f = m_fields[i];
        char *at = m_record.data() + offset;
        offset += f.length;
        if (i >= values.size() || !values[i].isValid())
            continue;
        const QVariant &v = values[i];
        // bytes is used only by alpha, memo and raw fields; number, integer and date fields read
        // the QVariant directly.
        QByteArray bytes =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : paradox::encode(v.toString(), m_codePage);
        switch (f.type) {
        case pxfAlpha:
            // An empty string leaves the alpha field all zeros.
            if (!bytes.isEmpty())
                PX_put_data_alpha(m_doc, at, f.length, bytes.data());
            break;
        case pxfNumber:
        case pxfCurrency:
            PX_put_data_double(m_doc, at, f.length, v.toDouble());
            break;
        case pxfShort:
            PX_put_data_short(m_doc, at, f.length, short(v.toInt()));
            break;
        case pxfLong:
        case pxfAutoInc:
            PX_put_data_long(m_doc, at, f.length, v.toInt());
            break;
        case pxfDate:
            // Dates are stored as the day number paradoxDays computes.
            PX_put_data_long(m_doc, at, f.length, int(paradoxDays(v.toDate())));
            break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
            // An empty memo leaves the field all zeros, with no entry in the memo file.
            if (bytes.isEmpty())
                break;
            if (m_memoWriter == MemoWriter::Packed)
                packMemo(at, f.length, bytes);
            else if (PX_put_data_blob(m_doc, at, f.length, bytes.data(), int(bytes.size())) < 0)
                throw std::runtime_error("PX_put_data_blob failed");
            break;
        default:
            // Other field types take only raw bytes, copied up to the field length; any shorter
            // value leaves the rest zeroed.
            if (v.typeId() != QMetaType::QByteArray)
                throw std::runtime_error("field type not written by the fixture");
            std::memcpy(at, bytes.constData(), size_t(qMin<qsizetype>(f.length, bytes.size())));
        }
    }
    // Packed rows build up in memory and reach the file only at close, through layBlocks.
    if (m_memoWriter == MemoWriter::Packed) {
        m_rows += m_record;
        ++m_rowCount;
        return;
    }
    if (PX_put_record(m_doc, m_record.data()) < 0)
        throw std::runtime_error("PX_put_record failed");
}

// Builds a shorter header from four parts: the first 0x58 bytes; the field types, sizes and
// pointers that began at 0x78; the table name cut to 78 bytes plus a NUL; and everything after the
// old name. The header is then padded back to its old size, so the data blocks keep their offsets.
void makeVersion4(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("table not reopened");
    const QByteArray file = f.readAll();
    auto u16 = [&](int at) { return int(quint8(file[at]) | quint8(file[at + 1]) << 8); };
    const int headerSize = u16(2);
    const int fields = u16(0x21);
    // The current table name takes 261 bytes when the version byte is 12, otherwise 79.
    const int nameLength = quint8(file[0x39]) == 12 ? 261 : 79;
    // Counts 2 bytes per field for type and size, the 4-byte table-name pointer, and 4 bytes per
    // field for the name pointers.
    const int pointers = 0x78 + fields * 2 + 4 + fields * 4; // field types and sizes, then name pointers
    QByteArray header = file.left(0x58);
    header[0x39] = 4;
    put32(header.data() + 0x25, 0); // not encrypted, as the older format says it
    header += file.mid(0x78, pointers - 0x78);
    header += file.mid(pointers, 78) + '\0'; // the table name, in 79 bytes
    // The field names and whatever follows keep their order, moved up by both cuts.
    header += file.mid(pointers + nameLength, headerSize - pointers - nameLength);
    header.resize(headerSize, '\0');
    f.seek(0);
    if (f.write(header) != header.size())
        throw std::runtime_error("table not written");
}

// The environment variable wins over the path set at build time. Either one is returned only when
// TypSammlung.DB is in it; otherwise the result is an empty string.
QString paradoxSamplesDir()
{
    QString dir = qEnvironmentVariable("PRAXO_PARADOX_SAMPLES");
#ifdef PRAXO_PARADOX_SAMPLES
    if (dir.isEmpty())
        dir = QStringLiteral(PRAXO_PARADOX_SAMPLES);
#endif
    return !dir.isEmpty() && QFileInfo(dir + QStringLiteral("/TypSammlung.DB")).isFile() ? dir : QString();
}

// The field names follow the field types and sizes, the table-name pointer, one pointer per field and the
// table name; what follows them moves with their length, inside the header.
QByteArray renameFields(QByteArray table, const QList<QPair<QByteArray, QByteArray>> &renames)
{
    auto u16 = [&](int at) { return int(quint8(table[at]) | quint8(table[at + 1]) << 8); };
    const int headerSize = u16(2);
    const int fields = u16(0x21);
    const int version = quint8(table[0x39]);
    // Field names begin after the field block (0x78 from version 5, 0x58 before), 6 bytes per
    // field, the 4-byte pointer and the table name. Version 7 with 3 fields gives 0x78 + 18 + 4 +
    // 79 = 221.
    const int names = (version >= 5 ? 0x78 : 0x58) + fields * 6 + 4 + (version == 12 ? 261 : 79);
    for (const auto &[from, to] : renames) {
        qsizetype at = names;
        bool found = false;
        // Names are NUL-terminated and stored in order. The walk covers at most `fields` names and
        // stops at one that runs past the header.
        for (int i = 0; i < fields && !found; ++i) {
            const qsizetype end = table.indexOf('\0', at);
            if (end < 0 || end >= headerSize)
                break;
            if (table.mid(at, end - at) == from) {
                // The name is replaced in a copy of the header, which is then resized back to
                // headerSize, so the records stay in place. A longer name pushes the header's tail
                // out; a shorter one leaves zeros at its end.
                QByteArray header = table.left(headerSize);
                header.replace(at, end - at, to);
                header.resize(headerSize, '\0');
                table.replace(0, headerSize, header);
                found = true;
            }
            // Each rename scans from the first name again, so it sees the names earlier renames
            // produced.
            at = end + 1;
        }
        if (!found)
            throw std::runtime_error("field to rename not found");
    }
    return table;
}

// Number, short and date fields get fixed widths of 8, 2 and 4 bytes, and text keeps its declared
// size. A memo adds the 10-byte pointer to the declared leader: a size of 50 gives a 60-byte
// field.
QList<PxFieldSpec> practiceLayout(const data::TableDef &def)
{
    QList<PxFieldSpec> out;
    for (const data::FieldDef &f : def.fields) {
        switch (f.type) {
        case data::FieldType::Text:
            out << PxFieldSpec{f.name, pxfAlpha, f.size};
            break;
        case data::FieldType::Number:
            out << PxFieldSpec{f.name, pxfNumber, 8};
            break;
        case data::FieldType::Short:
            out << PxFieldSpec{f.name, pxfShort, 2};
            break;
        case data::FieldType::Date:
            out << PxFieldSpec{f.name, pxfDate, 4};
            break;
        case data::FieldType::Memo:
            out << PxFieldSpec{f.name, pxfMemoBLOb, f.size + 10};
            break;
        case data::FieldType::FormattedMemo:
            out << PxFieldSpec{f.name, pxfFmtMemoBLOb, f.size + 10};
            break;
        }
    }
    return out;
}

qint64 paradoxDays(const QDate &date)
{
    // Day 1 is 1 January of year 1, so 30 December 1899 gives 693594.
    return QDate(1, 1, 1).daysTo(date) + 1;
}

void writePracticeTable(const QString &folder, const QString &fileName, const QString &table, int codePage,
                        const QList<QVariantList> &rows)
{
    // The writer uses pxlib's own memo writer and closes when it goes out of scope at the end of
    // this function.
    PxTableWriter w(folder + QLatin1Char('/') + fileName, practiceLayout(patients::practiceTable(table)),
                    codePage);
    for (const QVariantList &row : rows)
        w.add(row);
}

QString SamplePractice::history()
{
    QString s;
    for (int i = 1; i <= 6; ++i)
        s += QStringLiteral("%1/03/199%2 Appendicectomie, fièvre à 39°, hépatite à l'été\r\n")
                 .arg(10 + i)
                 .arg(i);
    return s;
}

QString SamplePractice::results()
{
    QString s;
    for (int i = 0; i < 120; ++i)
        s += QStringLiteral("Créatinine %1 µmol/l, glycémie à jeun %2 g/l\r\n").arg(60 + i).arg(i);
    return s;
}

QString SamplePractice::consultation()
{
    return QStringLiteral("12/03/2001\r\nToux sèche depuis 8 jours, fébricule.\r\nPoids= 72 Kg\r\n"
                          "Auscultation : râles crépitants à la base droite.\r\n"
                          "TA 13/8, pouls 80/min, température 38,2°.\r\nRadiographie pulmonaire demandée, "
                          "amoxicilline 1 g matin et soir pendant 8 jours.\r\nÀ revoir dans 8 jours.");
}

QString SamplePractice::weights()
{
    // Values are separated by a bare CR, not CRLF.
    return QStringLiteral("12/03/2001\r72\r13/04/2001\r71,5\r");
}

QString SamplePractice::address()
{
    return QStringLiteral("12 rue de l'Église\r\n75011 Paris");
}

QString SamplePractice::prescription()
{
    return QStringLiteral("DOLIPRANE 1 g\r\n1 comprimé 3 fois par jour pendant 5 jours\r\nQSP 1 boîte");
}

void SamplePractice::write(const QString &folder, int codePage)
{
    const QVariant none;
    // This is day number 693594, which the tests name the zero of the program's scale.
    const QDate zero(1899, 12, 30);
    // Names of the two code pages' common letters; Œ exists in 1252 only.
    QList<QVariantList> identity = {
        {u"DURAND Émile"_qs, u"DURAND"_qs, u"Émile"_qs, 1.0, u"01-23-45-67-89"_qs, address(), u"Ingénieur"_qs,
         3.0, 4.0, 1950.0, none, u"Masculin"_qs, u"1500475011234-56"_qs},
        {u"MARTIN Zoé"_qs, u"MARTIN"_qs, u"Zoé"_qs, 7.0, none, none, none, none, none, 1982.0,
         u"Dr Lefèbvre, cardiologue"_qs, u"Feminin"_qs, none},
        {u"MARTIN Zoé"_qs, u"MARTIN"_qs, u"Zoé"_qs, 2.0, none, none, u"Étudiante"_qs, 14.0, 7.0, 2001.0, none,
         u"Feminin"_qs, none},
        {u"LEFÈVRE François"_qs, u"LEFÈVRE"_qs, u"François"_qs, 12.0, none, none, u"Maçon"_qs, none, none,
         1941.0, none, u"Masculin"_qs, none},
    };
    // Only the 1252 tables get the fifth patient, so tables in other code pages hold four identity
    // rows.
    if (codePage == 1252)
        identity << QVariantList{
            u"CŒUR Gaëlle"_qs, u"CŒUR"_qs, u"Gaëlle"_qs, 5.0, none, none, none, none, none, 1990.0, none,
            u"Feminin"_qs,     none};
    writePracticeTable(folder, QStringLiteral("Donnees.DB"), patients::tables::Donnees, codePage, identity);
    writePracticeTable(folder, QStringLiteral("NUMERO.DB"), patients::tables::Numero, codePage,
                       {{double(counter)}});
    writePracticeTable(folder, QStringLiteral("ante.db"), patients::tables::Ante, codePage,
                       {{1.0, history(), results(), QString(), u"Pénicilline"_qs},
                        {40.0, u"Patient supprimé depuis"_qs, none, none, none}});
    writePracticeTable(folder, QStringLiteral("CONSULT.DB"), patients::tables::Consult, codePage,
                       {{1.0, u"DURAND Émile"_qs, consultation()}, {2.0, none, u"Varicelle"_qs}});
    writePracticeTable(
        folder, QStringLiteral("TTT.DB"), patients::tables::Ttt, codePage,
        {{1.0, u"Amoxicilline 1 g matin et soir"_qs, u"DT Polio 01/02/2003\r\nGrippe 15/10/2004"_qs}});
    writePracticeTable(
        folder, QStringLiteral("stat.DB"), patients::tables::Stat, codePage,
        {{1.0, none, none, none, none, none, none, none, none, u"175"_qs, weights(), u"13\r14"_qs, u"8\r9"_qs,
          zero, u"85"_qs},
         {2.0, none, none, none, none, none, none, none, none, none, none, none, none, QDate(2003, 5, 6),
          none},
         {7.0, none, none, none, none, none, none, none, none, none, none, none, none, none, none}});
    writePracticeTable(
        folder, QStringLiteral("Arch.DB"), patients::tables::Arch, codePage,
        {{1.0, u"DURAND Émile"_qs, prescription(), 2,
          QByteArray(
              "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Fi\\'e8vre 39\\par Toux\\par}")}});
    writePracticeTable(folder, QStringLiteral("am.db"), patients::tables::Am, codePage,
                       {{1.0, u"ALD"_qs}, {2.0, u"R G"_qs}});
    writePracticeTable(folder, QStringLiteral("MOTSMED.DB"), patients::tables::MotsMed, codePage,
                       {{u"Appendicectomie"_qs}, {u"Hernie inguinale"_qs}});
    writePracticeTable(folder, QStringLiteral("MOTIF.DB"), patients::tables::Motif, codePage,
                       {{u"Fièvre"_qs}, {u"Certificat de non contre-indication"_qs}});
    writePracticeTable(folder, QStringLiteral("Examen.DB"), patients::tables::Examen, codePage,
                       {{u"Auscultation pulmonaire normale"_qs}});
    writePracticeTable(folder, QStringLiteral("Praxo.DB"), patients::tables::Praxo, codePage,
                       {{u"DOLIPRANE"_qs, u"1 cp 3 fois par jour"_qs, u"Antalgique"_qs}});
}

} // namespace praxo::test
