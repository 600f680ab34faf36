// The "Résultats" settings group: where the result files arrive.
#pragma once

#include <QString>

class QSettings;

namespace praxo::followup {

// "résultats reçus" in the practice folder.
QString defaultResultsFolder();
// "Dossier des résultats" in the group "Résultats"; the default when it is not set.
QString readResultsFolder(QSettings &settings);
// False when the settings file could not be written.
bool writeResultsFolder(QSettings &settings, const QString &folder);

} // namespace praxo::followup
