// Layout of the drug database file that the import builds and the library reads.
#pragma once

#include <QStringList>

namespace praxo::druglib {

// Bumped whenever a table changes; the library refuses a file of another version.
inline constexpr int kDrugSchemaVersion = 1;

// Tables, created empty before the rows go in.
QStringList drugSchemaTables();
// Indexes, created once the rows are in (faster than keeping them up to date row by row).
QStringList drugSchemaIndexes();

} // namespace praxo::druglib
