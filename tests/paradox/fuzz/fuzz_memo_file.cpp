// libFuzzer entry: any bytes through our memo-file reader.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return praxo::paradox::fuzz::memoFile(data, size);
}
