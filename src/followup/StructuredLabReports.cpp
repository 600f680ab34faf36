// Reading the patient, request, result and comment records of the structured formats, and gathering them into
// reports: a bad record refuses the report it belongs to, never the file's other reports.
#include "StructuredLabReports.h"

#include "platform/OutsideFile.h"

#include <QRegularExpression>
#include <algorithm>

namespace praxo::followup {

namespace {

// A record shorter than expected yields an empty field instead of an out-of-range access, so later
// fields may be left off.
QString field(const QStringList &fields, int i)
{
    return i < fields.size() ? fields[i] : QString();
}

// Missing trailing components read as empty, as fields do.
QString component(const QStringList &components, int i)
{
    return i < components.size() ? components[i] : QString();
}

QString quoted(const QString &text)
{
    // At most the first 60 characters are shown, passed through escapedName, between French
    // quotes.
    return QStringLiteral("« %1 »").arg(platform::escapedName(text.left(60)));
}

// Case and surrounding blanks are ignored; any status not listed, the empty one included, is
// Unstated.
LabResult::Finality finalityOf(const QString &status)
{
    const QString s = status.trimmed().toUpper();
    if (s == QLatin1String("F") || s == QLatin1String("C"))
        return LabResult::Finality::Final;
    // Preliminary, not yet verified, partial, in progress.
    if (s == QLatin1String("P") || s == QLatin1String("R") || s == QLatin1String("S") ||
        s == QLatin1String("I"))
        return LabResult::Finality::Provisional;
    return LabResult::Finality::Unstated;
}

bool isLoincSystem(const QString &system)
{
    // "LN" and "LOINC" are both accepted, in any case.
    const QString s = system.trimmed().toUpper();
    return s == QLatin1String("LN") || s == QLatin1String("LOINC");
}

// `code^label^system`, and the alternate triple after it: a LOINC code in either, the laboratory's own code
// in the other.
void readTestId(const QString &raw, const LabDelimiters &d, LabResult &r)
{
    // With "GLU^Glucose^L^2345-7^^LN" the code is "GLU", the LOINC code "2345-7" and the label
    // "Glucose"; the two triples may also come the other way round.
    const QStringList c = d.components(raw);
    const QString code = d.text(component(c, 0)), label = d.text(component(c, 1));
    const QString altCode = d.text(component(c, 3)), altLabel = d.text(component(c, 4));
    const bool loinc = isLoincSystem(component(c, 2)), altLoinc = isLoincSystem(component(c, 5));
    // The first label is preferred; the alternate one is used only when the first is empty.
    r.label = label.isEmpty() ? altLabel : label;
    if (loinc) {
        r.loinc = code;
        // When both triples are LOINC, the alternate code is dropped and no own code is kept.
        r.code = altLoinc ? QString() : altCode;
    } else {
        r.code = code;
        if (altLoinc)
            r.loinc = altCode;
    }
}

// A range "3.5-5.0", "<5", "> 60", "<= 200"; false when it is none of these (written otherwise, it is kept
// as a comment).
bool readRange(const QString &text, LabResult &r)
{
    // Two numbers joined by "-", "à" or "a", with optional sign and decimal point or comma:
    // "3.5-5.0" and "3,5 à 5,0" both match.
    static const QRegularExpression between(
        QStringLiteral("^([+-]?\\d+(?:[.,]\\d+)?)\\s*(?:-|à|a)\\s*([+-]?\\d+(?:[.,]\\d+)?)$"));
    static const QRegularExpression bound(QStringLiteral("^([<>])=?\\s*([+-]?\\d+(?:[.,]\\d+)?)$"));
    const QString t = text.trimmed();
    // An empty range counts as read, so it adds no "Valeurs de référence" comment.
    if (t.isEmpty())
        return true;
    if (const QRegularExpressionMatch m = between.match(t); m.hasMatch()) {
        r.low = m.captured(1);
        r.high = m.captured(2);
        return true;
    }
    if (const QRegularExpressionMatch m = bound.match(t); m.hasMatch()) {
        (m.captured(1) == QLatin1String("<") ? r.high : r.low) = m.captured(2);
        return true;
    }
    // False makes readResult keep the raw range as a comment item after the result.
    return false;
}

// The value as a reader reads it: a coded value by its text, a structured number ("<^0.5", "^12.5") put
// together, repeated text joined.
QString valueText(const QString &type, const QString &raw, const LabDelimiters &d)
{
    QStringList parts;
    for (const QString &rep : d.repetitions(raw)) {
        const QStringList c = d.components(rep);
        // Coded types show their text component, or the code when the text is empty.
        if (type == QLatin1String("CE") || type == QLatin1String("CWE") || type == QLatin1String("CNE")) {
            const QString text = d.text(component(c, 1));
            parts << (text.isEmpty() ? d.text(component(c, 0)) : text);
        } else if (type == QLatin1String("SN")) {
            // Comparator and first number, then separator and second number when a separator is
            // present: "<^0.5" gives "<0.5" and "^1^:^2" gives "1:2".
            QString s = d.text(component(c, 0)) + d.text(component(c, 1));
            if (!d.text(component(c, 2)).isEmpty())
                s += d.text(component(c, 2)) + d.text(component(c, 3));
            parts << s;
        } else {
            // Any other type joins all its components with single blanks.
            QStringList texts;
            for (const QString &one : c)
                texts << d.text(one);
            parts << texts.join(u' ').simplified();
        }
    }
    // Empty repetitions are dropped before joining, so they leave no double blanks.
    parts.removeAll(QString());
    return parts.join(u' ');
}

} // namespace

QDate readCompactDate(const QString &text, QString *shown)
{
    // Eight date digits, then optionally hours and minutes, then optionally seconds with a
    // fraction; a trailing zone offset is accepted and ignored.
    static const QRegularExpression compact(QStringLiteral(
        "^(\\d{4})(\\d{2})(\\d{2})(?:(\\d{2})(\\d{2})(?:(\\d{2})(?:\\.\\d{1,4})?)?)?(?:[+-]\\d{4})?$"));
    const QRegularExpressionMatch m = compact.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A day that does not exist, such as month 13, gives an invalid QDate and the text is refused.
    if (!date.isValid())
        return {};
    QString out = date.toString(u"dd/MM/yyyy");
    // Seconds are checked but not shown: the text shows hours and minutes only.
    if (!m.captured(4).isEmpty()) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt();
        const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59)
            return {};
        out += QStringLiteral(" %1:%2").arg(m.captured(4), m.captured(5));
    }
    // `shown` is written only on success, so on a refusal the caller's text is left as it was.
    if (shown)
        *shown = out;
    return date;
}

