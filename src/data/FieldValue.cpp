// A field's value as the table layer holds it.
#include "FieldValue.h"

#include <QDate>

namespace praxo::data {

QVariant typedNull(FieldType type)
{
    // A null that still carries the field's type; Memo and every other unlisted type get a null
    // QString.
    switch (type) {
    case FieldType::Number:
        return QVariant(QMetaType::fromType<double>());
    case FieldType::Short:
        return QVariant(QMetaType::fromType<int>());
    case FieldType::Date:
        return QVariant(QMetaType::fromType<QDate>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

QVariant storedValue(const FieldDef &f, const QVariant &v)
{
    // Null input gives the typed null, never an untyped QVariant.
    if (v.isNull())
        return typedNull(f.type);
    switch (f.type) {
    case FieldType::Number:
        return v.toDouble();
    case FieldType::Short:
        return v.toInt();
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        // Strings are read by their first ten characters as an ISO date, so a date followed by a
        // time still parses; anything unparseable becomes a null date.
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : typedNull(f.type);
    }
    default:
        return v.toString();
    }
}

} // namespace praxo::data
