// Which laboratory results go into which series of stat.DB, and in which unit: a table shipped with the
// program that the practice may replace by its own.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::followup {

struct LabResult;

struct UnitConversion
{
    QString unit;    // folded
    QString written; // as the table writes it
    double factor = 1;
    double offset = 0; // added after the factor: HbA1c in mmol/mol to %
};

struct SeriesRule
{
    QString field;                     // the stat.DB field
    QString unit;                      // the series' unit, as written in the table
    int decimals = 2;                  // of a converted value
    QList<UnitConversion> conversions; // the series' own unit first, factor 1
    bool replaces = false;             // "Clearance" holds one value, replaced, not a series
};

// A result read for a series: the value to append (or to put in "Clearance"), or why it is not put there.
struct SeriesValue
{
    const SeriesRule *rule = nullptr; // null when the result belongs to no series
    QString value;                    // with a decimal point, as the charts read it
    QString remark;                   // French; set when a mapped result could not be used
};

class ResultSeriesMap
{
public:
    // The fields a row may name: the results series and "Clearance".
    static const QStringList &fields();
    // Those of them kept in the program's own table (SUIVI), not in stat.DB.
    static const QStringList &followUpFields();

    // The table shipped with the program.
    static ResultSeriesMap builtIn();
    // The practice's own table when its folder holds one, else the shipped one. A practice table with an
    // error is refused whole (`error` says where): results are then not filed at all, rather than filed
    // against a table the practice did not mean.
    static ResultSeriesMap forPractice(const QString &practiceFolder, QString *error);
    // The units to show: the practice's table, or the shipped one when the practice's cannot be read.
    static ResultSeriesMap forDisplay(const QString &practiceFolder);
    // Reads a table; on an error the map is empty and `error` names the line.
    static ResultSeriesMap parse(const QString &text, const QString &source, QString *error);

    // The practice's file name in its folder.
    static QString practiceFileName() { return QStringLiteral("praxo-resultats.tsv"); }

    const QString &source() const { return m_source; }
    bool isEmpty() const { return m_rules.isEmpty(); }

    // The rule of a series by its stat.DB field, or null.
    const SeriesRule *ruleForField(const QString &field) const;
    // The rule a result's LOINC code (first), own code or label names, or null.
    const SeriesRule *ruleFor(const LabResult &result) const;
    // The value for the rule's series: its unit or a known one converted (the second value and unit of the
    // result are tried when the first cannot be used).
    SeriesValue valueFor(const LabResult &result) const;

    // Folding for units: letter case, blanks, the micro sign and "10*9", "10e9" written as "10^9".
    static QString foldedUnit(const QString &unit);

private:
    QList<SeriesRule> m_rules;
    QHash<QString, int> m_byCode;  // folded code to rule index
    QHash<QString, int> m_byLabel; // folded label to rule index
    QHash<QString, int> m_byLoinc; // LOINC code to rule index
    QString m_source;
};

} // namespace praxo::followup
