// Separators declared by a structured laboratory file and the escapes written in its values.
#include "LabDelimiters.h"

namespace praxo::followup {

namespace {

bool usable(QChar c, QChar field)
{
    return c != field && c.unicode() > 0x20 && c.unicode() < 0x7F && !c.isLetterOrNumber();
}

std::optional<LabDelimiters> declared(QChar field, const QString &chars, int minimum, int maximum,
                                      bool componentFirst)
{
    if (!usable(field, QChar(u' ')) || chars.size() < minimum || chars.size() > maximum)
        return std::nullopt;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (!usable(chars[i], field))
            return std::nullopt;
        for (qsizetype j = 0; j < i; ++j)
            if (chars[j] == chars[i])
                return std::nullopt;
    }
    LabDelimiters d;
    d.field = field;
    d.component = componentFirst ? chars[0] : chars[1];
    d.repetition = componentFirst ? chars[1] : chars[0];
    d.escape = chars[2];
    // Without a fourth mark, subcomponents are not used: the field separator stands in, never met in a field.
    d.subcomponent = chars.size() > 3 ? chars[3] : field;
    return d;
}

} // namespace

std::optional<LabDelimiters> LabDelimiters::ofHprimSante(QChar field, const QString &chars)
{
    return declared(field, chars, 3, 4, false);
}

std::optional<LabDelimiters> LabDelimiters::ofHl7(QChar field, const QString &chars)
{
    // A fifth mark (truncation) belongs to later versions; it means nothing in a value here.
    return declared(field, chars, 4, 5, true);
}

QString LabDelimiters::text(const QString &raw) const
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == subcomponent) {
            out += u' ';
            continue;
        }
        if (c != escape) {
            out += c;
            continue;
        }
        const qsizetype end = raw.indexOf(escape, i + 1);
        if (end < 0) {
            out += raw.mid(i); // a lone escape mark is taken as written
            break;
        }
        const QString code = raw.mid(i + 1, end - i - 1);
        if (code == QLatin1String("F"))
            out += field;
        else if (code == QLatin1String("S"))
            out += component;
        else if (code == QLatin1String("T"))
            out += subcomponent;
        else if (code == QLatin1String("R"))
            out += repetition;
        else if (code == QLatin1String("E"))
            out += escape;
        else if (code.startsWith(QLatin1String(".br")) || code.startsWith(QLatin1String(".sp")))
            out += u' ';
        else if (code == QLatin1String("H") || code == QLatin1String("N") || code.startsWith(u'.'))
            ; // highlighting and layout commands carry no text
        else if (code.startsWith(u'X') && code.size() > 1 && code.size() % 2 == 1) {
            bool ok = true;
            QString bytes;
            for (qsizetype k = 1; k + 1 < code.size() && ok; k += 2)
                bytes += QChar(code.mid(k, 2).toUShort(&ok, 16));
            out += ok ? bytes : raw.mid(i, end - i + 1);
        } else {
            out += raw.mid(i, end - i + 1);
        }
        i = end;
    }
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph || c.category() == QChar::Other_Format)
            c = u' ';
    return out.simplified();
}

} // namespace praxo::followup
