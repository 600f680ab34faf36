// Fitting the designed page onto the sheet, and checking what falls outside it.
#include "PageFit.h"

#include <QPageLayout>

#include <algorithm>
#include <optional>

namespace praxo::prescriptions {
namespace {

// The promised margin sets the bounds of safeArea. The fit uses one millimetre more, so the scaled
// frame lies inside the area that itemsOffSheet checks against.
constexpr double promisedMargin = 4.0; // mm inside every edge of the sheet
constexpr double fitMargin = 5.0;

// The whole paper shrunk by mm on all four sides.
QRectF inset(const QSizeF &paper, double mm)
{
    const double m = millimetres(mm);
    return QRectF(QPointF(0, 0), paper).adjusted(m, m, -m, -m);
}

} // namespace

double millimetres(double mm)
{
    // At 300 pixels per 25.4 mm, 4 mm is about 47.2 pixels and 5 mm about 59.1.
    return mm * 300.0 / 25.4;
}

Sheet Sheet::a4()
{
    // As a printer set to A4 reports it: 595 x 842 points at 300 dpi.
    const QRect paper =
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()).fullRectPixels(300);
    return {QSizeF(paper.size()), QRectF(paper)};
}

QRectF Sheet::safeArea() const
{
    return printable.intersected(inset(paper, promisedMargin));
}

QRectF designFrame()
{
    constexpr double capHalf = 5; // half the rules' pen
    constexpr double mentionFoot = 3700 + 40;
    // With the half pen added on each side, the frame runs from 125 to 2805 across and from 100 to
    // 3740 down: 2680 by 3640 layout pixels.
    return QRectF(QPointF(130 - capHalf, 100), QPointF(2800 + capHalf, mentionFoot));
}

PageFit PageFit::onto(const Sheet &sheet)
{
    const QRectF target = sheet.printable.intersected(inset(sheet.paper, fitMargin));
    const QRectF frame = designFrame();
    PageFit fit;
    // When nothing of the printable area is left inside the margin, the fit keeps scale 1 and
    // offset (0, 0).
    if (target.isEmpty())
        return fit;
    // The smaller ratio keeps the whole frame on the target. On Sheet::a4 the target is about
    // 2361.9 by 3389.9, giving 0.881 across and 0.931 down, so the scale is 0.881 and the width
    // limits it.
    fit.scale = std::min(target.width() / frame.width(), target.height() / frame.height());
    // Chosen so that offset + frame centre × scale lands on the target's centre, leaving equal
    // room on the axis that is not limiting.
    fit.offset = target.center() - frame.center() * fit.scale;
    return fit;
}

QTransform PageFit::transform() const
{
    // The same mapping as map: both axes scaled alike, then shifted by offset.
    return QTransform(scale, 0, 0, scale, offset.x(), offset.y());
}

QRectF itemBox(const DrawItem &item, const TextMeasurer &measure)
{
    if (item.kind == DrawItem::Kind::Rule) {
        const double half = item.penWidth / 2.0;
        // Normalized so a rule drawn right to left or bottom to top still gives a box of positive
        // size.
        const QRectF line = QRectF(QPointF(item.pos), QPointF(item.to)).normalized();
        return line.adjusted(-half, -half, half, half);
    }
    if (item.kind == DrawItem::Kind::Barcode) {
        // The quiet zones are part of the symbol: a scanner needs them white.
        const double quiet = barcodeQuietZone * item.moduleWidth;
        // The box starts one quiet zone left of pos and spans the modules plus both zones. Its
        // height is that of the bars alone.
        return QRectF(item.pos.x() - quiet, item.pos.y(), item.bars.modules * item.moduleWidth + 2 * quiet,
                      item.barHeight);
    }
    if (item.text.isEmpty())
        return {};
    return QRectF(QPointF(item.pos),
                  QSizeF(measure.width(item.text, item.font), measure.lineHeight(item.font)));
}

QList<OffSheetItem> itemsOffSheet(const Page &page, const Sheet &sheet, const TextMeasurer &measure)
{
    const PageFit fit = PageFit::onto(sheet);
    const QRectF safe = sheet.safeArea();
    QList<OffSheetItem> out;
    for (const DrawItem &item : page.items) {
        const QRectF layoutBox = itemBox(item, measure);
        // Empty texts give a null box and are never reported.
        if (layoutBox.isNull())
            continue;
        const QRectF box = fit.map(layoutBox);
        std::optional<SheetEdge> edge;
        // Only the first edge crossed, in the order left, top, right, bottom, is kept, so a box
        // crossing two edges is reported once.
        if (box.left() < safe.left())
            edge = SheetEdge::Left;
        else if (box.top() < safe.top())
            edge = SheetEdge::Top;
        else if (box.right() > safe.right())
            edge = SheetEdge::Right;
        else if (box.bottom() > safe.bottom())
            edge = SheetEdge::Bottom;
        if (!edge)
            continue;
        // Rules carry no text, so rules crossing the same edge merge into one entry, as do equal
        // texts on the same edge.
        const OffSheetItem off{item.kind == DrawItem::Kind::Rule ? QString() : item.text, *edge};
        if (!out.contains(off))
            out << off;
    }
    return out;
}

} // namespace praxo::prescriptions
