// Reading result files: the encoding first, then the reports between their end marks, each header, its free
// text and its structured part.
#include "ResultFile.h"

#include "platform/OutsideFile.h"
#include "platform/SystemWords.h"
#include "platform/TextLines.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace praxo::followup {

namespace {

// None is any line that is not one of the four end or section marks.
enum class Mark { None, End, EndOfFile, Lab, EndLab };

// "****FIN****", "****FINFICHIER****", "****LAB****", "****FINLAB****", with any blanks and letter case.
Mark markOf(QStringView line)
{
    // Rejecting lines that do not start with a star avoids building the folded copy for ordinary
    // text lines.
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'*'))
        return Mark::None;
    // Blanks inside the mark are dropped as well, so "** Fin Fichier **" folds to
    // "**FINFICHIER**".
    QString s;
    s.reserve(t.size());
    for (QChar c : t)
        if (!c.isSpace())
            s += c.toUpper();
    // At least two stars are needed on each side. A line of stars only, such as "*****", folds to
    // an empty core and is no mark.
    if (!s.startsWith(QLatin1String("**")) || !s.endsWith(QLatin1String("**")))
        return Mark::None;
    qsizetype from = 0, to = s.size();
    while (from < to && s[from] == u'*')
        ++from;
    while (to > from && s[to - 1] == u'*')
        --to;
    const QStringView core = QStringView(s).mid(from, to - from);
    if (core == u"FIN")
        return Mark::End;
    if (core == u"FINFICHIER")
        return Mark::EndOfFile;
    if (core == u"LAB")
        return Mark::Lab;
    if (core == u"FINLAB")
        return Mark::EndLab;
    return Mark::None;
}

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

// Only the right end is trimmed, so the indentation of free-text lines is kept for display.
QString rightTrimmed(const QString &line)
{
    qsizetype n = line.size();
    while (n > 0 && line[n - 1].isSpace())
        --n;
    return line.left(n);
}

// "RES|..." or "TEX|...", the record name in any case and with blanks before the bar.
bool isRecord(const QString &line, QLatin1String name, QString *rest)
{
    // The name is compared up to the first bar only, and the rest excludes that bar: " res
    // |Glucose|..." gives "Glucose|...".
    const qsizetype bar = line.indexOf(u'|');
    if (bar < 0)
        return false;
    if (line.left(bar).trimmed().compare(name, Qt::CaseInsensitive) != 0)
        return false;
    *rest = line.mid(bar + 1);
    return true;
}

LabResult readResultFields(const QString &rest)
{
    // Fields are taken by position. A line with fewer than 13 fields leaves the missing ones
    // empty, and each field is trimmed.
    const QStringList f = rest.split(u'|');
    auto at = [&](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
    LabResult r;
    r.label = at(0);
    r.code = at(1);
    r.type = at(2);
    r.value = at(3);
    r.unit = at(4);
    r.low = at(5);
    r.high = at(6);
    r.flag = at(7);
    r.status = at(8);
    r.value2 = at(9);
    r.unit2 = at(10);
    r.low2 = at(11);
    r.high2 = at(12);
    return r;
}

QString commentText(const QString &rest)
{
    QString t = rest.trimmed();
    // One trailing bar is dropped: "TEX| Hémolysé |" gives "Hémolysé".
    if (t.endsWith(u'|'))
        t.chop(1);
    return t.trimmed();
}

} // namespace

