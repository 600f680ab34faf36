// The separators a structured laboratory file declares in its first record (HPRIM Santé `H`, HL7 `MSH`), and
// the splitting of a record into fields, repetitions and components with its escapes undone.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::followup {

struct LabDelimiters
{
    QChar field = u'|';
    QChar component = u'^';
    QChar repetition = u'~';
    QChar escape = u'\\';
    QChar subcomponent = u'&';

    // HPRIM Santé writes them repetition, component, escape, subcomponent (`~^\&`); HL7 component,
    // repetition, escape, subcomponent (`^~\&`). Nothing when they are not distinct punctuation marks apart
    // from the field separator, or too few or too many.
    static std::optional<LabDelimiters> ofHprimSante(QChar field, const QString &declared);
    static std::optional<LabDelimiters> ofHl7(QChar field, const QString &declared);

    QStringList fields(const QString &record) const { return record.split(field); }
    QStringList repetitions(const QString &fieldText) const { return fieldText.split(repetition); }
    QStringList components(const QString &fieldText) const { return fieldText.split(component); }

    // The text of a field or component as meant: escapes undone (a separator written as an escape, a line
    // break made a blank), subcomponents joined by a blank, control characters made blanks, blanks around
    // removed.
    QString text(const QString &raw) const;
};

} // namespace praxo::followup
