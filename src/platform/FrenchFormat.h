// The French date and time forms the programs write everywhere (the workstation's short date, long time).
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace praxo::platform {

inline QString shortDate(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}
inline QString longTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}
// Accepts d/M/yyyy with one or two digits; an invalid QDate otherwise.
QDate parseShortDate(const QString &text);

} // namespace praxo::platform
