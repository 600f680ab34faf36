// The import command behind "drugdesk --import-bdpm FOLDER" and the vdl-import tool.
#pragma once

#include <QString>

class QTextStream;

#if defined(__GNUC__)
#define PRAXO_DRUGLIB_EXPORT __attribute__((visibility("default")))
#else
#define PRAXO_DRUGLIB_EXPORT
#endif

namespace praxo::druglib {

// Imports the BDPM files of `folder` (with the practice's clinical tables found there, else the ones
// built into the library) into `targetDbPath`; an empty target means the "VCD" database
// ($PRAXO_DRUGDB, else drugs.sqlite in the practice folder).
// Writes to `out`, in French: the progress, a line per file read with its counts, every skipped line
// with its file and line number, remarks, and the outcome. Returns 0 when the new database is in
// place, 1 when the import was refused or failed: the previous database then stays in use, untouched.
// Exported from libvdl.so, so drugdesk needs no other library to offer the import.
PRAXO_DRUGLIB_EXPORT int runImportCommand(const QString &folder, const QString &targetDbPath,
                                          QTextStream &out);

// Checks the clinical tables of `folder` against the agency's files found there, without importing anything:
// writes to `out`, in French, each table with its source and every error and warning with its line. Returns 0
// when there is no error, 1 otherwise (warnings alone do not count).
PRAXO_DRUGLIB_EXPORT int runCheckCommand(const QString &folder, QTextStream &out);

} // namespace praxo::druglib