StructuredLabReports::StructuredLabReports(LabFormat format, QString recordWord, QDate today)
    : m_format(format), m_recordWord(std::move(recordWord)), m_today(today)
{
}

QString StructuredLabReports::where(const QString &record) const
{
    // The record name is cut to 10 characters and escaped before it goes into a refusal.
    return QStringLiteral("%1 %2").arg(m_recordWord, platform::escapedName(record.left(10)));
}

void StructuredLabReports::startMessage(const QString &sender, const QString &recipient)
{
    // Only the state of one message is reset; entries, m_byRequest and refusals are kept, so
    // requests of the same number can join across messages.
    m_sender = sender;
    m_recipient = recipient;
    m_messageComments.clear();
    m_messageRefused = false;
    m_patient = -1;
    m_patientRefused = false;
    m_current = -1;
}

void StructuredLabReports::refuseMessage(int line, const QString &record, const QString &reason)
{
    // The reset comes first because it clears the flag; afterwards every record of the message
    // read through these methods is ignored until the next startMessage.
    startMessage({}, {});
    m_messageRefused = true;
    m_refusals << ReportRefusal{line, where(record) + QStringLiteral(" : ") + reason};
}

void StructuredLabReports::refuse(Entry &entry, int line, const QString &record, const QString &reason)
{
    // Only the first fault of a report is listed; later faults in the same report add nothing.
    if (entry.refused)
        return;
    entry.refused = true;
    m_refusals << ReportRefusal{line, where(record) + QStringLiteral(" : ") + reason};
}

