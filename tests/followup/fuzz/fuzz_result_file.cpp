// libFuzzer entry: any bytes through the laboratory result reader (encodings, reports, refusals).
#include "ReportChecks.h"
#include "followup/ResultFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using praxo::followup::fuzzing::checkOneLine;

// Feeds the raw bytes, not decoded text, through readResultBytes, so the encoding step is fuzzed
// as well. The reading day is fixed so every run of an input behaves the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace praxo::followup;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const ResultFileContents contents = readResultBytes(bytes, QDate(2025, 3, 20));
    checkOneLine(contents.fileRefusal);
    for (const ReportRefusal &r : contents.refusals) {
        checkOneLine(r.reason);
        if (r.firstLine < 1)
            std::abort();
    }
    for (const LabReport &r : contents.reports) {
        for (const QString &remark : r.remarks)
            checkOneLine(remark);
        // Every report must be placed on a line, have a valid sample date and carry a 64-character
        // fingerprint. results() and patientAsWritten() are called only so that a crash inside
        // them shows up; their output is not checked.
        if (r.firstLine < 1 || !r.sampleDate.isValid() || r.fingerprint.size() != 64)
            std::abort();
        (void)r.results();
        (void)r.patientAsWritten();
    }
    return 0;
}
