// Painting of laid-out pages.
#include "PagePainter.h"

#include "prescriptions/PrintFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <vector>

namespace praxo::prescriptions::ui {

void paintPage(QPainter &painter, const Page &page)
{
    // Few distinct fonts on a page; their metrics are worked out once.
    std::vector<std::pair<FontSpec, std::pair<QFont, qreal>>> fonts;
    // Looks the spec up by equality in the cache. On a miss it builds the print font and measures
    // its ascent against the painter's own device, so the offset is in that device's pixels. The
    // returned reference points into the vector and is used before the next lookup, which may move
    // the vector's elements.
    const auto fontFor = [&](const FontSpec &spec) -> const std::pair<QFont, qreal> & {
        for (const auto &entry : fonts)
            if (entry.first == spec)
                return entry.second;
        QFont font = printFont(spec);
        const qreal ascent = QFontMetricsF(font, painter.device()).ascent();
        fonts.emplace_back(spec, std::make_pair(font, ascent));
        return fonts.back().second;
    };

    const QPen textPen(Qt::black);
    for (const DrawItem &item : page.items) {
        if (item.kind == DrawItem::Kind::Rule) {
            // Each rule gets a fresh black pen of the item's own width with round caps, drawn from
            // pos to to.
            painter.setPen(QPen(Qt::black, item.penWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(item.pos, item.to);
            continue;
        }
        if (item.kind == DrawItem::Kind::Barcode) {
            // Each bar run is a black rectangle whose offset and width are counted in modules. For
            // example, start 3, width 2 and moduleWidth 4 give a bar 12 pixels right of pos and 8
            // pixels wide, barHeight tall.
            for (const BarRun &bar : item.bars.bars)
                painter.fillRect(QRect(item.pos.x() + bar.start * item.moduleWidth, item.pos.y(),
                                       bar.width * item.moduleWidth, item.barHeight),
                                 Qt::black);
            continue;
        }
        // Empty texts draw nothing and never enter the font cache.
        if (item.text.isEmpty())
            continue;
        const auto &[font, ascent] = fontFor(item.font);
        painter.setPen(textPen);
        painter.setFont(font);
        // pos is the text's top-left corner; adding the ascent gives the baseline that drawText
        // places text on.
        painter.drawText(QPointF(item.pos.x(), item.pos.y() + ascent), item.text);
    }
}

} // namespace praxo::prescriptions::ui
