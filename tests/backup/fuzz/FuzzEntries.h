// The fuzz entry over the backup reader, shared by the libFuzzer program (clang) and the corpus test (any
// compiler).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace praxo::backup::fuzz {

// The passphrase and the (cheapest) key derivation of the seeds.
QString passphrase();
// `plain` sealed as a backup file is sealed, with the seeds' passphrase and a cheap key derivation.
QByteArray seal(const QByteArray &plain);

// Byte 0 picks what the rest is: even, a whole backup file; odd, the plain stream inside one (sealed here,
// so that the archive and the manifest are reached past the encryption). Then every entry is read as a
// restore reads it: the manifest parsed, each entry's bytes counted.
int backupReader(const uint8_t *data, size_t size);

} // namespace praxo::backup::fuzz
