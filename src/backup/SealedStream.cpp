// Compression (zlib, block by block) and encryption (libsodium secretstream, Argon2id key) of a backup.
#include "SealedStream.h"
#include "platform/SystemWords.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>
#include <zlib.h>

#include <cstring>

namespace praxo::backup {
namespace {

// Every backup file starts with these eight bytes. A reader that gets fewer than eight bytes, or
// eight that differ, reports NotABackup.
constexpr char magic[8] = {'P', 'R', 'A', 'X', 'O', 'S', 'A', 'V'};
// The reader refuses a header whose "format" is above this number, asking for an update. It also
// refuses one below 1, which includes a missing field.
constexpr int formatVersion = 1;
constexpr int keyBytes = crypto_secretstream_xchacha20poly1305_KEYBYTES;
constexpr int streamHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr int aBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
// Size of the unkeyed generichash that follows the JSON header. It is checked before the costly
// key derivation, so a damaged header is reported at once.
constexpr int headerHashBytes = 32;
// Bounds the header length read from the file. A forged length cannot make the reader allocate or
// read more than 64 KiB before the hash check.
constexpr quint32 maxHeaderBytes = 64 * 1024;
// What a file may ask of the key derivation: no more than this program writes. The header is read before the
// passphrase is checked, so a forged one must not make the workstation compute for minutes or run out of
// memory.
constexpr quint64 maxOps = KdfParams::standard().opsLimit;
constexpr quint64 maxMem = KdfParams::standard().memLimit;
// Hashed under the derived key into the 16-byte "verification" field. The reader can then tell a
// wrong passphrase apart from damage without decrypting any block.
const QByteArray keyCheckLabel = QByteArrayLiteral("praxo: clef de sauvegarde");

// First byte of each block's plaintext before encryption: the payload is either the raw data or
// raw deflate output.
enum Method : unsigned char { Stored = 0, Deflated = 1 };

// The function-local static runs sodium_init once and keeps the result, so a failed start is never
// retried in the same process.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The derived key is zeroed on construction and again on destruction, so it does not stay behind
// in freed memory.
struct Key
{
    unsigned char bytes[keyBytes];
    Key() { sodium_memzero(bytes, sizeof bytes); }
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// Argon2id over the UTF-8 bytes of the passphrase. The salt must be crypto_pwhash_SALTBYTES long,
// which the writer creates and the reader checks. The temporary UTF-8 copy is wiped whether or not
// derivation succeeds.
bool deriveKey(Key &key, const QString &passphrase, const QByteArray &salt, quint64 ops, quint64 mem)
{
    QByteArray secret = passphrase.toUtf8();
    const int rc = crypto_pwhash(key.bytes, sizeof key.bytes, secret.constData(), quint64(secret.size()),
                                 reinterpret_cast<const unsigned char *>(salt.constData()), ops, size_t(mem),
                                 crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(secret.data(), size_t(secret.size()));
    return rc == 0;
}

// 16 bytes that depend only on the key. The reader compares them in constant time with
// sodium_memcmp.
QByteArray keyCheck(const Key &key)
{
    QByteArray out(16, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char *>(keyCheckLabel.constData()),
                       size_t(keyCheckLabel.size()), key.bytes, sizeof key.bytes);
    return out;
}

// Covers the magic, the length and the JSON, but not the stream header. The whole prefix is also
// bound to the first block as additional data.
QByteArray headerHash(const QByteArray &prefix)
{
    QByteArray out(headerHashBytes, '\0');
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char *>(prefix.constData()), size_t(prefix.size()),
                       nullptr, 0);
    return out;
}

// Little-endian: 300 (0x12C) becomes the bytes 2C 01 00 00.
void putU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Inverse of putU32. It reads exactly four bytes at p; the quint8 cast keeps a negative char from
// sign-extending into the high bits.
quint32 getU32(const char *p)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(p[i])) << (8 * i);
    return v;
}

} // namespace

