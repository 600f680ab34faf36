// libFuzzer entry: any text through the reader of HPRIM Santé records (separators, escapes, continued lines),
// whatever its first line says.
#include "ReportChecks.h"
#include "followup/HprimSanteReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace praxo::followup;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const DecodedText decoded = decodeResultBytes(bytes);
    if (!decoded.error.isEmpty())
        return 0;
    fuzzing::checkStructuredContents(HprimSanteReader(QDate(2025, 3, 20)).read(decoded.text));
    return 0;
}
