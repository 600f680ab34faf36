// Folding text to its sort key.
#include "SortKey.h"

namespace praxo::data {

QString sortKey(const QString &text)
{
    // Never null: a null text would bind as SQL NULL and break the row comparisons.
    QString out(QLatin1String(""));
    if (text.isEmpty())
        return out;
    out.reserve(text.size());
    bool plain = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain)
        return text.toUpper();

    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        switch (c.unicode()) {
        case u'œ':
        case u'Œ':
            out += QStringLiteral("OE");
            break;
        case u'æ':
        case u'Æ':
            out += QStringLiteral("AE");
            break;
        case u'ß':
            out += QStringLiteral("SS");
            break;
        default:
            out += c.toUpper();
        }
    }
    return out;
}

} // namespace praxo::data
