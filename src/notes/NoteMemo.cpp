// The notes line rule, the date heading and its question.
#include "NoteMemo.h"

#include "data/Table.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/Prompter.h"

#include <cstring>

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
    // Read four UTF-16 units at a time (memos reach a megabyte): in each group the lanes holding LF must be
    // exactly those after a CR, the first lane's CR being the last lane of the group before.
    constexpr quint64 cr = 0x000D000D000D000Dull, lf = 0x000A000A000A000Aull;
    constexpr quint64 body = 0x7FFF7FFF7FFF7FFFull, sign = 0x8000800080008000ull;
    const auto zeroLanes = [](quint64 z) { return ~(((z & body) + body) | z) & sign; };
    const char16_t *p = text.utf16();
    const qsizetype size = text.size();
    quint64 crBefore = 0; // bit 15 set when the unit before the group is a CR
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 units;
        std::memcpy(&units, p + i, sizeof units);
        const quint64 crs = zeroLanes(units ^ cr);
        if (zeroLanes(units ^ lf) != ((crs << 16) | crBefore))
            return false;
        crBefore = crs >> 48;
    }
    bool afterCr = crBefore != 0;
    for (; i < size; ++i) {
        if ((p[i] == u'\n') != afterCr)
            return false;
        afterCr = p[i] == u'\r';
    }
    return !afterCr;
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

bool appendUnderDateHeading(data::Table &table, const QString &field, const QString &date,
                            const QStringList &lines)
{
    const QStringList heading{QString(), date, QString()};
    bool headed = false;
    table.flushEditors();
    if (!inBoxForm(table.text(field))) {
        // A text written with lone breaks is stored again whole in the box form, as the box would store it.
        table.updateStoredText(field, [&](const QString &stored) {
            QString text = normaliseLineBreaks(stored);
            headed = !date.isEmpty() && !holdsDateLine(text, date);
            text += linesAdded(endsWithBreakOrEmpty(text), headed ? heading + lines : lines);
            return text;
        });
        return headed;
    }
    // Only the lines travel: the engine appends them after the text, whose end (and date line) it tests
    // itself.
    table.appendStoredText(
        field,
        [&](const data::StoredTextEnd &end) {
            headed = !date.isEmpty() && !end.holdsLine;
            return linesAdded(end.atLineStart, headed ? heading + lines : lines);
        },
        date);
    return headed;
}

void appendNoteLines(data::Table &table, const QString &field, const QStringList &lines)
{
    if (!lines.isEmpty())
        appendUnderDateHeading(table, field, QString(), lines);
}

bool addDateHeading(data::Table &table, const QString &field, const platform::Clock &clock)
{
    return appendUnderDateHeading(table, field, platform::shortDate(clock.today()), {});
}

bool askDateHeading(data::Table &table, const QString &field, platform::Prompter &prompter,
                    const platform::Clock &clock)
{
    table.flushEditors();
    if (holdsDateLine(table.text(field), platform::shortDate(clock.today())))
        return false;
    if (!prompter.askDialogue(QStringLiteral("Ajouter la Date"), QStringLiteral("Date du jour?")))
        return false;
    return addDateHeading(table, field, clock);
}

} // namespace praxo::notes
