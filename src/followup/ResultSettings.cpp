// The results folder setting.
#include "ResultSettings.h"

#include "platform/Paths.h"

#include <QSettings>

namespace praxo::followup {

namespace {
const QString Key = QStringLiteral("Résultats/Dossier des résultats");
}

QString defaultResultsFolder()
{
    return platform::practiceFile(QStringLiteral("résultats reçus"));
}

QString readResultsFolder(QSettings &settings)
{
    const QString folder = settings.value(Key).toString().trimmed();
    return folder.isEmpty() ? defaultResultsFolder() : folder;
}

bool writeResultsFolder(QSettings &settings, const QString &folder)
{
    settings.setValue(Key, folder);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace praxo::followup
