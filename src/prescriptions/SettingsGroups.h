// The PDF setting of the print jobs.
#pragma once

#include <QString>

class QSettings;

namespace praxo::prescriptions {

// "Dossier PDF" in the group "Impression": when set, print jobs become PDF files in that folder.
QString readPdfFolder(QSettings &settings);
bool writePdfFolder(QSettings &settings, const QString &folder);

} // namespace praxo::prescriptions
