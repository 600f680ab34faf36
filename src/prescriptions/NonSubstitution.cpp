// The non-substitution mention.
#include "NonSubstitution.h"

#include "MemoText.h"

namespace praxo::prescriptions {
namespace {

// The order here is the order substitutionReasons offers them. Each code is what goes between the
// mention's parentheses.
constexpr SubstitutionReasonDef reasonDefs[] = {
    {SubstitutionReason::Mte, u"MTE", u"Médicament à marge thérapeutique étroite"},
    {SubstitutionReason::Efg, u"EFG",
     u"Enfant de moins de 6 ans, aucun générique n'ayant une forme galénique adaptée"},
    {SubstitutionReason::Cif, u"CIF", u"Contre-indication formelle et démontrée à un excipient"},
};

QString productPrefix()
{
    return QStringLiteral("- ");
}

QString mentionStart()
{
    return QStringLiteral("non substituable (");
}

} // namespace

std::span<const SubstitutionReasonDef> substitutionReasons()
{
    return reasonDefs;
}

QString nonSubstitutionMention(SubstitutionReason reason)
{
    for (const SubstitutionReasonDef &def : reasonDefs)
        if (def.reason == reason)
            return mentionStart() + def.code.toString() + QLatin1Char(')');
    // Each of the three enum values has a row, so an empty result comes only from a value outside
    // the enum.
    return {};
}

std::optional<SubstitutionReason> markedReason(QStringView line)
{
    if (!line.startsWith(productPrefix()))
        return std::nullopt;
    const QStringView rest = line.mid(productPrefix().size());
    // The mention must come right after "- ", in any letter case, so "- NON SUBSTITUABLE (mte) X"
    // reads as Mte. A mention elsewhere on the line is not seen.
    for (const SubstitutionReasonDef &def : reasonDefs)
        if (rest.startsWith(nonSubstitutionMention(def.reason), Qt::CaseInsensitive))
            return def.reason;
    return std::nullopt;
}

qsizetype productLineFor(const QStringList &lines, qsizetype caretLine)
{
    if (caretLine < 0 || caretLine >= lines.size())
        return -1;
    // The search walks up from the caret, so a caret on a dosage line finds the drug line above
    // it. A line that trims to the separator ends the search; blank lines do not.
    for (qsizetype i = caretLine; i >= 0; --i) {
        const QString &line = lines.at(i);
        if (line.startsWith(productPrefix()))
            return i;
        if (line.trimmed() == separatorLine())
            return -1;
    }
    return -1;
}

QString markedLine(const QString &line, std::optional<SubstitutionReason> reason)
{
    // The first two characters are taken as the prefix whatever they are. The lines passed in are
    // the ones productLineFor chose, which begin with "- ".
    QString rest = line.mid(productPrefix().size());
    if (const std::optional<SubstitutionReason> old = markedReason(line)) {
        // The old mention and one space after it are removed. Re-marking "- non substituable (MTE)
        // X" with Cif gives "- non substituable (CIF) X", with no doubled space.
        rest = rest.mid(nonSubstitutionMention(*old).size());
        if (rest.startsWith(QLatin1Char(' ')))
            rest = rest.mid(1);
    }
    if (!reason)
        return productPrefix() + rest;
    return productPrefix() + nonSubstitutionMention(*reason) + QLatin1Char(' ') + rest;
}

QString noProductLineNotice()
{
    return QStringLiteral("Placez d'abord le curseur de l'ordonnance sur la ligne du médicament (celle qui "
                          "commence par « - ») ou sur sa posologie : la mention « non substituable » se met "
                          "devant le nom du médicament.");
}

} // namespace praxo::prescriptions
