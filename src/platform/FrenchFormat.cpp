// Parsing of French short dates.
#include "FrenchFormat.h"

#include <QStringList>

namespace praxo::platform {

// Each part must be a whole number; QDate itself refuses an impossible day or month, and a
// two-digit year stays as typed, so "1/2/24" means year 24.
QDate parseShortDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY)
        return {};
    return QDate(y, m, d);
}

} // namespace praxo::platform
