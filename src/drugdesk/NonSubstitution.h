// The "non substituable" mention of a product line, with one of the three reasons the rules allow. It goes
// right after the line's leading "- ", before the product's name, and travels as text with the rest of the
// prescription: "- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE) : qsp 8 jours".
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace praxo::drugdesk {

struct NonSubstitutionReason
{
    QStringView code;    // "MTE"
    QStringView meaning; // "marge thérapeutique étroite"
};
inline constexpr std::array<NonSubstitutionReason, 3> nonSubstitutionReasons{{
    {u"MTE", u"marge thérapeutique étroite"},
    {u"EFG", u"enfant de moins de 6 ans, pas de générique à forme adaptée"},
    {u"CIF", u"contre-indication formelle à un excipient"},
}};

// "non substituable (MTE)" for the reason at `index` of nonSubstitutionReasons.
QString nonSubstitutionMention(int index);
// The reason a product line is marked with (its index), nullopt when it is not marked or is no product line.
std::optional<int> nonSubstitutionOf(const QString &line);
// The product line marked with the reason at `index`, or unmarked when nullopt; a mention already there is
// replaced. A line not starting with "- " is no product line: it comes back as it was.
QString withNonSubstitution(const QString &line, std::optional<int> index);
// The product line a line of the prescription belongs to: the line itself when it starts with "- ", else the
// product line above it when only blank lines lie between (its dosage line, the blank lines around it); -1
// when there is none (a separator, a line typed between two products).
int productLineAt(const QStringList &lines, int index);

} // namespace praxo::drugdesk
