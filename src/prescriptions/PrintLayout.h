// The printed pages as data: what each page draws, where, in which font, computed from the memo and settings.
#pragma once

#include "Barcode.h"
#include "shell/Settings.h"

#include <QDate>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace praxo::prescriptions {

// Every printed text is Times New Roman; only size and style vary.
struct FontSpec
{
    int pointSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

struct DrawItem
{
    enum class Kind { Text, Rule, Barcode };
    Kind kind = Kind::Text;
    QString text;     // Text; Barcode: what the symbol encodes
    FontSpec font;    // Text
    QPoint pos;       // Text: top-left corner of the text; Rule: start; Barcode: top-left corner of the bars
    QPoint to;        // Rule: end
    int penWidth = 0; // Rule
    BarcodePattern bars; // Barcode
    int moduleWidth = 0; // Barcode, in layout pixels
    int barHeight = 0;   // Barcode, in layout pixels

    static DrawItem textAt(QString text, FontSpec font, QPoint pos);
    static DrawItem rule(QPoint from, QPoint to, int penWidth);
    static DrawItem barcode(QString text, BarcodePattern bars, QPoint pos, int moduleWidth, int height);
};

struct Page
{
    QList<DrawItem> items;
    bool hasAssociationMention = false;

    // The first text item equal to the text, or nullptr.
    const DrawItem *findText(const QString &text) const;
    QStringList texts() const;
};

// Printer pixels from layout numbers: scaled by Xf = Espacement / 100 and Yf = Intervalle / 100, truncated,
// then shifted by the margins. The products are exact (in integers): 1400 at 115 % is 1610, where binary
// floating point would give 1609.
struct Geometry
{
    int espacement = 100;
    int intervalle = 100;
    int ml = 0; // left margin
    int mr = 0; // right margin
    int mb = 0; // bottom margin

    static Geometry from(const shell::MarginSettings &margins);

    int sx(int x) const; // scaled, no margin
    int sy(int y) const; // scaled, no margin
    int left(int x) const;
    int right(int x) const;
    int foot(int y) const;
};

// Width of a text in printer pixels (300 dpi) in the given font.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const QString &text, const FontSpec &font) const = 0;
    // Height of a line of text (ascent and descent) in printer pixels; by default that of a usual serif face.
    virtual double lineHeight(const FontSpec &font) const;
};

struct PrintInputs
{
    QStringList memoLines;
    QString renewalMention;
    QString nomPrenom;           // the sort name: archive, PDF file names
    QString nameOnPage;          // printed; the sort name when empty
    QStringList patientMentions; // under the name: sex, birth date and age, recent measures
    shell::HeaderSettings header;
    Geometry geometry;
    QDate today;

    QString printedName() const { return nameOnPage.isEmpty() ? nomPrenom : nameOnPage; }
};

// The doctor's header, drawn first on every page. Centred lines are placed against the built-in
// default of their header line, so an unchanged line lands exactly on its column. The e-mail line goes
// under the telephone; the RPPS and health insurance numbers, each as a Code 128 symbol over its number in
// text, stand in the right-hand corner, where pharmacies and the health insurance scan them.
void addPageHeader(Page &page, const shell::HeaderSettings &header, const Geometry &g, const QDate &today,
                   const TextMeasurer &measure);

// The approved-association notice, when "Aga" is 0. A page carries it at most once: every later
// request would draw the same text at the same place.
void addAssociationMention(Page &page, const shell::HeaderSettings &header, const Geometry &g);

QString associationMentionText();

// "Normal": one page, a second marked "DUPLICATA" when the prescription is renewable.
QList<Page> layoutNormal(const PrintInputs &in, const TextMeasurer &measure);
// "100%": the two-zone form, always an original and a "DUPLICATA".
QList<Page> layoutCent(const PrintInputs &in, const TextMeasurer &measure);
// "Certif.": one page.
Page layoutCertificate(const PrintInputs &in, const TextMeasurer &measure);

} // namespace praxo::prescriptions
