// Telling the formats apart, and the reading of a text by the reader of its format.
#include "LabFormat.h"

#include "Hl7Reader.h"
#include "HprimSanteReader.h"
#include "platform/TextLines.h"

#include <QRegularExpression>

namespace praxo::followup {

namespace {

// What one line says about the file's form. TextMark covers the text form's own marks, which never
// make a file structured.
enum class LineKind { Other, Hl7Header, HprimSanteHeader, TextMark };

LineKind kindOf(const QString &line)
{
    // The name is followed by one printable ASCII punctuation mark, as the character ranges ! to
    // /, : to @, [ to ` and { to ~ give. Letter case is ignored.
    static const QRegularExpression hl7(QStringLiteral("^(MSH|FHS|BHS)[!-/:-@\\[-`{-~]"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The separators are checked by the reader, which refuses them by name: here any short run of marks.
    static const QRegularExpression sante(QStringLiteral("^H([!-/:-@\\[-`{-~])[^\\sA-Za-z0-9]{1,8}(\\1|$)"));
    // The mark lines are made of at least two asterisks on each side of FIN, LAB, FINLAB or
    // FINFICHIER, whose letters may be spaced. Examples are "****FIN****" and "** L A B **".
    static const QRegularExpression mark(
        QStringLiteral(
            "^\\*[\\s*]*\\*\\s*(F\\s*I\\s*N|L\\s*A\\s*B|F\\s*I\\s*N\\s*L\\s*A\\s*B|F\\s*I\\s*N\\s*F\\s*I"
            "\\s*C\\s*H\\s*I\\s*E\\s*R)\\s*\\*[\\s*]*\\*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression result(QStringLiteral("^RES\\s*\\|"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Trimming keeps leading blanks from hiding a header. An HL7 header is tested first, so it
    // wins over the other kinds.
    const QString t = line.trimmed();
    if (hl7.match(t).hasMatch())
        return LineKind::Hl7Header;
    if (sante.match(t).hasMatch())
        return LineKind::HprimSanteHeader;
    if (mark.match(t).hasMatch() || result.match(t).hasMatch())
        return LineKind::TextMark;
    return LineKind::Other;
}

// Only the two structured headers name a structured form. A text mark and any other line both mean
// the HPRIM text form.
LabFormat formatOf(LineKind kind)
{
    switch (kind) {
    case LineKind::Hl7Header:
        return LabFormat::Hl7;
    case LineKind::HprimSanteHeader:
        return LabFormat::HprimSante;
    default:
        return LabFormat::HprimText;
    }
}

} // namespace

QString labFormatName(LabFormat format)
{
    switch (format) {
    case LabFormat::HprimText:
        return QStringLiteral("HPRIM texte");
    case LabFormat::HprimSante:
        return QStringLiteral("HPRIM Santé");
    case LabFormat::Hl7:
        return QStringLiteral("HL7");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

FormatFinding findLabFormat(const QString &text)
{
    FormatFinding out;
    const QStringList lines = platform::textLines(text);
    bool first = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const LineKind kind = kindOf(lines[i]);
        if (first) {
            out.format = formatOf(kind);
            first = false;
            continue;
        }
        if (kind == LineKind::Other || formatOf(kind) == out.format)
            continue;
        // The text form's own lines say nothing against it: only a structured header does.
        out.mixedLine = int(i) + 1;
        out.mixedWith = formatOf(kind);
        return out;
    }
    return out;
}

ResultFileContents readLabText(const QString &text, const QDate &today)
{
    const FormatFinding found = findLabFormat(text);
    // A mixed file is refused whole: no reader runs, and only the refusal is filled.
    if (found.mixedLine > 0) {
        ResultFileContents out;
        out.fileRefusal = QStringLiteral("fichier mêlant deux formats : %1, puis %2 à la ligne %3 ; aucun "
                                         "compte rendu n'en est lu")
                              .arg(labFormatName(found.format), labFormatName(found.mixedWith))
                              .arg(found.mixedLine);
        return out;
    }
    ResultFileContents out;
    switch (found.format) {
    case LabFormat::HprimSante:
        out = HprimSanteReader(today).read(text);
        break;
    case LabFormat::Hl7:
        out = Hl7Reader(today).read(text);
        break;
    case LabFormat::HprimText:
        out = readResultText(text, today);
        break;
    }
    // The format is set after reading, so it names the form that was detected, whatever the reader
    // filled.
    out.format = found.format;
    return out;
}

} // namespace praxo::followup
