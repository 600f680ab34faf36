// The agency's files keep their quirks (mixed encodings, stray CR, short rows, odd prices); this reads them
// all.
#include "druglib/BdpmReader.h"

#include "druglib/Text.h"

#include <QRegularExpression>

namespace praxo::druglib {
namespace {

// True only when `text` has exactly `count` characters, each an ASCII digit 0 to 9. QChar::isDigit
// is not used, so digits of other scripts are refused. An empty text with a count of 0 also gives
// true, which isAllDigits guards against.
bool isDigits(const QString &text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Takes any positive number of ASCII digits. The empty string is false, so an empty part of a
// price or of a sort key is refused instead of being read as zero.
bool isAllDigits(const QString &text)
{
    return !text.isEmpty() && isDigits(text, text.size());
}

// A short row, whose trailing tabs the agency leaves out on some lines, yields empty strings for
// its missing columns. Each parser can therefore read every index without a bounds check and
// decide for itself whether an empty value is an error.
QString field(const QStringList &f, qsizetype index)
{
    return index < f.size() ? f.at(index) : QString();
}

QString cisError(const QString &cis)
{
    if (cis.isEmpty())
        return QStringLiteral("code CIS absent");
    // The bad code is cut to 40 characters, so a damaged field cannot fill the report with a whole
    // line.
    return QStringLiteral("code CIS invalide « %1 »").arg(cis.left(40));
}

QString stripHtml(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Line breaks become spaces before the generic tag pattern runs. In the other order "a<br>b"
    // would lose its tag with no space and read "ab" instead of "a b". simplified() then collapses
    // the runs of blanks that are left.
    out.replace(lineBreak, QStringLiteral(" "));
    out.remove(tag);
    return out.simplified();
}

} // namespace

bool BdpmLine::isBlank() const
{
    // A line with no characters still comes out of next() as one empty field, so it counts as
    // blank here too.
    for (const QString &f : fields)
        if (!f.isEmpty())
            return false;
    return true;
}

BdpmLineReader::BdpmLineReader(QByteArray content) : m_content(std::move(content))
{
    if (m_content.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
    // The whole file is tested once. A single invalid UTF-8 sequence anywhere makes every line of
    // the file decode as Windows-1252.
    m_encoding =
        isValidUtf8(QByteArrayView(m_content).sliced(m_pos)) ? FileEncoding::Utf8 : FileEncoding::Windows1252;
    // A file without any LF uses CR alone as its line end; elsewhere a lone CR is noise inside a line.
    m_crEndsLines = !m_content.contains('\n');
}

bool BdpmLineReader::next(BdpmLine &line)
{
    if (m_pos >= m_content.size())
        return false;
    const char *data = m_content.constData();
    const qsizetype size = m_content.size();
    qsizetype end = m_pos;
    while (end < size && data[end] != '\n' && !(m_crEndsLines && data[end] == '\r'))
        ++end;
    qsizetype stop = end;
    // In a CRLF file the CR just before the LF is dropped. A CR elsewhere in the line stays in the
    // bytes and is handed on to flattened().
    if (!m_crEndsLines && stop > m_pos && data[stop - 1] == '\r')
        --stop;
    const QByteArrayView raw(data + m_pos, stop - m_pos);
    // Moves past the line end. On a last line without one it stops at the end, so the next call
    // returns false. A file that ends with LF gives no extra empty line, because m_pos then equals
    // the size.
    m_pos = end < size ? end + 1 : end;
    ++m_number;

    const QString text = m_encoding == FileEncoding::Utf8 ? QString::fromUtf8(raw) : fromWin1252(raw);
    line.number = m_number;
    line.fields.clear();
    qsizetype start = 0;
    // Splits at every tab and keeps empty fields: "a\t\tb" gives "a", "" and "b". A tab at the end
    // gives a trailing empty field, which bdpmRowShapeError does not count as a column.
    for (;;) {
        const qsizetype tab = text.indexOf(u'\t', start);
        const QStringView piece = QStringView(text).mid(start, tab < 0 ? -1 : tab - start);
        line.fields.append(flattened(piece).trimmed());
        if (tab < 0)
            break;
        start = tab + 1;
    }
    return true;
}

int bdpmColumnCount(QStringView fileName)
{
    struct Shape
    {
        const char *name;
        int columns;
    };
    static constexpr Shape shapes[] = {
        {"CIS_bdpm.txt", 12},         {"CIS_CIP_bdpm.txt", 13}, {"CIS_COMPO_bdpm.txt", 8},
        {"CIS_GENER_bdpm.txt", 5},    {"CIS_CPD_bdpm.txt", 2},  {"CIS_HAS_SMR_bdpm.txt", 6},
        {"CIS_HAS_ASMR_bdpm.txt", 6}, {"CIS_MITM.txt", 7},
    };
    // Names are matched ignoring case. The important-information files are matched afterwards by
    // their prefix and ".txt" suffix, not by a full name.
    for (const Shape &s : shapes)
        if (fileName.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.columns;
    if (fileName.startsWith(QLatin1String("CIS_InfoImportantes"), Qt::CaseInsensitive) &&
        fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return 4;
    return 0;
}

QString bdpmRowShapeError(const QStringList &fields, int columns)
{
    qsizetype filled = fields.size();
    // Trailing empty fields are not counted. A 13-field row of a 12-column file whose last field
    // is empty passes with filled at 12. With columns 0 only the length rule applies.
    while (filled > 0 && fields.at(filled - 1).isEmpty())
        --filled;
    if (columns > 0 && filled > columns)
        return QStringLiteral("%1 colonnes au lieu de %2 (tabulation dans un champ ?) : ligne refusée")
            .arg(filled)
            .arg(columns);
    for (qsizetype i = 0; i < filled; ++i)
        if (fields.at(i).size() > kMaxBdpmFieldLength)
            return QStringLiteral("colonne %1 de %2 caractères, bien au-delà des %3 admis : ligne refusée")
                .arg(i + 1)
                .arg(fields.at(i).size())
                .arg(kMaxBdpmFieldLength);
    return {};
}

bool isCisCode(const QString &text)
{
    return isDigits(text, 8);
}

bool isCip7Code(const QString &text)
{
    return isDigits(text, 7);
}

std::optional<double> parseBdpmPrice(const QString &text)
{
    QString t;
    // Blanks are removed first, so "1 466,29" is read as "1466,29".
    for (QChar c : text)
        if (!c.isSpace())
            t.append(c);
    if (t.isEmpty())
        return std::nullopt;
    // A lone dot with no comma is a decimal point written the English way.
    if (!t.contains(u',') && t.count(u'.') == 1)
        t.replace(u'.', u',');
    // Only the last comma separates the decimals; earlier commas and every dot in the whole part
    // are dropped. "1,466,29" splits at index 5 into "1,466" and "29" and gives 1466.29. "12.5"
    // was turned into "12,5" above and gives 12.5.
    const qsizetype comma = t.lastIndexOf(u',');
    QString whole = comma < 0 ? t : t.left(comma);
    const QString decimals = comma < 0 ? QString() : t.mid(comma + 1);
    whole.remove(u',');
    whole.remove(u'.');
    // A value such as ",5" has an empty whole part, which is read as 0, so it gives 0.5.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    if (!isAllDigits(whole) || (comma >= 0 && !isAllDigits(decimals)) || whole.size() > 12 ||
        decimals.size() > 6)
        return std::nullopt;
    bool ok = false;
    const double value = (decimals.isEmpty() ? whole : whole + u'.' + decimals).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString normalizedRates(const QString &text)
{
    QStringList out;
    // Empty parts from doubled or trailing semicolons are dropped. A part that is only "%" becomes
    // empty after the chop and is dropped as well.
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        QString r = part.trimmed();
        if (r.endsWith(u'%')) {
            r = r.chopped(1).trimmed();
            if (!r.isEmpty())
                r += QStringLiteral(" %");
        }
        if (!r.isEmpty())
            out.append(r);
    }
    return out.join(QStringLiteral("; "));
}

QString displayDate(const QString &text)
{
    // Characters 6 and 7 become the day, 4 and 5 the month, and 0 to 3 the year. Only the digit
    // shape is checked, not whether such a day or month exists.
    if (isDigits(text, 8))
        return text.mid(6, 2) + u'/' + text.mid(4, 2) + u'/' + text.left(4);
    if (text.size() == 10 && text.at(4) == u'-' && text.at(7) == u'-' && isDigits(text.left(4), 4) &&
        isDigits(text.mid(5, 2), 2) && isDigits(text.mid(8, 2), 2))
        return text.mid(8, 2) + u'/' + text.mid(5, 2) + u'/' + text.left(4);
    return text;
}

int ean13CheckDigit(const QString &twelveDigits)
{
    int sum = 0;
    // Weights run 1, 3, 1, 3… from the first digit. For "123456789012" the sum is 92, giving (10 −
    // 2) % 10 = 8. A non-digit counts as 0 and characters past the twelfth are ignored. A sum that
    // is a multiple of 10 gives 0 through the outer modulo.
    for (qsizetype i = 0; i < twelveDigits.size() && i < 12; ++i) {
        const int d = twelveDigits.at(i).digitValue();
        sum += (i % 2 == 0 ? 1 : 3) * (d < 0 ? 0 : d);
    }
    return (10 - sum % 10) % 10;
}

QString parseSpecialty(const QStringList &f, SpecialtyRow &row)
{
    row.cis = field(f, 0);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    // The CIS code and the name are the only required fields. The other ten are copied as written
    // and are empty when missing.
    row.name = field(f, 1);
    if (row.name.isEmpty())
        return QStringLiteral("dénomination absente");
    row.form = field(f, 2);
    row.routes = field(f, 3);
    row.authStatus = field(f, 4);
    row.procedure = field(f, 5);
    row.marketed = field(f, 6);
    row.authDate = field(f, 7);
    row.bdmStatus = field(f, 8);
    row.euNumber = field(f, 9);
    row.holders = field(f, 10);
    row.monitoring = field(f, 11);
    return {};
}

bool PresentationRow::active() const
{
    // The status is folded with foldForSearch before the test. A presentation whose folded status
    // holds "ABROG" counts as inactive; any other status, empty included, counts as active.
    return !foldForSearch(status).contains(QStringLiteral("ABROG"));
}

QString parsePresentation(const QStringList &f, PresentationRow &row)
{
    row.cis = field(f, 0);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    row.cip7 = field(f, 1);
    // An empty CIP7 gets its own message before the shape test, so the report can tell a missing
    // code from a malformed one.
    if (row.cip7.isEmpty())
        return QStringLiteral("code CIP7 absent");
    if (!isCip7Code(row.cip7))
        return QStringLiteral("code CIP7 invalide « %1 »").arg(row.cip7.left(40));
    row.label = field(f, 2);
    row.status = field(f, 3);
    row.marketing = field(f, 4);
    row.declarationDate = field(f, 5);
    row.cip13 = field(f, 6);
    row.hospital = field(f, 7);
    row.rates = normalizedRates(field(f, 8));
    row.priceText = field(f, 9);
    row.publicPriceText = field(f, 10);
    row.feeText = field(f, 11);
    row.indications = field(f, 12);
    // The raw texts are kept beside the parsed prices. A price that cannot be parsed leaves its
    // optional empty without refusing the row.
    row.price = parseBdpmPrice(row.priceText);
    row.publicPrice = parseBdpmPrice(row.publicPriceText);
    row.fee = parseBdpmPrice(row.feeText);
    return {};
}

QString parseComposition(const QStringList &f, CompositionRow &row)
{
    row.cis = field(f, 0);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    row.element = field(f, 1);
    row.substanceCode = field(f, 2);
    row.substance = field(f, 3);
    if (row.substance.isEmpty())
        return QStringLiteral("nom de substance absent");
    row.dosage = field(f, 4);
    row.reference = field(f, 5);
    // The nature is stored upper-cased, whatever case the file used.
    row.nature = field(f, 6).toUpper();
    row.link = field(f, 7);
    return {};
}

QString parseGeneric(const QStringList &f, GenericRow &row)
{
    row.groupId = field(f, 0);
    if (row.groupId.isEmpty())
        return QStringLiteral("identifiant de groupe absent");
    row.label = field(f, 1);
    row.cis = field(f, 2);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    const QString type = field(f, 3);
    // Only types 1 and 4 are used (as generics to offer); a type the format may add later is kept.
    if (!(type.size() == 1 && type.at(0) >= u'0' && type.at(0) <= u'9'))
        return QStringLiteral("type de générique invalide « %1 »").arg(type.left(40));
    row.type = type.toInt();
    const QString sort = field(f, 4);
    // A sort key of up to 8 digits is read. Anything else, empty included, becomes 0, and the
    // length limit keeps toInt within int range.
    row.sort = isAllDigits(sort) && sort.size() < 9 ? sort.toInt() : 0;
    return {};
}

QString parseCondition(const QStringList &f, ConditionRow &row)
{
    row.cis = field(f, 0);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    row.condition = field(f, 1);
    if (row.condition.isEmpty())
        return QStringLiteral("condition absente");
    return {};
}

QString parseOpinion(const QStringList &f, OpinionRow &row)
{
    row.cis = field(f, 0);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    row.hasCode = field(f, 1);
    row.reason = field(f, 2);
    row.date = field(f, 3);
    row.value = field(f, 4);
    row.label = stripHtml(field(f, 5));
    // The label is stripped of HTML before this test, so a label made only of tags counts as
    // empty. The row is refused only when both value and label are empty.
    if (row.value.isEmpty() && row.label.isEmpty())
        return QStringLiteral("avis sans valeur ni libellé");
    return {};
}

QString parseAtc(const QStringList &f, AtcRow &row)
{
    row.cis = field(f, 0);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    row.atc = field(f, 1);
    if (row.atc.isEmpty())
        return QStringLiteral("code ATC absent");
    return {};
}

QString parseImportantInfo(const QStringList &f, ImportantInfoRow &row)
{
    row.cis = field(f, 0);
    if (!isCisCode(row.cis))
        return cisError(row.cis);
    row.start = field(f, 1);
    row.end = field(f, 2);
    row.text = stripHtml(field(f, 3));
    // The text is tested after stripping, so a text that held nothing but tags refuses the row.
    if (row.text.isEmpty())
        return QStringLiteral("texte absent");
    return {};
}

} // namespace praxo::druglib
