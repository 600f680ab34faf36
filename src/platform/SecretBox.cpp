// libsodium secretbox with a per-user key file kept beside the settings.
#include "SecretBox.h"

#include "Paths.h"
#include "SystemWords.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace praxo::platform {
namespace {

// The prefix of every sealed value; a stored text without it counts as never protected, and
// unprotect hands it back unchanged.
constexpr QLatin1StringView kMark("sodium:");

bool sodiumReady()
{
    // A function-local static: sodium_init runs once, on first use, and its outcome is kept for
    // every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes the key from memory however the caller leaves.
struct KeyBuffer
{
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    ~KeyBuffer() { sodium_memzero(bytes, sizeof bytes); }
};

// Reads errno when called, so it must run right after the failing call, before anything else can
// change errno.
QString systemError()
{
    return errnoText(errno);
}

} // namespace

SecretBox::SecretBox() : m_keyFile(defaultKeyFile()) {}

SecretBox::SecretBox(QString keyFile) : m_keyFile(std::move(keyFile)) {}

QString SecretBox::defaultKeyFile()
{
    return settingsFolder() + QStringLiteral("/praxo.key");
}

bool SecretBox::isProtected(const QString &stored)
{
    // Only the prefix is checked; whether the rest decodes and opens is found out by unprotect.
    return stored.startsWith(kMark);
}

std::optional<QString> SecretBox::protect(const QString &clear)
{
    m_error.clear();
    KeyBuffer key;
    // Only protect may create the key: a new random key could never open values sealed with an
    // earlier one, so unprotect merely reads.
    if (!loadKey(key.bytes, KeyUse::CreateIfMissing))
        return std::nullopt;

    const QByteArray plain = clear.toUtf8();
    // Layout: the nonce, then the MAC, then the ciphertext, as long as the UTF-8 text; with
    // secretbox's 24-byte nonce and 16-byte MAC, a 10-byte text gives 50 bytes, 68 Base64
    // characters after the prefix.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh random nonce for each value, so sealing the same text twice gives different results;
    // it is stored in front so unprotect can find it.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), out, key.bytes);
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
    return kMark + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> SecretBox::unprotect(const QString &stored)
{
    m_error.clear();
    if (!isProtected(stored))
        return stored;

    // AbortOnBase64DecodingErrors turns any stray character into a failure instead of skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMark.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Fewer bytes than nonce plus MAC cannot hold even an empty text; checking first also keeps
    // the plain buffer's size below from going negative.
    if (!decoded || decoded.decoded.size() < overhead) {
        m_error = QStringLiteral("La valeur protégée est endommagée.");
        return std::nullopt;
    }
    // The key is read only once the value has passed its checks, so a damaged value is reported
    // without touching the key file.
    KeyBuffer key;
    if (!loadKey(key.bytes, KeyUse::ReadOnly))
        return std::nullopt;

    const auto *in = reinterpret_cast<const unsigned char *>(decoded.decoded.constData());
    QByteArray plain(decoded.decoded.size() - overhead, '\0');
    // The length given covers MAC and ciphertext, everything after the nonce; a wrong key or any
    // altered byte makes the MAC check fail.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char *>(plain.data()), in + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(decoded.decoded.size() - crypto_secretbox_NONCEBYTES), in,
            key.bytes) != 0) {
        m_error = QStringLiteral("La valeur protégée ne peut pas être ouverte avec la clé « %1 ».")
                      .arg(QDir::toNativeSeparators(m_keyFile));
        return std::nullopt;
    }
    QString result = QString::fromUtf8(plain);
    // The decrypted bytes are wiped, but the returned QString still holds the text.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return result;
}

bool SecretBox::loadKey(unsigned char *key, KeyUse use)
{
    if (!sodiumReady()) {
        m_error = QStringLiteral("La bibliothèque de chiffrement n'a pas pu être initialisée.");
        return false;
    }
    // A key is made only when no file exists at the path; an existing but unreadable or damaged
    // key is reported by readKey, never replaced.
    if (use == KeyUse::CreateIfMissing && !QFileInfo::exists(m_keyFile) && !createKey())
        return false;
    return readKey(key);
}

bool SecretBox::readKey(unsigned char *key)
{
    const QByteArray path = QFile::encodeName(m_keyFile);
    // O_NOFOLLOW makes the open fail when the key path is a symbolic link, so the key is read only
    // from a file sitting at that name.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        m_error = QStringLiteral("La clé « %1 » ne peut pas être lue: %2")
                      .arg(QDir::toNativeSeparators(m_keyFile), systemError());
        return false;
    }
    struct stat st
    {
    };
    // Example: mode 0640 is refused because 0640 & 077 is 040; only modes with no group or other
    // bits, such as 0600 or 0400, pass.
    bool ok = ::fstat(fd, &st) == 0;
    // A key that others could read or replace protects nothing: refuse it rather than trust it.
    if (ok && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        m_error =
            QStringLiteral("La clé « %1 » doit appartenir à l'utilisateur et n'être lisible que par lui "
                           "(droits 600).")
                .arg(QDir::toNativeSeparators(m_keyFile));
        ::close(fd);
        return false;
    }
    // The file must be exactly KEYBYTES long, 32 for secretbox, and read in one call; anything
    // longer or shorter counts as damaged.
    ok = ok && st.st_size == off_t(crypto_secretbox_KEYBYTES) &&
         ::read(fd, key, crypto_secretbox_KEYBYTES) == ssize_t(crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (!ok) {
        m_error = QStringLiteral("La clé « %1 » est endommagée.").arg(QDir::toNativeSeparators(m_keyFile));
        // A partial read may have left key bytes in the caller's buffer, so they are wiped before
        // failing.
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
    }
    return ok;
}

bool SecretBox::createKey()
{
    const QFileInfo info(m_keyFile);
    // On a new account the settings folder may not exist yet.
    QDir().mkpath(info.absolutePath());
    // mkstemp replaces the six X characters in place with a unique suffix, which is why temp is a
    // writable copy.
    QByteArray temp = QFile::encodeName(m_keyFile + QStringLiteral(".XXXXXX"));
    // mkstemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        m_error = QStringLiteral("La clé « %1 » ne peut pas être créée: %2")
                      .arg(QDir::toNativeSeparators(m_keyFile), systemError());
        return false;
    }
    KeyBuffer key;
    crypto_secretbox_keygen(key.bytes);
    // fsync runs before the link so the key bytes are on disk before the file appears under its
    // real name.
    const bool written =
        ::write(fd, key.bytes, sizeof key.bytes) == ssize_t(sizeof key.bytes) && ::fsync(fd) == 0;
    ::close(fd);
    // link() never replaces: when another instance made the key first, both keep using that one.
    const bool linked = written && (::link(temp.constData(), QFile::encodeName(m_keyFile).constData()) == 0 ||
                                    errno == EEXIST);
    // On EEXIST the freshly made key is dropped and loadKey then reads the existing file; the
    // temporary name is removed in every case.
    if (!linked) {
        m_error = QStringLiteral("La clé « %1 » ne peut pas être créée: %2")
                      .arg(QDir::toNativeSeparators(m_keyFile), systemError());
    }
    ::unlink(temp.constData());
    return linked;
}

} // namespace praxo::platform
