// What each printed page draws and where: ordinary form, two-zone form, certificate, header and geometry.
#include "prescriptions/PageFit.h"
#include "prescriptions/PrintFonts.h"
#include "prescriptions/PrintLayout.h"

#include <QTest>

using namespace praxo;
using namespace praxo::prescriptions;
using namespace Qt::StringLiterals;

namespace {

// A width that any test can work out by hand: 1.5 pixels per character and point; lines 4.5 pixels high
// per point.
class CountingMeasurer final : public TextMeasurer
{
public:
    // Width grows linearly with both length and size; for example "PARIS" at 10 points is 1.5 * 5
    // * 10 = 75 pixels, so a shift of half a width difference can be checked with mental
    // arithmetic.
    double width(const QString &text, const FontSpec &font) const override
    {
        return 1.5 * double(text.size()) * font.pointSize;
    }
    double lineHeight(const FontSpec &font) const override { return 4.5 * font.pointSize; }
};

// One shared measurer is passed to every layout call, so every expected coordinate comes from the
// formulas above rather than from installed fonts.
const CountingMeasurer measure;

// Default margins are in the order left, right, bottom, spacing, interval (see geometry()), so {0,
// 0, 0, 100, 100} means no margins at unit scale; the name and date are fixed so tests can look
// them up as literal strings.
PrintInputs inputs(QStringList lines, QString renewal = {}, shell::MarginSettings m = {0, 0, 0, 100, 100})
{
    PrintInputs in;
    in.memoLines = std::move(lines);
    in.renewalMention = std::move(renewal);
    in.nomPrenom = u"MARTIN Élise"_s;
    in.geometry = Geometry::from(m);
    in.today = QDate(2024, 3, 12);
    return in;
}

// A missing text logs every drawn text and returns (-1, -1), so the following QCOMPARE fails with
// a readable mismatch instead of dereferencing a null item.
QPoint at(const Page &page, const QString &text)
{
    const DrawItem *item = page.findText(text);
    if (!item) {
        qWarning() << "not drawn:" << text << page.texts();
        return QPoint(-1, -1);
    }
    return item->pos;
}

// Rules keep their drawing order, which tests rely on when they index them as first rule, zone
// rule and so on.
QList<DrawItem> rules(const Page &page)
{
    QList<DrawItem> out;
    for (const DrawItem &item : page.items)
        if (item.kind == DrawItem::Kind::Rule)
            out << item;
    return out;
}

// Counts only items whose text matches exactly, so a string that merely contains the text is not
// counted.
int count(const Page &page, const QString &text)
{
    return int(page.texts().count(text));
}

// Zone headings are compared as whole strings, so every character here, spaces included, must
// match what layoutCent draws.
const QString zone1 =
    u"Prescriptions relatives au traitement de l'affection de longue durée reconnue (liste ou hors liste)"_s;
const QString zone2 =
    u"Prescriptions  sans relation avec l'affection de longue durée reconnue (liste ou hors liste)"_s;

} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows that the slot of the same
// name reads with QFETCH or QTEST.
class TestPrintLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normal_positionsAtUnitScale();
    void normal_pages_data();
    void normal_pages();
    void normal_separatorIsAnOrdinaryLine();
    void geometry_data();
    void geometry();
    void header_defaultLinesLandOnTheirColumn();
    void header_widerTextStartsFurtherLeft();
    void header_realFontsCentreTheSameWay();
    void association_onlyWithAga0();
    void cent_withoutSeparator();
    void cent_separatorLastLine();
    void cent_twoSeparators_splitAtTheLast();
    void cent_renewal();
    void cent_scaledWithMargins();
    void certificate_positionsAndText();
    void certificate_emptyMemo();
    void patientMentions_underTheNameOnEachForm();
    void fit_designFrameOntoTheSheet_data();
    void fit_designFrameOntoTheSheet();
    void fit_itemsOffTheSheet_data();
    void fit_itemsOffTheSheet();
};

