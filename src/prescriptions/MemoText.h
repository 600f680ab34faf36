// The prescription memo as lines: how its text splits into lines and how lines are added to it.
#pragma once

#include <QString>
#include <QStringList>

namespace praxo::prescriptions {

// The line that splits a long-term-illness prescription into its two zones.
inline QString separatorLine()
{
    return QStringLiteral("<non 100%>");
}

// Lines of a memo text; a last line left empty by a final line break is not a line, so an empty text
// has none and "a\n\n" has two ("a" and "").
QStringList memoLines(const QString &text);

// The memo text after adding each line at the end, every line closed by a line break.
QString appendMemoLines(QString text, const QStringList &lines);

// Each line followed by CR LF: the form in which the memo is archived and saved as a template.
QString crLfText(const QStringList &lines);

// Index of the last line whose whole text is the separator line, or -1.
qsizetype lastSeparatorIndex(const QStringList &lines);

} // namespace praxo::prescriptions
