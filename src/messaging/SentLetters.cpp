// Names of the sent-letter files and their writing without ever replacing an earlier letter.
#include "SentLetters.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>

namespace praxo::messaging {

// Each "/", "\\", control character below 0x20 and DEL becomes "_", and then only the first
// character is checked for ".": "../x" gives ".._x" and then "_._x". An empty text stays empty.
QString safeFileNamePart(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return out;
}

// The clear sending uses `nom` and `prenom` joined by a blank, the encrypted one `nomPrenom`. With
// names X and Y, day 5 and month 3, the clear name reads "X Y-en date du 5 3 " followed by the
// year, padded to four digits, and ".txt".
QString sentLetterName(Sending kind, const PatientInfo &patient, const QDate &today)
{
    const QString who =
        kind == Sending::Clear ? patient.nom + QLatin1Char(' ') + patient.prenom : patient.nomPrenom;
    return safeFileNamePart(who) + QStringLiteral("-en date du %1 %2 %3.txt")
                                       .arg(today.day())
                                       .arg(today.month())
                                       .arg(today.year(), 4, 10, QLatin1Char('0'));
}

FiledLetter fileSentLetter(const QString &folder, const QString &name, const QStringList &lines)
{
    const QByteArray content = crlfText(lines).toUtf8();
    // The stem loses ".txt" so that copies read "<stem> (2).txt" rather than "<name>.txt (2).txt".
    const QString stem = name.endsWith(QLatin1String(".txt")) ? name.chopped(4) : name;
    QString path = folder + QLatin1Char('/') + name;
    for (int copy = 2;; ++copy) {
        QFile file(path);
        // NewOnly fails when the name is taken, even by a letter written a moment ago elsewhere.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.write(content) == content.size() && file.flush())
                return {path, {}};
            const QString error = platform::fileErrorText(file);
            file.close();
            file.remove();
            return {{},
                    QStringLiteral("Le courrier envoyé n'a pas pu être classé dans « %1 »: %2")
                        .arg(QDir::toNativeSeparators(path), error)};
        }
        // The names tried are `name`, then "(2)" up to "(999)": when "(999)" is found taken, copy
        // is 1000 and the loop ends. An open that fails on a name that does not exist is not a
        // name clash, so it ends at once.
        if (!file.exists() || copy > 999) {
            return {{},
                    QStringLiteral("Le courrier envoyé n'a pas pu être classé dans « %1 »: %2")
                        .arg(QDir::toNativeSeparators(path), platform::fileErrorText(file))};
        }
        path = folder + QLatin1Char('/') + stem + QStringLiteral(" (%1).txt").arg(copy);
    }
}

} // namespace praxo::messaging
