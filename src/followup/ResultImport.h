// `praxo32 --import-results FOLDER`: files every report of the folder whose patient is beyond doubt, leaves
// the others for the doctor, and says in French what became of each.
#pragma once

#include <QString>

class QTextStream;

namespace praxo::data {
class Database;
}
namespace praxo::platform {
class Clock;
}

namespace praxo::followup {

// 0 when every report was filed, skipped as filed before, or left for the doctor; 1 when a file or report
// could not be read, a filing failed, a filed file could not be put away, or nothing could be done at all.
int importResultFolder(data::Database &db, const QString &folder, const QString &practiceFolder,
                       const platform::Clock &clock, QTextStream &out);

} // namespace praxo::followup
