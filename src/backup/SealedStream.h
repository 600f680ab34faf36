// The backup file's outer layer: compressed, then encrypted blocks under a key derived from the passphrase.
//
// Layout (integers little-endian):
//   "PRAXOSAV"                     8 bytes
//   header length                  u32
//   header                         UTF-8 JSON: format, key derivation (algorithm, opslimit, memlimit, salt),
//                                  key check, cipher, block size, compression
//   header hash                    32 bytes, BLAKE2b of everything before it (tells damage from a wrong key)
//   secretstream header            24 bytes
//   blocks                         u32 length, then one crypto_secretstream_xchacha20poly1305 message; the
//                                  first carries everything before it as additional data, the last is tagged
//                                  FINAL. A message holds one method byte (0 stored, 1 raw deflate) and at
//                                  most one block of the plain stream, compressed on its own.
// The key derivation's cost is recorded in the header, so that later files may use other values and every
// file still opens; a reader refuses a cost above the one it writes itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;

namespace praxo::backup {

struct KdfParams
{
    quint64 opsLimit = 3;
    quint64 memLimit = quint64(256) << 20;

    // Argon2id at libsodium's "moderate" cost: about a second and 256 MiB, once per backup or restore.
    static constexpr KdfParams standard() { return {}; }
    // For tests only: the format is the same, the derivation cheap.
    static constexpr KdfParams quick() { return {1, quint64(8) << 20}; }
};

enum class Failure { None, NotABackup, Unsupported, Damaged, Truncated, WrongPassphrase, Io, Cancelled };

// The French sentence for a failure; `detail` completes it (the file, the block).
QString describeFailure(Failure failure, const QString &detail = QString());

class SealedWriter
{
public:
    static constexpr int blockSize = 1 << 20;

    explicit SealedWriter(QIODevice &out, int compressionLevel = 1);
    ~SealedWriter();
    SealedWriter(const SealedWriter &) = delete;
    SealedWriter &operator=(const SealedWriter &) = delete;

    // Derives the key and writes the header.
    bool begin(const QString &passphrase, const KdfParams &kdf);
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Seals what is left as the final block.
    bool finish();

    QString error() const { return m_error; }
    qint64 plainBytes() const { return m_plainBytes; }

private:
    bool seal(bool final);

    struct State;
    std::unique_ptr<State> d;
    QIODevice &m_out;
    QString m_error;
    qint64 m_plainBytes = 0;
};

class SealedReader
{
public:
    explicit SealedReader(QIODevice &in);
    ~SealedReader();
    SealedReader(const SealedReader &) = delete;
    SealedReader &operator=(const SealedReader &) = delete;

    // Reads and checks the header, derives the key and checks it against the passphrase.
    bool begin(const QString &passphrase);
    // Up to `max` bytes of the plain stream; 0 at its authenticated end, -1 on a failure.
    qint64 read(char *data, qint64 max);
    // Exactly `size` bytes, or false (the end of the stream before them is a truncation).
    bool readExactly(char *data, qint64 size);
    // True once the final block has been read and nothing follows it.
    bool atEnd() const;

    Failure failure() const { return m_failure; }
    QString error() const;
    // The header as written (for what the file says of itself).
    QByteArray header() const;

private:
    bool fail(Failure failure, const QString &detail = QString());
    bool nextBlock();

    struct State;
    std::unique_ptr<State> d;
    QIODevice &m_in;
    Failure m_failure = Failure::None;
    QString m_detail;
};

} // namespace praxo::backup