// The fault is charged to the current request when there is one, else once to the current patient,
// else listed on its own; a patient already refused takes no second refusal.
void StructuredLabReports::refuseCurrent(int line, const QString &record, const QString &reason)
{
    if (m_messageRefused)
        return;
    if (m_current >= 0) {
        refuse(m_entries[m_current], line, record, reason);
        return;
    }
    if (m_patient >= 0 && !m_patientRefused) {
        m_patientRefused = true;
        m_refusals << ReportRefusal{line, where(record) + QStringLiteral(" : ") + reason};
        return;
    }
    if (m_patient < 0)
        m_refusals << ReportRefusal{line, where(record) + QStringLiteral(" : ") + reason};
}

void StructuredLabReports::readPatient(const QStringList &fields, const LabDelimiters &d, int line,
                                       const QString &record, const QList<int> &idsAt)
{
    if (m_messageRefused)
        return;
    // A new patient closes the current request, so later results cannot attach to the previous
    // patient's report.
    m_current = -1;
    m_patientRefused = false;
    LabPatient p;
    // Every given field is read in order: the first id typed NH or starting with INS goes to
    // socialSecurity, the first id of any other type to code.
    for (int at : idsAt) {
        for (const QString &rep : d.repetitions(field(fields, at))) {
            const QStringList c = d.components(rep);
            const QString id = d.text(component(c, 0));
            if (id.isEmpty())
                continue;
            const QString type = d.text(component(c, 4)).toUpper();
            if (type == QLatin1String("NH") || type.startsWith(QLatin1String("INS")))
                p.socialSecurity = p.socialSecurity.isEmpty() ? id : p.socialSecurity;
            else if (p.code.isEmpty())
                p.code = id;
        }
    }
    // Several names: the one in use (type "D") is the record's name, the legal or birth name kept beside it.
    const QStringList names = d.repetitions(field(fields, 5));
    // Without a type D name the first repetition is used; among several D names the last one wins.
    int usual = 0;
    for (int i = 0; i < names.size(); ++i)
        if (d.text(component(d.components(names[i]), 6)).toUpper() == QLatin1String("D"))
            usual = i;
    const QStringList name = d.components(names.value(usual));
    p.nom = d.text(component(name, 0));
    p.prenom = d.text(component(name, 1));
    for (int i = 0; i < names.size(); ++i) {
        const QStringList other = d.components(names[i]);
        const QString type = d.text(component(other, 6)).toUpper();
        const QString family = d.text(component(other, 0));
        // The first name of type L, B or M, other than the usual one and with a family name that
        // differs from nom case aside, becomes the birth name.
        if (i != usual &&
            (type == QLatin1String("L") || type == QLatin1String("B") || type == QLatin1String("M")) &&
            family.compare(p.nom, Qt::CaseInsensitive) != 0 && p.birthName.isEmpty())
            p.birthName = family;
    }
    // For HprimSante, component 0 of field 6 is the birth name when no typed name gave one and it
    // differs from nom.
    if (m_format == LabFormat::HprimSante && p.birthName.isEmpty()) {
        const QString birth = d.text(component(d.components(field(fields, 6)), 0));
        if (birth.compare(p.nom, Qt::CaseInsensitive) != 0)
            p.birthName = birth;
    }
    p.sex = d.text(field(fields, 8));
    // The address is field 11, or field 10 for HprimSante; component 4 comes before component 2,
    // trimmed so that a missing part leaves no stray blank.
    const QStringList address = d.components(field(fields, 11 - (m_format == LabFormat::HprimSante ? 1 : 0)));
    p.address1 = d.text(component(address, 0));
    p.address2 = d.text(component(address, 1));
    p.postcodeTown = (d.text(component(address, 4)) + u' ' + d.text(component(address, 2))).trimmed();

    // The patient is stored before the birth date is checked, so a refused patient still has an
    // index; its later requests and results are then dropped through m_patientRefused. The message
    // comments gathered so far become the patient's first comments.
    m_patients << p;
    m_patientComments << m_messageComments;
    m_patient = int(m_patients.size()) - 1;

    const QString birth = d.text(component(d.components(field(fields, 7)), 0));
    if (!birth.isEmpty()) {
        QString shown;
        const QDate date = readCompactDate(birth, &shown);
        // A birth date later than today is refused too, but only when the reader was given a valid
        // today.
        if (!date.isValid() || (m_today.isValid() && date > m_today)) {
            m_patientRefused = true;
            m_refusals << ReportRefusal{line,
                                        where(record) + QStringLiteral(" : date de naissance illisible %1 "
                                                                       "(attendue AAAAMMJJ)")
                                                            .arg(quoted(birth))};
            return;
        }
        m_patients.last().birthDateText = date.toString(u"dd/MM/yyyy");
        m_patients.last().birthDates = {date};
    }
}