// Blanks are removed and a decimal comma becomes a point: "1 234,5" reads as 1234.5. A comparison
// such as "<0,5" or any text fails the pattern and gives no number.
std::optional<double> readLabNumber(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            t += c == u',' ? QChar(u'.') : c;
    // The pattern accepts "5", "5.", "5.2" and ".5", with an optional sign, and nothing else, so
    // no exponent is accepted.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (t.isEmpty() || !number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString reportFingerprint(const LabReport &r)
{
    // The fingerprint depends on these parts and their order. Any change to either gives every
    // report a different hash from the one it was filed under.
    QStringList parts{r.patientCode,  r.nom,           r.prenom,         r.address1,      r.address2,
                      r.postcodeTown, r.birthDateText, r.socialSecurity, r.requestNumber, r.sampleDateText,
                      r.sender,       r.recipient};
    parts << QStringLiteral("--");
    parts << r.text;
    parts << QStringLiteral("--");
    for (const LabItem &item : r.items) {
        if (item.kind == LabItem::Kind::Comment) {
            parts << QStringLiteral("TEX|") + item.comment;
            continue;
        }
        const LabResult &x = item.result;
        parts << QStringList{QStringLiteral("RES"),
                             x.label,
                             x.code,
                             x.type,
                             x.value,
                             x.unit,
                             x.low,
                             x.high,
                             x.flag,
                             x.status,
                             x.value2,
                             x.unit2,
                             x.low2,
                             x.high2}
                     .join(u'|');
        // Only what the structured formats bring: a text report keeps the fingerprint it was filed under.
        if (!x.loinc.isEmpty() || x.finality != LabResult::Finality::Unstated)
            parts << QStringLiteral("LOINC|%1|%2").arg(x.loinc).arg(int(x.finality));
    }
    // Text reports add nothing here, so their fingerprint depends only on the header, text and
    // result lines.
    if (r.format != LabFormat::HprimText)
        parts << QStringLiteral("FORMAT|%1|%2").arg(int(r.format)).arg(r.birthName);
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex());
}

namespace {

struct Chunk
{
    int firstLine = 0; // from 1
    QStringList lines;
    bool closed = false;
};

// Both end marks close a chunk. A chunk of blank lines only is dropped. Lines after the last mark
// form a final chunk with closed left false.
QList<Chunk> splitReports(const QStringList &lines)
{
    QList<Chunk> chunks;
    Chunk current;
    bool hasContent = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Mark m = markOf(lines[i]);
        if (m == Mark::End || m == Mark::EndOfFile) {
            if (hasContent) {
                current.closed = true;
                chunks << current;
            }
            current = Chunk();
            hasContent = false;
            continue;
        }
        if (current.lines.isEmpty())
            current.firstLine = int(i) + 1;
        current.lines << lines[i];
        hasContent = hasContent || !isBlank(lines[i]);
    }
    if (hasContent)
        chunks << current;
    return chunks;
}

