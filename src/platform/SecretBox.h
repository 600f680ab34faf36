// Per-user protection of stored secrets: libsodium secretbox under a key file only its owner can read.
#pragma once

#include <QString>
#include <optional>

namespace praxo::platform {

// A protected value is stored as "sodium:" followed by base64(nonce || sealed bytes). Any other text
// is a value that was stored in clear before protection existed, and is taken as it stands.
class SecretBox
{
public:
    // The key file "praxo.key" in the settings folder.
    SecretBox();
    explicit SecretBox(QString keyFile);

    static QString defaultKeyFile();
    static bool isProtected(const QString &stored);

    // Creates the key file on first use. nullopt (and lastError()) when the key cannot be had.
    std::optional<QString> protect(const QString &clear);
    // An unmarked value comes back unchanged. nullopt (and lastError()) when a marked value cannot
    // be opened: missing or untrusted key file, damaged value.
    std::optional<QString> unprotect(const QString &stored);

    QString lastError() const { return m_error; }
    QString keyFile() const { return m_keyFile; }

private:
    enum class KeyUse { ReadOnly, CreateIfMissing };
    bool loadKey(unsigned char *key, KeyUse use);
    bool readKey(unsigned char *key);
    bool createKey();

    QString m_keyFile;
    QString m_error;
};

} // namespace praxo::platform