// At unit scale with no margins the memo starts at y 1400 and steps 60 pixels per line, so l3 sits
// at 1400 + 3 * 60 = 1580.
void TestPrintLayout::normal_positionsAtUnitScale()
{
    const auto pages = layoutNormal(
        inputs({u"l0"_s, u"l1"_s, u"l2"_s, u"l3"_s}, u"Ordonnance à renouveler: 2 fois"_s), measure);
    const Page &p = pages.first();
    QCOMPARE(at(p, u"l0"_s), QPoint(200, 1400));
    QCOMPARE(at(p, u"l3"_s), QPoint(200, 1580));
    QCOMPARE(at(p, u"MARTIN Élise"_s), QPoint(1250, 1000));
    QCOMPARE(p.findText(u"MARTIN Élise"_s)->font, (FontSpec{10, true, false, true}));
    QCOMPARE(p.findText(u"l3"_s)->font, (FontSpec{12, false, false, false}));
    QCOMPARE(at(p, u"Ordonnance à renouveler: 2 fois"_s), QPoint(1200, 3500));
    QCOMPARE(p.findText(u"Ordonnance à renouveler: 2 fois"_s)->font, (FontSpec{10, true, false, false}));
    QCOMPARE(at(p, associationMentionText()), QPoint(400, 3700));
    QCOMPARE(p.findText(associationMentionText())->font, (FontSpec{8, false, true, false}));
    QCOMPARE(at(p, u"Le: 12/03/2024"_s), QPoint(2100, 400));
    QCOMPARE(at(p, u" GENERALISTE "_s), QPoint(175, 350));
}

// Only a non-empty renewal mention adds the second, duplicate page to the ordinary form.
void TestPrintLayout::normal_pages_data()
{
    QTest::addColumn<QString>("renewal");
    QTest::addColumn<int>("pages");
    QTest::newRow("not renewable") << QString() << 1;
    QTest::newRow("renewable") << u"Ordonnance à renouveler: 1 fois"_s << 2;
}

// Non-zero margins and scales show that the duplicate matches its original whatever the geometry,
// while the DUPLICATA mark itself does not move.
void TestPrintLayout::normal_pages()
{
    QFETCH(QString, renewal);
    QFETCH(int, pages);
    const shell::MarginSettings m{150, 150, 50, 120, 110};
    const auto out = layoutNormal(inputs({u"a"_s, u"b"_s}, renewal, m), measure);
    QCOMPARE(out.size(), pages);
    QCOMPARE(count(out.first(), u"DUPLICATA"_s), 0);
    if (pages == 1) {
        // With no renewal, the search for "Ordonnance" confirms that no renewal text of any kind
        // was drawn.
        QVERIFY(!out.first().findText(renewal.isEmpty() ? u"Ordonnance"_s : renewal));
        return;
    }
    const Page &copy = out.at(1);
    // The duplicate's mark stands at a fixed printer pixel, whatever the scales and margins.
    QCOMPARE(at(copy, u"DUPLICATA"_s), QPoint(1250, 1200));
    QCOMPARE(copy.findText(u"DUPLICATA"_s)->font, (FontSpec{18, true, true, false}));
    // Each body text must sit at exactly the same point on the copy as on the original; only the
    // mark is added.
    for (const QString &t : {u"MARTIN Élise"_s, u"a"_s, u"b"_s, renewal, associationMentionText()})
        QCOMPARE(at(copy, t), at(out.first(), t));
    QCOMPARE(copy.texts().first(), out.first().texts().first()); // the header comes first
}

// In the ordinary form the separator takes no special handling: it is line index 1 at 1400 + 60,
// and b follows at 1520.
void TestPrintLayout::normal_separatorIsAnOrdinaryLine()
{
    const auto out = layoutNormal(inputs({u"a"_s, u"<non 100%>"_s, u"b"_s}), measure);
    QCOMPARE(at(out.first(), u"<non 100%>"_s), QPoint(200, 1460));
    QCOMPARE(at(out.first(), u"b"_s), QPoint(200, 1520));
}