// `quoted` receives the line a refusal is about: the caller shows it only when the file is known to be a
// report.
std::optional<LabReport> readReport(const Chunk &chunk, const QDate &today, QString *refusal, QString *quoted)
{
    const QStringList &lines = chunk.lines;
    const qsizetype n = lines.size();
    qsizetype leadingBlanks = 0;
    while (leadingBlanks < n && isBlank(lines[leadingBlanks]))
        ++leadingBlanks;
    // The first header line (the sender's patient code) may be empty, and a blank line may also separate two
    // reports: the header starts where its tenth line is a date.
    qsizetype at = -1;
    // Offsets 0 through leadingBlanks are tried. A report whose patient-code line is empty still
    // matches at offset 0, and one preceded by extra blank lines matches further down.
    for (qsizetype o = 0; o <= leadingBlanks && at < 0; ++o)
        if (o + 9 < n && !readHprimDates(lines[o + 9], today).isEmpty())
            at = o;
    if (at < 0) {
        // Fewer than ten non-blank-led lines means a short header. Otherwise the tenth line after
        // the blanks exists and is quoted as the unreadable date.
        if (n - leadingBlanks < 10)
            *refusal = QStringLiteral("en-tête incomplet : le compte rendu s'arrête avant sa dixième ligne "
                                      "(date du prélèvement)");
        else {
            *refusal = QStringLiteral("date du prélèvement illisible à la dixième ligne de l'en-tête");
            *quoted = lines[leadingBlanks + 9].trimmed();
        }
        return std::nullopt;
    }
    // A header cut after its tenth line: the sender and recipient lines are left empty rather than taken from
    // the report's body.
    qsizetype bodyStart = at + 12;
    for (qsizetype k = at + 10; k < at + 12 && k < n; ++k) {
        QString rest;
        if (markOf(lines[k]) != Mark::None || isRecord(lines[k], QLatin1String("RES"), &rest) ||
            isRecord(lines[k], QLatin1String("TEX"), &rest)) {
            bodyStart = k;
            break;
        }
    }
    // Header lines past the body start or past the chunk's end read as empty.
    auto header = [&](int k) {
        return at + k < bodyStart && at + k < n ? lines[at + k].trimmed() : QString();
    };
    LabReport r;
    r.firstLine = chunk.firstLine + int(at);
    r.patientCode = header(0);
    r.nom = header(1);
    r.prenom = header(2);
    r.address1 = header(3);
    r.address2 = header(4);
    r.postcodeTown = header(5);
    r.birthDateText = header(6);
    r.socialSecurity = header(7);
    r.requestNumber = header(8);
    r.sampleDateText = header(9);
    r.sender = header(10);
    r.recipient = header(11);
    const QList<QDate> sample = readHprimDates(r.sampleDateText, today);
    // The tenth line was found readable as a date above, so the list is never empty here. With
    // two-digit years the 2000s come last: "05/03/24" read in 2025 gives 5 March 2024.
    r.sampleDate = sample.last();
    r.birthDates = readHprimDates(r.birthDateText, today);
    if (!r.birthDateText.isEmpty() && r.birthDates.isEmpty())
        r.remarks << QStringLiteral("date de naissance illisible : « %1 »")
                         .arg(platform::escapedName(r.birthDateText));
    // The header length is counted from its start: a body found on the eleventh line gives
    // "en-tête de 10 lignes".
    if (qMin(bodyStart, n) - at < 12)
        r.remarks << QStringLiteral("en-tête de %1 lignes au lieu de 12").arg(qMin(bodyStart, n) - at);

    bool inLab = false;
    for (qsizetype i = bodyStart; i < n; ++i) {
        const QString &line = lines[i];
        const Mark m = markOf(line);
        if (m == Mark::Lab) {
            inLab = true;
            r.hasStructuredPart = true;
            continue;
        }
        if (m == Mark::EndLab) {
            inLab = false;
            continue;
        }
        QString rest;
        // Result lines are taken as results even where a laboratory left out the "****LAB****" mark.
        if (isRecord(line, QLatin1String("RES"), &rest)) {
            r.hasStructuredPart = true;
            LabItem item;
            item.result = readResultFields(rest);
            r.items << item;
            continue;
        }
        // A TEX record is a comment item inside the structured part and a free-text line outside
        // it.
        if (isRecord(line, QLatin1String("TEX"), &rest)) {
            if (inLab) {
                LabItem item;
                item.kind = LabItem::Kind::Comment;
                item.comment = commentText(rest);
                r.items << item;
            } else {
                r.text << rightTrimmed(commentText(rest));
            }
            continue;
        }
        // Inside the structured part, blank lines are skipped. Any other unrecognised line is kept
        // as a comment and reported in the remarks.
        if (inLab) {
            if (isBlank(line))
                continue;
            LabItem item;
            item.kind = LabItem::Kind::Comment;
            item.comment = line.trimmed();
            r.items << item;
            r.remarks << QStringLiteral(
                             "ligne inattendue dans la partie structurée, gardée comme commentaire : "
                             "« %1 »")
                             .arg(platform::escapedName(item.comment));
            continue;
        }
        r.text << rightTrimmed(line);
    }
    if (inLab)
        r.remarks << QStringLiteral("partie structurée sans sa fin (****FINLAB****)");
    // Text lines were right-trimmed, so blank-only lines are empty here and are cut from both
    // ends.
    while (!r.text.isEmpty() && r.text.first().isEmpty())
        r.text.removeFirst();
    while (!r.text.isEmpty() && r.text.last().isEmpty())
        r.text.removeLast();
    r.complete = chunk.closed;
    if (!r.complete)
        r.remarks << QStringLiteral("le fichier s'arrête avant la fin de ce compte rendu (****FIN****) : "
                                    "il est peut-être incomplet");
    // The fingerprint is taken last, once every field it covers has been filled.
    r.fingerprint = reportFingerprint(r);
    return r;
}

// Lower-case accented letters weigh 2. Capitals and the signs °, µ and ² weigh 1. ASCII adds
// nothing.
int frenchScore(const QString &text)
{
    static const QString lower = QStringLiteral("àâäçéèêëîïôöùûüÿœæ");
    static const QString upper = QStringLiteral("ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸŒÆ°µ²");
    int score = 0;
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        if (lower.contains(c))
            score += 2;
        else if (upper.contains(c))
            score += 1;
    }
    return score;
}

QString decodeStrict(QStringDecoder &decoder, QByteArrayView bytes, bool *ok)
{
    // Any invalid sequence in the bytes sets the decoder's error state, which is reported through
    // ok.
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

} // namespace

std::optional<double> LabResult::number() const
{
    return readLabNumber(value);
}

