// Reads a PDF back with `pdftotext -bbox`: the words of each page with their boxes in 300-dpi printer pixels.
#pragma once

#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace praxo::test {

// One word of pdftotext's output and its box on the page.
struct PdfWord
{
    QString text;
    QRectF box; // printer pixels at 300 dpi
};

// Sizes and boxes are converted from PDF points to 300-dpi pixels when the page is read.
struct PdfPage
{
    QSizeF size; // printer pixels
    QList<PdfWord> words;

    // Top-left corner of the first run of words that spell the line (words split on spaces).
    std::optional<QPointF> find(const QString &line) const
    {
        // Empty parts are skipped, so several spaces in the line act as one.
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The bound keeps the whole run of parts inside the word list.
        for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
            bool all = true;
            for (qsizetype j = 0; j < parts.size() && all; ++j) {
                const PdfWord &w = words.at(i + j);
                // A word matches when its text is equal and its top lies within 2 pixels of the
                // first word's top, that is about 0.17 mm at 300 dpi, so the run has to stay on
                // one printed line.
                all = w.text == parts.at(j) && qAbs(w.box.top() - words.at(i).box.top()) < 2;
            }
            if (all)
                return words.at(i).box.topLeft();
        }
        return std::nullopt;
    }
    // The page's words joined by single spaces, in pdftotext's order.
    QString text() const
    {
        QStringList out;
        for (const PdfWord &w : words)
            out << w.text;
        return out.join(QLatin1Char(' '));
    }
};

// &amp; is replaced last, so "&amp;lt;" becomes the literal "&lt;" and is not decoded a second
// time into "<".
inline QString unescapeXml(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// Returns no pages when pdftotext cannot run, takes more than 30 seconds or exits with an error.
inline QList<PdfPage> readPdf(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());

    // PDF points are 1/72 inch; for example, a width of 595.28 points becomes about 2480 pixels.
    constexpr double toPixels = 300.0 / 72.0;
    // Static, so the patterns are compiled once across calls.
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(.*?)</word>"));
    QList<PdfPage> pages;
    // The text after the last </page> holds no page tag and is skipped by the check below.
    for (const QString &chunk : html.split(QStringLiteral("</page>"))) {
        const auto pm = pageRe.match(chunk);
        if (!pm.hasMatch())
            continue;
        PdfPage page;
        page.size = QSizeF(pm.captured(1).toDouble() * toPixels, pm.captured(2).toDouble() * toPixels);
        auto it = wordRe.globalMatch(chunk);
        while (it.hasNext()) {
            const auto m = it.next();
            const QPointF tl(m.captured(1).toDouble() * toPixels, m.captured(2).toDouble() * toPixels);
            const QPointF br(m.captured(3).toDouble() * toPixels, m.captured(4).toDouble() * toPixels);
            page.words.append({unescapeXml(m.captured(5)), QRectF(tl, br)});
        }
        pages << page;
    }
    return pages;
}

// One row of pdffonts' table.
struct PdfFont
{
    QString name; // without the subset prefix
    bool embedded = false;
};

// The fonts of the PDF as `pdffonts` lists them; its columns are found from its line of dashes.
inline QList<PdfFont> pdfFontTable(const QString &path)
{
    // Only the timeout is checked here, not the exit code; output that has no table gives an empty
    // list.
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    if (!p.waitForFinished(30000))
        return {};
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return {};
    // The header words are counted to find which dash run belongs to the "emb" column.
    const QStringList heads = lines.at(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<std::pair<qsizetype, qsizetype>> columns;
    static const QRegularExpression dashes(QStringLiteral("-+"));
    // Each run of dashes in the second line gives the start and width of one column.
    for (auto it = dashes.globalMatch(lines.at(1)); it.hasNext();) {
        const auto m = it.next();
        columns.append({m.capturedStart(), m.capturedLength()});
    }
    const qsizetype embColumn = heads.indexOf(QStringLiteral("emb"));
    QList<PdfFont> out;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Blank lines are skipped. When no "emb" column is found, no font is returned at all.
        if (line.trimmed().isEmpty() || embColumn < 0 || embColumn >= columns.size())
            continue;
        PdfFont font;
        // The first column holds the name. section('+', -1) keeps the text after the last '+', for
        // example "ABCDEF+DejaVuSans" gives "DejaVuSans", and a name without '+' is kept whole.
        font.name =
            line.mid(columns.at(0).first, columns.at(0).second).trimmed().section(QLatin1Char('+'), -1);
        // Embedded only when the column reads exactly "yes".
        font.embedded = line.mid(columns.at(embColumn).first, columns.at(embColumn).second).trimmed() ==
                        QLatin1String("yes");
        out << font;
    }
    return out;
}

// The pages rendered in grey at the given resolution, with `pdftoppm`.
inline QList<QImage> renderPdf(const QString &path, int dpi)
{
    // The rendered files live in a temporary folder that is deleted when this function returns,
    // after they have been loaded.
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                                         path, dir.path() + QStringLiteral("/p")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QImage> pages;
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("p-*.pgm")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        pages << QImage(dir.path() + QLatin1Char('/') + file).convertToFormat(QImage::Format_Grayscale8);
    return pages;
}

// The Code 128 symbols of each page of the PDF, rendered with `pdftoppm` and read with `zbarimg`; an empty
// list for a page where none is read. Nullopt when either tool cannot run.
inline std::optional<QList<QStringList>> readBarcodes(const QString &path, int dpi = 300)
{
    // Renders the pages the same way as renderPdf, then scans each image file on its own.
    QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"),
                                              QString::number(dpi), path, dir.path() + QStringLiteral("/p")});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return std::nullopt;
    QList<QStringList> pages;
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("p-*.pgm")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QProcess scan;
        // --raw prints only the decoded data and -q silences the summary. -Sdisable turns every
        // symbology off, then -Scode128.enable turns Code 128 back on, so the order of the two
        // matters.
        scan.start(QStringLiteral("zbarimg"),
                   {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                    QStringLiteral("-Scode128.enable"), dir.path() + QLatin1Char('/') + file});
        if (!scan.waitForFinished(60000))
            return std::nullopt;
        // zbarimg exits with 4 when it finds no symbol at all.
        if (scan.exitCode() != 0 && scan.exitCode() != 4)
            return std::nullopt;
        // One symbol per line, so a page with no symbol gives an empty list.
        pages << QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return pages;
}

} // namespace praxo::test
