// pxlib's writer behind a small interface; the memo file it writes is read back by our own reader only.
#include "ParadoxFixture.h"

#include "paradox/CodePages.h"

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

PxTableWriter::PxTableWriter(const QString &path, const QList<PxFieldSpec> &fields, int codePage)
    : m_fields(fields), m_codePage(codePage)
{
    m_doc = PX_new();
    // pxlib owns the field array and names once the file is created, and frees them with its own allocator.
    auto *spec =
        static_cast<pxfield_t *>(m_doc->malloc(m_doc, sizeof(pxfield_t) * size_t(fields.size()), "fields"));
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
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(m_doc, spec, int(fields.size()), file.constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("PX_create_file failed");
    PX_set_value(m_doc, "codepage", float(codePage));
    if (memo) {
        const QFileInfo fi(path);
        const QByteArray mb =
            QFile::encodeName(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".MB"));
        if (PX_set_blob_file(m_doc, mb.constData()) < 0)
            throw std::runtime_error("PX_set_blob_file failed");
    }
    m_record = QByteArray(size, '\0');
}

PxTableWriter::~PxTableWriter()
{
    close();
}

void PxTableWriter::close()
{
    if (!m_doc)
        return;
    PX_close(m_doc);
    PX_delete(m_doc);
    m_doc = nullptr;
}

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
        QByteArray bytes =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : paradox::encode(v.toString(), m_codePage);
        switch (f.type) {
        case pxfAlpha:
            if (!bytes.isEmpty())
                PX_put_data_alpha(m_doc, at, f.length, bytes.data());
            break;
        case pxfNumber:
            PX_put_data_double(m_doc, at, f.length, v.toDouble());
            break;
        case pxfShort:
            PX_put_data_short(m_doc, at, f.length, short(v.toInt()));
            break;
        case pxfDate:
            PX_put_data_long(m_doc, at, f.length, int(paradoxDays(v.toDate())));
            break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb:
            if (!bytes.isEmpty() &&
                PX_put_data_blob(m_doc, at, f.length, bytes.data(), int(bytes.size())) < 0)
                throw std::runtime_error("PX_put_data_blob failed");
            break;
        default:
            throw std::runtime_error("field type not written by the fixture");
        }
    }
    if (PX_put_record(m_doc, m_record.data()) < 0)
        throw std::runtime_error("PX_put_record failed");
}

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
    return QDate(1, 1, 1).daysTo(date) + 1;
}

} // namespace praxo::test
