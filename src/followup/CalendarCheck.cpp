// The calendar check command.
#include "CalendarCheck.h"

#include "VaccinationCalendar.h"
#include "platform/SystemWords.h"

#include <QFile>
#include <QTextStream>

namespace praxo::followup {

int runCalendarCheck(const QString &path, QTextStream &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unopenable file is reported with the system's error text and nothing is parsed.
        out << QStringLiteral("%1 : lecture impossible (%2)\n").arg(path, platform::fileErrorText(file));
        return 1;
    }
    QStringList errors;
    // The file is decoded as UTF-8, and every fault parse reports is collected in errors.
    const VaccinationCalendar calendar =
        VaccinationCalendar::parse(QString::fromUtf8(file.readAll()), path, &errors);
    // If there is any fault, the parsed calendar is discarded: the faults are listed and a count
    // is given instead.
    if (!errors.isEmpty()) {
        for (const QString &e : std::as_const(errors))
            out << e << '\n';
        out << QStringLiteral("Calendrier refusé : %1 erreur(s). Praxo garderait le calendrier livré.\n")
                   .arg(errors.size());
        return 1;
    }
    // On success, the title, the edition and the number of rules are printed.
    out << QStringLiteral("%1 : « %2 » (%3), %4 règles, sans erreur.\n")
               .arg(path, calendar.title(), calendar.edition())
               .arg(calendar.rules().size());
    return 0;
}

} // namespace praxo::followup
