// Chart choices and series reading.
#include "ChartSeries.h"

#include "FollowupTables.h"
#include "ResultSeries.h"
#include "data/Table.h"
#include "notes/MeasurementSeries.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"

#include <charconv>
#include <cmath>

namespace praxo::followup {

QList<const ChartChoice *> chartChoicesOf(std::u16string_view group)
{
    QList<const ChartChoice *> out;
    for (const ChartChoice &c : chartChoices)
        if (c.group == group)
            out << &c;
    return out;
}

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

std::optional<double> parseChartNumber(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    const QStringView s = text.mid(b, e - b);

    // Check the shape first, so the conversion below never sees anything but ASCII of this form.
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    const qsizetype mantissa = i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    // from_chars ignores the locale (strtod would read "," in a French one); it takes no leading "+".
    const QByteArray ascii = s.mid(mantissa).toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (ec != std::errc() || end != ascii.constData() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

QString notAFloatMessage(const QString &text)
{
    return QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(text);
}

SeriesBars readBars(const QString &seriesText)
{
    SeriesBars out;
    const QList<notes::SeriesEntry> entries = notes::readSeries(seriesText);
    // Fewer than two lines: a lone date at most.
    if (entries.isEmpty() || (entries.size() == 1 && !entries.constFirst().complete))
        return out;
    out.drawable = true;
    out.bars.reserve(entries.size());
    for (const notes::SeriesEntry &entry : entries) {
        // A date without its value line (a hand edit) is reported as an empty value.
        const std::optional<double> value = parseChartNumber(entry.value);
        if (!value) {
            out.badLine = entry.value;
            break;
        }
        out.bars.append({entry.date, *value});
    }
    return out;
}

QString chartTitle(const ChartChoice &choice, const QString &unit)
{
    QString title = toQString(choice.title);
    if (unit.isEmpty())
        return title;
    if (title.endsWith(u')') && title.contains(QLatin1String(" (")))
        title.truncate(title.lastIndexOf(QLatin1String(" (")));
    return QStringLiteral("%1 (%2)").arg(title, unit);
}

ChartPlan planChart(const ChartChoice &choice, const QString &firstText, const QString &secondText)
{
    ChartPlan plan;
    plan.title = toQString(choice.title);
    plan.twoSeries = !choice.secondField.empty();
    plan.first = readBars(firstText);
    if (plan.first.badLine) {
        plan.error = notAFloatMessage(*plan.first.badLine);
        return plan;
    }
    // Without a first series the second is not read at all.
    if (!plan.twoSeries || !plan.first.drawable)
        return plan;
    plan.second = readBars(secondText);
    if (plan.second.badLine)
        plan.error = notAFloatMessage(*plan.second.badLine);
    return plan;
}

ChartPlan planChart(const ChartChoice &choice, patients::PracticeTables &tables)
{
    if (!tables.currentPatient().isOpen())
        return planChart(choice, QString(), QString());
    const bool ownTable = ResultSeriesMap::followUpFields().contains(toQString(choice.field));
    data::Table &stat = ownTable ? tables.table(patients::tables::Suivi) : tables.stat();
    // A hand edit of the weight or height box not yet posted is what the doctor sees: chart that.
    stat.flushEditors();
    return planChart(choice, stat.text(toQString(choice.field)),
                     choice.secondField.empty() ? QString() : stat.text(toQString(choice.secondField)));
}

} // namespace praxo::followup
