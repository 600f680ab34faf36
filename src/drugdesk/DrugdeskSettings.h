// The companion's settings group "Drugdesk": the alert level, the sheet and patient-tab options, the
// database, the answer marker, the separator text and the brand after the common name.
#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace praxo::drugdesk {

enum class Base { VidalCd, Tvs };

// The items of "&Niveau d'Alerte"; the level handed to the library is the item's first character.
inline constexpr std::array<QStringView, 5> alertLevelItems{
    u"0 - Pas d'alerte", u"2 - A prendre en compte", u"4 - Précaution d'emploi",
    u"6 - Association déconseillée", u"8 - Contre-indication"};
inline constexpr int defaultAlertLevelIndex = 4;
// 0, 2, 4, 6 or 8; 0 turns every check off.
int alertLevel(int index);

struct DrugdeskSettings
{
    int alertLevelIndex = defaultAlertLevelIndex;     // "Niveau d'Alerte"
    bool dosageOnly = false;                          // "Posologie seule"
    Base base = Base::VidalCd;                        // "Base"
    bool patientTab = false;                          // "Fiche Patient"
    bool answerMarker = false;                        // "VIDALCD->"
    QString separator = QStringLiteral("<non 100%>"); // "100%"
    bool brandAfterCommonName = true;                 // "Nom de marque après la DCI"
};

// $XDG_CONFIG_HOME/Praxo/drugdesk.ini.
QString defaultSettingsFile();
// The name `VDL_Ini` takes for a database: "VCD" or "TVS".
QString baseName(Base base);

// A value absent or empty keeps its default; "oui" checks a box and any other text unchecks it; a "Base"
// other than "VidalCD" is "TVS"; an alert level that is not a whole number from 0 to 4 keeps the default.
// Nothing is created when the file or the group does not exist.
DrugdeskSettings loadSettings(const QString &file);
// Writes all seven values as text, creating the file and the group. False, with a French message, when the
// file could not be written.
bool saveSettings(const QString &file, const DrugdeskSettings &settings, QString *error);

} // namespace praxo::drugdesk
