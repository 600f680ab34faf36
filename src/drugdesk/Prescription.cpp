// Texts of the companion window.
#include "Prescription.h"

#include "DrugLibrary.h"
#include "PatientRequest.h"
#include "platform/TextLines.h"

namespace praxo::drugdesk {
namespace {

template <std::size_t N>
QString itemOf(const std::array<QStringView, N> &items, const std::optional<int> &chosen)
{
    if (!chosen || *chosen < 0 || std::size_t(*chosen) >= N)
        return {};
    return items[std::size_t(*chosen)].toString();
}

// The twelve fields of an interaction record; the line feed ending field 11 is not part of it.
QStringList recordFields(const QString &answer)
{
    const qsizetype end = answer.indexOf(QLatin1Char('\n'));
    return (end < 0 ? answer : answer.left(end)).split(QLatin1Char('\t'));
}

bool namesInteraction(const QString &answer)
{
    return answer != noInteraction() && recordFields(answer).size() > 4;
}

} // namespace

QString databaseStatus(const QString &dataBaseName)
{
    if (dataBaseName == endOfService())
        return QStringLiteral("Base non initialisée");
    return QStringLiteral("Base initialisée: ") + dataBaseName;
}

QString productCode(const QString &productLine)
{
    return productLine.mid(8, 7);
}

QString resultEntry(const QString &productLine)
{
    const qsizetype colon = productLine.indexOf(QLatin1Char(':'));
    if (colon < 16)
        return {};
    return productLine.mid(16, colon - 16);
}

QStringList answerLines(const QString &answer)
{
    return platform::textLines(answer);
}

QString genericShown(const QString &answer)
{
    if (answer == noAnswer())
        return answer;
    const QStringList fields = answer.split(QLatin1Char('\t'));
    return fields.size() >= 5 ? fields.at(3) : QString();
}

QString interactionMessage(const QString &levelEightAnswer, const QString &levelAnswer)
{
    const QStringList f =
        recordFields(namesInteraction(levelEightAnswer) || !namesInteraction(levelAnswer) ? levelEightAnswer
                                                                                          : levelAnswer);
    return QStringLiteral("Contre-indication: ") + f.value(2) + QLatin1Char('-') + f.value(3) +
           QStringLiteral(": ") + f.value(4);
}

QString renalAlertMessage()
{
    return QStringLiteral("Contre-indication du produit liée à l'insuffisance rénale");
}

QString pregnancyAlertMessage()
{
    return QStringLiteral("Contre-indication du produit liée à la grossesse");
}

QString allergyAlertMessage()
{
    return QStringLiteral("Allergie au produit");
}

QString productLine(const QString &entry, const DosageChoices &choices)
{
    return QStringLiteral("- ") + entry + QStringLiteral(" : ") + itemOf(quantityItems, choices.quantity);
}

std::optional<QString> dosageLine(const DosageChoices &choices, bool fromSheet, const QString &clipboardText)
{
    const QString period = itemOf(periodItems, choices.period);
    if (fromSheet) {
        if (clipboardText.isEmpty())
            return std::nullopt;
        return period.isEmpty() ? clipboardText : clipboardText + QLatin1Char(' ') + period;
    }
    const QString number = itemOf(numberItems, choices.number);
    const QString time = itemOf(timeItems, choices.time);
    if (number.isEmpty() || time.isEmpty() || period.isEmpty())
        return std::nullopt;
    return number + QLatin1Char(' ') + time + QLatin1Char(' ') + period;
}

QStringList productLines(const QString &entry, const DosageChoices &choices, bool fromSheet,
                         const QString &clipboardText)
{
    QStringList lines{productLine(entry, choices), QString()};
    if (const std::optional<QString> dosage = dosageLine(choices, fromSheet, clipboardText))
        lines << *dosage;
    lines << QString();
    return lines;
}

QString emptyPrescription()
{
    return QStringLiteral("\n");
}

QString answerBlock(const QString &memoText, bool withMarker)
{
    QStringList lines = platform::textLines(memoText);
    if (withMarker) {
        if (!lines.isEmpty() && lines.first().isEmpty())
            lines.first() = answerMarker();
        else
            lines.prepend(answerMarker());
    }
    QString out;
    for (const QString &line : std::as_const(lines))
        out += line + QStringLiteral("\r\n");
    return out;
}

} // namespace praxo::drugdesk
