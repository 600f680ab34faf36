// The header and margins groups written to the settings when their dialogs close, and the PDF setting.
#pragma once

#include "shell/Settings.h"

#include <QString>

class QSettings;

namespace praxo::prescriptions {

// Both write into the group "Praxo 32" of the given settings, value by value in the designed order, and
// return false when the settings file could not be written.
bool writeHeaderGroup(QSettings &settings, const shell::HeaderSettings &header);
bool writeMarginsGroup(QSettings &settings, const shell::MarginSettings &margins);

// "Dossier PDF" in the group "Impression": when set, print jobs become PDF files in that folder.
QString readPdfFolder(QSettings &settings);
bool writePdfFolder(QSettings &settings, const QString &folder);

} // namespace praxo::prescriptions
