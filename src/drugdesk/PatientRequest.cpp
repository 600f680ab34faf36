// Reading the request block and the profile values.
#include "PatientRequest.h"

#include "platform/TextLines.h"

#include <QLocale>
#include <array>
#include <optional>

namespace praxo::drugdesk {
namespace {

// What each line of the request block holds, for the messages.
constexpr std::array<QStringView, 7> lineNames{u"marque", u"sexe",      u"âge",          u"taille",
                                               u"poids",  u"grossesse", u"créatininémie"};

QString incomplete(int line)
{
    return QStringLiteral("La demande reçue de Praxo est incomplète : la ligne %1 (%2) manque.")
        .arg(line)
        .arg(lineNames[std::size_t(line)]);
}

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString notWhole(const QString &text, const QString &field)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("%1 : aucun nombre n'est indiqué.").arg(field);
    return QStringLiteral("%1 : « %2 » n'est pas un nombre entier.").arg(field, text);
}

} // namespace

QString withLinesAdded(QString text, const QStringList &lines)
{
    if (lines.isEmpty())
        return text;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
        text += QLatin1Char('\n');
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

RequestReading readRequestBlock(const QString &text, PatientFields &fields)
{
    RequestReading reading;
    if (!text.contains(requestMarker()))
        return reading;
    reading.found = true;
    const QStringList lines = platform::textLines(text);

    if (lines.size() < 2) {
        reading.error = incomplete(1);
        return reading;
    }
    const std::optional<int> sex = wholeNumber(lines.at(1));
    if (!sex || *sex < -1 || *sex > 1) {
        reading.error = QStringLiteral("Le sexe reçu de Praxo (« %1 ») n'est pas reconnu.").arg(lines.at(1));
        return reading;
    }
    fields.sex = *sex;

    QString *const targets[] = {&fields.age, &fields.height, &fields.weight, &fields.pregnancy,
                                &fields.clearance};
    for (int line = 2; line <= 6; ++line) {
        if (line >= lines.size()) {
            reading.error = incomplete(line);
            return reading;
        }
        *targets[line - 2] = lines.at(line);
    }
    fields.allergies = withLinesAdded(fields.allergies, lines.mid(7));
    return reading;
}

std::variant<ProfileValues, QString> profileValues(const PatientFields &fields)
{
    ProfileValues v;
    if (fields.sex == 0)
        v.sex = QStringLiteral("M");
    else if (fields.sex == 1)
        v.sex = QStringLiteral("F");
    else
        return QStringLiteral("Aucun sexe n'est choisi (M ou F).");

    const struct
    {
        const QString &text;
        int *target;
        QString name;
    } numbers[] = {{fields.age, &v.age, QStringLiteral("Age (années)")},
                   {fields.height, &v.height, QStringLiteral("Taille")},
                   {fields.weight, &v.weight, QStringLiteral("Poids")},
                   {fields.pregnancy, &v.pregnancy, QStringLiteral("Grossesse")}};
    for (const auto &n : numbers) {
        const std::optional<int> value = wholeNumber(n.text);
        if (!value)
            return notWhole(n.text, n.name);
        *n.target = *value;
    }

    bool ok = false;
    v.clearance = QLocale(QLocale::French, QLocale::France).toFloat(fields.clearance.trimmed(), &ok);
    if (!ok)
        return fields.clearance.trimmed().isEmpty()
                   ? QStringLiteral("Créatininémie : aucun nombre n'est indiqué.")
                   : QStringLiteral(
                         "Créatininémie : « %1 » n'est pas un nombre ; les décimales s'écrivent après "
                         "une virgule.")
                         .arg(fields.clearance);
    return v;
}

QStringList allergyLines(const PatientFields &fields)
{
    QStringList out;
    for (const QString &line : platform::textLines(fields.allergies))
        if (!line.isEmpty())
            out << line;
    return out;
}

} // namespace praxo::drugdesk
