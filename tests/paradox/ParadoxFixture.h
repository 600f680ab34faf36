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
    // Creates the table `path` in `codePage` (1252 or 850), and its memo file beside it when a field is a
    // memo.
    PxTableWriter(const QString &path, const QList<PxFieldSpec> &fields, int codePage);
    ~PxTableWriter();
    PxTableWriter(const PxTableWriter &) = delete;
    PxTableWriter &operator=(const PxTableWriter &) = delete;

    // One value per field: a QByteArray is stored as it is (bytes of the code page), a QString is encoded in
    // the code page, then double, int (a short) and QDate; an invalid QVariant leaves the field empty.
    void add(const QVariantList &values);
    void close();

private:
    px_doc *m_doc = nullptr;
    QList<PxFieldSpec> m_fields;
    QByteArray m_record;
    int m_codePage;
};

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
