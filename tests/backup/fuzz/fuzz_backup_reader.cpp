// libFuzzer entry: any bytes as a backup file, or as the plain stream inside one.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return praxo::backup::fuzz::backupReader(data, size);
}
