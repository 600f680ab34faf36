// Where the drug database files live on this workstation.
#pragma once

#include <QString>

namespace praxo::druglib {

// The two databases the companion can switch between: "VCD" (the imported public database) and "TVS"
// (a second file, when the practice installs one).
enum class DrugBase { Vcd, Tvs };

// $PRAXO_HOME, else ~/Praxo.
QString practiceFolder();
// VCD: $PRAXO_DRUGDB, else drugs.sqlite in the practice folder.
// TVS: $PRAXO_DRUGDB_TVS, else drugs-tvs.sqlite in the practice folder.
QString drugDatabasePath(DrugBase base);

} // namespace praxo::druglib
