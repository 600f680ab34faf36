// Code 128 symbols for the printed page, encoded by libzint: the pattern of bars, in modules.
#pragma once

#include <QList>
#include <QString>

namespace praxo::prescriptions {

struct BarRun
{
    int start = 0; // in modules from the symbol's left end, quiet zone excluded
    int width = 0; // in modules

    friend bool operator==(const BarRun &, const BarRun &) = default;
};

struct BarcodePattern
{
    QList<BarRun> bars;
    int modules = 0; // width of the symbol without its quiet zones

    bool isEmpty() const { return bars.isEmpty(); }
    friend bool operator==(const BarcodePattern &, const BarcodePattern &) = default;
};

// A scanner needs ten modules of white on each side of the symbol.
inline constexpr int barcodeQuietZone = 10;

// The Code 128 symbol of the text (printable ASCII); an empty pattern when the text cannot be encoded.
BarcodePattern code128(const QString &text);

} // namespace praxo::prescriptions
