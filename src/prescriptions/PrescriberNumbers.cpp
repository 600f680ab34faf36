// The check of the prescriber's numbers.
#include "PrescriberNumbers.h"

#include <algorithm>

namespace praxo::prescriptions {
namespace {

QString numberWarning(QStringView typed, const QString &name, qsizetype length)
{
    const QString digits = numberDigits(typed);
    if (digits.isEmpty())
        return {};
    const bool onlyDigits = std::all_of(
        digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    QString problem;
    if (!onlyDigits)
        problem = QStringLiteral("ne doit contenir que des chiffres");
    else if (digits.size() != length)
        problem = QStringLiteral("doit compter %1 chiffres (%2 saisis)").arg(length).arg(digits.size());
    else if (!luhnValid(digits))
        problem = QStringLiteral("a une clé de contrôle fausse : un chiffre a sans doute été mal tapé ou "
                                 "deux chiffres inversés");
    if (problem.isEmpty())
        return {};
    return QStringLiteral("Le %1 « %2 » %3.\n\nVérifiez-le sur votre carte professionnelle : il est imprimé "
                          "tel quel sur les ordonnances, et le pharmacien ou l'Assurance Maladie peuvent "
                          "refuser un numéro faux.")
        .arg(name, typed.toString().trimmed(), problem);
}

} // namespace

QString numberDigits(QStringView typed)
{
    QString out;
    for (const QChar c : typed)
        if (!c.isSpace())
            out += c;
    return out;
}

bool luhnValid(QStringView digits)
{
    if (digits.isEmpty())
        return false;
    int sum = 0;
    bool doubled = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar c = digits.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        int d = c.unicode() - u'0';
        if (doubled) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

QString rppsWarning(QStringView typed)
{
    return numberWarning(typed, QStringLiteral("N° RPPS"), 11);
}

QString assuranceMaladieWarning(QStringView typed)
{
    return numberWarning(typed, QStringLiteral("N° Assurance Maladie"), 9);
}

} // namespace praxo::prescriptions
