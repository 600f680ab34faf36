// The active moieties of a specialty as its composition lines give them, and what makes two of them the same
// substance.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace praxo::druglib {

// A composition line as the agency writes it: "SA" for the substance as it is put in (often a salt), "FT" for
// the therapeutic fraction it brings (the base); lines of one link number describe one moiety.
struct CompositionLine
{
    QString substance;
    QString dosage;
    QString nature;
    QString link;
};

struct ActiveMoiety
{
    QString name;   // the FT line's substance when the moiety has one, else the SA line's
    QString dosage; // of that same line, as written
    // Every way the moiety is named (FT and SA lines), reduced to the substance without salt or water words:
    // two moieties sharing one are the same substance.
    QStringList keys;
};

// One moiety per link number, in the order the lines first name it; a line without a link number stands
// alone. Lines naming the same substance and dosage twice (one moiety repeated for each element of the
// specialty) give one moiety.
std::vector<ActiveMoiety> activeMoieties(const std::vector<CompositionLine> &lines);

// The words of a substance name without its salt, water or "base" words, so that LÉVOTHYROXINE SODIQUE,
// CHLORHYDRATE DE METFORMINE or METFORMINE BASE compare as the substance itself.
QStringList substanceBaseWords(const QString &substance);

// The first substance two moiety lists share: the name it has in `a`; empty when they share none.
QString sharedSubstance(const std::vector<ActiveMoiety> &a, const std::vector<ActiveMoiety> &b);

} // namespace praxo::druglib
