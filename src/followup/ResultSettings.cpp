// The results folder setting.
#include "ResultSettings.h"

#include "platform/Paths.h"
#include "platform/SettingRows.h"

#include <QSettings>

namespace praxo::followup {
namespace {

struct ResultSettings
{
    QString folder;
};

// The single row binds the key "Dossier des résultats" to `folder`; readGroup and writeGroup take
// the same table, so reading and writing use one key.
constexpr platform::SettingRow<ResultSettings> resultRows[] = {
    {u"Dossier des résultats", &ResultSettings::folder},
};

QString resultGroup()
{
    return QStringLiteral("Résultats");
}

} // namespace

QString defaultResultsFolder()
{
    return platform::practiceFile(QStringLiteral("résultats reçus"));
}

QString readResultsFolder(QSettings &settings)
{
    const QString folder = platform::readGroup(settings, resultGroup(), resultRows).folder.trimmed();
    // A setting that is missing, empty or only blanks falls back to the "résultats reçus" folder
    // of the practice.
    return folder.isEmpty() ? defaultResultsFolder() : folder;
}

bool writeResultsFolder(QSettings &settings, const QString &folder)
{
    return platform::writeGroup(settings, resultGroup(), resultRows, ResultSettings{folder});
}

} // namespace praxo::followup