// A written flag takes precedence, and "N" means normal. Without a flag, the value is compared
// with the bounds: value "12", low "4", high "10" gives "H". A value that does not read as a
// number gives nothing.
QString LabResult::outOfRange() const
{
    const QString f = flag.trimmed().toUpper();
    if (!f.isEmpty())
        return f == QLatin1String("N") ? QString() : f;
    const std::optional<double> v = number();
    if (!v)
        return {};
    const std::optional<double> lo = readLabNumber(low), hi = readLabNumber(high);
    if (lo && *v < *lo)
        return QStringLiteral("L");
    if (hi && *v > *hi)
        return QStringLiteral("H");
    return {};
}

// "(4 - 10)" with both bounds, "(< 10)" with only the high one, "(> 4)" with only the low one.
QString LabResult::rangeText() const
{
    if (!low.isEmpty() && !high.isEmpty())
        return QStringLiteral("(%1 - %2)").arg(low, high);
    if (!high.isEmpty())
        return QStringLiteral("(< %1)").arg(high);
    if (!low.isEmpty())
        return QStringLiteral("(> %1)").arg(low);
    return {};
}

QString LabReport::laboratoryName() const
{
    // The first word is taken as a code: "L01 Laboratoire Central" gives "Laboratoire Central". A
    // one-word sender is returned as it is.
    static const QRegularExpression codeThenName(QStringLiteral("^\\S+\\s+(.+)$"));
    const QRegularExpressionMatch m = codeThenName.match(sender);
    return m.hasMatch() ? m.captured(1).trimmed() : sender;
}

QString LabReport::patientAsWritten() const
{
    QString who = (nom + QLatin1Char(' ') + prenom).trimmed();
    if (who.isEmpty())
        who = QStringLiteral("(nom absent)");
    if (!birthDateText.isEmpty())
        who += QStringLiteral(", né(e) le ") + birthDateText;
    return who;
}

// The pointers point into items, so they stay valid only while the report and its list are
// unchanged.
QList<const LabResult *> LabReport::results() const
{
    QList<const LabResult *> out;
    for (const LabItem &item : items)
        if (item.kind == LabItem::Kind::Result)
            out << &item.result;
    return out;
}

QList<QDate> readHprimDates(const QString &text, const QDate &notAfter)
{
    // Day and month are separated by "/", "." or "-". Anything starting with a non-digit may
    // follow the year, such as a time in "12/03/2024 08:30".
    static const QRegularExpression date(
        QStringLiteral("^(\\d{1,2})\\s*[/.-]\\s*(\\d{1,2})\\s*[/.-]\\s*(\\d{2}|\\d{4})(\\D.*)?$"));
    const QRegularExpressionMatch m = date.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const int d = m.captured(1).toInt(), mo = m.captured(2).toInt();
    const QString y = m.captured(3);
    // A four-digit year gives at most one date, and notAfter is not applied to it. An impossible
    // date such as "31/02/2024" gives none.
    if (y.size() == 4) {
        const QDate one(y.toInt(), mo, d);
        return one.isValid() ? QList<QDate>{one} : QList<QDate>{};
    }
    QList<QDate> out;
    // A two-digit year gives both centuries, minus any date after notAfter: "31/12/30" read in
    // 2025 gives only 1930.
    for (int century : {1900, 2000}) {
        const QDate one(century + y.toInt(), mo, d);
        if (one.isValid() && (!notAfter.isValid() || one <= notAfter))
            out << one;
    }
    return out;
}

