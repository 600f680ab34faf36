// The "non substituable" mention of a prescription line, with one of the three reasons the rules allow. The
// mention goes right after the line's leading "- ", before the product's name:
// "- non substituable (MTE) PARACÉTAMOL 1000 mg, comprimé (DOLIPRANE)".
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

namespace praxo::prescriptions {

enum class SubstitutionReason { Mte, Efg, Cif };

struct SubstitutionReasonDef
{
    SubstitutionReason reason;
    QStringView code;    // as printed between the parentheses
    QStringView meaning; // what the code stands for, for the tooltips
};

// The three reasons in the order they are offered.
std::span<const SubstitutionReasonDef> substitutionReasons();

// "non substituable (MTE)".
QString nonSubstitutionMention(SubstitutionReason reason);

// The reason a line is marked with, or nullopt.
std::optional<SubstitutionReason> markedReason(QStringView line);

// The product line a mark made with the caret on `caretLine` applies to: that line when it begins with "- ",
// else the nearest such line above it within the same block (an empty-named separator line stops the search).
// -1 when there is none.
qsizetype productLineFor(const QStringList &lines, qsizetype caretLine);

// The product line with the mention of the reason after its "- ", a mention already there replaced;
// nullopt as reason removes it.
QString markedLine(const QString &line, std::optional<SubstitutionReason> reason);

// The notice when the caret stands on no product line.
QString noProductLineNotice();

} // namespace praxo::prescriptions
