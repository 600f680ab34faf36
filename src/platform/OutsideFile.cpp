// Opening another program's files: the name looked at first (a device is never opened), then the opened
// descriptor checked, because the name may have been swapped in between.
#include "OutsideFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace praxo::platform {

namespace {

// Stores the reason only when the caller gave somewhere to put it, and always returns false, so a
// check can end with return fail(...).
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

QString linkRefused()
{
    return QStringLiteral("lien symbolique : seuls les fichiers posés dans le dossier lui-même sont lus");
}

QString notRegular(mode_t mode)
{
    QString what;
    if (S_ISFIFO(mode))
        what = QStringLiteral("un tube nommé");
    else if (S_ISCHR(mode))
        what = QStringLiteral("un périphérique (mode caractère)");
    else if (S_ISBLK(mode))
        what = QStringLiteral("un périphérique (mode bloc)");
    else if (S_ISSOCK(mode))
        what = QStringLiteral("une prise de communication (socket)");
    else if (S_ISDIR(mode))
        what = QStringLiteral("un dossier");
    else
        what = QStringLiteral("un fichier spécial");
    return QStringLiteral("ce n'est pas un fichier ordinaire mais %1 : il n'est pas lu").arg(what);
}

QString sizeText(qint64 bytes)
{
    // Whole mebibytes rounded down: 5 000 000 bytes shows as 4 Mo, since 5 000 000 / 1 048 576 is
    // 4.77; below 1 048 576 the exact count is shown in octets.
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 Mo").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 octets").arg(bytes);
}

QString tooLarge(qint64 size, qint64 maxBytes)
{
    return QStringLiteral("fichier de %1, au-delà des %2 admis pour ce genre de fichier : il n'est pas lu")
        .arg(sizeText(size), sizeText(maxBytes));
}

// The system's own words stay after the French ones, for whoever supports the practice.
QString systemError(int code)
{
    // The code is taken as a parameter, so callers pass errno straight from the failed call; any
    // code not listed gets the general French words.
    QString why;
    switch (code) {
    case ENOENT:
        why = QStringLiteral("fichier introuvable");
        break;
    case EACCES:
    case EPERM:
        why = QStringLiteral("accès refusé");
        break;
    case EMFILE:
    case ENFILE:
        why = QStringLiteral("trop de fichiers ouverts");
        break;
    case EIO:
        why = QStringLiteral("erreur de lecture du disque");
        break;
    default:
        why = QStringLiteral("erreur du système");
        break;
    }
    return QStringLiteral("lecture impossible : %1 (%2)")
        .arg(why, QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace

bool openOutsideFile(QFile &file, const QString &path, qint64 maxBytes, Links links, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st
    {
    };
    // With Refuse, lstat describes a link itself, so it can be turned away; with Follow, stat
    // describes what the link leads to, so the link test below never fires.
    if ((links == Links::Refuse ? ::lstat(name.constData(), &st) : ::stat(name.constData(), &st)) != 0)
        return fail(error, systemError(errno));
    if (S_ISLNK(st.st_mode))
        return fail(error, linkRefused());
    // Refusing here means a device, pipe or folder found under the path at this moment is never
    // opened at all.
    if (!S_ISREG(st.st_mode))
        return fail(error, notRegular(st.st_mode));
    // Without O_NONBLOCK a pipe put in the file's place would wait for a writer for ever.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    // O_NOFOLLOW makes open fail with ELOOP if a link was put at the name after the lstat;
    // O_NOCTTY keeps a terminal from becoming the process's controlling terminal.
    const int fd = ::open(name.constData(), flags);
    // ELOOP under Refuse is the link case, so it gets the same French reason as a link seen by
    // lstat.
    if (fd < 0)
        return fail(error, errno == ELOOP && links == Links::Refuse ? linkRefused() : systemError(errno));
    // why stays empty only when every check passed and QFile accepted the descriptor; the first
    // failing check gives the reason.
    QString why;
    if (::fstat(fd, &st) != 0)
        why = systemError(errno);
    else if (!S_ISREG(st.st_mode))
        why = notRegular(st.st_mode);
    else if (st.st_size > maxBytes)
        why = tooLarge(st.st_size, maxBytes);
    else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        why = QStringLiteral("lecture impossible : %1").arg(file.errorString());
    // On success QFile holds the descriptor and closes it with the file through AutoCloseHandle;
    // otherwise it is closed here.
    if (why.isEmpty())
        return true;
    ::close(fd);
    return fail(error, why);
}

std::optional<QByteArray> readOutsideFile(const QString &path, qint64 maxBytes, Links links, QString *error)
{
    QFile file;
    if (!openOutsideFile(file, path, maxBytes, links, error))
        return std::nullopt;
    // One byte past the limit: a file still growing since it was measured is refused all the same.
    QByteArray bytes = file.read(maxBytes + 1);
    // A file that shrank since it was measured is not an error: the read simply returns fewer
    // bytes.
    if (file.error() != QFileDevice::NoError) {
        fail(error, QStringLiteral("lecture impossible : %1").arg(file.errorString()));
        return std::nullopt;
    }
    // Example: with maxBytes 1000 and a file grown to 1500 bytes, the read returns 1001 bytes and
    // is refused, the message giving 1001, not the full size.
    if (bytes.size() > maxBytes) {
        fail(error, tooLarge(bytes.size(), maxBytes));
        return std::nullopt;
    }
    return bytes;
}

QString escapedName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        // Works on UTF-16 units: a character beyond the Basic Multilingual Plane arrives as two
        // surrogates, which fall in none of the escaped categories and pass through unchanged.
        const char16_t u = c.unicode();
        // Bidirectional overrides would let a name show its letters in another order than they are.
        const bool bidi = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        const QChar::Category cat = c.category();
        if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
                 cat == QChar::Separator_Paragraph || bidi)
            out += u < 0x100 ? QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace praxo::platform