// A French sentence for each failure, with any detail appended after one space. None gives an
// empty string, even when a detail is passed.
QString describeFailure(Failure failure, const QString &detail)
{
    QString text;
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::NotABackup:
        text = QStringLiteral("Ce fichier n'est pas une sauvegarde de Praxo.");
        break;
    case Failure::Unsupported:
        text =
            QStringLiteral("Cette sauvegarde a été écrite par une version plus récente de Praxo : mettez le "
                           "programme à jour pour la lire.");
        break;
    case Failure::Damaged:
        text = QStringLiteral(
            "La sauvegarde est endommagée : son contenu ne correspond plus à ce qui a été écrit.");
        break;
    case Failure::Truncated:
        text = QStringLiteral(
            "La sauvegarde est incomplète : le fichier a été tronqué (copie interrompue, disque "
            "plein ?).");
        break;
    case Failure::WrongPassphrase:
        text = QStringLiteral("La phrase de passe ne correspond pas à cette sauvegarde.");
        break;
    case Failure::Io:
        text = QStringLiteral("Le fichier de sauvegarde ne peut pas être lu ou écrit.");
        break;
    case Failure::Cancelled:
        text = QStringLiteral("Sauvegarde annulée.");
        break;
    }
    return detail.isEmpty() ? text : text + QLatin1Char(' ') + detail;
}

// firstAd holds the written prefix only until the first block is sealed. It is then cleared, so
// only block 1 carries additional data.
struct SealedWriter::State
{
    Key key;
    crypto_secretstream_xchacha20poly1305_state stream;
    z_stream zs{};
    bool zInit = false;
    int level = 1;
    QByteArray plain;      // the block being filled
    QByteArray compressed; // method byte + payload
    QByteArray sealed;
    QByteArray firstAd; // everything before the first block
    bool begun = false;
    bool finished = false;
    // deflateEnd runs only when deflateInit2 succeeded. The secretstream state is wiped because it
    // holds key material.
    ~State()
    {
        if (zInit)
            deflateEnd(&zs);
        sodium_memzero(&stream, sizeof stream);
    }
};

// The level is used only later, by deflateInit2 in begin.
SealedWriter::SealedWriter(QIODevice &out, int compressionLevel) : d(std::make_unique<State>()), m_out(out)
{
    d->level = compressionLevel;
}

SealedWriter::~SealedWriter() = default;

