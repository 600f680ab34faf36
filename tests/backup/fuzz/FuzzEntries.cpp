// Whatever the bytes, the backup reader answers or refuses: no read outside its buffers, no crash, no hang,
// and never more bytes handed back than the stream holds.
#include "FuzzEntries.h"

#include "backup/Archive.h"
#include "backup/Manifest.h"
#include "backup/SealedStream.h"

#include <QBuffer>
#include <cstdlib>

namespace praxo::backup::fuzz {

QString passphrase()
{
    return QStringLiteral("phrase de passe du corpus");
}

QByteArray seal(const QByteArray &plain)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    SealedWriter writer(buffer);
    // libsodium's least costly derivation: a run per input stays fast.
    if (!writer.begin(passphrase(), {1, 8192}) || !writer.write(plain) || !writer.finish())
        std::abort();
    return out;
}

int backupReader(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool plain = data[0] & 1;
    QByteArray file = plain ? seal(rest) : rest;
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    SealedReader sealed(in);
    if (!sealed.begin(passphrase())) {
        if (sealed.failure() == Failure::None || sealed.error().isEmpty())
            std::abort();
        return 0;
    }
    ArchiveReader archive(sealed);
    EntryType type;
    QString name;
    qint64 handedBack = 0;
    char chunk[4096];
    while (archive.nextEntry(type, name)) {
        if (type == EntryType::Manifest) {
            const QByteArray json = archive.readAll(16 << 20);
            handedBack += json.size();
            if (const auto m = Manifest::fromJson(json)) {
                if (m->databaseBytes < 0 ||
                    (!m->fileSizes.isEmpty() && m->fileSizes.size() != m->files.size()))
                    std::abort();
                for (auto it = m->fileSizes.cbegin(); it != m->fileSizes.cend(); ++it)
                    if (it.value() < 0 || !m->files.contains(it.key()))
                        std::abort();
                (void)describeCounts(m->counts);
            }
            continue;
        }
        qint64 n;
        while ((n = archive.readData(chunk, sizeof chunk)) > 0) {
            if (n > qint64(sizeof chunk))
                std::abort();
            handedBack += n;
        }
        if (n < 0)
            break;
    }
    if (archive.complete() && archive.failed())
        std::abort();
    if (!archive.complete() && archive.error().isEmpty())
        std::abort();
    // The plain stream holds the entries and their framing: no reader hands back more.
    if (plain && handedBack > rest.size())
        std::abort();
    return 0;
}

} // namespace praxo::backup::fuzz