// Spacing scales x and interval scales y (100 is unit), the left margin shifts left-anchored items
// right, the right margin shifts the right-anchored telephone left, and the bottom margin raises
// the lower mentions by four times its value (50 gives 200, 100 gives 400).
void TestPrintLayout::geometry_data()
{
    QTest::addColumn<int>("espacement");
    QTest::addColumn<int>("intervalle");
    QTest::addColumn<int>("ml");
    QTest::addColumn<int>("mr");
    QTest::addColumn<int>("mb");
    QTest::addColumn<QPoint>("name");
    QTest::addColumn<QPoint>("line3");
    QTest::addColumn<QPoint>("renewal");
    QTest::addColumn<QPoint>("telephone");
    QTest::addColumn<QPoint>("association");

    QTest::newRow("unit") << 100 << 100 << 0 << 0 << 0 << QPoint(1250, 1000) << QPoint(200, 1580)
                          << QPoint(1200, 3500) << QPoint(2100, 300) << QPoint(400, 3700);
    // Doubling the spacing doubles every x coordinate and leaves every y unchanged.
    QTest::newRow("spacing 200") << 200 << 100 << 0 << 0 << 0 << QPoint(2500, 1000) << QPoint(400, 1580)
                                 << QPoint(2400, 3500) << QPoint(4200, 300) << QPoint(800, 3700);
    // The centred name and the renewal x do not move with the margins, but the memo line moves
    // from 200 to 350 and the telephone from 2100 to 1950.
    QTest::newRow("defaults") << 100 << 100 << 150 << 150 << 50 << QPoint(1250, 1000) << QPoint(350, 1580)
                              << QPoint(1200, 3300) << QPoint(1950, 300) << QPoint(400, 3500);
    // trunc(1400 * 1.15) + 3 * trunc(60 * 1.15) = 1610 + 3 * 69; trunc(200 * 1.33) = 266
    QTest::newRow("fractions truncate")
        << 133 << 115 << 50 << 100 << 100 << QPoint(1662, 1150) << QPoint(316, 1817) << QPoint(1596, 3625)
        << QPoint(2693, 345) << QPoint(532, 3855);
}

// The telephone is looked up through the default header settings, so these rows follow whatever
// text that default holds.
void TestPrintLayout::geometry()
{
    QFETCH(int, espacement);
    QFETCH(int, intervalle);
    QFETCH(int, ml);
    QFETCH(int, mr);
    QFETCH(int, mb);
    const shell::MarginSettings m{ml, mr, mb, espacement, intervalle};
    const auto pages =
        layoutNormal(inputs({u"l0"_s, u"l1"_s, u"l2"_s, u"l3"_s}, u"renouveler"_s, m), measure);
    const Page &p = pages.first();
    QTEST(at(p, u"MARTIN Élise"_s), "name");
    QTEST(at(p, u"l3"_s), "line3");
    QTEST(at(p, u"renouveler"_s), "renewal");
    QTEST(at(p, shell::HeaderSettings().telephone), "telephone");
    QTEST(at(p, associationMentionText()), "association");
}

