// The mention is recognised by its exact wording, so that marking a line again replaces it instead of adding
// a second one.
#include "NonSubstitution.h"

#include <QRegularExpression>

namespace praxo::drugdesk {
namespace {

const QString kProductStart = QStringLiteral("- ");

const QRegularExpression &mentionPattern()
{
    // Anchored at the start and including the trailing space, so a mention is recognised only in
    // its place right after "- "; the function-local static compiles the pattern once.
    static const QRegularExpression pattern(QStringLiteral("^- non substituable \\((MTE|EFG|CIF)\\) "));
    return pattern;
}

} // namespace

QString nonSubstitutionMention(int index)
{
    if (index < 0 || index >= int(nonSubstitutionReasons.size()))
        return {};
    // Index 1 gives "non substituable (EFG)"; an index out of range gives an empty string, which
    // withNonSubstitution takes as unmarking.
    return QStringLiteral("non substituable (%1)").arg(nonSubstitutionReasons[std::size_t(index)].code);
}

std::optional<int> nonSubstitutionOf(const QString &line)
{
    const QRegularExpressionMatch m = mentionPattern().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    for (std::size_t i = 0; i < nonSubstitutionReasons.size(); ++i)
        if (m.capturedView(1) == nonSubstitutionReasons[i].code)
            return int(i);
    return std::nullopt;
}

QString withNonSubstitution(const QString &line, std::optional<int> index)
{
    if (!line.startsWith(kProductStart))
        return line;
    QString rest = line.mid(kProductStart.size());
    // The match spans "- ", the mention and its space, so rest starts at the name: "- non
    // substituable (MTE) DOLIPRANE" leaves "DOLIPRANE".
    if (const QRegularExpressionMatch m = mentionPattern().match(line); m.hasMatch())
        rest = line.mid(m.capturedLength(0));
    const QString mention = index ? nonSubstitutionMention(*index) : QString();
    return mention.isEmpty() ? kProductStart + rest : kProductStart + mention + QLatin1Char(' ') + rest;
}

int productLineAt(const QStringList &lines, int index)
{
    if (index < 0 || index >= lines.size())
        return -1;
    // Blank lines above are passed over, while the starting line itself may be non-blank (a dosage
    // line); any other non-blank line ends the search with -1. In ["- A : x", "", "1 cp", ""],
    // index 3 gives 0.
    for (int i = index; i >= 0; --i) {
        const QString &line = lines.at(i);
        if (line.startsWith(kProductStart))
            return i;
        if (i != index && !line.trimmed().isEmpty())
            return -1;
    }
    return -1;
}

} // namespace praxo::drugdesk
