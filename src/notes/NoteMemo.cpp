// The notes line rule.
#include "NoteMemo.h"

#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/Prompter.h"

namespace praxo::notes {

namespace {
const QString CrLf = QStringLiteral("\r\n");
}

QString normaliseLineBreaks(const QString &text)
{
    // Most memos already use CR LF everywhere: copy only when a lone break is found.
    const qsizetype n = text.size();
    bool clean = true;
    for (qsizetype i = 0; i < n && clean; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < n && text[i + 1] == u'\n') ++i;
            else clean = false;
        } else if (c == u'\n') {
            clean = false;
        }
    }
    if (clean) return text;
    QString out;
    out.reserve(n + n / 16);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += CrLf;
            if (i + 1 < n && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += CrLf;
        } else {
            out += c;
        }
    }
    return out;
}

QString withLineAdded(const QString &text, const QString &line)
{
    if (text.isEmpty() || text.endsWith(CrLf)) return text + line + CrLf;
    return text + CrLf + line;
}

bool holdsDateLine(const QString &memo, const QString &date)
{
    const QString normal = normaliseLineBreaks(memo);
    qsizetype start = 0;
    while (start <= normal.size()) {
        qsizetype end = normal.indexOf(CrLf, start);
        if (end < 0) end = normal.size();
        if (end - start == date.size() && QStringView(normal).mid(start, end - start).compare(date, Qt::CaseInsensitive) == 0)
            return true;
        start = end + 2;
    }
    return false;
}

void appendNoteLines(data::Table &table, const QString &field, const QStringList &lines)
{
    table.updateStoredText(field, [&](const QString &stored) {
        QString text = normaliseLineBreaks(stored);
        for (const QString &line : lines) text = withLineAdded(text, line);
        return text;
    });
}

void addDateHeading(data::Table &table, const QString &field, const platform::Clock &clock)
{
    appendNoteLines(table, field, {QString(), platform::shortDate(clock.today()), QString()});
}

void askDateHeading(data::Table &table, const QString &field, platform::Prompter &prompter,
                    const platform::Clock &clock)
{
    table.flushEditors();
    if (holdsDateLine(table.text(field), platform::shortDate(clock.today()))) return;
    if (prompter.askDialogue(QStringLiteral("Ajouter la Date"), QStringLiteral("Date du jour?")))
        addDateHeading(table, field, clock);
}

} // namespace praxo::notes
