// Who may read the practice's files: only the account that runs the programs.
#pragma once

#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace praxo::platform {

// Every file and folder the process creates from now on is its owner's only (files 0600, folders 0700),
// whatever the session's own mask: the database, its journal, letters, PDF copies, settings.
inline void keepNewFilesPrivate()
{
    ::umask(S_IRWXG | S_IRWXO);
}

// The existing paths among these that other accounts of this computer may read, enter or write: their mode
// lets them in and every folder above lets them through.
QStringList openToOthers(const QStringList &paths);

// The French notice telling the doctor which of the practice folder and the database files (the database
// first, then its journal files) other accounts can read, and the commands that close them; empty when none
// is open. The modes are only read: an
// installation may be shared on purpose, so changing them is the practice's decision.
QString openToOthersWarning(const QString &practiceFolder, const QStringList &databaseFiles);

} // namespace praxo::platform
