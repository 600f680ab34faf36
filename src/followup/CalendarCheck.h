// "praxo32 --check-calendar FILE": a practice's calendar read as the program would read it, its faults by
// line.
#pragma once

#include <QString>

class QTextStream;

namespace praxo::followup {

// 0 when the file reads whole; 1 with its faults written out, one a line.
int runCalendarCheck(const QString &path, QTextStream &out);

} // namespace praxo::followup
