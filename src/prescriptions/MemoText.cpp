// Line handling of the prescription memo.
#include "MemoText.h"

namespace praxo::prescriptions {

QStringList memoLines(const QString &text)
{
    // An empty text has no lines, not one empty line.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only one trailing break is dropped: "a\n\n" splits into "a", "", "" and keeps two lines.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

QString appendMemoLines(QString text, const QStringList &lines)
{
    if (lines.isEmpty())
        return text;
    // A last line still open is closed first, so "a" plus ["b"] gives "a\nb\n", not "ab\n".
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

QString crLfText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

qsizetype lastSeparatorIndex(const QStringList &lines)
{
    // The scan runs from the end so the last separator wins. Lines are compared whole, without
    // trimming.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i) == separatorLine())
            return i;
    return -1;
}

} // namespace praxo::prescriptions
