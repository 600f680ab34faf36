// One Paradox table file (.DB) read through pxlib, once our own checks have found its header and chain
// of data blocks sound: pxlib trusts both and hangs or crashes on a damaged file.
#pragma once

#include "CodePages.h"
#include "MemoFile.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

struct px_doc;

namespace praxo::paradox {

// pxlib's field type codes.
enum class FieldKind : int {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoIncrement = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// The type as Paradox's own table editor names it, in French ("alphanumérique", "graphique"...).
QString fieldKindName(FieldKind kind);

struct ParadoxField
{
    QString name;
    FieldKind kind = FieldKind::Alpha;
    int length = 0;   // bytes in the record
    int offset = 0;   // from the start of the record
    int decimals = 0; // BCD: digits after the point
};

// A table file is read whole into memory. Paradox counts a table's blocks on 16 bits, of at most 32 KB each
// (2 GB), but a practice's largest table, thirty years of consultations, stays within tens of megabytes:
// 512 MB is far beyond any real one and still fits in memory.
inline constexpr qint64 MaxTableFileBytes = 512LL * 1024 * 1024;
// A memo file is mapped, not read: 4 GB is all its 32-bit block offsets can reach.
inline constexpr qint64 MaxMemoFileBytes = 4LL * 1024 * 1024 * 1024;

class ParadoxTable
{
public:
    ParadoxTable();
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    // Reads the file; false with a French reason when it is no Paradox table or is damaged beyond reading, or
    // is no regular file within MaxTableFileBytes (a link to one is read).
    // `codePage` is used when the header names none (file versions 3 and 4).
    bool open(const QString &path, QString *error, int codePage = DefaultCodePage);
    bool openBytes(QByteArray bytes, QString *error, int codePage = DefaultCodePage);

    // 3 to 12, as the header says; versionName() says which Paradox wrote it ("Paradox 7.x").
    int fileVersion() const { return m_fileVersion; }
    static QString versionName(int fileVersion);
    // The code page the texts are read in, and whether the header named it.
    int codePage() const { return m_codePage; }
    bool codePageFromHeader() const { return m_codePageFromHeader; }
    const QList<ParadoxField> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const; // exact name first, then letter case ignored; -1 when absent
    // Records that can be read, and the count the header announced (more when the file was cut short).
    int recordCount() const { return m_records; }
    int declaredRecordCount() const { return m_declared; }
    bool truncated() const { return m_truncated; }

    // Makes record `index` (from 0) the current one; false with a reason.
    bool readRecord(int index, QString *error);

    // Values of the current record; nullopt for an empty (NULL) field.
    std::optional<QByteArray> alpha(int field) const;
    // Number, Currency, BCD; NaN for a BCD value that is no number.
    std::optional<double> number(int field) const;
    std::optional<qint64> integer(int field) const; // Short, Long, AutoIncrement
    // Date, Timestamp (its day). nullopt: empty; an invalid QDate: a day number no calendar holds.
    std::optional<QDate> date(int field) const;
    BlobPointer blob(int field) const; // Memo, FormattedMemo, Blob, Ole, Graphic

    // Paradox counts days from 1 January of year 1 (day 1).
    static QDate dateFromDays(qint64 days);
    static qint64 daysFromDate(const QDate &date);

private:
    bool fail(QString *error, const QString &why);
    bool isBlank(int field) const;
    void close();

    QByteArray m_bytes; // the file as pxlib reads it (patched when it was cut short)
    px_doc *m_doc = nullptr;
    void *m_stream = nullptr; // FILE* over m_bytes
    QList<ParadoxField> m_fields;
    QByteArray m_record;
    int m_codePage = 0;
    bool m_codePageFromHeader = false;
    int m_fileVersion = 0;
    int m_records = 0;
    int m_declared = 0;
    bool m_truncated = false;
    QString m_pxError;
};

} // namespace praxo::paradox