// Must succeed before write or finish. On any failure m_error is set and begun stays false, so
// later calls to write and finish return false.
bool SealedWriter::begin(const QString &passphrase, const KdfParams &kdf)
{
    if (!sodiumReady()) {
        m_error = QStringLiteral("La bibliothèque de chiffrement (libsodium) n'a pas pu démarrer.");
        return false;
    }
    // A fresh random salt for every file, so one passphrase yields a different key for each
    // backup.
    QByteArray salt(crypto_pwhash_SALTBYTES, '\0');
    randombytes_buf(salt.data(), size_t(salt.size()));
    if (!deriveKey(d->key, passphrase, salt, kdf.opsLimit, kdf.memLimit)) {
        m_error = QStringLiteral("Mémoire insuffisante pour dériver la clef de la phrase de passe.");
        return false;
    }
    QJsonObject h;
    h.insert(QStringLiteral("format"), formatVersion);
    h.insert(QStringLiteral("kdf"), QStringLiteral("argon2id13"));
    h.insert(QStringLiteral("opslimit"), qint64(kdf.opsLimit));
    h.insert(QStringLiteral("memlimit"), qint64(kdf.memLimit));
    h.insert(QStringLiteral("salt"), QString::fromLatin1(salt.toBase64()));
    h.insert(QStringLiteral("verification"), QString::fromLatin1(keyCheck(d->key).toBase64()));
    h.insert(QStringLiteral("cipher"), QStringLiteral("xchacha20poly1305-secretstream"));
    h.insert(QStringLiteral("block"), blockSize);
    h.insert(QStringLiteral("compression"), QStringLiteral("deflate"));
    // Compact JSON. Its byte length is written as the 4-byte field just after the magic.
    const QByteArray json = QJsonDocument(h).toJson(QJsonDocument::Compact);

    QByteArray prefix(magic, sizeof magic);
    putU32(prefix, quint32(json.size()));
    prefix += json;
    prefix += headerHash(prefix);
    unsigned char streamHeader[streamHeaderBytes];
    crypto_secretstream_xchacha20poly1305_init_push(&d->stream, streamHeader, d->key.bytes);
    prefix.append(reinterpret_cast<const char *>(streamHeader), streamHeaderBytes);
    if (m_out.write(prefix) != prefix.size()) {
        m_error = describeFailure(Failure::Io, platform::systemText(m_out.errorString()));
        return false;
    }
    // The prefix now includes the secretstream header and becomes the additional data of block 1.
    // Any change to it makes that block fail to decrypt.
    d->firstAd = prefix;
    // Window bits of -15 select raw deflate, with no zlib header or checksum; the reader's
    // inflateInit2(-15) must match. 8 is the memory level.
    if (deflateInit2(&d->zs, d->level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        m_error = QStringLiteral("La compression (zlib) n'a pas pu démarrer.");
        return false;
    }
    d->zInit = true;
    d->plain.reserve(blockSize);
    d->begun = true;
    return true;
}

bool SealedWriter::write(const char *data, qint64 size)
{
    if (!d->begun || d->finished)
        return false;
    while (size > 0) {
        const qint64 room = blockSize - d->plain.size();
        const qint64 n = qMin(room, size);
        d->plain.append(data, n);
        data += n;
        size -= n;
        m_plainBytes += n;
        if (d->plain.size() == blockSize && !seal(false))
            return false;
    }
    return true;
}

// Seals whatever remains with the final tag, even an empty buffer, so a finished file always ends
// in one final block. An empty block is stored as just the method byte.
bool SealedWriter::finish()
{
    if (!d->begun || d->finished)
        return false;
    if (!seal(true))
        return false;
    d->finished = true;
    return true;
}

// Turns the current plain block into one length-prefixed sealed record: compress, choose a method,
// encrypt, write, empty the buffer.
bool SealedWriter::seal(bool final)
{
    // Each block compressed on its own: a reader needs no state from the blocks before it.
    z_stream &zs = d->zs;
    // The reset makes each block an independent raw-deflate stream, matching the reader's
    // inflateReset.
    deflateReset(&zs);
    // One extra byte is reserved at the front for the method marker.
    const uLong bound = deflateBound(&zs, uLong(d->plain.size()));
    d->compressed.resize(qsizetype(bound) + 1);
    zs.next_in = reinterpret_cast<Bytef *>(d->plain.data());
    zs.avail_in = uInt(d->plain.size());
    zs.next_out = reinterpret_cast<Bytef *>(d->compressed.data() + 1);
    zs.avail_out = uInt(bound);
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) {
        m_error = QStringLiteral("Erreur de compression (zlib).");
        return false;
    }
    const qsizetype packed = qsizetype(bound - zs.avail_out);
    // Deflated only when strictly smaller. Otherwise the block is stored, so a record never
    // exceeds blockSize + 1 + ABYTES, which is the reader's upper bound.
    if (packed < d->plain.size()) {
        d->compressed[0] = char(Deflated);
        d->compressed.resize(packed + 1);
    } else {
        // Already compressed data (a PDF, a picture) is kept as it is.
        d->compressed[0] = char(Stored);
        d->compressed.resize(1);
        d->compressed += d->plain;
    }
    // The first four bytes are reserved for the record length, then come the ciphertext and the
    // ABYTES tag.
    d->sealed.resize(4 + d->compressed.size() + aBytes);
    unsigned long long sealedLen = 0;
    // Only the first sealed block authenticates the prefix, and it is recognised by firstAd still
    // holding it.
    const bool first = !d->firstAd.isEmpty();
    crypto_secretstream_xchacha20poly1305_push(
        &d->stream, reinterpret_cast<unsigned char *>(d->sealed.data() + 4), &sealedLen,
        reinterpret_cast<const unsigned char *>(d->compressed.constData()), quint64(d->compressed.size()),
        first ? reinterpret_cast<const unsigned char *>(d->firstAd.constData()) : nullptr,
        first ? quint64(d->firstAd.size()) : 0,
        final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
              : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    d->firstAd.clear();
    QByteArray len;
    // The actual ciphertext length goes in little-endian, ahead of the ciphertext.
    putU32(len, quint32(sealedLen));
    std::memcpy(d->sealed.data(), len.constData(), 4);
    d->sealed.resize(qsizetype(4 + sealedLen));
    if (m_out.write(d->sealed) != d->sealed.size()) {
        m_error = describeFailure(Failure::Io, platform::systemText(m_out.errorString()));
        return false;
    }
    d->plain.resize(0);
    return true;
}

// pos is the offset already returned from plain, blocks counts decrypted blocks for error
// messages, and final marks that the final tag was seen.
struct SealedReader::State
{
    Key key;
    crypto_secretstream_xchacha20poly1305_state stream;
    z_stream zs{};
    bool zInit = false;
    QByteArray header;
    QByteArray firstAd;
    QByteArray sealed;
    QByteArray compressed;
    QByteArray plain;
    qsizetype pos = 0;
    // Replaced by the header's "block" value in begin.
    qint64 blockSize = SealedWriter::blockSize;
    qint64 blocks = 0;
    bool final = false;
    ~State()
    {
        if (zInit)
            inflateEnd(&zs);
        sodium_memzero(&stream, sizeof stream);
    }
};

SealedReader::SealedReader(QIODevice &in) : d(std::make_unique<State>()), m_in(in) {}

SealedReader::~SealedReader() = default;

// Keeps only the first failure and its detail. It always returns false, so callers can write
// return fail(...).
bool SealedReader::fail(Failure failure, const QString &detail)
{
    if (m_failure == Failure::None) {
        m_failure = failure;
        m_detail = detail;
    }
    return false;
}

QString SealedReader::error() const
{
    return describeFailure(m_failure, m_detail);
}

QByteArray SealedReader::header() const
{
    return d->header;
}

// Cheap checks come first: magic, length, hash, JSON fields, bounds. Only then the costly key
// derivation, the passphrase check and the secretstream header.
bool SealedReader::begin(const QString &passphrase)
{
    if (!sodiumReady())
        return fail(Failure::Io, QStringLiteral("(libsodium indisponible)"));
    const QByteArray start = m_in.read(sizeof magic + 4);
    // Fewer than 8 bytes, or a wrong magic, gives NotABackup. Between 8 and 11 bytes gives
    // Truncated.
    if (start.size() < qsizetype(sizeof magic) || std::memcmp(start.constData(), magic, sizeof magic) != 0)
        return fail(Failure::NotABackup);
    if (start.size() < qsizetype(sizeof magic + 4))
        return fail(Failure::Truncated);
    const quint32 length = getU32(start.constData() + sizeof magic);
    // A zero length, or one over 64 KiB, is Damaged before any JSON is read.
    if (length == 0 || length > maxHeaderBytes)
        return fail(Failure::Damaged);
    const QByteArray json = m_in.read(length);
    const QByteArray hash = m_in.read(headerHashBytes);
    if (json.size() != qsizetype(length) || hash.size() != headerHashBytes)
        return fail(Failure::Truncated);
    QByteArray prefix = start + json;
    if (headerHash(prefix) != hash)
        return fail(Failure::Damaged, QStringLiteral("(en-tête)"));
    prefix += hash;
    d->header = json;

    // Invalid JSON yields an empty object. Its "format" reads as 0, so the check below reports
    // Unsupported.
    const QJsonObject h = QJsonDocument::fromJson(json).object();
    // Tested before the other fields, so a newer file gets the update message rather than Damaged.
    if (h.value(QStringLiteral("format")).toInt() > formatVersion)
        return fail(Failure::Unsupported);
    if (h.value(QStringLiteral("format")).toInt() < 1 ||
        h.value(QStringLiteral("kdf")).toString() != QLatin1String("argon2id13") ||
        h.value(QStringLiteral("cipher")).toString() != QLatin1String("xchacha20poly1305-secretstream") ||
        h.value(QStringLiteral("compression")).toString() != QLatin1String("deflate"))
        return fail(Failure::Unsupported);
    const quint64 ops = quint64(h.value(QStringLiteral("opslimit")).toInteger());
    const quint64 mem = quint64(h.value(QStringLiteral("memlimit")).toInteger());
    const QByteArray salt = QByteArray::fromBase64(h.value(QStringLiteral("salt")).toString().toLatin1());
    const QByteArray check =
        QByteArray::fromBase64(h.value(QStringLiteral("verification")).toString().toLatin1());
    // A missing "block" reads as 0 and fails the 1024 lower bound below.
    d->blockSize = h.value(QStringLiteral("block")).toInteger();
    // The block size must lie between 1024 bytes and 64 MiB.
    if (ops < crypto_pwhash_OPSLIMIT_MIN || mem < crypto_pwhash_MEMLIMIT_MIN ||
        salt.size() != crypto_pwhash_SALTBYTES || check.size() != 16 || d->blockSize < 1024 ||
        d->blockSize > (64 << 20))
        return fail(Failure::Damaged, QStringLiteral("(en-tête)"));
    // The message shows memory in MiB by shifting right 20 bits: a memlimit of 2147483648 prints
    // as 2048 Mo.
    if (ops > maxOps || mem > maxMem)
        return fail(Failure::Unsupported,
                    QStringLiteral("(elle demande une dérivation de clef de %1 Mo en %2 passes, ce programme "
                                   "en accepte au plus %3 Mo en %4 passes)")
                        .arg(mem >> 20)
                        .arg(ops)
                        .arg(maxMem >> 20)
                        .arg(maxOps));
    // A failed derivation is reported as Io with a note about memory, not as a wrong passphrase.
    if (!deriveKey(d->key, passphrase, salt, ops, mem))
        return fail(Failure::Io, QStringLiteral("(mémoire insuffisante pour dériver la clef)"));
    // A wrong passphrase is detected here, before any block is read.
    if (sodium_memcmp(keyCheck(d->key).constData(), check.constData(), 16) != 0)
        return fail(Failure::WrongPassphrase);

    const QByteArray streamHeader = m_in.read(streamHeaderBytes);
    if (streamHeader.size() != streamHeaderBytes)
        return fail(Failure::Truncated);
    prefix += streamHeader;
    if (crypto_secretstream_xchacha20poly1305_init_pull(
            &d->stream, reinterpret_cast<const unsigned char *>(streamHeader.constData()), d->key.bytes) != 0)
        return fail(Failure::Damaged, QStringLiteral("(en-tête)"));
    // Must equal the writer's firstAd byte for byte, or block 1 fails authentication.
    d->firstAd = prefix;
    if (inflateInit2(&d->zs, -15) != Z_OK)
        return fail(Failure::Io, QStringLiteral("(zlib)"));
    d->zInit = true;
    return true;
}

// Reads one record (4-byte length, ciphertext), decrypts it, and decompresses it into plain with
// pos reset to 0.
bool SealedReader::nextBlock()
{
    if (d->final)
        return false;
    char lenBytes[4];
    const qint64 got = m_in.read(lenBytes, 4);
    // A device error is Io. Fewer than four bytes is Truncated, which also covers a file that ends
    // without a final block.
    if (got < 0)
        return fail(Failure::Io, platform::systemText(m_in.errorString()));
    if (got < 4)
        return fail(Failure::Truncated);
    const quint32 length = getU32(lenBytes);
    // A block holds at most its method byte and a block of stored data.
    if (length < quint32(aBytes + 1) || length > quint32(d->blockSize + 1 + aBytes))
        return fail(Failure::Damaged);
    d->sealed.resize(length);
    if (m_in.read(d->sealed.data(), length) != qint64(length))
        return fail(Failure::Truncated);
    d->compressed.resize(length - aBytes);
    unsigned long long plainLen = 0;
    unsigned char tag = 0;
    const bool first = !d->firstAd.isEmpty();
    // A failed decryption is Damaged, with a 1-based block number in the detail.
    if (crypto_secretstream_xchacha20poly1305_pull(
            &d->stream, reinterpret_cast<unsigned char *>(d->compressed.data()), &plainLen, &tag,
            reinterpret_cast<const unsigned char *>(d->sealed.constData()), length,
            first ? reinterpret_cast<const unsigned char *>(d->firstAd.constData()) : nullptr,
            first ? quint64(d->firstAd.size()) : 0) != 0)
        return fail(Failure::Damaged, QStringLiteral("(bloc %1)").arg(d->blocks + 1));
    d->firstAd.clear();
    ++d->blocks;
    d->compressed.resize(qsizetype(plainLen));
    // An empty plaintext has no method byte and is rejected.
    if (d->compressed.isEmpty())
        return fail(Failure::Damaged);
    const auto method = static_cast<unsigned char>(d->compressed[0]);
    // Sized to blockSize as the inflate output limit. A block that would inflate to more does not
    // reach Z_STREAM_END and is reported Damaged.
    d->plain.resize(d->blockSize);
    d->pos = 0;
    if (method == Stored) {
        if (d->compressed.size() - 1 > d->blockSize)
            return fail(Failure::Damaged);
        d->plain = d->compressed.mid(1);
    } else if (method == Deflated) {
        inflateReset(&d->zs);
        d->zs.next_in = reinterpret_cast<Bytef *>(d->compressed.data() + 1);
        d->zs.avail_in = uInt(d->compressed.size() - 1);
        d->zs.next_out = reinterpret_cast<Bytef *>(d->plain.data());
        d->zs.avail_out = uInt(d->plain.size());
        if (inflate(&d->zs, Z_FINISH) != Z_STREAM_END)
            return fail(Failure::Damaged);
        // Shrinks plain to the bytes actually inflated.
        d->plain.resize(d->plain.size() - qsizetype(d->zs.avail_out));
    } else {
        return fail(Failure::Damaged);
    }
    // After the final tag, one more byte is read. Anything returned other than 0 is reported as
    // Damaged.
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
        d->final = true;
        // Nothing may follow the final block.
        char extra;
        if (m_in.read(&extra, 1) != 0)
            return fail(Failure::Damaged, QStringLiteral("(données après la fin)"));
    } else if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) {
        return fail(Failure::Damaged);
    }
    return true;
}

// Returns -1 once a failure is recorded and 0 after the final block is used up. It skips empty
// blocks and returns at most the rest of the current block per call.
qint64 SealedReader::read(char *data, qint64 max)
{
    if (m_failure != Failure::None)
        return -1;
    while (d->pos >= d->plain.size()) {
        if (d->final)
            return 0;
        if (!nextBlock())
            return m_failure == Failure::None ? 0 : -1;
    }
    const qint64 n = qMin<qint64>(max, d->plain.size() - d->pos);
    std::memcpy(data, d->plain.constData() + d->pos, size_t(n));
    d->pos += n;
    return n;
}

// Loops over read. An end of stream before size bytes are delivered is recorded as Truncated.
bool SealedReader::readExactly(char *data, qint64 size)
{
    while (size > 0) {
        const qint64 n = read(data, size);
        if (n < 0)
            return false;
        if (n == 0)
            return fail(Failure::Truncated);
        data += n;
        size -= n;
    }
    return true;
}

// True only when the final block was seen, fully consumed, and no failure is recorded. A caller
// can check it after reading to confirm the whole stream was read.
bool SealedReader::atEnd() const
{
    return d->final && d->pos >= d->plain.size() && m_failure == Failure::None;
}

} // namespace praxo::backup
