// HL7 v2 result messages (ORU^R01): segments `MSH`, `PID`, `OBR`, `OBX`, `NTE`, several messages a file, in a
// batch (`FHS`, `BHS`) or not.
#pragma once

#include "ResultFile.h"

#include <QDate>
#include <QString>

namespace praxo::followup {

class Hl7Reader
{
public:
    // `today` bounds the birth dates.
    explicit Hl7Reader(QDate today) : m_today(today) {}

    // Segments end at CR, CR LF or LF alike.
    ResultFileContents read(const QString &text) const;

private:
    QDate m_today;
};

} // namespace praxo::followup
