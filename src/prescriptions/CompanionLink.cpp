// The request and answer blocks of the drug companion.
#include "CompanionLink.h"

#include "MemoText.h"
#include "platform/TextLines.h"

namespace praxo::prescriptions {
namespace {

// Exact, case-sensitive match. Any other text, including an empty one, gives "-1".
QString sexIndex(const QString &sex)
{
    if (sex == QLatin1String("Masculin"))
        return QStringLiteral("0");
    if (sex == QLatin1String("Feminin"))
        return QStringLiteral("1");
    return QStringLiteral("-1");
}

// A series is stored as date, CR, value, CR: its last line is the latest value as typed.
QString lastLine(const QString &history)
{
    const QStringList lines = platform::textLines(history);
    return lines.isEmpty() ? QString() : lines.last();
}

// An empty value still takes its line, as "0", so the fixed lines keep their places.
QString orZero(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace

// Seven fixed lines in this order, then the allergies one per line. An empty allergy text adds
// none. An empty height or weight history still leaves an empty line.
QStringList requestLines(const CompanionRequest &request)
{
    QStringList lines{requestMarker(),
                      sexIndex(request.sex),
                      request.age,
                      lastLine(request.heightHistory),
                      lastLine(request.weightHistory),
                      orZero(request.pregnancyWeeks),
                      orZero(request.clearance)};
    lines += platform::textLines(request.allergies);
    return lines;
}

QString requestBlock(const CompanionRequest &request)
{
    return crLfText(requestLines(request));
}

// The first line must equal the answer marker exactly. What follows is returned, which is an empty
// list when the marker stands alone.
std::optional<QStringList> answerLines(const QString &clipboardText)
{
    QStringList lines = platform::textLines(clipboardText);
    if (lines.isEmpty() || lines.first() != answerMarker())
        return std::nullopt;
    lines.removeFirst();
    return lines;
}

// Drops the first two and last two characters: "ab-cd" gives "-". A line of four characters or
// fewer gives an empty text.
QString recordedText(const QString &line)
{
    if (line.size() <= 4)
        return {};
    return line.mid(2, line.size() - 4);
}

// Only lines holding a '-' are kept, trimmed by recordedText, in their order.
QStringList recordedTexts(const QStringList &prescriptionLines)
{
    QStringList texts;
    for (const QString &line : prescriptionLines)
        if (line.contains(QLatin1Char('-')))
            texts << recordedText(line);
    return texts;
}

// Puts a CR before each text: ["a", "b"] gives "\ra\rb", and an empty list gives "".
QString recordedAppend(const QStringList &texts)
{
    QString out;
    for (const QString &text : texts) {
        out += QLatin1Char('\r');
        out += text;
    }
    return out;
}

} // namespace praxo::prescriptions
