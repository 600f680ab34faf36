// Reading and writing the "Drugdesk" group.
#include "DrugdeskSettings.h"

#include "platform/Paths.h"
#include "platform/SettingRows.h"

namespace praxo::drugdesk {
namespace {

const QString Group = QStringLiteral("Drugdesk");

// The alert-level row stores an index from 0 to 4, one per item of alertLevelItems, not the level
// itself.
constexpr platform::SettingRow<DrugdeskSettings> drugdeskRows[] = {
    {u"Niveau d'Alerte", &DrugdeskSettings::alertLevelIndex, 0, int(alertLevelItems.size()) - 1},
    {u"Posologie seule", &DrugdeskSettings::dosageOnly},
    {u"Base", platform::SpelledValue<DrugdeskSettings>{
                  [](const DrugdeskSettings &s) {
                      return s.base == Base::VidalCd ? QStringLiteral("VidalCD") : QStringLiteral("TVS");
                  },
                  [](DrugdeskSettings &s, const QString &stored) {
                      // Only the exact, case-sensitive "VidalCD" reads back as VidalCd; any other
                      // stored text, "vidalcd" included, becomes Tvs.
                      s.base = stored == QLatin1String("VidalCD") ? Base::VidalCd : Base::Tvs;
                  }}},
    {u"Fiche Patient", &DrugdeskSettings::patientTab},
    {u"VIDALCD->", &DrugdeskSettings::answerMarker},
    {u"100%", &DrugdeskSettings::separator},
    {u"Nom de marque après la DCI", &DrugdeskSettings::brandAfterCommonName},
};

} // namespace

int alertLevel(int index)
{
    if (index < 0 || index >= int(alertLevelItems.size()))
        return 0;
    // The level is the digit value of the item's first character: index 3, "6 - Association
    // déconseillée", gives 6; an out-of-range index gives 0, like "Pas d'alerte".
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
    return platform::loadGroupFile(file, Group, drugdeskRows);
}

bool saveSettings(const QString &file, const DrugdeskSettings &settings, QString *error)
{
    if (platform::saveGroupFile(file, Group, drugdeskRows, settings))
        return true;
    // The message is written only when the caller gave somewhere to put it; the result alone tells
    // the failure.
    if (error)
        *error = QStringLiteral("Les réglages de Drugdesk n'ont pas pu être enregistrés dans %1.").arg(file);
    return false;
}

} // namespace praxo::drugdesk