void StructuredLabReports::readRequest(const QStringList &fields, const LabDelimiters &d, int line)
{
    if (m_messageRefused)
        return;
    m_current = -1;
    // The refusal is listed here directly, since refuseCurrent would not mark the patient when
    // there is none.
    if (m_patient < 0) {
        m_refusals << ReportRefusal{line, where(QStringLiteral("OBR")) +
                                              QStringLiteral(" : demande sans patient avant elle")};
        m_patientRefused = true; // its results go with it
        return;
    }
    if (m_patientRefused)
        return;
    // The request number is taken from field 2, or from field 3 when field 2 is empty.
    QString number = d.text(component(d.components(field(fields, 2)), 0));
    if (number.isEmpty())
        number = d.text(component(d.components(field(fields, 3)), 0));
    const QString sampled = d.text(component(d.components(field(fields, 7)), 0));
    QString shown;
    const QDate date = readCompactDate(sampled, &shown);

    // The request's results may come in several requests of the same number and date (one per analysis
    // group), even in several messages: they make one report, for one patient as the laboratory wrote him.
    const LabPatient &p = m_patients[m_patient];
    // NUL characters separate the parts, so no part's text can run into the next; a second request
    // with the same sender, patient, number and sample date reuses the first entry.
    const QString key =
        QStringList{m_sender, p.nom, p.prenom, p.birthDateText, number, date.toString(Qt::ISODate)}.join(
            QChar(0));
    // Only dated requests are merged; an undated one makes its own entry, which is refused just
    // below.
    if (date.isValid() && m_byRequest.contains(key)) {
        m_current = m_byRequest.value(key);
        return;
    }
    Entry e;
    e.patient = m_patient;
    LabReport &r = e.report;
    r.format = m_format;
    r.patientCode = p.code;
    r.nom = p.nom;
    r.prenom = p.prenom;
    r.birthName = p.birthName;
    r.sex = p.sex;
    r.address1 = p.address1;
    r.address2 = p.address2;
    r.postcodeTown = p.postcodeTown;
    r.birthDateText = p.birthDateText;
    r.birthDates = p.birthDates;
    r.socialSecurity = p.socialSecurity;
    r.requestNumber = number;
    r.sampleDateText = shown;
    r.sampleDate = date;
    r.sender = m_sender;
    r.recipient = m_recipient;
    // The report's text opens with the comments gathered for the patient up to this request, those
    // of the message before the patient included.
    r.text = m_patientComments[m_patient];
    r.hasStructuredPart = true;
    r.firstLine = line;
    m_entries << e;
    m_current = int(m_entries.size()) - 1;
    if (date.isValid())
        m_byRequest.insert(key, m_current);
    // The undated request still gets an entry, so its results find it refused and are dropped with
    // it instead of being refused one by one.
    if (!date.isValid())
        refuse(m_entries.last(), line, QStringLiteral("OBR"),
               sampled.isEmpty()
                   ? QStringLiteral("date du prélèvement absente")
                   : QStringLiteral("date du prélèvement illisible %1 (attendue AAAAMMJJ ou AAAAMMJJHHMM)")
                         .arg(quoted(sampled)));
}