// With a left margin of 100 and a right margin of 60, left-column lines move right by 100 (130 to
// 230) and right-column lines move left by 60 (1900 to 1840).
void TestPrintLayout::header_defaultLinesLandOnTheirColumn()
{
    Page page;
    const shell::MarginSettings m{100, 60, 0, 100, 100};
    addPageHeader(page, shell::HeaderSettings(), Geometry::from(m), QDate(2024, 3, 12), measure);
    const shell::HeaderSettings h;
    const QList<std::pair<QString, QPoint>> expected = {
        {h.identifiant, {230, 100}},        {h.ville, {1840, 100}},   {h.diplome, {300, 200}},
        {h.residence, {1890, 200}},         {h.securite, {335, 300}}, {h.telephone, {2040, 300}},
        {u"Le: 12/03/2024"_s, {2040, 400}}, {h.libre1, {370, 480}},   {h.libre2, {305, 520}},
    };
    for (const auto &[text, pos] : expected)
        QCOMPARE(at(page, text), pos);
    // The two underscore rules are items 4 and 9; these absolute indices, together with the item
    // count of 16, pin down the header's drawing order.
    QCOMPARE(count(page, u"_____"_s), 2);
    QCOMPARE(page.items.at(4).pos, QPoint(450, 240));
    QCOMPARE(page.items.at(9).pos, QPoint(450, 400));
    // The numbers: each symbol ends, quiet zone included, where the rules end; its number under it.
    QCOMPARE(page.items.size(), 16);
    const DrawItem &rpps = page.items.at(12);
    QCOMPARE(rpps.kind, DrawItem::Kind::Barcode);
    QCOMPARE(rpps.text, h.rpps);
    // The RPPS barcode is anchored at its right end: its position plus its modules and quiet zone
    // times the module width lands on 2800 - 60, the right end of the rules.
    QCOMPARE(rpps.pos.x() + (rpps.bars.modules + barcodeQuietZone) * rpps.moduleWidth, 2800 - 60);
    QCOMPARE(rpps.pos.y(), 100);
    // Each number is printed below its symbol, 4 pixels under the bar height, starting at the
    // barcode's x.
    QCOMPARE(at(page, u"N° RPPS : "_s + h.rpps), QPoint(rpps.pos.x(), 100 + rpps.barHeight + 4));
    const DrawItem &am = page.items.at(14);
    QCOMPARE(am.kind, DrawItem::Kind::Barcode);
    QCOMPARE(am.text, h.assuranceMaladie);
    QCOMPARE(am.pos.y(), 230);
    QCOMPARE(at(page, u"N° AM : "_s + h.assuranceMaladie), QPoint(am.pos.x(), 230 + am.barHeight + 4));
    // No e-mail line unless one is given.
    QVERIFY(!page.texts().join(u"|"_s).contains(u"E-mail"_s));
}

// Geometry() gives no margins here, so the unmodified identifiant would centre from 130 and ville
// from 1900.
void TestPrintLayout::header_widerTextStartsFurtherLeft()
{
    shell::HeaderSettings h;
    h.identifiant = h.identifiant + u"-MARTIN"_s; // 7 characters more at 12 points: 126 pixels wider
    h.ville = u"PARIS"_s;                         // 6 characters fewer at 10 points: 90 pixels narrower
    h.libre2.clear();
    Page page;
    addPageHeader(page, h, Geometry(), QDate(2024, 3, 12), measure);
    // Centring shifts by half the width difference: adding 126 pixels moves the start 63 to the
    // left.
    QCOMPARE(at(page, h.identifiant), QPoint(130 - 63, 100));
    // Removing 90 pixels moves the start 45 to the right of 1900.
    QCOMPARE(at(page, u"PARIS"_s), QPoint(1900 + 45, 100));
    // An odd half-difference truncates toward zero: 1 character less at 7 points is 10.5 pixels.
    h.diplome.chop(1);
    Page odd;
    addPageHeader(odd, h, Geometry(), QDate(2024, 3, 12), measure);
    // Half of 10.5 is 5.25, which truncates to 5, giving 205.
    QCOMPARE(at(odd, h.diplome), QPoint(200 + 5, 200));
    // An empty line draws nothing visible; the lines below keep their places.
    QCOMPARE(page.items.at(11).text, QString());
    // libre1 is at 270 here rather than 370 because this page has no left margin.
    QCOMPARE(at(page, h.libre1), QPoint(270, 480));
}

// The same centring formula is checked with real font metrics: the shift is the truncated half
// difference of the two measured widths.
void TestPrintLayout::header_realFontsCentreTheSameWay()
{
    const FontMetricsMeasurer real;
    shell::HeaderSettings h;
    const double wide = real.width(h.identifiant + u" et associés"_s, {12, true, false, false});
    const double base = real.width(h.identifiant, {12, true, false, false});
    QVERIFY(wide > base);
    h.identifiant += u" et associés"_s;
    Page page;
    addPageHeader(page, h, Geometry(), QDate(2024, 3, 12), real);
    QCOMPARE(at(page, h.identifiant).x(), 130 - int(std::trunc(wide / 2 - base / 2)));
    // At 300 dpi a 12 point font is 50 pixels: a name of 19 letters is a few hundred pixels wide.
    QVERIFY(base > 300 && base < 700);
}

