// Description of a table: its fields with type, size and constraint, its orders and its link to the master.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace praxo::data {

enum class FieldType { Text, Number, Short, Date, Memo, FormattedMemo };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters for text; the part kept in the record for memos
    bool required = false;
    // What the records already stored take when the field is added to a table made before it; empty: nothing.
    QString filledWith = {};

    bool isText() const { return type == FieldType::Text; }
    bool isMemo() const { return type == FieldType::Memo || type == FieldType::FormattedMemo; }
};

struct TableDef
{
    QString name;     // SQL table name
    QString fileName; // the name the program has always used ("donnees.db")
    QList<FieldDef> fields;
    QList<QStringList> orders; // each order is a list of field names, first one the default
    QString linkField;         // "N°Dossier" for per-patient tables
    // The field that names the patient in the journal of changes; empty: the table's changes are not
    // journalled.
    QString journalField = {};

    int indexOf(const QString &field) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == field)
                return i;
        return -1;
    }
    // Text fields that take part in an order get a folded sort column beside them.
    bool hasSortColumn(const QString &field) const
    {
        const int i = indexOf(field);
        if (i < 0 || !fields[i].isText())
            return false;
        for (const auto &order : orders)
            if (order.contains(field))
                return true;
        return false;
    }
};

// Hidden columns every table carries beside the designed fields.
inline QString idColumn()
{
    return QStringLiteral("_id");
}
inline QString sortColumn(const QString &field)
{
    return QStringLiteral("_tri_") + field;
}

} // namespace praxo::data
