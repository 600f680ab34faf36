// Line handling of the prescription memo.
#include "MemoText.h"

namespace praxo::prescriptions {

QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

QString appendMemoLines(QString text, const QStringList &lines)
{
    if (lines.isEmpty())
        return text;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

QStringList splitAnyLineBreaks(const QString &text)
{
    QStringList lines;
    QString current;
    bool open = false; // a line has started and has not been closed by a break
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            lines << current;
            current.clear();
            open = false;
        } else {
            current += c;
            open = true;
        }
    }
    if (open)
        lines << current;
    return lines;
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
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i) == separatorLine())
            return i;
    return -1;
}

} // namespace praxo::prescriptions
