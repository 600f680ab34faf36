// The designed page placed on the real sheet: one uniform scale and a shift, and the check that every item
// of a page lands where the printer can print it.
#pragma once

#include "PrintLayout.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace praxo::prescriptions {

// Millimetres in printer pixels (300 dpi).
double millimetres(double mm);

// A sheet of paper in printer pixels, and the part of it that the printer can print.
struct Sheet
{
    QSizeF paper;
    QRectF printable; // in the paper's coordinates

    // An A4 sheet printable to its edges, as a PDF file is.
    static Sheet a4();

    // Where every printed item must lie: inside the printable area and at least 4 mm inside each edge.
    QRectF safeArea() const;
};

// The design's page, in layout pixels: what the fixed items of the three forms cover at 100 % with no
// margin, from the left end of the rules and of the doctor's name (130) to the right end of the rules
// (2800), from the first header line (100) to the foot of the association mention (3700 and its 8-point
// line); the rules' round caps add half their pen.
QRectF designFrame();

// Layout pixels to sheet pixels. The layout numbers were made for printers whose canvas was larger than an
// A4 sheet at 300 dpi (the rules reach 2800 of its 2480 pixels, the foot 3700 of its 3508), so the
// design's frame is scaled down uniformly, never stretched, and centred on the printable area less 5 mm
// (4 mm promised, one more for the glyphs that overhang their boxes). Positions, fonts and pens all scale
// alike, so the page keeps its proportions; the margins and the two scales still act first, on the layout
// numbers, and may push items outside the frame.
struct PageFit
{
    double scale = 1.0;
    QPointF offset; // where layout (0, 0) falls on the sheet

    static PageFit onto(const Sheet &sheet);
    QPointF map(const QPointF &p) const { return offset + p * scale; }
    QRectF map(const QRectF &r) const { return QRectF(map(r.topLeft()), r.size() * scale); }
    QTransform transform() const;
};

// The box an item covers in layout pixels: a text from its top-left corner, its width and its line
// height; a rule with its pen and round caps. Empty texts cover nothing.
QRectF itemBox(const DrawItem &item, const TextMeasurer &measure);

enum class SheetEdge { Left, Top, Right, Bottom };

struct OffSheetItem
{
    QString text; // empty for a rule
    SheetEdge edge;

    friend bool operator==(const OffSheetItem &, const OffSheetItem &) = default;
};

// The items of the page that would not lie inside the sheet's safe area once fitted, each with the first
// edge it crosses.
QList<OffSheetItem> itemsOffSheet(const Page &page, const Sheet &sheet, const TextMeasurer &measure);

} // namespace praxo::prescriptions
