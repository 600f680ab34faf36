// The fuzz entries over our memo-file reader and over the checked path into pxlib, shared by the libFuzzer
// programs (clang) and the corpus test (any compiler).
#pragma once

#include <cstddef>
#include <cstdint>

namespace praxo::paradox::fuzz {

// Bytes 0-3: a block offset, 4-7: a length, 8: picks the leader's length L ((byte + 1) % 9: 0 to 8), then a
// memo field of L + 10 bytes, the rest: a memo file.
int memoFile(const uint8_t *data, size_t size);
// The bytes as a .DB file: open (the last byte picks the code page of a table without one), read every
// record and every field.
int paradoxTable(const uint8_t *data, size_t size);

} // namespace praxo::paradox::fuzz
