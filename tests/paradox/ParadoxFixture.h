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

} // namespace praxo::test