// With aga set to 1, no page of any form carries the association mention; with aga set to 0, every
// page carries it exactly once. The input includes a separator followed by a line and a renewal so
// that the two-zone form draws both zones.
void TestPrintLayout::association_onlyWithAga0()
{
    PrintInputs in = inputs({u"a"_s, u"<non 100%>"_s, u"b"_s}, u"renouveler"_s);
    in.header.aga = 1;
    QList<Page> all = layoutNormal(in, measure) + layoutCent(in, measure);
    // layoutCertificate returns a single Page, so it is appended rather than concatenated.
    all << layoutCertificate(in, measure);
    for (const Page &p : all)
        QCOMPARE(count(p, associationMentionText()), 0);
    in.header.aga = 0;
    all = layoutNormal(in, measure) + layoutCent(in, measure);
    all << layoutCertificate(in, measure);
    for (const Page &p : all)
        QCOMPARE(count(p, associationMentionText()), 1);
}

// The two-zone form yields an original and a duplicate even without a renewal mention, unlike the
// ordinary form.
void TestPrintLayout::cent_withoutSeparator()
{
    const auto pages = layoutCent(inputs({u"l0"_s, u"l1"_s}), measure);
    QCOMPARE(pages.size(), 2);
    const Page &p = pages.first();
    // Memo lines in this form start at y 900 and step 70, with the zone heading between the two
    // rules at 600 and 800.
    QCOMPARE(at(p, zone1), QPoint(300, 670));
    QCOMPARE(p.findText(zone1)->font, (FontSpec{10, true, false, false}));
    QCOMPARE(at(p, u"l0"_s), QPoint(150, 900));
    QCOMPARE(at(p, u"l1"_s), QPoint(150, 970));
    QCOMPARE(p.findText(u"l1"_s)->font, (FontSpec{10, false, false, false}));
    QVERIFY(!p.findText(zone2));
    QCOMPARE(at(p, u"MARTIN Élise"_s), QPoint(1950, 455)); // in the header's corner, under the date
    QCOMPARE(count(p, associationMentionText()), 0);
    const auto r = rules(p);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).pos, QPoint(130, 600));
    QCOMPARE(r.at(0).to, QPoint(2800, 600));
    QCOMPARE(r.at(0).penWidth, 10);
    QCOMPARE(r.at(1).pos, QPoint(130, 800));

    const Page &copy = pages.at(1);
    // At 550 its 63-pixel line would run into the first rule (595 to 605): it rises to end 4 pixels above.
    QCOMPARE(at(copy, u"DUPLICATA"_s), QPoint(1250, 595 - 4 - 63));
    QCOMPARE(copy.findText(u"DUPLICATA"_s)->font, (FontSpec{14, true, true, false}));
    QCOMPARE(at(copy, u"l1"_s), QPoint(150, 970));
    QCOMPARE(rules(copy).size(), 2);
    QCOMPARE(count(copy, associationMentionText()), 0);
}

// A trailing separator is not drawn, but it still opens a second zone with no lines; that zone's
// heading and rules move down by 70 for each of the two first-zone lines (140).
void TestPrintLayout::cent_separatorLastLine()
{
    const auto pages = layoutCent(inputs({u"l0"_s, u"l1"_s, u"<non 100%>"_s}), measure);
    for (const Page &p : pages) {
        QCOMPARE(at(p, zone1), QPoint(300, 670));
        QCOMPARE(at(p, zone2), QPoint(300, 1020 + 140));
        const auto r = rules(p);
        QCOMPARE(r.size(), 4);
        QCOMPARE(r.at(2).pos, QPoint(130, 950 + 140));
        QCOMPARE(r.at(3).pos, QPoint(130, 1130 + 140));
        QCOMPARE(count(p, u"<non 100%>"_s), 0);
        QCOMPARE(count(p, associationMentionText()), 0);
    }
}

