// The prescriber's identifiers printed on every prescription: the RPPS number (11 digits) and the health
// insurance number (9 digits), both ending in a Luhn key.
#pragma once

#include <QString>
#include <QStringView>

namespace praxo::prescriptions {

// The number as a pharmacy scans it: the typed text without its spaces.
QString numberDigits(QStringView typed);

// True when the digits end in the right Luhn key (the sum of the digits, every second one from the right
// doubled and reduced, is a multiple of ten). False for an empty text or any character but a digit.
bool luhnValid(QStringView digits);

// The warning to show when a typed number does not look right; empty when it does or when nothing is typed.
// Only a warning: a number the check refuses is kept and printed as typed.
QString rppsWarning(QStringView typed);
QString assuranceMaladieWarning(QStringView typed);

} // namespace praxo::prescriptions
