// Active moieties: the FT line names the base the patient receives, the SA line the salt it comes in.
#include "druglib/ActiveMoieties.h"

#include "druglib/Text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace praxo::druglib {
namespace {

// Builds the comparison key of a substance: its base words, sorted and joined by single spaces.
QString keyOf(const QString &substance)
{
    QStringList words = substanceBaseWords(substance);
    // "(CHLORHYDRATE DE) METFORMINE" and "METFORMINE (CHLORHYDRATE DE)" name one substance.
    std::sort(words.begin(), words.end());
    // An empty word list gives an empty key, which activeMoieties does not record.
    return words.join(u' ');
}

} // namespace

// Returns the words of a substance with salt, hydrate and linking words removed, as compared by
// keyOf.
QStringList substanceBaseWords(const QString &substance)
{
    static const QStringList salts = {u"DE"_s,
                                      u"D"_s,
                                      u"DU"_s,
                                      u"L"_s,
                                      u"SODIQUE"_s,
                                      u"POTASSIQUE"_s,
                                      u"CALCIQUE"_s,
                                      u"MAGNESIQUE"_s,
                                      u"CHLORHYDRATE"_s,
                                      u"BROMHYDRATE"_s,
                                      u"SULFATE"_s,
                                      u"HYDROGENOSULFATE"_s,
                                      u"PHOSPHATE"_s,
                                      u"MALEATE"_s,
                                      u"BESILATE"_s,
                                      u"MESILATE"_s,
                                      u"TOSILATE"_s,
                                      u"TARTRATE"_s,
                                      u"FUMARATE"_s,
                                      u"SUCCINATE"_s,
                                      u"ACETATE"_s,
                                      u"CITRATE"_s,
                                      u"LACTATE"_s,
                                      u"GLUCONATE"_s,
                                      u"ANHYDRE"_s,
                                      u"HYDRATE"_s,
                                      u"MONOHYDRATE"_s,
                                      u"DIHYDRATE"_s,
                                      u"TRIHYDRATE"_s,
                                      u"HEMIHYDRATE"_s,
                                      u"SESQUIHYDRATE"_s,
                                      u"BASE"_s};
    const QStringList words = foldedWords(substance);
    QStringList base;
    for (const QString &w : words) {
        // A word over four letters ending in E is also tried without that E, so "ANHYDREE" is
        // dropped as "ANHYDRE"; "DE" is too short to be cut.
        const QString bare = w.endsWith(u'E') && w.size() > 4 ? w.chopped(1) : w;
        if (!salts.contains(w) && !salts.contains(bare))
            base.append(w);
    }
    // When every word is a salt word, as in "SULFATE DE", all words are kept so the substance
    // still yields a key.
    return base.isEmpty() ? words : base;
}

// Groups composition lines by their link, then names each group by its FT line, or its other line
// when it has none, and records every substance key the group holds.
std::vector<ActiveMoiety> activeMoieties(const std::vector<CompositionLine> &lines)
{
    struct Group
    {
        QString link;
        const CompositionLine *ft = nullptr;
        const CompositionLine *sa = nullptr;
        QStringList keys;
    };
    // Groups keep pointers into lines, so they are valid only during this call.
    std::vector<Group> groups;
    for (const CompositionLine &line : lines) {
        const QString link = line.link.trimmed();
        // A blank link never matches an existing group, so each unlinked line forms its own group.
        auto it = link.isEmpty() ? groups.end()
                                 : std::find_if(groups.begin(), groups.end(),
                                                [&link](const Group &g) { return g.link == link; });
        if (it == groups.end()) {
            groups.push_back({link, nullptr, nullptr, {}});
            it = std::prev(groups.end());
        }
        const bool ft = line.nature.trimmed().compare(u"FT", Qt::CaseInsensitive) == 0;
        // Only the first FT line and the first line of any other nature are kept per group; later
        // ones still add their keys.
        if (ft && !it->ft)
            it->ft = &line;
        else if (!ft && !it->sa)
            it->sa = &line;
        const QString key = keyOf(line.substance);
        if (!key.isEmpty() && !it->keys.contains(key))
            it->keys.append(key);
    }
    std::vector<ActiveMoiety> out;
    for (const Group &g : groups) {
        const CompositionLine *named = g.ft ? g.ft : g.sa;
        if (!named)
            continue;
        // Name and dosage are whitespace-simplified so spacing differences do not split
        // duplicates.
        ActiveMoiety m{named->substance.simplified(), named->dosage.simplified(), g.keys};
        // A group repeating an earlier name and dosage is dropped together with its keys.
        const bool repeated = std::any_of(out.begin(), out.end(), [&m](const ActiveMoiety &o) {
            return o.name == m.name && o.dosage == m.dosage;
        });
        if (!repeated)
            out.push_back(std::move(m));
    }
    return out;
}

// Returns the name, taken from a, of the first moiety in a sharing any substance key with a moiety
// of b.
QString sharedSubstance(const std::vector<ActiveMoiety> &a, const std::vector<ActiveMoiety> &b)
{
    for (const ActiveMoiety &x : a)
        for (const ActiveMoiety &y : b)
            for (const QString &key : x.keys)
                if (y.keys.contains(key))
                    return x.name;
    // No shared key, or an empty list, gives an empty string.
    return {};
}

} // namespace praxo::druglib