// Only the last separator splits the memo: the first one is drawn as line index 1, and three
// first-zone lines push the second zone down by 210.
void TestPrintLayout::cent_twoSeparators_splitAtTheLast()
{
    const QStringList lines{u"l0"_s, u"<non 100%>"_s, u"l2"_s, u"<non 100%>"_s, u"l4"_s, u"l5"_s};
    const auto pages = layoutCent(inputs(lines), measure);
    for (const Page &p : pages) {
        QCOMPARE(at(p, u"<non 100%>"_s), QPoint(150, 970)); // the first is a line of the first zone
        QCOMPARE(count(p, u"<non 100%>"_s), 1);
        QCOMPARE(at(p, u"l2"_s), QPoint(150, 1040));
        QCOMPARE(rules(p).at(2).pos.y(), 950 + 210);
        QCOMPARE(at(p, zone2), QPoint(300, 1020 + 210));
        QCOMPARE(rules(p).at(3).pos.y(), 1130 + 210);
        // The second zone keeps each line's index in the whole memo.
        QCOMPARE(at(p, u"l4"_s), QPoint(150, 1230 + 4 * 70));
        QCOMPARE(at(p, u"l5"_s), QPoint(150, 1230 + 5 * 70));
        QCOMPARE(count(p, associationMentionText()), 1);
        QCOMPARE(at(p, associationMentionText()), QPoint(400, 3700));
    }
}

// The renewal mention moves with the left margin here (1200 + 150), and the bottom margin of 50
// raises it by 200. The association mention appears only on the duplicate.
void TestPrintLayout::cent_renewal()
{
    const shell::MarginSettings m{150, 150, 50, 100, 100};
    const auto pages = layoutCent(inputs({u"l0"_s}, u"Ordonnance à renouveler: 1 fois"_s, m), measure);
    // Unlike the ordinary form, the renewal mention takes the left margin here.
    QCOMPARE(at(pages.at(0), u"Ordonnance à renouveler: 1 fois"_s), QPoint(1350, 3300));
    QCOMPARE(count(pages.at(0), associationMentionText()), 0);
    QCOMPARE(at(pages.at(1), u"Ordonnance à renouveler: 1 fois"_s), QPoint(1350, 3300));
    QCOMPARE(count(pages.at(1), associationMentionText()), 1);
}

// Spacing of 110 and interval of 150 give scales of 1.1 and 1.5, each truncated: the rule runs
// from trunc(130 * 1.1) + 100 to trunc(2800 * 1.1) - 200 at trunc(600 * 1.5).
void TestPrintLayout::cent_scaledWithMargins()
{
    const shell::MarginSettings m{100, 200, 0, 110, 150};
    const auto pages = layoutCent(inputs({u"l0"_s, u"<non 100%>"_s, u"l2"_s}), measure);
    Q_UNUSED(pages);
    const auto scaled = layoutCent(inputs({u"l0"_s, u"<non 100%>"_s, u"l2"_s}, {}, m), measure);
    const Page &p = scaled.first();
    QCOMPARE(rules(p).at(0).pos, QPoint(143 + 100, 900));
    QCOMPARE(rules(p).at(0).to, QPoint(3080 - 200, 900));
    QCOMPARE(rules(p).at(2).pos.y(), 1530); // trunc(1020 * 1.5)
    // x is trunc(150 * 1.1) + 100, and y is trunc(1230 * 1.5) plus two lines of trunc(70 * 1.5) =
    // 105.
    QCOMPARE(at(p, u"l2"_s), QPoint(165 + 100, 1845 + 2 * 105));
    // Clear of the rule at 900 once the line spacing has opened the gap: the mark keeps its place.
    QCOMPARE(at(scaled.at(1), u"DUPLICATA"_s), QPoint(1375 + 100, 825));
}

