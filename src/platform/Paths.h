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
// The program's private libraries (libvdl.so, dllapi.so): lib/praxo beside the installed bin folder, else
// the executable's own folder, as in the build tree.
QString programLibraryFolder();
// The program's shared files (help pages, demo practice, sample drug files): share/praxo beside the bin
// folder, installed or built.
QString programDataFolder();
// A file inside the practice folder.
QString practiceFile(const QString &relative);

} // namespace praxo::platform
