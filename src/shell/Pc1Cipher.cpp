// PC1: every call starts from a fresh state, so the same password always gives the same letters.
#include "Pc1Cipher.h"

#include "encoding/Win1252.h"

#include <array>
#include <cstdint>

namespace praxo::shell {
namespace {

// Cap on clear bytes in both directions: pc1Encipher drops bytes past it, and pc1Decipher reads no
// more pairs than it.
constexpr int MaxBytes = Pc1MaxCharacters;

class Pc1
{
public:
    // The key is its first 16 Windows-1252 bytes; a shorter key is padded with zeros.
    explicit Pc1(const QByteArray &key)
    {
        k.fill(0);
        for (int j = 0; j < 16 && j < key.size(); ++j)
            k[j] = static_cast<uint8_t>(key[j]);
    }

    // One mask byte: eight rounds of mix, each chaining in the next key word, their results XORed
    // together, then folded from 16 bits to 8. i returns to 0, while s and x carry into the next
    // call.
    uint8_t mask()
    {
        w[0] = uint16_t(k[0] * 256 + k[1]);
        mix();
        uint16_t t = r;
        for (int j = 1; j < 8; ++j) {
            w[j] = uint16_t(w[j - 1] ^ (k[2 * j] * 256 + k[2 * j + 1]));
            mix();
            t ^= r;
        }
        i = 0;
        return uint8_t((t >> 8) ^ (t & 0xFF));
    }

    // XORing each clear byte into every key byte makes later masks depend on all earlier text, so
    // both directions must stir with the clear byte, after taking the mask, in the same order.
    void stir(uint8_t clear)
    {
        for (auto &b : k)
            b ^= clear;
    }

private:
    void mix()
    {
        const uint16_t a = w[i];
        x = uint16_t(s + 346 * a + 20021 * uint16_t(x + i));
        s = uint16_t(346 * a);
        w[i] = uint16_t(20021 * a + 1);
        r = uint16_t(w[i] ^ x);
        ++i;
    }

    std::array<uint8_t, 16> k{};
    std::array<uint16_t, 8> w{};
    uint16_t s = 0, x = 0, i = 0, r = 0;
};

} // namespace

QString pc1Encipher(const QString &key, const QString &text)
{
    Pc1 pc1(encoding::toWin1252(key));
    const QByteArray clear = encoding::toWin1252(text).left(MaxBytes);
    QString out;
    out.reserve(clear.size() * 2);
    for (char ch : clear) {
        const auto p = static_cast<uint8_t>(ch);
        const uint8_t m = pc1.mask();
        pc1.stir(p);
        const uint8_t c = p ^ m;
        // Each byte becomes two letters from 'a' to 'p', high nibble first: 0x3A gives "dk".
        out += QChar(u'a' + (c >> 4));
        out += QChar(u'a' + (c & 0x0F));
    }
    return out;
}

QString pc1Decipher(const QString &key, const QString &letters)
{
    Pc1 pc1(encoding::toWin1252(key));
    QByteArray clear;
    // An odd last letter is ignored.
    const int pairs = int(qMin<qsizetype>(letters.size() / 2, MaxBytes));
    for (int n = 0; n < pairs; ++n) {
        const int hi = letters[2 * n].unicode() - u'a', lo = letters[2 * n + 1].unicode() - u'a';
        // Masking with 0x0F holds any letter to four bits, so text outside a to p still deciphers
        // without error.
        const auto c = static_cast<uint8_t>(((hi & 0x0F) << 4) | (lo & 0x0F));
        const uint8_t p = c ^ pc1.mask();
        pc1.stir(p);
        clear.append(static_cast<char>(p));
    }
    return encoding::fromWin1252(clear);
}

// The letters pc1Encipher can produce: an even count, each from a to p.
bool isPc1Letters(const QString &letters)
{
    if (letters.size() % 2 != 0)
        return false;
    for (QChar c : letters)
        if (c < u'a' || c > u'p')
            return false;
    return true;
}

} // namespace praxo::shell
