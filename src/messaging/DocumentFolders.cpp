// Folders of patient documents and the pattern of one patient's files.
#include "DocumentFolders.h"

#include "SentLetters.h"

namespace praxo::messaging {

DocumentFolders DocumentFolders::inPracticeFolder(const QString &practiceFolder)
{
    return {practiceFolder + QStringLiteral("/courrier"), practiceFolder + QStringLiteral("/examens"),
            practiceFolder + QStringLiteral("/courrier envoyé")};
}

QString documentPattern(const QString &nomPrenom)
{
    // Cleaned with safeFileNamePart, as the sent letters' names are, so the pattern finds the
    // files written under that name.
    return safeFileNamePart(nomPrenom) + QStringLiteral("-*.*");
}

bool matchesDocumentPattern(const QString &fileName, const QString &nomPrenom)
{
    // Only the cleaned name and the hyphen are checked: for a name cleaned to DUPONT,
    // "dupont-scan" and "Dupont-x.pdf" both match.
    return fileName.startsWith(safeFileNamePart(nomPrenom) + QLatin1Char('-'), Qt::CaseInsensitive);
}

} // namespace praxo::messaging
