// Group writes of the print settings.
#include "SettingsGroups.h"

#include <QSettings>

namespace praxo::prescriptions {
namespace {

QString mainGroup()
{
    return QStringLiteral("Praxo 32");
}

bool flushed(QSettings &settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

bool writeHeaderGroup(QSettings &settings, const shell::HeaderSettings &h)
{
    settings.beginGroup(mainGroup());
    settings.setValue(QStringLiteral("Identifiant"), h.identifiant);
    settings.setValue(QStringLiteral("Diplôme"), h.diplome);
    settings.setValue(QStringLiteral("Sécurité"), h.securite);
    settings.setValue(QStringLiteral("Libre 1"), h.libre1);
    settings.setValue(QStringLiteral("Libre 2"), h.libre2);
    settings.setValue(QStringLiteral("Ville"), h.ville);
    settings.setValue(QStringLiteral("Résidence"), h.residence);
    settings.setValue(QStringLiteral("Téléphone"), h.telephone);
    settings.setValue(QStringLiteral("Aga"), QString::number(h.aga));
    settings.endGroup();
    return flushed(settings);
}

bool writeMarginsGroup(QSettings &settings, const shell::MarginSettings &m)
{
    settings.beginGroup(mainGroup());
    settings.setValue(QStringLiteral("Marge Gauche"), QString::number(m.gauche));
    settings.setValue(QStringLiteral("Marge Droite"), QString::number(m.droite));
    settings.setValue(QStringLiteral("Marge Bas"), QString::number(m.bas));
    settings.setValue(QStringLiteral("Espacement"), QString::number(m.espacement));
    settings.setValue(QStringLiteral("Intervalle"), QString::number(m.intervalle));
    settings.endGroup();
    return flushed(settings);
}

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
