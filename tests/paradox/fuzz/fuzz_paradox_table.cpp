// libFuzzer entry: any bytes as a Paradox table, through our checks and then pxlib.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return praxo::paradox::fuzz::paradoxTable(data, size);
}
