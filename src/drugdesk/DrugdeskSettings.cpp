// Reading and writing the "Drugdesk" group.
#include "DrugdeskSettings.h"

#include "platform/Paths.h"

#include <QSettings>

namespace praxo::drugdesk {
namespace {

const QString Group = QStringLiteral("Drugdesk");
const QString KeyLevel = QStringLiteral("Niveau d'Alerte");
const QString KeyDosage = QStringLiteral("Posologie seule");
const QString KeyBase = QStringLiteral("Base");
const QString KeyPatient = QStringLiteral("Fiche Patient");
const QString KeyMarker = QStringLiteral("VIDALCD->");
const QString KeySeparator = QStringLiteral("100%");

QString yesNo(bool on)
{
    return on ? QStringLiteral("oui") : QStringLiteral("non");
}

} // namespace

int alertLevel(int index)
{
    if (index < 0 || index >= int(alertLevelItems.size()))
        return 0;
    return alertLevelItems[std::size_t(index)].front().digitValue();
}

QString defaultSettingsFile()
{
    return platform::settingsFolder() + QStringLiteral("/Praxo/drugdesk.ini");
}

QString baseName(Base base)
{
    return base == Base::VidalCd ? QStringLiteral("VCD") : QStringLiteral("TVS");
}

DrugdeskSettings loadSettings(const QString &file)
{
    DrugdeskSettings out;
    QSettings s(file, QSettings::IniFormat);
    if (!s.childGroups().contains(Group))
        return out;
    s.beginGroup(Group);
    const auto read = [&](const QString &key) { return s.value(key).toString(); };

    if (const QString v = read(KeyLevel); !v.isEmpty()) {
        bool ok = false;
        const int index = v.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < int(alertLevelItems.size()))
            out.alertLevelIndex = index;
    }
    if (const QString v = read(KeyDosage); !v.isEmpty())
        out.dosageOnly = v == QLatin1String("oui");
    if (const QString v = read(KeyBase); !v.isEmpty())
        out.base = v == QLatin1String("VidalCD") ? Base::VidalCd : Base::Tvs;
    if (const QString v = read(KeyPatient); !v.isEmpty())
        out.patientTab = v == QLatin1String("oui");
    if (const QString v = read(KeyMarker); !v.isEmpty())
        out.answerMarker = v == QLatin1String("oui");
    if (const QString v = read(KeySeparator); !v.isEmpty())
        out.separator = v;
    return out;
}

bool saveSettings(const QString &file, const DrugdeskSettings &settings, QString *error)
{
    QSettings s(file, QSettings::IniFormat);
    s.beginGroup(Group);
    s.setValue(KeyLevel, QString::number(settings.alertLevelIndex));
    s.setValue(KeyDosage, yesNo(settings.dosageOnly));
    s.setValue(KeyBase, settings.base == Base::VidalCd ? QStringLiteral("VidalCD") : QStringLiteral("TVS"));
    s.setValue(KeyPatient, yesNo(settings.patientTab));
    s.setValue(KeyMarker, yesNo(settings.answerMarker));
    s.setValue(KeySeparator, settings.separator);
    s.endGroup();
    s.sync();
    if (s.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("Les réglages de Drugdesk n'ont pas pu être enregistrés dans %1.").arg(file);
    return false;
}

} // namespace praxo::drugdesk
