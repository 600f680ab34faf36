// A field's value as the table layer holds it: the typed null of each field type, and a value read from any
// engine brought to its field's type.
#pragma once

#include "TableDef.h"

#include <QVariant>

namespace praxo::data {

// The null of the field's type: a Number null is a double one, so that both engines bind the same column
// type.
QVariant typedNull(FieldType type);
inline QVariant typedNull(const FieldDef &f)
{
    return typedNull(f.type);
}

// `v` as the field stores it: a double, an int, a date (a text date read as ISO, its first ten characters) or
// a text; a null or an unreadable date gives the typed null.
QVariant storedValue(const FieldDef &f, const QVariant &v);

} // namespace praxo::data
