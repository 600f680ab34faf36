// Reading and extending a measurement series.
#include "Series.h"

namespace praxo::followup {

QStringList seriesLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // The text before each break becomes a line, empty ones included: "a\r\rb" gives "a", "",
        // "b".
        lines << text.mid(start, i - start);
        // A CR directly followed by LF is one break, not two.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString withSeriesEntry(const QString &series, const QString &date, const QString &value)
{
    QString text = series;
    // An empty series gets no leading CR, and a series already ending in a break gets no second
    // one.
    if (!text.isEmpty() && !text.endsWith(u'\r') && !text.endsWith(u'\n'))
        text += u'\r';
    text += date;
    text += u'\r';
    text += value;
    text += u'\r';
    return text;
}

} // namespace praxo::followup
