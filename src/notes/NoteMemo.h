// How lines enter the notes memos: the line rule, the date heading and its question.
#pragma once

#include <QString>
#include <QStringList>

namespace praxo::data {
class Table;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::notes {

// Lone CR and lone LF become CR LF, as the memo boxes show and store a text.
QString normaliseLineBreaks(const QString &text);
// The line rule: text empty or ending with CR LF gets the line and CR LF; otherwise CR LF and the line.
// The result is in the box form (CR LF only).
QString withLineAdded(const QString &text, const QString &line);
// What the line rule adds after a text that is empty or ends with a line break (`atLineStart`), or after
// one that does not: only the end of the text matters.
QString linesAdded(bool atLineStart, const QStringList &lines);
// True when every line break of the text is a CR LF (the form the box stores).
bool inBoxForm(const QString &text);
// True when a whole line of the memo equals `date`, letter case ignored; lines end at CR, LF or CR LF.
bool holdsDateLine(const QString &memo, const QString &date);

// Adds the lines to the memo field of the current patient's record of `table` and posts it, creating the
// record when the patient has none. The lines are added to the text as stored now, so a line another
// workstation added meanwhile is kept; what the bound box held is stored first. A text in the box form has
// the lines appended by the engine; one with lone breaks is stored again whole in the box form.
void appendNoteLines(data::Table &table, const QString &field, const QStringList &lines);
inline void appendNoteLine(data::Table &table, const QString &field, const QString &line)
{
    appendNoteLines(table, field, {line});
}

// Adds the lines as appendNoteLines does, the date heading of `date` first unless the memo as stored holds
// `date` as a line (an empty `date`: no heading). The heading is decided on the stored text, not on the box,
// which may be behind another workstation's append. True when the heading was added.
bool appendUnderDateHeading(data::Table &table, const QString &field, const QString &date,
                            const QStringList &lines);

// Asks "Date du jour?" unless the memo holds today's date, and adds the date heading on "&Oui" unless the
// memo as stored holds it by then (another workstation added it). True when the heading was added.
bool askDateHeading(data::Table &table, const QString &field, platform::Prompter &prompter,
                    const platform::Clock &clock);
// The date heading without asking, unless the memo as stored holds today's date. True when it was added.
bool addDateHeading(data::Table &table, const QString &field, const platform::Clock &clock);

} // namespace praxo::notes
