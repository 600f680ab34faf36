// libFuzzer entry: any text through the reader of HPRIM Santé records (separators, escapes, continued lines),
// whatever its first line says.
#include "followup/HprimSanteReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// What the reader says goes into the import's report, one line per refusal or remark: a control character
// there could start a line of its own.
void checkOneLine(const QString &text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace praxo::followup;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const DecodedText decoded = decodeResultBytes(bytes);
    if (!decoded.error.isEmpty())
        return 0;
    const ResultFileContents contents = HprimSanteReader(QDate(2025, 3, 20)).read(decoded.text);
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
        // What the inbox shows of a report on one line of its list.
        checkOneLine(r.patientAsWritten());
        checkOneLine(r.laboratoryName());
        for (const LabResult *result : r.results())
            if (result->value.isEmpty() ||
                (result->label.isEmpty() && result->code.isEmpty() && result->loinc.isEmpty()))
                std::abort();
    }
    return 0;
}
