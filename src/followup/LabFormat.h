// Which form a laboratory file is written in, told by its content alone.
#pragma once

#include "ResultFile.h"

#include <QString>

namespace praxo::followup {

struct FormatFinding
{
    LabFormat format = LabFormat::HprimText;
    // A line that belongs to another format than the file's first lines: the file mixes formats.
    int mixedLine = 0; // from 1; 0 when the file keeps to one format
    LabFormat mixedWith = LabFormat::HprimText;
};

// HL7 when the first line that is not blank is an `MSH`, `FHS` or `BHS` segment, HPRIM Santé when it is an
// `H` record declaring its separators, the HPRIM text form otherwise.
FormatFinding findLabFormat(const QString &text);

} // namespace praxo::followup
