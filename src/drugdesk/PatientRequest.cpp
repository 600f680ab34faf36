// Reading the request block and the profile values.
#include "PatientRequest.h"

#include "druglib/ClinicalTables.h"
#include "platform/TextLines.h"

#include <QLocale>
#include <array>
#include <optional>

namespace praxo::drugdesk {
namespace {

// What each line of the request block holds, for the messages.
constexpr std::array<QStringView, 7> lineNames{u"marque", u"sexe",      u"âge",      u"taille",
                                               u"poids",  u"grossesse", u"clairance"};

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

// Beyond any height, weight, age or clearance: a slip of the keyboard, and too large to round safely.
constexpr double kLargestValue = 100000;

// A box of the tab read as a number, 0 standing for unknown: an empty box, as the main program sends for a
// history never filled, is unknown like the boxes' own "0". The value typed in the main program's series
// keeps the point of "70.5" as typed, and the doctor writes a comma here: both mark the decimals.
std::variant<double, QString> numberOf(const QString &text, const QString &box)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    QString c = trimmed;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(c, &ok);
    if (!ok || !qIsFinite(value))
        return QStringLiteral("%1 : « %2 » n'est pas un nombre.").arg(box, trimmed);
    if (value < 0)
        return QStringLiteral("%1 : « %2 » ne peut pas être négatif ; laissez 0 si la valeur n'est pas "
                              "connue.")
            .arg(box, trimmed);
    if (value > kLargestValue)
        return QStringLiteral("%1 : « %2 » est hors des valeurs possibles.").arg(box, trimmed);
    return value;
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
        const auto value = numberOf(n.text, n.name);
        if (const QString *error = std::get_if<QString>(&value))
            return *error;
        *n.target = qRound(std::get<double>(value));
    }

    const auto clearance = numberOf(fields.clearance, clearanceBoxName());
    if (const QString *error = std::get_if<QString>(&clearance))
        return *error;
    const double ml = std::get<double>(clearance);
    // A serum creatinine in µmol/l (often 60 to 150, far more in renal failure) typed here would read as a
    // clearance and pass the kidney check: only the range of a clearance is taken.
    if (ml != 0 && (ml < druglib::kMinRenalClearance || ml > druglib::kMaxRenalClearance))
        return QStringLiteral("%1 : « %2 » est hors des valeurs d'une clairance (de %3 à %4 ml/min). "
                              "Écrivez ici la clairance de la créatinine en ml/min, non la créatininémie ; "
                              "laissez 0 si elle n'est pas connue.")
            .arg(clearanceBoxName(), fields.clearance.trimmed())
            .arg(druglib::kMinRenalClearance)
            .arg(druglib::kMaxRenalClearance);
    v.clearance = float(ml);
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