DecodedText decodeResultBytes(const QByteArray &bytes)
{
    DecodedText out;
    bool ok = true;
    const auto bom = [&](const char *mark) { return bytes.startsWith(QByteArrayView(mark)); };
    // A byte-order mark decides first. Then NUL bytes reject the file. Then strict UTF-8 is tried.
    // Only bytes that are not valid UTF-8 fall back to the single-byte encodings.
    if (bom("\xEF\xBB\xBF")) {
        QStringDecoder d(QStringDecoder::Utf8);
        out.text = decodeStrict(d, QByteArrayView(bytes).sliced(3), &ok);
        out.encoding = QStringLiteral("UTF-8");
    } else if (bom("\xFF\xFE") || bom("\xFE\xFF")) {
        QStringDecoder d(bom("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QByteArrayView body = QByteArrayView(bytes).sliced(2);
        out.text = decodeStrict(d, body, &ok);
        // An odd number of bytes after a UTF-16 mark cannot be whole characters, so it counts as
        // invalid.
        ok = ok && body.size() % 2 == 0;
        out.encoding = QStringLiteral("UTF-16");
    } else if (bytes.contains('\0')) {
        out.error =
            QStringLiteral("fichier binaire (octets nuls sans marque d'encodage UTF-16) : ce n'est pas "
                           "un compte rendu de laboratoire lisible");
        return out;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        bool valid = false;
        QString text = decodeStrict(utf8, bytes, &valid);
        if (valid) {
            bool ascii = true;
            for (char c : bytes)
                if (static_cast<unsigned char>(c) >= 0x80) {
                    ascii = false;
                    break;
                }
            out.text = text;
            // Valid UTF-8 with no byte at or above 0x80 is labelled ASCII.
            out.encoding = ascii ? QStringLiteral("ASCII") : QStringLiteral("UTF-8");
            return out;
        }
        QStringDecoder windows("windows-1252");
        QStringDecoder mac("macintosh");
        if (!windows.isValid() || !mac.isValid()) {
            out.error = QStringLiteral("les encodages Windows-1252 et Mac Roman manquent à ce système");
            return out;
        }
        const QString asWindows = windows.decode(bytes);
        const QString asMac = mac.decode(bytes);
        // Mac Roman puts the accented letters where Windows-1252 has punctuation, and the reverse.
        if (frenchScore(asMac) > frenchScore(asWindows)) {
            out.text = asMac;
            out.encoding = QStringLiteral("Mac Roman");
        } else {
            out.text = asWindows;
            out.encoding = QStringLiteral("Windows-1252");
        }
        return out;
    }
    // Only the byte-order-mark branches reach this point. A failed decode keeps no partial text.
    if (!ok) {
        out.error = QStringLiteral("texte %1 invalide").arg(out.encoding);
        out.text.clear();
    }
    return out;
}

ResultFileContents readResultText(const QString &text, const QDate &today)
{
    ResultFileContents out;
    const QList<Chunk> chunks = splitReports(platform::textLines(text));
    QStringList quotes;
    bool endMarks = false;
    for (const Chunk &chunk : chunks) {
        QString refusal, quoted;
        endMarks = endMarks || chunk.closed;
        if (std::optional<LabReport> r = readReport(chunk, today, &refusal, &quoted)) {
            out.reports << *r;
        } else {
            // Refusals and quotes are appended together, so index i of each refers to the same
            // chunk.
            out.refusals << ReportRefusal{chunk.firstLine, refusal};
            quotes << quoted;
        }
    }
    // A file with no report and no end mark may be anything (a letter, a system file reached by mistake): its
    // lines are never shown. A report's line is, shortened and with its control characters made visible.
    if (endMarks || !out.reports.isEmpty())
        for (qsizetype i = 0; i < out.refusals.size(); ++i)
            if (!quotes[i].isEmpty())
                out.refusals[i].reason +=
                    QStringLiteral(" : « %1 »").arg(platform::escapedName(quotes[i].left(80)));
    // Here the file held no chunk with any non-blank line.
    if (out.reports.isEmpty() && out.refusals.isEmpty())
        out.fileRefusal = QStringLiteral("fichier vide : aucun compte rendu");
    return out;
}

ResultFileContents readResultBytes(const QByteArray &bytes, const QDate &today)
{
    // The size is checked before decoding. The megabyte count in the message is rounded down.
    if (bytes.size() > MaxResultFileBytes) {
        ResultFileContents out;
        out.fileRefusal = QStringLiteral("fichier de %1 Mo, trop gros pour un compte rendu de laboratoire")
                              .arg(bytes.size() / (1024 * 1024));
        return out;
    }
    const DecodedText decoded = decodeResultBytes(bytes);
    if (!decoded.error.isEmpty()) {
        ResultFileContents out;
        out.fileRefusal = decoded.error;
        return out;
    }
    ResultFileContents out = readLabText(decoded.text, today);
    out.encoding = decoded.encoding;
    return out;
}

ResultFileContents readResultFile(const QString &path, const QDate &today)
{
    QString why;
    const std::optional<QByteArray> bytes =
        platform::readOutsideFile(path, MaxResultFileBytes, platform::Links::Refuse, &why);
    // The reason given by readOutsideFile becomes the file's refusal unchanged.
    if (!bytes) {
        ResultFileContents out;
        out.fileRefusal = why;
        return out;
    }
    return readResultBytes(*bytes, today);
}

} // namespace praxo::followup