// The opening sentence joins the header's doctor name with the patient name, and the memo starts
// at 1600 with a 70-pixel step. An empty memo line keeps its slot, so Fin falls at 1600 + 2 * 70.
void TestPrintLayout::certificate_positionsAndText()
{
    PrintInputs in = inputs({u"Certifie que l'état de santé"_s, QString(), u"Fin"_s});
    const Page p = layoutCertificate(in, measure);
    const QString opening = u"Je soussigné Docteur Jean DUPONT Déclare avoir examiné M(me)MARTIN Élise"_s;
    QCOMPARE(at(p, opening), QPoint(200, 1300));
    QCOMPARE(at(p, u" et constaté ce qui suit:"_s), QPoint(200, 1370));
    QCOMPARE(at(p, u"Certifie que l'état de santé"_s), QPoint(200, 1600));
    QCOMPARE(at(p, u"Fin"_s), QPoint(200, 1740));
    QCOMPARE(at(p, u"Certificat fait à la demande de l'intéressé(e) et remis en main propre"_s),
             QPoint(200, 3550));
    QCOMPARE(at(p, u"pour faire valoir ce que de droit."_s), QPoint(200, 3620));
    // Items 16 to 21 are the opening, memo and closing lines, all drawn in the plain 12 point
    // font.
    for (const DrawItem &item : p.items.mid(16, 6))
        QCOMPARE(item.font, (FontSpec{12, false, false, false}));

    const shell::MarginSettings m{150, 150, 50, 100, 120};
    in.geometry = Geometry::from(m);
    const Page moved = layoutCertificate(in, measure);
    // An interval of 120 scales y by 1.2: 1600 becomes 1920 and the step becomes 84, while the
    // left margin adds 150 to x.
    QCOMPARE(at(moved, u"Fin"_s), QPoint(350, 1920 + 2 * 84));
    // The closing line scales to trunc(3620 * 1.2) = 4344 and rises by four times the bottom
    // margin of 50.
    QCOMPARE(at(moved, u"pour faire valoir ce que de droit."_s), QPoint(350, 4344 - 200));
}

void TestPrintLayout::certificate_emptyMemo()
{
    // Past the first 14 texts, the page holds only the fixed opening and closing sentences
    // followed by the association mention; an empty memo draws no lines.
    const Page p = layoutCertificate(inputs({}), measure);
    const QStringList texts = p.texts().mid(14);
    QCOMPARE(texts,
             (QStringList{u"Je soussigné Docteur Jean DUPONT Déclare avoir examiné M(me)MARTIN Élise"_s,
                          u" et constaté ce qui suit:"_s,
                          u"Certificat fait à la demande de l'intéressé(e) et remis en main propre"_s,
                          u"pour faire valoir ce que de droit."_s, associationMentionText()}));
}

// The rows cover a whole-sheet printable area, an even inset of 50 pixels, and an uneven inset
// with a deep bottom edge.
void TestPrintLayout::fit_designFrameOntoTheSheet_data()
{
    QTest::addColumn<QRectF>("printable");
    const QRectF a4 = Sheet::a4().printable;
    QTest::newRow("PDF: the whole sheet") << a4;
    // A desk laser printer: a sixth of an inch all round.
    QTest::newRow("laser printer") << a4.adjusted(50, 50, -50, -50);
    QTest::newRow("ink-jet printer, wide foot") << a4.adjusted(40, 35, -40, -150);
}

void TestPrintLayout::fit_designFrameOntoTheSheet()
{
    QFETCH(QRectF, printable);
    // The sheet is A4 at 300 dpi, and only the printable rectangle varies between rows.
    const Sheet sheet{QSizeF(2480, 3508), printable};
    const PageFit fit = PageFit::onto(sheet);
    const QRectF frame = fit.map(designFrame());
    // Uniform: the frame keeps its proportions, fills the space it is given one way, and is centred.
    QVERIFY(qFuzzyCompare(frame.width() / frame.height(), designFrame().width() / designFrame().height()));
    const double m = millimetres(5);
    // The expected target is the printable area clipped to the sheet less 5 mm on every side; the
    // mapped frame must match it in one dimension and share its centre.
    const QRectF target = printable.intersected(QRectF(0, 0, 2480, 3508).adjusted(m, m, -m, -m));
    QVERIFY(qAbs(frame.width() - target.width()) < 0.01 || qAbs(frame.height() - target.height()) < 0.01);
    QVERIFY(qAbs(frame.center().x() - target.center().x()) < 0.01);
    QVERIFY(qAbs(frame.center().y() - target.center().y()) < 0.01);
    QVERIFY(sheet.safeArea().contains(frame));
    QVERIFY(fit.scale < 1); // the design is larger than an A4 sheet at 300 dpi
    const QTransform t = fit.transform();
    // The transform must map points exactly as map() does, so either may be used for drawing.
    QCOMPARE(t.map(QPointF(1250, 1000)), fit.map(QPointF(1250, 1000)));
}

