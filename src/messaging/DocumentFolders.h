// The patient's document folders and the name pattern that lists one patient's files in them.
#pragma once

#include <QString>

namespace praxo::messaging {

struct DocumentFolders
{
    QString courrier;       // letters received
    QString examens;        // results received
    QString courrierEnvoye; // letters sent

    // "courrier", "examens" and "courrier envoyé" in the practice folder.
    static DocumentFolders inPracticeFolder(const QString &practiceFolder);
};

// `NomPrénom` followed by "-*.*", the name made safe as the sent letters' names are.
QString documentPattern(const QString &nomPrenom);
// Whether a file name fits that pattern the way the Windows dialog read it: "*.*" takes any name,
// with or without an extension, and letters match whatever their case.
bool matchesDocumentPattern(const QString &fileName, const QString &nomPrenom);

} // namespace praxo::messaging
