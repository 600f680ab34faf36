// The common-name wording built from the agency's own files, so that it reads as the agency writes it.
#include "druglib/CommonName.h"

#include <QRegularExpression>
#include <QStringList>

namespace praxo::druglib {

QString dosageWithoutZeroDecimals(const QString &dosage)
{
    // The pattern matches a digit, a comma and a run of zeros not followed by another digit, and
    // keeps only the digit. "125,00" becomes "125", while "10,05" and "6,944" fail the match and
    // stay.
    static const QRegularExpression zeros(QStringLiteral("(\\d),0+(?!\\d)"));
    QString out = dosage.simplified();
    out.replace(zeros, QStringLiteral("\\1"));
    return out;
}

QString groupCommonName(const QString &groupLabel)
{
    // A label with no " - ", or one that starts with it (dash at 0), gives no common name.
    const qsizetype dash = groupLabel.indexOf(QStringLiteral(" - "));
    return dash <= 0 ? QString() : groupLabel.left(dash).simplified();
}

QString commonNameWording(const std::vector<ActiveMoiety> &moieties, const QString &groupLabel,
                          const QString &form)
{
    QString substance;
    // The group label is tried only for zero or one moiety. With several moieties, or when the
    // label yields nothing, the moieties are joined, as in "A 500 mg + B 30 mg".
    if (moieties.size() <= 1)
        substance = groupCommonName(groupLabel);
    if (substance.isEmpty()) {
        QStringList parts;
        for (const ActiveMoiety &m : moieties) {
            const QString dosage = dosageWithoutZeroDecimals(m.dosage);
            parts << (dosage.isEmpty() ? m.name : m.name + u' ' + dosage);
        }
        substance = parts.join(QStringLiteral(" + "));
    }
    if (substance.isEmpty())
        return {};
    const QString shape = form.simplified();
    return shape.isEmpty() ? substance : substance + QStringLiteral(", ") + shape;
}

} // namespace praxo::druglib