// Edge -1 means the item must not be reported; any other value is the SheetEdge expected for it.
void TestPrintLayout::fit_itemsOffTheSheet_data()
{
    QTest::addColumn<DrawItem>("item");
    QTest::addColumn<int>("edge"); // -1: on the sheet
    const FontSpec f12{12, false, false, false};
    QTest::newRow("inside") << DrawItem::textAt(u"ligne"_s, f12, {200, 1400}) << -1;
    QTest::newRow("frame corner") << DrawItem::rule({130, 100}, {2800, 100}, 10) << -1;
    QTest::newRow("left of the frame")
        << DrawItem::textAt(u"ligne"_s, f12, {-300, 1400}) << int(SheetEdge::Left);
    QTest::newRow("above the frame") << DrawItem::textAt(u"ligne"_s, f12, {200, -200}) << int(SheetEdge::Top);
    QTest::newRow("rule past the right")
        << DrawItem::rule({130, 600}, {3200, 600}, 10) << int(SheetEdge::Right);
    // 400 characters at 12 points measure 1.5 * 400 * 12 = 7200 pixels, far past the right edge
    // even though the item starts inside.
    QTest::newRow("too long a line") << DrawItem::textAt(QString(400, u'x'), f12, {200, 1400})
                                     << int(SheetEdge::Right);
    QTest::newRow("below the frame") << DrawItem::textAt(u"pied"_s, f12, {200, 3900})
                                     << int(SheetEdge::Bottom);
    // Text with nothing to draw is never reported, wherever it is placed.
    QTest::newRow("empty text anywhere") << DrawItem::textAt(QString(), f12, {9000, 9000}) << -1;
}

// An item that falls off the sheet must be reported exactly once, with its edge and its text.
void TestPrintLayout::fit_itemsOffTheSheet()
{
    QFETCH(DrawItem, item);
    QFETCH(int, edge);
    Page page;
    page.items << item;
    const auto off = itemsOffSheet(page, Sheet::a4(), measure);
    if (edge < 0) {
        QVERIFY(off.isEmpty());
        return;
    }
    QCOMPARE(off.size(), 1);
    QCOMPARE(int(off.first().edge), edge);
    QCOMPARE(off.first().text, item.text);
}

// Patient mentions follow the name in every form and use a plain 10 point font; on the ordinary
// form the second one sits one 45-pixel line below the first.
void TestPrintLayout::patientMentions_underTheNameOnEachForm()
{
    PrintInputs in = inputs({u"l0"_s});
    in.patientMentions = {u"Homme, né le 12/03/1948, 76 ans"_s, u"Poids : 72 kg"_s};
    const Page normal = layoutNormal(in, measure).first();
    QCOMPARE(at(normal, u"MARTIN Élise"_s), QPoint(1250, 1000));
    QCOMPARE(at(normal, in.patientMentions.at(0)), QPoint(1250, 1050));
    QCOMPARE(at(normal, in.patientMentions.at(1)), QPoint(1250, 1095));
    QCOMPARE(normal.findText(in.patientMentions.at(0))->font, (FontSpec{10, false, false, false}));

    for (const Page &cent : layoutCent(in, measure)) {
        QCOMPARE(at(cent, u"MARTIN Élise"_s), QPoint(1950, 455));
        QCOMPARE(at(cent, in.patientMentions.at(0)), QPoint(1950, 500));
        QCOMPARE(at(cent, in.patientMentions.at(1)), QPoint(1950, 541));
        // Above the first rule, line height included.
        QVERIFY(541 + measure.lineHeight(cent.findText(in.patientMentions.at(1))->font) < 600 - 5);
    }

    const Page certificate = layoutCertificate(in, measure);
    // On the certificate the mentions step 70 pixels and leave the memo's first line at 1600.
    QCOMPARE(at(certificate, in.patientMentions.at(0)), QPoint(300, 1440));
    QCOMPARE(at(certificate, in.patientMentions.at(1)), QPoint(300, 1510));
    QCOMPARE(at(certificate, u"l0"_s), QPoint(200, 1600));
}

// QTEST_MAIN provides main() and runs every slot; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
