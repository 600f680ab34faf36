// HPRIM Santé records read into reports. Records the results do not need (billing, acts) are passed over.
#include "HprimSanteReader.h"

#include "LabDelimiters.h"
#include "StructuredLabReports.h"
#include "platform/OutsideFile.h"
#include "platform/TextLines.h"

namespace praxo::followup {

namespace {

// A logical record after continuations are joined, keeping the line number of its first physical
// line so that refusals point where it starts.
struct Record
{
    int line = 0; // from 1
    QString text;
};

// The name is the text before the first separator, trimmed and in upper case, or the whole line
// when there is no separator. For example, "obx|1|NM" gives "OBX".
QString nameOf(const QString &record, QChar separator)
{
    const qsizetype bar = record.indexOf(separator);
    return (bar < 0 ? record : record.left(bar)).trimmed().toUpper();
}

// "A" records continue the record before them (a line too long for the sender): put back together.
QList<Record> records(const QStringList &lines, QChar separator)
{
    // Blank lines are dropped. An A line's text after its first separator is appended to the
    // previous record with no blank, so "OBX|1|NM|GLU" followed by "A|COSE" becomes
    // "OBX|1|NM|GLUCOSE". An A line with no record before it stays a record of its own.
    QList<Record> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        if (nameOf(line, separator) == QLatin1String("A") && !out.isEmpty()) {
            out.last().text += line.mid(line.indexOf(separator) + 1);
            continue;
        }
        out << Record{int(i) + 1, line};
    }
    return out;
}

// Decodes each component, drops the empty ones and joins the rest by a blank.
QString joined(const QStringList &components, const LabDelimiters &d)
{
    QStringList parts;
    for (const QString &c : components)
        parts << d.text(c);
    parts.removeAll(QString());
    return parts.join(u' ');
}

} // namespace

ResultFileContents HprimSanteReader::read(const QString &text) const
{
    // The separator must be known before records() runs, since continuation lines are recognised
    // by it. It is the second character of the first non-blank line, as in "H|"; '|' stays when
    // that line is one character long.
    const QStringList lines = platform::textLines(text);
    QChar separator = u'|';
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty()) {
            const QString t = line.trimmed();
            if (t.size() > 1)
                separator = t[1];
            break;
        }

    StructuredLabReports reports(LabFormat::HprimSante, QStringLiteral("enregistrement"), m_today);
    LabDelimiters d;
    // ended is reset at each H, so finish is told whether the last header was followed by an L
    // record.
    bool headed = false, ended = false;
    for (const Record &r : records(lines, separator)) {
        const QString record = r.text.trimmed();
        const QString name = nameOf(record, separator);
        if (name == QLatin1String("H")) {
            // raw.value(1) is the declaration after "H|", for example "~^\&". ofHprimSante wants
            // three or four distinct marks.
            const QStringList raw = record.split(separator);
            const std::optional<LabDelimiters> declared =
                LabDelimiters::ofHprimSante(separator, raw.value(1));
            // headed is set even when the declaration is refused, so the records that follow are
            // not also refused as coming before the header.
            headed = true;
            ended = false;
            if (!declared) {
                reports.refuseMessage(
                    r.line, name,
                    QStringLiteral("caractères de codage inconnus %1 (attendus ~^\\&)")
                        .arg(QStringLiteral("« %1 »").arg(platform::escapedName(raw.value(1).left(10)))));
                continue;
            }
            d = *declared;
            const QStringList f = d.fields(record);
            reports.startMessage(joined(d.components(f.value(4)), d), joined(d.components(f.value(9)), d));
            continue;
        }
        if (!headed) {
            reports.refuseCurrent(r.line, name, QStringLiteral("enregistrement avant l'en-tête (H)"));
            continue;
        }
        // A record with no separator cannot be split into fields, and the reader has no other way
        // to tell its parts.
        if (!record.contains(separator)) {
            reports.refuseCurrent(r.line, name.left(10),
                                  QStringLiteral("ligne illisible, sans séparateur %1")
                                      .arg(platform::escapedName(QString(separator))));
            continue;
        }
        const QStringList f = d.fields(record);
        // Record names not tested here, such as billing or acts, fall through unread. L only marks
        // the end.
        if (name == QLatin1String("P"))
            reports.readPatient(f, d, r.line, name, {2, 3, 4});
        else if (name == QLatin1String("OBR"))
            reports.readRequest(f, d, r.line);
        else if (name == QLatin1String("OBX"))
            reports.readResult(f, d, r.line);
        else if (name == QLatin1String("C"))
            reports.readComment(f, d, r.line);
        else if (name == QLatin1String("L"))
            ended = true;
    }
    return reports.finish(ended);
}

} // namespace praxo::followup