void StructuredLabReports::readResult(const QStringList &fields, const LabDelimiters &d, int line)
{
    // Results of a refused message or patient are dropped without a further refusal.
    if (m_messageRefused || m_patientRefused)
        return;
    // With a patient but no request, refuseCurrent marks the patient refused and its later results
    // are dropped; with no patient at all, each such result is refused on its own.
    if (m_current < 0) {
        refuseCurrent(line, QStringLiteral("OBX"), QStringLiteral("résultat hors d'une demande (OBR)"));
        return;
    }
    Entry &e = m_entries[m_current];
    if (e.refused)
        return;
    LabResult r;
    r.type = d.text(field(fields, 2)).toUpper();
    readTestId(field(fields, 3), d, r);
    r.value = valueText(r.type, field(fields, 5), d);
    r.unit = d.text(component(d.components(field(fields, 6)), 0));
    const QString range = d.text(field(fields, 7));
    const bool rangeRead = readRange(range, r);
    // Numbers travel with a decimal point; the doctor reads them with a comma, as in the text form.
    if (r.type == QLatin1String("NM") || r.type == QLatin1String("SN"))
        r.value.replace(u'.', u',');
    r.low.replace(u'.', u',');
    r.high.replace(u'.', u',');
    // Only the first repetition of the flag is kept.
    r.flag = d.text(d.repetitions(field(fields, 8)).value(0));
    r.status = d.text(field(fields, 11));
    r.finality = finalityOf(r.status);
    if (r.code.isEmpty() && r.loinc.isEmpty() && r.label.isEmpty()) {
        refuse(e, line, QStringLiteral("OBX"), QStringLiteral("résultat sans analyse (ni code ni libellé)"));
        return;
    }
    // Remarks name the test by its label, else its own code, else its LOINC code.
    const QString name = r.label.isEmpty() ? (r.code.isEmpty() ? r.loinc : r.code) : r.label;
    if (r.value.isEmpty()) {
        // A test the laboratory says is still running, or could not be done, has no value by design: the
        // report says so in its text; any other result without value is a fault.
        const QString status = r.status.toUpper();
        if (status == QLatin1String("I") || status == QLatin1String("X")) {
            LabItem note;
            note.kind = LabItem::Kind::Comment;
            note.comment = name + (status == QLatin1String("I") ? QStringLiteral(" : résultat en attente")
                                                                : QStringLiteral(" : analyse non réalisée"));
            e.report.items << note;
            return;
        }
        refuse(e, line, QStringLiteral("OBX"),
               QStringLiteral("résultat sans valeur (analyse %1)").arg(quoted(name)));
        return;
    }
    LabItem item;
    item.result = r;
    e.report.items << item;
    // The result is kept even when its range could not be read; the raw range text follows it as a
    // comment item.
    if (!rangeRead) {
        LabItem note;
        note.kind = LabItem::Kind::Comment;
        note.comment = QStringLiteral("Valeurs de référence : ") + range;
        e.report.items << note;
    }
}

void StructuredLabReports::readComment(const QStringList &fields, const LabDelimiters &d, int line)
{
    Q_UNUSED(line)
    if (m_messageRefused)
        return;
    // Comments go to the narrowest level open: the current request's report, else the patient's
    // comments, which only requests opened later receive, else the message's comments.
    QStringList texts;
    for (const QString &rep : d.repetitions(field(fields, 3)))
        texts << d.text(rep);
    texts.removeAll(QString());
    const QString text = texts.join(u' ');
    if (text.isEmpty())
        return;
    if (m_current >= 0) {
        LabItem item;
        item.kind = LabItem::Kind::Comment;
        item.comment = text;
        m_entries[m_current].report.items << item;
    } else if (m_patient >= 0) {
        m_patientComments[m_patient] << text;
    } else {
        m_messageComments << text;
    }
}

ResultFileContents StructuredLabReports::finish(bool complete)
{
    ResultFileContents out;
    out.refusals = m_refusals;
    // Refused entries are left out; every kept report also gets the remarks gathered in m_remarks.
    for (Entry &e : m_entries) {
        if (e.refused)
            continue;
        LabReport &r = e.report;
        r.remarks << m_remarks;
        r.complete = complete;
        if (!complete)
            r.remarks << QStringLiteral("le fichier s'arrête avant son enregistrement de fin (L) : il est "
                                        "peut-être incomplet");
        if (r.results().isEmpty())
            r.remarks << QStringLiteral("demande sans aucun résultat");
        r.fingerprint = reportFingerprint(r);
        out.reports << r;
    }
    // Refusals are sorted by line so they read in file order, whatever order they were found in.
    std::sort(out.refusals.begin(), out.refusals.end(),
              [](const ReportRefusal &a, const ReportRefusal &b) { return a.firstLine < b.firstLine; });
    // A file counts as empty only when it gave neither a report nor a refusal; when every report
    // was refused, its refusals are returned instead.
    if (out.reports.isEmpty() && out.refusals.isEmpty())
        out.fileRefusal = QStringLiteral("fichier vide : aucun compte rendu");
    return out;
}

} // namespace praxo::followup
