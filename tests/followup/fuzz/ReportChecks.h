// What every laboratory reader's fuzz entry holds its output to, whatever the input.
#pragma once

#include "followup/ResultFile.h"

#include <cstdlib>

namespace praxo::followup::fuzzing {

// What a reader says goes into the import's report, one line per refusal or remark: a control character
// there could start a line of its own.
inline void checkOneLine(const QString &text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            std::abort();
}

// A structured reader's contents: refusals and reports placed on a line, every report dated and
// fingerprinted, what the inbox shows of it on one line, every result with a value and a test.
inline void checkStructuredContents(const ResultFileContents &contents)
{
    checkOneLine(contents.fileRefusal);
    for (const ReportRefusal &r : contents.refusals) {
        checkOneLine(r.reason);
        if (r.firstLine < 1)
            std::abort();
    }
    for (const LabReport &r : contents.reports) {
        for (const QString &remark : r.remarks)
            checkOneLine(remark);
        if (r.firstLine < 1 || !r.sampleDate.isValid() || r.fingerprint.size() != 64)
            std::abort();
        checkOneLine(r.patientAsWritten());
        checkOneLine(r.laboratoryName());
        for (const LabResult *result : r.results())
            if (result->value.isEmpty() ||
                (result->label.isEmpty() && result->code.isEmpty() && result->loinc.isEmpty()))
                std::abort();
    }
}

} // namespace praxo::followup::fuzzing
