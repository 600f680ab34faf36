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

void writePracticeTable(const QString &folder, const QString &fileName, const QString &table, int codePage,
                        const QList<QVariantList> &rows)
{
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
