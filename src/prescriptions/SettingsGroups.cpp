// The PDF folder setting of the print jobs.
#include "SettingsGroups.h"

#include <QSettings>

namespace praxo::prescriptions {
namespace {

bool flushed(QSettings &settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

QString readPdfFolder(QSettings &settings)
{
    return settings.value(QStringLiteral("Impression/Dossier PDF")).toString();
}

bool writePdfFolder(QSettings &settings, const QString &folder)
{
    settings.setValue(QStringLiteral("Impression/Dossier PDF"), folder);
    return flushed(settings);
}

} // namespace praxo::prescriptions
