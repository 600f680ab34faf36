// Ownership and write permissions of a library and its folders, read with stat.
#include "TrustedLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace praxo::platform {
namespace {

// Empty when `path` is owned by this user or root and writable by its owner alone.
QString untrusted(const QString &path, bool folder)
{
    const QString shown = QDir::toNativeSeparators(path);
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("« %1 » est introuvable.").arg(shown);
    if (folder && !S_ISDIR(st.st_mode))
        return QStringLiteral("« %1 » n'est pas un dossier.").arg(shown);
    if (!folder && !S_ISREG(st.st_mode))
        return QStringLiteral("« %1 » n'est pas un fichier ordinaire.").arg(shown);
    const QString what = folder ? QStringLiteral("le dossier « %1 »").arg(shown)
                                : QStringLiteral("le fichier « %1 »").arg(shown);
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("%1 appartient à un autre utilisateur. Le propriétaire doit être "
                              "vous-même ou l'administrateur (root).")
            .arg(what);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("%1 peut être modifié par d'autres utilisateurs. Retirez-leur le droit "
                              "d'écriture : chmod go-w \"%2\"")
            .arg(what, path);
    return {};
}

} // namespace

QString untrustedLibraryReason(const QString &path)
{
    const QFileInfo link(path);
    const QString file = link.canonicalFilePath();
    QString why;
    if (file.isEmpty()) {
        why = QStringLiteral("« %1 » est introuvable.").arg(QDir::toNativeSeparators(path));
    } else {
        // A link is only as safe as the folder it stands in, and its target as safe as the target's.
        const QString linkFolder = QFileInfo(link.absolutePath()).canonicalFilePath();
        const QString fileFolder = QFileInfo(file).absolutePath();
        why = untrusted(file, false);
        if (why.isEmpty())
            why = untrusted(fileFolder, true);
        if (why.isEmpty() && linkFolder != fileFolder)
            why = untrusted(linkFolder, true);
    }
    if (why.isEmpty())
        return {};
    return QStringLiteral("La bibliothèque « %1 » n'a pas été chargée : %2")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace praxo::platform
