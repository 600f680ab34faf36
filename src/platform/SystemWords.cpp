// The English texts of the system, SQLite, the PostgreSQL client and Qt's file copies, in French.
#include "SystemWords.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace praxo::platform {

namespace {

// One entry of the table: an English phrase to look for and the French said in its place.
struct Phrase
{
    // Matched as Latin-1 text, case-insensitively, anywhere inside the message.
    const char *english;
    const char16_t *french;
    bool generic = false; // the driver's words around a cause: said only when no cause is known
};

// Longer phrases before the shorter ones they hold, so each part of a text is read once.
constexpr Phrase phrases[] = {
    // errno (strerror) texts, as QFile::errorString() gives them.
    {"Permission denied", u"Accès refusé"},
    {"Operation not permitted", u"Opération non permise"},
    {"No such file or directory", u"Fichier ou dossier introuvable"},
    {"Is a directory", u"C'est un dossier, pas un fichier"},
    {"Not a directory", u"Un élément du chemin n'est pas un dossier"},
    {"No space left on device", u"Plus de place sur le disque"},
    {"Disk quota exceeded", u"Quota du disque dépassé"},
    {"Read-only file system", u"Disque en lecture seule"},
    {"File exists", u"Le fichier existe déjà"},
    {"File name too long", u"Nom de fichier trop long"},
    {"Too many open files", u"Trop de fichiers ouverts"},
    {"Input/output error", u"Erreur de lecture ou d'écriture du disque"},
    {"Device or resource busy", u"Périphérique ou fichier occupé"},
    {"Text file busy", u"Fichier occupé par un programme"},
    {"Too many levels of symbolic links", u"Trop de liens symboliques"},
    {"No such device or address", u"Périphérique introuvable"},
    {"No such device", u"Périphérique introuvable"},
    {"File too large", u"Fichier trop gros"},
    {"Bad file descriptor", u"Fichier non ouvert"},
    {"Invalid argument", u"Argument non valable"},
    {"Broken pipe", u"Liaison rompue"},
    {"Stale file handle", u"Fichier réseau périmé"},
    {"Connection refused", u"Connexion refusée"},
    {"Connection timed out", u"Délai de connexion dépassé"},
    {"No route to host", u"Serveur injoignable"},
    {"Network is unreachable", u"Réseau injoignable"},
    {"Unknown error", u"Erreur inconnue"},
    // Qt's own file texts (copies, renames, save files).
    {"Cannot open destination file", u"Impossible d'ouvrir le fichier de destination"},
    {"Cannot open for output", u"Impossible d'ouvrir le fichier de destination"},
    {"Destination file is the same file", u"La destination est le fichier lui-même"},
    {"Destination file exists", u"Le fichier de destination existe déjà"},
    {"Failure to write block", u"Écriture impossible"},
    {"Cannot remove source file", u"Impossible de supprimer le fichier d'origine"},
    {"Cannot create file", u"Impossible de créer le fichier"},
    // "Cannot open <file> for input", "Cannot create <file> for output": the name comes between.
    {"for input", u"Impossible d'ouvrir le fichier d'origine", true},
    {"for output", u"Impossible de créer le fichier de destination", true},
    // SQLite's texts.
    {"attempt to write a readonly database", u"Base de données en lecture seule"},
    {"unable to open database file", u"Impossible d'ouvrir le fichier de la base de données"},
    {"disk I/O error", u"Erreur de lecture ou d'écriture du disque"},
    {"database or disk is full", u"Disque plein"},
    {"database disk image is malformed", u"Fichier de la base de données endommagé"},
    {"file is not a database", u"Ce fichier n'est pas une base de données"},
    {"file is encrypted or is not a database", u"Ce fichier n'est pas une base de données"},
    {"database table is locked", u"Table occupée par un autre programme"},
    {"database is locked", u"Base de données occupée par un autre programme"},
    {"no such table", u"Table absente de la base de données"},
    {"no such column", u"Colonne absente de la base de données"},
    // The PostgreSQL client's texts.
    {"password authentication failed", u"Mot de passe refusé par le serveur"},
    {"timeout expired", u"Le serveur ne répond pas"},
    {"server closed the connection unexpectedly", u"Le serveur a fermé la connexion"},
    {"could not translate host name", u"Nom du serveur inconnu"},
    {"does not exist", u"N'existe pas sur le serveur"},
    {"SSL connection has been closed unexpectedly", u"Connexion chiffrée rompue"},
    {"certificate verify failed", u"Certificat du serveur refusé"},
    {"no pg_hba.conf entry", u"Poste non autorisé par le serveur"},
    // Qt's SQL drivers around the cause.
    {"Error opening database", u"Ouverture de la base de données impossible", true},
    {"Unable to fetch row", u"Lecture dans la base de données impossible", true},
    {"Unable to execute statement", u"Commande refusée par la base de données", true},
    {"Unable to execute multiple statements at a time", u"Commande refusée par la base de données", true},
    {"Unable to begin transaction", u"Début de transaction impossible", true},
    {"Unable to commit transaction", u"Validation de la transaction impossible", true},
    {"Unable to rollback transaction", u"Annulation de la transaction impossible", true},
    {"Unable to connect", u"Connexion impossible", true},
    {"Could not connect to server", u"Connexion au serveur impossible", true},
    {"connection to server", u"Connexion au serveur impossible", true},
    {"Unable to create query", u"Commande refusée par la base de données", true},
    {"Unable to prepare statement", u"Commande refusée par la base de données", true},
};

// One match in the simplified text: where it starts, how many characters it covers and which
// phrase it is.
struct Found
{
    qsizetype at;
    qsizetype length;
    const Phrase *phrase;
};

// Walks the table in its order and finds every occurrence of each phrase. A match that overlaps
// one already kept is dropped, so the earlier entry wins. For example, in "No such device or
// address" that entry is kept, and the "No such device" found inside it is then skipped.
QList<Found> findPhrases(const QString &text)
{
    QList<Found> found;
    for (const Phrase &p : phrases) {
        const QString english = QString::fromLatin1(p.english);
        // The next search starts just past this match, so repeats of one phrase never overlap each
        // other.
        for (qsizetype at = text.indexOf(english, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(english, at + english.size(), Qt::CaseInsensitive)) {
            const bool overlaps = std::any_of(found.cbegin(), found.cend(), [&](const Found &f) {
                // Half-open ranges [at, at+len) overlap. A kept match at 10 of length 25 and a new
                // one at 10 of length 14 give 10 < 35 and 10 < 24: overlap.
                return at < f.at + f.length && f.at < at + english.size();
            });
            if (!overlaps)
                found << Found{at, english.size(), &p};
        }
    }
    // The matches are found in table order, so they are sorted here to follow their order in the
    // text.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.at < b.at; });
    return found;
}

// The French phrases of the text in their order, causes only when there are any; empty when none is known.
QString frenchOf(const QString &text)
{
    // Takes the matches in the order they stand in the text.
    const QList<Found> found = findPhrases(text);
    // A cause is any non-generic phrase. With "Unable to fetch row database is locked" only the
    // locking phrase is said, and the driver's frame only when it stands alone.
    const bool anyCause =
        std::any_of(found.cbegin(), found.cend(), [](const Found &f) { return !f.phrase->generic; });
    QStringList said;
    for (const Found &f : found) {
        if (anyCause && f.phrase->generic)
            continue;
        QString french = QString::fromUtf16(f.phrase->french);
        // Every phrase after the first is lowercased at its first letter, because all are joined
        // into one sentence: "Disque plein" after another phrase becomes "disque plein".
        if (!said.isEmpty())
            french[0] = french[0].toLower();
        // Phrases that share one French text, such as "Cannot open destination file" and "Cannot
        // open for output", or a phrase the text repeats, are said once. The comparison ignores
        // case because the first letter's case depends on position.
        if (!said.contains(french, Qt::CaseInsensitive))
            said << french;
    }
    // No match gives an empty string, which the callers read as no known phrase.
    return said.join(QStringLiteral(" : "));
}

QString withOriginal(const QString &french, const QString &original)
{
    // "Accès refusé" with "Permission denied" gives "Accès refusé (Permission denied)".
    return french + QStringLiteral(" (") + original + QLatin1Char(')');
}

} // namespace

QString systemText(const QString &original)
{
    // Simplifying trims the text and folds each run of whitespace and line breaks into one space.
    // A phrase split over two lines then still matches, and the original is kept on one line.
    const QString text = original.simplified();
    const QString french = frenchOf(text);
    return french.isEmpty() ? text : withOriginal(french, text);
}

// Looks for two fragments, ignoring case: the one in SQLite's "attempt to write a readonly
// database" and the errno text for a read-only file system.
bool saysReadOnly(const QString &original)
{
    return original.contains(QLatin1String("readonly database"), Qt::CaseInsensitive) ||
           original.contains(QLatin1String("Read-only file system"), Qt::CaseInsensitive);
}

// Checks up to two places: the file, when it exists, and its folder.
bool isReadOnlyPlace(const QString &path)
{
    const QFileInfo file(path);
    // A database is written beside itself too (its journal), so its folder counts as well as the file.
    for (const QString &place : {file.exists() ? file.absoluteFilePath() : QString(), file.absolutePath()}) {
        if (place.isEmpty() || !QFileInfo::exists(place))
            continue;
        // Only a refusal because of a read-only disk or because of rights counts. Other failures
        // of access, such as a vanished path, are not taken as read-only. errno is read right
        // after the failed call.
        if (::access(QFile::encodeName(place).constData(), W_OK) != 0 &&
            (errno == EROFS || errno == EACCES || errno == EPERM))
            return true;
    }
    // Reached when no place exists or every existing place can be written.
    return false;
}

// A known phrase in the text takes precedence over the error code. The code is used only when
// frenchOf finds nothing.
QString fileErrorText(QFileDevice::FileError error, const QString &original)
{
    const QString text = original.simplified();
    const QString french = frenchOf(text);
    if (!french.isEmpty())
        return withOriginal(french, text);
    QString kind;
    switch (error) {
    case QFileDevice::NoError:
        // With no error code, the text is returned simplified and without a kind.
        return text;
    case QFileDevice::ReadError:
        kind = QStringLiteral("Erreur de lecture");
        break;
    case QFileDevice::WriteError:
        kind = QStringLiteral("Erreur d'écriture");
        break;
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
        kind = QStringLiteral("Erreur du fichier");
        break;
    case QFileDevice::ResourceError:
        kind = QStringLiteral("Ressources du système épuisées (disque plein ?)");
        break;
    case QFileDevice::OpenError:
        kind = QStringLiteral("Ouverture impossible");
        break;
    case QFileDevice::AbortError:
        kind = QStringLiteral("Opération interrompue");
        break;
    case QFileDevice::TimeOutError:
        kind = QStringLiteral("Délai dépassé");
        break;
    case QFileDevice::RemoveError:
        kind = QStringLiteral("Suppression impossible");
        break;
    case QFileDevice::RenameError:
        kind = QStringLiteral("Renommage impossible");
        break;
    case QFileDevice::PositionError:
        kind = QStringLiteral("Déplacement dans le fichier impossible");
        break;
    case QFileDevice::ResizeError:
        kind = QStringLiteral("Changement de taille impossible");
        break;
    case QFileDevice::PermissionsError:
        kind = QStringLiteral("Droits du fichier non modifiables");
        break;
    case QFileDevice::CopyError:
        kind = QStringLiteral("Copie impossible");
        break;
    }
    // An empty text gives the kind alone. WriteError with "" gives "Erreur d'écriture", and with
    // "xyz" gives "Erreur d'écriture (xyz)".
    return text.isEmpty() ? kind : withOriginal(kind, text);
}

QString fileErrorText(const QFileDevice &file)
{
    // Reads the device's current error code and text.
    return fileErrorText(file.error(), file.errorString());
}

QString errnoText(int error)
{
    // strerror speaks the process's locale. Under a non-English locale its text matches no phrase
    // and comes back simplified, as it is.
    return systemText(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace praxo::platform
