// The notes line rule, the date heading and its question.
#include "NoteMemo.h"

#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/Prompter.h"

namespace praxo::notes {

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool endsWithBreakOrEmpty(QStringView text)
{
    return text.isEmpty() || text.endsWith(CrLf);
}

} // namespace

QString linesAdded(bool atLineStart, const QStringList &lines)
{
    QString added;
    for (const QString &raw : lines) {
        const QString line = normaliseLineBreaks(raw);
        if (atLineStart) {
            added += line;
            added += CrLf;
        } else {
            added += CrLf;
            added += line;
        }
        atLineStart = added.endsWith(CrLf);
    }
    return added;
}

namespace {

bool holdsOnlyCrLf(QStringView text)
{
    // Searching for each break character is vectorised; a char-by-char loop costs several times more on a
    // memo of a megabyte.
    const qsizetype n = text.size();
    for (qsizetype i = text.indexOf(u'\r'); i >= 0; i = text.indexOf(u'\r', i + 2))
        if (i + 1 >= n || text[i + 1] != u'\n')
            return false;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        if (i == 0 || text[i - 1] != u'\r')
            return false;
    return true;
}

} // namespace

QString normaliseLineBreaks(const QString &text)
{
    // Most memos already use CR LF everywhere: copy only when a lone break is found.
    if (holdsOnlyCrLf(text))
        return text;
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + n / 16);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += CrLf;
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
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
    const QString normal = normaliseLineBreaks(text);
    return normal + linesAdded(endsWithBreakOrEmpty(normal), {line});
}

bool holdsDateLine(const QString &memo, const QString &date)
{
    // Lines end at CR, LF or CR LF alike, as the box shows them; nothing is copied.
    const QStringView text(memo);
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i - start == date.size() && text.mid(start, i - start).compare(date, Qt::CaseInsensitive) == 0)
            return true;
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return false;
}

bool inBoxForm(const QString &text)
{
    return holdsOnlyCrLf(text);
}

void appendNoteLines(data::Table &table, const QString &field, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    table.flushEditors();
    if (!inBoxForm(table.text(field))) {
        // A text written with lone breaks is stored again whole in the box form, as the box would store it.
        table.updateStoredText(field, [&](const QString &stored) {
            QString text = normaliseLineBreaks(stored);
            text += linesAdded(endsWithBreakOrEmpty(text), lines);
            return text;
        });
        return;
    }
    // Only the lines travel: the engine appends them after the text, whose end it tests itself.
    table.appendStoredText(
        field, [&](const data::StoredTextEnd &end) { return linesAdded(end.atLineStart, lines); });
}

void addDateHeading(data::Table &table, const QString &field, const platform::Clock &clock)
{
    appendNoteLines(table, field, {QString(), platform::shortDate(clock.today()), QString()});
}

bool askDateHeading(data::Table &table, const QString &field, platform::Prompter &prompter,
                    const platform::Clock &clock)
{
    table.flushEditors();
    if (holdsDateLine(table.text(field), platform::shortDate(clock.today())))
        return false;
    if (!prompter.askDialogue(QStringLiteral("Ajouter la Date"), QStringLiteral("Date du jour?")))
        return false;
    addDateHeading(table, field, clock);
    return true;
}

} // namespace praxo::notes
