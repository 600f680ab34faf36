// Where the practice's files, the settings and the programs live on this workstation.
#pragma once

#include <QString>

namespace praxo::platform {

// $PRAXO_HOME, else ~/Praxo. Holds the database, Bilan, Certif, Help, courrier... Ends without a separator.
QString practiceFolder();
// $XDG_CONFIG_HOME, else ~/.config.
QString settingsFolder();
// The folder of the running executable (drugdesk, calendrier stand beside praxo32).
QString executableFolder();
// A file inside the practice folder.
QString practiceFile(const QString &relative);

} // namespace praxo::platform
