// The measurement series of stat.DB as text: entries of a date, a CR, a value as typed and a CR.
#pragma once

#include <QString>
#include <QStringList>

namespace praxo::followup {

// The lines of a series: breaks at CR, LF or CR LF; an empty piece after the final break is not a line.
QStringList seriesLines(const QString &text);

// The series with one more entry. A text left by a hand edit without its final break gets a CR first,
// so the new date never runs on into the last value.
QString withSeriesEntry(const QString &series, const QString &date, const QString &value);

} // namespace praxo::followup
