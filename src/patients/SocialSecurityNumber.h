// The social-security number (NIR) as the "N°SS" box stores it, "1480375011001-43": thirteen characters, the
// separator and the two-digit key. The key is 97 minus the thirteen digits modulo 97; Corsica writes its
// department "2A" or "2B", which count as 19 and 18 for the key. A temporary number (NIA, first digit 7 or 8)
// carries its key computed the same way.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::patients {

// The key of thirteen characters (digits, "2A"/"2B" in the department positions); nothing when they are
// not such a number.
std::optional<int> socialSecurityKey(QStringView thirteen);

struct SocialSecurityNumber
{
    QString body; // the thirteen characters, in upper case
    QString key;  // as typed after the separator; empty when none was typed
};

// Spaces, dots and the separator are ignored; nothing when the text holds no number at all.
std::optional<SocialSecurityNumber> splitSocialSecurity(const QString &stored);

// What is wrong with a stored number for a patient of this "Sexe" ("Masculin", "Feminin", or empty), in
// French, one sentence each; empty when nothing is (an empty box is nothing wrong). Never a refusal: the
// doctor reads it and decides.
QStringList socialSecurityProblems(const QString &stored, const QString &sexe);

// The warning shown when a record holding such a number is posted or filled from a card.
QString socialSecurityWarning(const QString &stored, const QStringList &problems);

} // namespace praxo::patients
