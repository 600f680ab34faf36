// HL7 segments read into reports; the segments results do not need (visit, order control, specimen) are
// passed over.
#include "Hl7Reader.h"

#include "LabDelimiters.h"
#include "StructuredLabReports.h"
#include "platform/OutsideFile.h"
#include "platform/TextLines.h"

namespace praxo::followup {

namespace {

// Each component has its escapes undone by the delimiters, empty ones are dropped and the rest are
// joined by a blank. For example, "DUPONT", "" and "JEAN" give "DUPONT JEAN". QString() compares
// equal to an empty string, so empty results go as well as null ones.
QString joined(const QStringList &components, const LabDelimiters &d)
{
    QStringList parts;
    for (const QString &c : components)
        parts << d.text(c);
    parts.removeAll(QString());
    return parts.join(u' ');
}

// The laboratory as the record of filed reports knows it: its identifier, then its name (MSH-4
// `name^identifier`), the sending application standing in for a missing identifier.
QString senderOf(const QStringList &f, const LabDelimiters &d)
{
    // Index 0 of the split segment is "MSH" and the declared characters sit at index 1, so index 3
    // is MSH-4 and index 2 is MSH-3, the sending application.
    const QStringList facility = d.components(f.value(3));
    const QString name = d.text(facility.value(0));
    QString id = d.text(facility.value(1));
    if (id.isEmpty())
        id = d.text(d.components(f.value(2)).value(0));
    if (name.isEmpty())
        return id;
    // The identifier's blanks are removed so it stays one word ahead of the name. "HL7" stands in
    // when neither facility nor application gives one. For example, MSH-4 "Labo Central^LAB 01"
    // gives "LAB01 Labo Central".
    return ((id.isEmpty() ? QStringLiteral("HL7") : id.remove(u' ')) + u' ' + name);
}

} // namespace

ResultFileContents Hl7Reader::read(const QString &text) const
{
    StructuredLabReports reports(LabFormat::Hl7, QStringLiteral("segment"), m_today);
    const QStringList lines = platform::textLines(text);
    // The delimiters declared by one MSH carry over to the segments after it, until the next MSH
    // declares its own.
    LabDelimiters d;
    // This flag is set at an MSH even when that header is then refused. Segments after a refused
    // header are therefore not also reported as lying outside a message.
    bool inMessage = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString segment = lines[i].trimmed();
        // Line numbers given in refusals count from 1.
        const int line = int(i) + 1;
        if (segment.isEmpty())
            continue;
        // The segment name is its first three characters, taken in upper case. Batch and file
        // headers and trailers hold no results and are skipped.
        const QString name = segment.left(3).toUpper();
        if (name == QLatin1String("FHS") || name == QLatin1String("BHS") || name == QLatin1String("FTS") ||
            name == QLatin1String("BTS"))
            continue;
        if (name == QLatin1String("MSH")) {
            inMessage = true;
            // MSH-1 is the character right after "MSH". A bare "MSH" falls back to '|', gets no
            // declared delimiters, and is refused.
            const QChar separator = segment.size() > 3 ? segment[3] : QChar(u'|');
            const QStringList raw = segment.split(separator);
            const std::optional<LabDelimiters> declared =
                segment.size() > 3 ? LabDelimiters::ofHl7(separator, raw.value(1)) : std::nullopt;
            if (!declared) {
                reports.refuseMessage(
                    line, name,
                    QStringLiteral("caractères de codage inconnus « %1 » (MSH-2, attendus ^~\\&)")
                        .arg(platform::escapedName(segment.mid(3, 6))));
                continue;
            }
            d = *declared;
            const QStringList f = d.fields(segment);
            // Only the first two components of MSH-9 are kept, with the joining blank put back as
            // '^'. "ORU^R01^ORU_R01" gives "ORU^R01", and "ORU^" gives "ORU". The test below
            // checks only the ORU prefix, in any case.
            const QString type = joined(d.components(f.value(8)).mid(0, 2), d).replace(u' ', u'^');
            if (!type.startsWith(QLatin1String("ORU"), Qt::CaseInsensitive)) {
                reports.refuseMessage(
                    line, name,
                    QStringLiteral("message de type « %1 », qui ne porte pas de résultats (ORU^R01 attendu)")
                        .arg(platform::escapedName(type.left(20))));
                continue;
            }
            // The second argument is MSH-6, with its components decoded and joined.
            reports.startMessage(senderOf(f, d), joined(d.components(f.value(5)), d));
            continue;
        }
        if (!inMessage) {
            reports.refuseCurrent(line, name, QStringLiteral("segment hors d'un message (MSH)"));
            continue;
        }
        // When the fourth character is not the message's field separator, the segment cannot be
        // split into fields. A segment of exactly three characters passes this check.
        if (segment.size() > 3 && segment[3] != d.field) {
            reports.refuseCurrent(
                line, name.left(3),
                QStringLiteral("segment illisible, sans le séparateur %1 du message").arg(d.field));
            continue;
        }
        // Field indexes count the segment name as 0, so index n is field n of the segment. Segment
        // names not tested below fall through unread.
        const QStringList f = d.fields(segment);
        if (name == QLatin1String("PID"))
            reports.readPatient(f, d, line, name, {3, 2});
        else if (name == QLatin1String("OBR"))
            reports.readRequest(f, d, line);
        else if (name == QLatin1String("OBX"))
            reports.readResult(f, d, line);
        else if (name == QLatin1String("NTE"))
            reports.readComment(f, d, line);
    }
    // HL7 has no end record, so the file is always taken as ended. HPRIM Santé instead passes
    // whether an L record was seen.
    return reports.finish(true);
}

} // namespace praxo::followup
