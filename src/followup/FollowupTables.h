// What the follow-up screens share: the stat.DB and TTT.DB field names and the rule tables' text views.
#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

namespace praxo::followup {

namespace fields {
inline const QString Vaccinations = QStringLiteral("Vaccinations");
inline const QString Bilans = QStringLiteral("Bilans");
inline const QString PregnancyStart = QStringLiteral("Début grossesse");
inline const QString Clearance = QStringLiteral("Clearance");
inline const QString Poids = QStringLiteral("Poids");
inline const QString Taille = QStringLiteral("Taille");
inline const QString Max = QStringLiteral("Max");
inline const QString Min = QStringLiteral("Min");
} // namespace fields

// The rule tables are kept as UTF-16 literals so they can be constexpr.
inline QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}
inline std::u16string_view toView(QStringView text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

} // namespace praxo::followup
