// The common-name wording of a specialty, as a pharmacist reads its substance, strength and form:
// "PARACÉTAMOL 1000 mg, comprimé".
#pragma once

#include "druglib/ActiveMoieties.h"

#include <QString>

#include <vector>

namespace praxo::druglib {

// "125,00 mg" as "125 mg": a decimal part made only of zeros is dropped from every number; "6,944 mg" and
// "0,5 ml" stay as written.
QString dosageWithoutZeroDecimals(const QString &dosage);

// The group label's common-name part: what comes before " - " ("METFORMINE (CHLORHYDRATE DE) 1000 mg" of
// "METFORMINE (CHLORHYDRATE DE) 1000 mg - GLUCOPHAGE 1000 mg, ..."); empty when the label has no " - ".
QString groupCommonName(const QString &groupLabel);

// A single-substance specialty of a generic group takes its group label's common-name part; any other takes
// its moieties, each "name dosage", joined by " + ". Then ", " and the form (the pharmaceutical form column
// of the specialty, never the part of its name after the comma, which may name the container as well).
// Empty when there is nothing to build it from (no composition line and no group).
QString commonNameWording(const std::vector<ActiveMoiety> &moieties, const QString &groupLabel,
                          const QString &form);

} // namespace praxo::druglib
