// Code 128 through libzint's vector output, which is part of its stable interface.
#include "Barcode.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace praxo::prescriptions {
namespace {

// Lets unique_ptr free the zint symbol on every return path.
struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

BarcodePattern code128(const QString &text)
{
    // The text must be non-empty and each byte printable ASCII, from space to tilde; otherwise the
    // pattern is empty.
    const QByteArray data = text.toLatin1();
    if (data.isEmpty() || text.size() != data.size())
        return {};
    for (const char c : data)
        if (c < 0x20 || c > 0x7e)
            return {};

    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return {};
    symbol->symbology = BARCODE_CODE128;
    // No human-readable text, whitespace or border, so the vector's x positions count from the
    // symbol's left end.
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                        int(data.size())) >= ZINT_ERROR)
        return {};
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        return {};

    // The vector is drawn at some scale of the module; bring it back to whole modules.
    const double unit = double(symbol->vector->width) / symbol->width;
    if (unit <= 0)
        return {};
    BarcodePattern pattern;
    pattern.modules = symbol->width;
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        pattern.bars << BarRun{int(std::lround(r->x / unit)), int(std::lround(r->width / unit))};
    // Bars are sorted by start, so the pattern does not depend on the order of zint's rectangle
    // list.
    std::sort(pattern.bars.begin(), pattern.bars.end(),
              [](const BarRun &a, const BarRun &b) { return a.start < b.start; });
    return pattern;
}

} // namespace praxo::prescriptions
