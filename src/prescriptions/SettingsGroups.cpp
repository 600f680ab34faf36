// The print settings of the prescriptions tab: the PDF folder, the confirmed header.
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

bool readHeaderConfirmed(QSettings &settings)
{
    return settings.value(QStringLiteral("Impression/Entête confirmée")).toString() == QLatin1String("oui");
}

bool writeHeaderConfirmed(QSettings &settings)
{
    settings.setValue(QStringLiteral("Impression/Entête confirmée"), QStringLiteral("oui"));
    return flushed(settings);
}

} // namespace praxo::prescriptions
