// The vaccination and screening calendar: a dated table of rules shipped with the program, which the practice
// may replace by its own copy each year.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::followup {

// An age or a delay as the calendar writes it: "10 jours", "6 semaines", "2 mois", "11 ans".
struct Span
{
    enum class Unit { Days, Weeks, Months, Years };
    int count = 0;
    Unit unit = Unit::Days;

    QDate after(const QDate &from) const;
    QString text() const;
    bool operator==(const Span &) const = default;
};

// Null when the text is not a count and a unit.
std::optional<Span> parseSpan(const QString &text);

// One dose of a series: at an age, or a delay after the dose before it.
struct DoseTiming
{
    Span span;
    bool afterPrevious = false;
};

enum class SexRule { Everyone, Women, Men };

struct CalendarRule
{
    QString code;
    QString label;
    QStringList valences;   // folded to lower case: an act counts when it holds them all
    bool screening = false; // an examination, not a vaccine: no batch number
    SexRule sex = SexRule::Everyone;
    Span start;
    std::optional<Span> end; // the age it stops at; none: for life
    QList<DoseTiming> doses; // at least one
    std::optional<Span> booster;
    bool autumn = false;   // one dose each autumn campaign instead of a series
    QList<Span> lateAfter; // one per dose, the last one for the doses after it and the boosters
    Span countsFrom;       // acts done before this age do not count
    QString after;         // the rule whose last act this one waits for, or whose completion spares it
    std::optional<Span> afterDelay;
    std::optional<QDate> bornFrom;
    QString mark; // folded; the risk factor the doctor notes, as a valence of a mark act
    int line = 0; // in its file

    const Span &lateAfterDose(int index) const;
};

class VaccinationCalendar
{
public:
    // The practice's file name in its folder; the shipped one carries the same name.
    static QString fileName() { return QStringLiteral("calendrier-vaccinal.tsv"); }

    // The calendar shipped with the program.
    static VaccinationCalendar builtIn();
    // The practice's own copy when its folder holds one, else the shipped calendar. A practice copy with an
    // error is set aside whole for the shipped one, and `warning` says why: a half-read calendar would leave
    // some patients' items out without a word.
    static VaccinationCalendar forPractice(const QString &practiceFolder, QString *warning);
    // Reads a calendar; `errors` gets one French line per fault, each naming its line. With any error the
    // calendar holds no rule.
    static VaccinationCalendar parse(const QString &text, const QString &fileName, QStringList *errors);

    const QList<CalendarRule> &rules() const { return m_rules; }
    const CalendarRule *rule(const QString &code) const;
    const QString &title() const { return m_title; }
    const QString &edition() const { return m_edition; }
    const QString &source() const { return m_source; } // the file it was read from
    bool isEmpty() const { return m_rules.isEmpty(); }

private:
    QList<CalendarRule> m_rules;
    QString m_title;
    QString m_edition;
    QString m_source;
};

// Valences as stored and compared: trimmed, lower case, without empty ones.
QStringList foldValences(const QStringList &valences);
QStringList splitValences(const QString &text);

} // namespace praxo::followup
