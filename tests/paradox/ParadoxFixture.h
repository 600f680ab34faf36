// Paradox tables written with pxlib's writer, as an old practice would bring them: tests and benchmark.
#pragma once

#include "data/TableDef.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

struct px_doc;

namespace praxo::test {

struct PxFieldSpec
{
    QString name;
    int type = 0; // pxlib's type code (pxfAlpha...)
    int length = 0;
};

class PxTableWriter
{
public:
    // pxlib's writer re-reads its files for every record and memo it adds: right for tests, far too slow for
    // the benchmark's 700,000 records. Packed: pxlib still makes the header and encodes every field, the
    // fixture lays the records in data blocks and packs the memo file itself.
    enum class MemoWriter { Pxlib, Packed };

    // Creates the table `path` in `codePage`, and its memo file beside it when a field is a memo.
    PxTableWriter(const QString &path, const QList<PxFieldSpec> &fields, int codePage,
                  MemoWriter memoWriter = MemoWriter::Pxlib);
    ~PxTableWriter();
    PxTableWriter(const PxTableWriter &) = delete;
    PxTableWriter &operator=(const PxTableWriter &) = delete;

    // One value per field: a QByteArray is stored as it is (bytes of the code page, or the raw field of a
    // type the fixture does not encode), a QString is encoded in the code page, then double, int (a short or
    // long) and QDate; an invalid QVariant leaves the field empty.
    void add(const QVariantList &values);
    // Packed only: data blocks of this many kilobytes (1 to 32) instead of pxlib's choice.
    void setBlockSize(int kilobytes) { m_blockKilobytes = kilobytes; }
    void close();

private:
    // Appends a memo to the packed memo file and fills the field's pointer.
    void packMemo(char *field, int length, const QByteArray &bytes);
    void layBlocks();

    px_doc *m_doc = nullptr;
    QList<PxFieldSpec> m_fields;
    QByteArray m_record;
    int m_codePage;
    MemoWriter m_memoWriter;
    QString m_memoPath;
    QString m_path;
    QByteArray m_rows; // packed: the records, laid in blocks at close
    qint64 m_rowCount = 0;
    QByteArray m_memo;       // packed: the memo file being built
    qsizetype m_shared = -1; // start of the block whose slots are being filled
    int m_sharedSlots = 0;
    int m_sharedUnits = 0; // 16-byte units used in that block
    int m_blockKilobytes = 0;
};

// Rewrites a table pxlib wrote as Paradox 3.5 lays it out (file version 4): a shorter header without the
// block that holds the code page, the records and memo file unchanged.
void makeVersion4(const QString &path);

// The folder of the real Paradox tables made outside this project ($PRAXO_PARADOX_SAMPLES, else the one the
// build names); empty when it is not there.
QString paradoxSamplesDir();
// A sample table with fields renamed, as a practice would have named them; names in the table's code page.
// Throws when a name is not found.
QByteArray renameFields(QByteArray table, const QList<QPair<QByteArray, QByteArray>> &renames);

// The fields of one of the twelve tables as the old program laid them out (a memo keeps its leader + 10
// bytes).
QList<PxFieldSpec> practiceLayout(const data::TableDef &def);

// A Paradox day number.
qint64 paradoxDays(const QDate &date);

// Writes one of the twelve tables under `fileName` in `folder`, laid out as the old program did.
void writePracticeTable(const QString &folder, const QString &fileName, const QString &table, int codePage,
                        const QList<QVariantList> &rows);

// A small practice holding what an import must keep: accents, memos longer than their part in the record
// (one longer than a memo block), an empty memo, the zero date and an empty date, two patients of the same
// name, formatted memos (plain and RTF), the word lists, and a record left by a deleted patient (file 40).
struct SamplePractice
{
    static void write(const QString &folder, int codePage);
    static QString history();      // ANTE "Antécédents médicaux" of file 1
    static QString results();      // ANTE "Bilans" of file 1, over 4 KB
    static QString consultation(); // CONSULT "Consultation" of file 1
    static QString weights();      // stat "Poids" of file 1
    static QString address();      // donnees "Adresse" of file 1
    static QString prescription(); // ARCH "Prescription" of file 1
    static constexpr int largestFileNumber = 40;
    static constexpr int counter = 12; // what NUMERO.DB holds
};

} // namespace praxo::test
