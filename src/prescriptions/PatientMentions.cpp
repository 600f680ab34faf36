// The patient's mentions under his name.
#include "PatientMentions.h"

#include "platform/FrenchFormat.h"

#include <QLocale>

namespace praxo::prescriptions {
namespace {

// Whole months from birth to today, a month counted when its day is reached (or the month's last day, for a
// birth on a day the month lacks).
int wholeMonths(const QDate &birth, const QDate &today)
{
    int months = (today.year() - birth.year()) * 12 + today.month() - birth.month();
    while (months > 0 && birth.addMonths(months) > today)
        --months;
    return months;
}

bool isMale(const QString &sexe)
{
    return sexe == QLatin1String("Masculin");
}

bool isFemale(const QString &sexe)
{
    return sexe == QLatin1String("Feminin") || sexe == QLatin1String("Féminin");
}

QString withUnit(const QString &value, const QString &unit)
{
    const QString v = value.trimmed();
    if (v.endsWith(unit, Qt::CaseInsensitive))
        return v;
    return v + QLatin1Char(' ') + unit;
}

} // namespace

std::optional<DatedMeasure> latestMeasure(const QList<DatedMeasure> &entries)
{
    std::optional<DatedMeasure> latest;
    for (const DatedMeasure &entry : entries) {
        if (!entry.date.isValid() || entry.value.trimmed().isEmpty())
            continue;
        // On one date the later entry is the later measure.
        if (!latest || entry.date >= latest->date)
            latest = entry;
    }
    return latest;
}

std::optional<int> ageInYears(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || !today.isValid() || birth > today)
        return std::nullopt;
    return wholeMonths(birth, today) / 12;
}

QString ageWording(const QDate &birth, const QDate &today)
{
    if (!ageInYears(birth, today))
        return {};
    const int months = wholeMonths(birth, today);
    if (months >= 24)
        return QStringLiteral("%1 ans").arg(months / 12);
    if (months >= 1)
        return QStringLiteral("%1 mois").arg(months);
    const qint64 days = birth.daysTo(today);
    return QStringLiteral("%1 %2").arg(days).arg(days > 1 ? QStringLiteral("jours") : QStringLiteral("jour"));
}

bool isRecentMeasure(const QDate &measured, const QDate &birth, const QDate &today)
{
    if (!measured.isValid() || measured > today)
        return false;
    const std::optional<int> age = ageInYears(birth, today);
    const int months = age && *age < childAgeLimit ? 1 : 12;
    return measured.addMonths(months) > today;
}

QString identityMention(const PatientFacts &facts, const QDate &today)
{
    const bool male = isMale(facts.sexe);
    const bool female = isFemale(facts.sexe);
    const QString age = ageWording(facts.birth, today);
    if (age.isEmpty())
        return male ? QStringLiteral("Homme") : female ? QStringLiteral("Femme") : QString();
    const QString born = platform::shortDate(facts.birth) + QStringLiteral(", ") + age;
    if (male)
        return QStringLiteral("Homme, né le ") + born;
    if (female)
        return QStringLiteral("Femme, née le ") + born;
    return QStringLiteral("Né(e) le ") + born;
}

QString measuresMention(const PatientFacts &facts, const QDate &today)
{
    QStringList parts;
    if (facts.weight && isRecentMeasure(facts.weight->date, facts.birth, today))
        parts << QStringLiteral("Poids : ") + withUnit(facts.weight->value, QStringLiteral("kg"));
    if (facts.height && isRecentMeasure(facts.height->date, facts.birth, today))
        parts << (parts.isEmpty() ? QStringLiteral("Taille : ") : QStringLiteral("taille : ")) +
                     withUnit(facts.height->value, QStringLiteral("cm"));
    return parts.join(QStringLiteral(", "));
}

QStringList patientMentions(const PatientFacts &facts, const QDate &today)
{
    QStringList out;
    for (const QString &line : {identityMention(facts, today), measuresMention(facts, today)})
        if (!line.isEmpty())
            out << line;
    return out;
}

bool weightNeeded(const PatientFacts &facts, const QDate &today)
{
    const std::optional<int> age = ageInYears(facts.birth, today);
    if (!age || *age >= childAgeLimit)
        return false;
    return !facts.weight || !isRecentMeasure(facts.weight->date, facts.birth, today);
}

std::optional<QString> acceptedWeight(const QString &typed)
{
    QString text = typed.trimmed();
    if (text.endsWith(QLatin1String("kg"), Qt::CaseInsensitive))
        text = text.chopped(2).trimmed();
    QString number = text;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double kg = QLocale::c().toDouble(number, &ok);
    if (!ok || !(kg > 0) || kg > 150)
        return std::nullopt;
    return text;
}

} // namespace praxo::prescriptions
