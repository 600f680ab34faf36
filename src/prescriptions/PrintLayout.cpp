// The layouts of the ordinary prescription, the long-term-illness form and the certificate.
#include "PrintLayout.h"

#include "MemoText.h"
#include "PrescriberNumbers.h"
#include "platform/FrenchFormat.h"

#include <algorithm>
#include <cmath>

namespace praxo::prescriptions {
namespace {

// Left items are shifted right by the left margin (Geometry::left). Right items keep their scaled
// x but move left by the right margin (Geometry::right), so each group follows its own margin.
enum class Anchor { Left, Right };

// Where a header item takes its text from.
enum class HeaderText {
    Identifiant,
    Ville,
    Diplome,
    Residence,
    // Underline is used twice in headerItems, at layout y 240 and 400, and draws the same fixed
    // text both times.
    Underline,
    Securite,
    Telephone,
    Generaliste,
    Date,
    Libre1,
    Libre2
};

// x and y are layout numbers that Geometry scales. When centred is set, addPageHeader shifts the
// item by half the difference between its text's width and the width of the default line.
struct HeaderItem
{
    HeaderText source;
    FontSpec font;
    int x;
    int y;
    Anchor anchor;
    bool centred;
};

// FontSpec's aggregate order is point size, bold, italic, underline.
constexpr FontSpec regular(int size)
{
    return {size, false, false, false};
}
constexpr FontSpec bold(int size)
{
    return {size, true, false, false};
}
constexpr FontSpec italic(int size)
{
    return {size, false, true, false};
}

// addPageHeader draws the items in this order. The y values, from 100 to 520, are layout units
// before Intervalle scales them.
constexpr HeaderItem headerItems[] = {
    {HeaderText::Identifiant, bold(12), 130, 100, Anchor::Left, true},
    {HeaderText::Ville, bold(10), 1900, 100, Anchor::Right, true},
    {HeaderText::Diplome, italic(7), 200, 200, Anchor::Left, true},
    {HeaderText::Residence, bold(9), 1950, 200, Anchor::Right, true},
    {HeaderText::Underline, regular(9), 350, 240, Anchor::Left, false},
    {HeaderText::Securite, regular(8), 235, 300, Anchor::Left, true},
    {HeaderText::Telephone, bold(9), 2100, 300, Anchor::Right, true},
    {HeaderText::Generaliste, regular(10), 175, 350, Anchor::Left, false},
    {HeaderText::Date, regular(10), 2100, 400, Anchor::Right, false},
    {HeaderText::Underline, regular(9), 350, 400, Anchor::Left, false},
    {HeaderText::Libre1, italic(7), 270, 480, Anchor::Left, true},
    {HeaderText::Libre2, italic(7), 205, 520, Anchor::Left, true},
};

// For each centred item this is called twice: once with the practice's settings and once with a
// default HeaderSettings. The fixed entries (Underline, Generaliste, Date) give the same text both
// times.
QString headerText(HeaderText source, const shell::HeaderSettings &h, const QDate &today)
{
    switch (source) {
    case HeaderText::Identifiant:
        return h.identifiant;
    case HeaderText::Ville:
        return h.ville;
    case HeaderText::Diplome:
        return h.diplome;
    case HeaderText::Residence:
        return h.residence;
    case HeaderText::Underline:
        return QStringLiteral("_____");
    case HeaderText::Securite:
        return h.securite;
    case HeaderText::Telephone:
        return h.telephone;
    case HeaderText::Generaliste:
        return QStringLiteral(" GENERALISTE ");
    case HeaderText::Date:
        return QStringLiteral("Le: ") + platform::shortDate(today);
    case HeaderText::Libre1:
        return h.libre1;
    case HeaderText::Libre2:
        return h.libre2;
    }
    // Reached only with a value outside the enumerators, such as one cast from an int, and yields
    // an empty string.
    return {};
}

constexpr FontSpec bodyNormal = regular(12);
// 10-point bold, underlined.
constexpr FontSpec nameFont = {10, true, false, true};
constexpr FontSpec renewalFont = bold(10);
constexpr FontSpec zoneFont = regular(10);

// Settings from outside may hold any number; positions stay far off the page rather than overflow.
int pixels(qint64 value)
{
    // For example, 5'000'000 becomes 1'000'000. Both bounds fit in an int, so the conversion
    // cannot overflow.
    return int(std::clamp<qint64>(value, -1'000'000, 1'000'000));
}

constexpr FontSpec mentionFont = regular(10);
constexpr FontSpec centMentionFont = regular(9);
constexpr FontSpec numberFont = regular(7);
constexpr FontSpec emailFont = regular(8);

// The symbols' module: about 0.26 mm on the sheet once the page is fitted, which counter scanners read.
constexpr int barModule = 3;
// In layout pixels and not scaled by Intervalle. addNumber sets the number's caption 4 pixels
// below the bars (barHeight + 4).
constexpr int barHeight = 70;

QString duplicata()
{
    return QStringLiteral("DUPLICATA");
}

// The position is final printer pixels: every caller has already passed it through Geometry.
void addText(Page &page, const QString &text, FontSpec font, int x, int y)
{
    page.items << DrawItem::textAt(text, font, QPoint(x, y));
}

// Uses sx and not left, so no left margin applies. Each mention sits 45 layout units below the
// previous one; the third starts at 1050 + 90 = 1140 before scaling.
void addNormalBody(Page &page, const PrintInputs &in)
{
    const Geometry &g = in.geometry;
    addText(page, in.printedName(), nameFont, g.sx(1250), g.sy(1000));
    for (qsizetype i = 0; i < in.patientMentions.size(); ++i)
        addText(page, in.patientMentions.at(i), mentionFont, g.sx(1250), g.sy(1050 + 45 * int(i)));
}

// The two-zone form has no place of its own for the patient: his name and mentions go into the header's
// free corner under the date, above the first rule, clear of the duplicate's mark.
void addCentPatient(Page &page, const PrintInputs &in)
{
    // right(1950) makes the block follow the right margin. Mentions step by 41 units, so the third
    // lands at 582 and clears the rule at 600, whose top is 595 with the 10-pixel pen.
    const Geometry &g = in.geometry;
    const int x = g.right(1950);
    addText(page, in.printedName(), nameFont, x, g.sy(455));
    for (qsizetype i = 0; i < in.patientMentions.size(); ++i)
        addText(page, in.patientMentions.at(i), centMentionFont, x, g.sy(500 + 41 * int(i)));
}

// One number of the prescriber's: its symbol, right-aligned on the rules' end, and the number under it.
void addNumber(Page &page, const QString &caption, const QString &typed, const Geometry &g, int y)
{
    // When numberDigits gives nothing usable, nothing is drawn: neither the symbol nor the
    // caption.
    const QString digits = numberDigits(typed);
    if (digits.isEmpty())
        return;
    const BarcodePattern bars = code128(digits);
    // Width in layout pixels is modules × 3, so a 90-module pattern is 270 wide.
    const int width = bars.isEmpty() ? 0 : bars.modules * barModule;
    // Wider character spacings spread the header, not the symbols: they stay at the sheet's edge.
    const int end = std::min(g.right(2800), pixels(2800 - qint64(g.mr)));
    // Leaves barcodeQuietZone modules of blank space between the bars and end.
    const int x = end - barcodeQuietZone * barModule - width;
    const int top = g.sy(y);
    if (!bars.isEmpty())
        page.items << DrawItem::barcode(digits, bars, QPoint(x, top), barModule, barHeight);
    // Without a symbol, the text starts 350 pixels left of end at the item's top. With one, it
    // starts at the bars' left edge, just under them.
    const int textX = bars.isEmpty() ? end - 350 : x;
    addText(page, caption + digits, numberFont, textX, top + (bars.isEmpty() ? 0 : barHeight + 4));
}

void addNormalLines(Page &page, const PrintInputs &in)
{
    const Geometry &g = in.geometry;
    // The step is scaled on its own and truncated: at 115 %, sy(60) is 69, so line i sits at 1610
    // + 69·i.
    const int step = g.sy(60);
    for (qsizetype i = 0; i < in.memoLines.size(); ++i)
        addText(page, in.memoLines.at(i), bodyNormal, g.left(200), g.sy(1400) + int(i) * step);
}

void addNormalRenewal(Page &page, const PrintInputs &in)
{
    const Geometry &g = in.geometry;
    // foot subtracts four times the bottom margin: with mb 10, 3500 becomes 3460.
    addText(page, in.renewalMention, renewalFont, g.sx(1200), g.foot(3500));
}

// Rule thickness in printer pixels. centDuplicataY takes half of it as the rule's reach above its
// y.
constexpr int rulePen = 10;

// The rules, zone titles and memo lines of the two-zone form, shared by both copies.
void addCentZones(Page &page, const PrintInputs &in)
{
    const Geometry &g = in.geometry;
    const int x1 = g.left(130);
    const int x2 = g.right(2800);
    // Every rule spans from left(130) to right(2800), so each one follows both margins.
    const auto rule = [&](int y) { page.items << DrawItem::rule(QPoint(x1, y), QPoint(x2, y), rulePen); };

    rule(g.sy(600));
    addText(page,
            QStringLiteral("Prescriptions relatives au traitement de l'affection de longue durée reconnue "
                           "(liste ou hors liste)"),
            renewalFont, g.left(300), g.sy(670));
    rule(g.sy(800));

    // A negative index means there is no separator, and every memo line goes into the first zone.
    const qsizetype k = lastSeparatorIndex(in.memoLines);
    const qsizetype firstZoneEnd = k < 0 ? in.memoLines.size() : k;
    const int step = g.sy(70);
    for (qsizetype i = 0; i < firstZoneEnd; ++i)
        addText(page, in.memoLines.at(i), zoneFont, g.left(150), g.sy(900) + int(i) * step);
    if (k < 0)
        return;

    // The second zone's rules and title move down 70 units per first-zone line. With k = 3 the
    // rules fall at 1160 and 1340 and the title at 1230.
    const int kk = int(k);
    rule(g.sy(950 + 70 * kk));
    addText(page,
            QStringLiteral("Prescriptions  sans relation avec l'affection de longue durée reconnue "
                           "(liste ou hors liste)"),
            renewalFont, g.left(300), g.sy(1020 + 70 * kk));
    rule(g.sy(1130 + 70 * kk));
    // The separator line at index k is itself not printed.
    for (qsizetype i = k + 1; i < in.memoLines.size(); ++i) {
        // i is not restarted, so a second-zone line keeps its memo index in the step count.
        addText(page, in.memoLines.at(i), zoneFont, g.left(150), g.sy(1230) + int(i) * step);
        // Called only when the second zone holds a line. The page's flag keeps the mention to one
        // per page despite the loop.
        addAssociationMention(page, in.header, g);
    }
}

// 14-point bold italic.
constexpr FontSpec centDuplicataFont = {14, true, true, false};

// At 550 the 14-point mark's letters stand on the first rule (600, 10 pixels thick), which crosses the word.
// The mark keeps its place when its whole line, descent included, clears the rule, and otherwise rises just
// above it: its capitals then end a good millimetre over the rule.
int centDuplicataY(const Geometry &g, const TextMeasurer &measure)
{
    constexpr int clearance = 4;
    const int designed = g.sy(550);
    const double ruleTop = g.sy(600) - rulePen / 2.0;
    const double bottom = designed + measure.lineHeight(centDuplicataFont);
    if (bottom + clearance <= ruleTop)
        return designed;
    // Worked through at Intervalle 100: ruleTop is 595 and the default line height is 64.575. The
    // bottom, 614.6, misses 591, so y = floor(595 − 4 − 64.575) = 526.
    return int(std::floor(ruleTop - clearance - measure.lineHeight(centDuplicataFont)));
}

void addCentRenewal(Page &page, const PrintInputs &in)
{
    const Geometry &g = in.geometry;
    // Unlike addNormalRenewal, this uses left(1200), so the left margin applies.
    addText(page, in.renewalMention, renewalFont, g.left(1200), g.foot(3500));
}

} // namespace

// A 12-point line gives 12 × 300 / 72 × 1.107 = 55.35 pixels. centDuplicataY relies on this unless
// a measurer overrides it.
double TextMeasurer::lineHeight(const FontSpec &font) const
{
    // Ascent and descent of Times-like faces, about 1.1 em, at 300 dpi.
    return font.pointSize * 300.0 / 72.0 * 1.107;
}

// Each factory sets only the fields its kind uses; every other field keeps its default.
DrawItem DrawItem::textAt(QString text, FontSpec font, QPoint pos)
{
    DrawItem item;
    item.kind = Kind::Text;
    item.text = std::move(text);
    item.font = font;
    item.pos = pos;
    return item;
}

DrawItem DrawItem::barcode(QString text, BarcodePattern bars, QPoint pos, int moduleWidth, int height)
{
    DrawItem item;
    item.kind = Kind::Barcode;
    item.text = std::move(text);
    item.bars = std::move(bars);
    item.pos = pos;
    item.moduleWidth = moduleWidth;
    item.barHeight = height;
    return item;
}

DrawItem DrawItem::rule(QPoint from, QPoint to, int penWidth)
{
    DrawItem item;
    item.kind = Kind::Rule;
    item.pos = from;
    item.to = to;
    item.penWidth = penWidth;
    return item;
}

// The pointer points into items, so it stays valid only while the list is unchanged.
const DrawItem *Page::findText(const QString &text) const
{
    for (const DrawItem &item : items)
        if (item.kind == DrawItem::Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

// Collects Text items in insertion order. Barcode items are left out even though they carry text.
QStringList Page::texts() const
{
    QStringList out;
    for (const DrawItem &item : items)
        if (item.kind == DrawItem::Kind::Text)
            out << item.text;
    return out;
}

// Copies the margin settings as they are. Extreme values are bounded later, in pixels().
Geometry Geometry::from(const shell::MarginSettings &m)
{
    Geometry g;
    g.espacement = m.espacement;
    g.intervalle = m.intervalle;
    g.ml = m.gauche;
    g.mr = m.droite;
    g.mb = m.bas;
    return g;
}

int Geometry::sx(int x) const
{
    // Integer division truncates: 333 at 115 % is 38295 / 100 = 382.
    return pixels(qint64(x) * espacement / 100);
}

int Geometry::sy(int y) const
{
    return pixels(qint64(y) * intervalle / 100);
}

int Geometry::left(int x) const
{
    // With ml 30, left(200) at 100 % is 230.
    return pixels(qint64(sx(x)) + ml);
}

int Geometry::right(int x) const
{
    return pixels(qint64(sx(x)) - mr);
}

int Geometry::foot(int y) const
{
    // Four times the bottom margin: mb 15 lifts a line by 60 pixels.
    return pixels(qint64(sy(y)) - 4 * qint64(mb));
}

void addPageHeader(Page &page, const shell::HeaderSettings &header, const Geometry &g, const QDate &today,
                   const TextMeasurer &measure)
{
    // Built once; its lines are the default header lines that centring measures against.
    static const shell::HeaderSettings reference;
    for (const HeaderItem &item : headerItems) {
        const QString text = headerText(item.source, header, today);
        int x = item.anchor == Anchor::Left ? g.left(item.x) : g.right(item.x);
        if (item.centred) {
            const QString ref = headerText(item.source, reference, today);
            // A 400-pixel text against a 300-pixel default gives d = 50. Moving x left by 50 keeps
            // both texts' centres at the same point.
            const double d = measure.width(text, item.font) / 2 - measure.width(ref, item.font) / 2;
            // trunc rounds toward zero, so a shift of −12.7 becomes −12.
            x -= int(std::trunc(d));
        }
        addText(page, text, item.font, x, g.sy(item.y));
    }
    // Drawn only when the address is non-blank after trimming, at right(2100), just under the
    // telephone row.
    if (!header.email.trimmed().isEmpty())
        addText(page, QStringLiteral("E-mail : ") + header.email.trimmed(), emailFont, g.right(2100),
                g.sy(350));
    // Both numbers pass raw layout y values (100 and 230); addNumber scales them.
    addNumber(page, QStringLiteral("N° RPPS : "), header.rpps, g, 100);
    addNumber(page, QStringLiteral("N° AM : "), header.assuranceMaladie, g, 230);
}

QString associationMentionText()
{
    return QStringLiteral("Membre d'une association agréée par l'administration fiscale et acceptant à ce "
                          "titre le réglement des honoraires par chèque libellé à son nom");
}

void addAssociationMention(Page &page, const shell::HeaderSettings &header, const Geometry &g)
{
    // Skipped when aga is non-zero. The flag is set before drawing, so a later call on the same
    // page adds nothing.
    if (header.aga != 0 || page.hasAssociationMention)
        return;
    page.hasAssociationMention = true;
    addText(page, associationMentionText(), italic(8), g.sx(400), g.foot(3700));
}

// A non-renewable prescription returns a single page with no renewal mention.
QList<Page> layoutNormal(const PrintInputs &in, const TextMeasurer &measure)
{
    const Geometry &g = in.geometry;
    const bool renewable = !in.renewalMention.isEmpty();

    Page first;
    addPageHeader(first, in.header, g, in.today, measure);
    addNormalBody(first, in);
    addNormalLines(first, in);
    addAssociationMention(first, in.header, g);
    if (!renewable)
        return {first};
    addNormalRenewal(first, in);

    Page copy;
    addPageHeader(copy, in.header, g, in.today, measure);
    addNormalBody(copy, in);
    // The copy's mark is placed at fixed coordinates that do not pass through Geometry, in
    // 18-point bold italic.
    addText(copy, duplicata(), {18, true, true, false}, 1250, 1200);
    addNormalLines(copy, in);
    addNormalRenewal(copy, in);
    addAssociationMention(copy, in.header, g);
    return {first, copy};
}

// Always returns two pages. The copy also gets the association mention when renewable, besides any
// that addCentZones already added.
QList<Page> layoutCent(const PrintInputs &in, const TextMeasurer &measure)
{
    const Geometry &g = in.geometry;
    const bool renewable = !in.renewalMention.isEmpty();

    Page first;
    addPageHeader(first, in.header, g, in.today, measure);
    addCentPatient(first, in);
    addCentZones(first, in);
    if (renewable)
        addCentRenewal(first, in);

    Page copy;
    addPageHeader(copy, in.header, g, in.today, measure);
    addText(copy, duplicata(), centDuplicataFont, g.left(1250), centDuplicataY(g, measure));
    addCentPatient(copy, in);
    addCentZones(copy, in);
    if (renewable) {
        addCentRenewal(copy, in);
        addAssociationMention(copy, in.header, g);
    }
    return {first, copy};
}

Page layoutCertificate(const PrintInputs &in, const TextMeasurer &measure)
{
    const Geometry &g = in.geometry;
    const FontSpec font = regular(12);
    const int x = g.left(200);

    Page page;
    addPageHeader(page, in.header, g, in.today, measure);
    addText(page,
            QStringLiteral("Je soussigné ") + in.header.identifiant +
                QStringLiteral(" Déclare avoir examiné M(me)") + in.printedName(),
            font, x, g.sy(1300));
    addText(page, QStringLiteral(" et constaté ce qui suit:"), font, x, g.sy(1370));
    // Under the sentence that names the patient, before the findings.
    for (qsizetype i = 0; i < std::min<qsizetype>(in.patientMentions.size(), 2); ++i)
        addText(page, in.patientMentions.at(i), font, x + g.sx(100), g.sy(1440 + 70 * int(i)));
    const int step = g.sy(70);
    // Findings start at 1600 and step by sy(70).
    for (qsizetype i = 0; i < in.memoLines.size(); ++i)
        addText(page, in.memoLines.at(i), font, x, g.sy(1600) + int(i) * step);
    addText(page, QStringLiteral("Certificat fait à la demande de l'intéressé(e) et remis en main propre"),
            font, x, g.foot(3550));
    addText(page, QStringLiteral("pour faire valoir ce que de droit."), font, x, g.foot(3620));
    addAssociationMention(page, in.header, g);
    return page;
}

} // namespace praxo::prescriptions
