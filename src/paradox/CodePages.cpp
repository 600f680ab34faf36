// One pair of iconv converters per code page and thread, opened at first use: an import decodes millions of
// short texts and opening a converter costs far more than a conversion.
#include "CodePages.h"

#include <cerrno>
#include <iconv.h>
#include <unordered_map>

namespace praxo::paradox {
namespace {

const iconv_t None = reinterpret_cast<iconv_t>(-1);

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char *Utf16 = "UTF-16LE";
#else
constexpr const char *Utf16 = "UTF-16BE";
#endif

struct Converter
{
    iconv_t toUnicode = None;
    iconv_t fromUnicode = None;
    bool keepsAscii = false; // bytes below 0x80 are the ASCII characters
};

QString convert(iconv_t cd, QByteArrayView bytes)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString out(bytes.size(), Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    qsizetype written = 0;
    while (inLeft > 0) {
        char *start = reinterpret_cast<char *>(out.data());
        char *at = start + written * 2;
        size_t outLeft = size_t(out.size() - written) * 2;
        const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
        written = (at - start) / 2;
        if (done != size_t(-1))
            break;
        const int error = errno;
        if (error == E2BIG) {
            out.resize(out.size() + qMax<qsizetype>(16, qsizetype(inLeft)));
            continue;
        }
        if (written == out.size())
            out.resize(out.size() + 16);
        out[written++] = QChar(QChar::ReplacementCharacter);
        // EILSEQ: a byte the code page leaves undefined; EINVAL: a sequence cut short by the end.
        if (error != EILSEQ)
            break;
        ++in;
        --inLeft;
    }
    out.truncate(written);
    return out;
}

class Converters
{
public:
    Converters() = default;
    Converters(const Converters &) = delete;
    Converters &operator=(const Converters &) = delete;
    ~Converters()
    {
        for (const auto &[codePage, c] : m_open) {
            if (c.toUnicode != None)
                iconv_close(c.toUnicode);
            if (c.fromUnicode != None)
                iconv_close(c.fromUnicode);
        }
    }

    // nullptr when iconv knows no such code page.
    const Converter *get(int codePage)
    {
        if (codePage <= 0 || codePage > 65535)
            return nullptr;
        auto it = m_open.find(codePage);
        if (it == m_open.end())
            it = m_open.emplace(codePage, open(codePage)).first;
        return it->second.toUnicode == None ? nullptr : &it->second;
    }

private:
    static Converter open(int codePage)
    {
        Converter c;
        // The C library spells most as CP437 or CP1252, a few only as IBM or WINDOWS.
        for (const char *prefix : {"CP", "IBM", "WINDOWS-"}) {
            const QByteArray name = QByteArray(prefix) + QByteArray::number(codePage);
            c.toUnicode = iconv_open(Utf16, name.constData());
            if (c.toUnicode == None)
                continue;
            c.fromUnicode = iconv_open(name.constData(), Utf16);
            char ascii[0x80];
            for (int b = 0; b < 0x80; ++b)
                ascii[b] = char(b);
            c.keepsAscii = convert(c.toUnicode, QByteArrayView(ascii, 0x80)) == QLatin1String(ascii, 0x80);
            break;
        }
        return c;
    }

    std::unordered_map<int, Converter> m_open; // its elements never move
};

thread_local Converters converters;

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

const Converter *converter(int codePage)
{
    return converters.get(codePage);
}

} // namespace

bool isKnownCodePage(int codePage)
{
    return converter(codePage) != nullptr;
}

QString decode(QByteArrayView bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    const Converter *c = converter(codePage);
    if (c && c->keepsAscii && isAscii(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    if (c)
        return convert(c->toUnicode, bytes);
    // Not reached by callers, which check the code page first; still, never guess a letter.
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b < 0x80 ? QChar(char16_t(b)) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QByteArray encode(const QString &text, int codePage)
{
    const Converter *c = converter(codePage);
    if (!c || c->fromUnicode == None) {
        QByteArray out = text.toLatin1();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i].unicode() >= 0x80)
                out[i] = '?';
        return out;
    }
    iconv_t cd = c->fromUnicode;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out(text.size() * 2 + 8, Qt::Uninitialized);
    char *in = reinterpret_cast<char *>(const_cast<ushort *>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    qsizetype written = 0;
    while (inLeft > 0) {
        char *start = out.data();
        char *at = start + written;
        size_t outLeft = size_t(out.size() - written);
        const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
        written = at - start;
        if (done != size_t(-1))
            break;
        const int error = errno;
        if (error == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (written == out.size())
            out.resize(out.size() + 16);
        out[written++] = '?';
        if (error != EILSEQ)
            break;
        // A pair of surrogates is one character.
        const ushort unit = *reinterpret_cast<const ushort *>(in);
        const size_t skip = QChar::isHighSurrogate(unit) && inLeft >= 4 ? 4 : 2;
        in += skip;
        inLeft -= qMin(skip, inLeft);
    }
    out.truncate(written);
    return out;
}

} // namespace praxo::paradox
