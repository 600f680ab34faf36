// The results-to-series table: reading it, finding a result's rule and converting its value.
#include "ResultSeries.h"

#include "PatientMatch.h"
#include "ResultFile.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <tuple>

namespace praxo::followup {

namespace {

// These are the header names after foldedName, in this exact order. The optional "loinc" column
// may only come last.
const QStringList Columns{QStringLiteral("serie"), QStringLiteral("unite"),    QStringLiteral("decimales"),
                          QStringLiteral("codes"), QStringLiteral("libelles"), QStringLiteral("conversions")};
// A table written before the LOINC column still reads, its results matched by code and label.
const QString LoincColumn = QStringLiteral("loinc");
// In a conversion cell this marker stands for a result written without a unit.
const QString NoUnit = QStringLiteral("(sans)");

// A LOINC code: digits, a dash and the check digit the Luhn rule gives over them all.
bool isLoincCode(const QString &code)
{
    // The form is one to seven digits, a dash, and one digit. The Luhn sum runs from the right
    // over all digits, doubling every second one and subtracting 9 from a result above 9. For
    // "2345-7": 7, then 5×2=10 gives 1, then 4, then 3×2=6, then 2, for a total of 20, which
    // divides by 10, so the code is valid.
    static const QRegularExpression form(QStringLiteral("^\\d{1,7}-\\d$"));
    if (!form.match(code).hasMatch())
        return false;
    QString digits = code;
    digits.remove(u'-');
    int sum = 0;
    bool twice = false;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits[i].digitValue();
        if (twice && (d *= 2) > 9)
            d -= 9;
        sum += d;
        twice = !twice;
    }
    return sum % 10 == 0;
}

std::optional<double> tableNumber(const QString &text)
{
    // Only unsigned digits, optionally followed by a point or comma and more digits, pass. "-2",
    // "1e3" and "3." are refused before readLabNumber sees them.
    static const QRegularExpression plain(QStringLiteral("^\\d+([.,]\\d+)?$"));
    if (!plain.match(text).hasMatch())
        return std::nullopt;
    return readLabNumber(text);
}

QStringList listOf(const QString &cell)
{
    // Example: "a; ;b " gives ["a", "b"].
    QStringList out;
    for (const QString &part : cell.split(u';'))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

// The value as the charts read it: a decimal point, no sign or blanks; a converted value rounded, without
// trailing zeros.
QString chartText(double value, int decimals)
{
    // For 5.250 with 3 decimals, "5.250" becomes "5.25". For 100 with 0 decimals there is no
    // point, so the zeros stay. For -0.001 with 2 decimals, "-0.00" becomes "-0", which is
    // returned as "0".
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

int writtenDecimals(const QString &text)
{
    QString t = text.trimmed();
    // The count is the characters after the last comma or point: "4,50" gives 2 and "12" gives 0.
    const qsizetype sep = qMax(t.lastIndexOf(u','), t.lastIndexOf(u'.'));
    return sep < 0 ? 0 : int(t.size() - sep - 1);
}

} // namespace

const QStringList &ResultSeriesMap::fields()
{
    // Built once: the fixed series first, then the follow-up ones. A table row's first cell must
    // equal one of these exactly.
    static const QStringList all =
        QStringList{QStringLiteral("GR"),    QStringLiteral("GB"),        QStringLiteral("Hb"),
                    QStringLiteral("HbA1c"), QStringLiteral("VS"),        QStringLiteral("TP"),
                    QStringLiteral("Chol"),  QStringLiteral("Glycémies"), QStringLiteral("Clearance")} +
        followUpFields();
    return all;
}

const QStringList &ResultSeriesMap::followUpFields()
{
    static const QStringList all{QStringLiteral("Créatinine"), QStringLiteral("DFG"), QStringLiteral("LDL"),
                                 QStringLiteral("TSH"),        QStringLiteral("INR"), QStringLiteral("PSA"),
                                 QStringLiteral("Ferritine")};
    return all;
}

// Whitespace is dropped, the micro sign and mu become "u", superscript 2 and 3 become digits, "*"
// becomes "^", and everything else is lowercased. For example, "x10*9/L" becomes "10^9/l",
// "µmol/L" becomes "umol/l", and "10**9/l" becomes "10^9/l".
QString ResultSeriesMap::foldedUnit(const QString &unit)
{
    QString out;
    for (QChar c : unit) {
        if (c.isSpace())
            continue;
        switch (c.unicode()) {
        case 0x00B5: // micro sign
        case 0x03BC: // Greek mu
            out += u'u';
            break;
        case 0x00B2:
            out += u'2';
            break;
        case 0x00B3:
            out += u'3';
            break;
        case u'*':
            out += u'^';
            break;
        default:
            out += c.toLower();
        }
    }
    out.replace(QStringLiteral("^^"), QStringLiteral("^"));
    if (out.startsWith(QLatin1String("x10^")))
        out.remove(0, 1);
    return out;
}

// Any fault returns an empty map and sets error to "source, ligne N : reason", with N counting
// every line, blank ones included. The first line that is neither blank nor a comment must be the
// header.
ResultSeriesMap ResultSeriesMap::parse(const QString &text, const QString &source, QString *error)
{
    ResultSeriesMap map;
    map.m_source = source;
    auto fail = [&](int line, const QString &why) {
        *error = QStringLiteral("%1, ligne %2 : %3").arg(source, QString::number(line), why);
        return ResultSeriesMap();
    };
    bool headerSeen = false;
    // columns is 6, or 7 when the header ends with loinc.
    qsizetype columns = Columns.size();
    QHash<QString, int> fieldLines;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        QStringList cells = line.split(u'\t');
        for (QString &c : cells)
            c = c.trimmed();
        if (!headerSeen) {
            QStringList names;
            for (const QString &c : cells)
                names << foldedName(c);
            // Trailing empty header cells, as from a spreadsheet's trailing tabs, are ignored.
            while (!names.isEmpty() && names.last().isEmpty())
                names.removeLast();
            if (names != Columns && names != Columns + QStringList{LoincColumn})
                return fail(i + 1, QStringLiteral("la première ligne doit nommer les colonnes %1 (et %2 "
                                                  "en dernier, si le cabinet s'en sert)")
                                       .arg(Columns.join(QStringLiteral(", ")), LoincColumn));
            columns = names.size();
            headerSeen = true;
            continue;
        }
        // Short rows are padded with empty cells; longer rows are refused.
        while (cells.size() < columns)
            cells << QString();
        if (cells.size() > columns)
            return fail(i + 1, QStringLiteral("%1 colonnes au lieu de %2").arg(cells.size()).arg(columns));
        SeriesRule rule;
        const qsizetype field = fields().indexOf(cells[0]);
        if (field < 0)
            return fail(i + 1, QStringLiteral("série « %1 » inconnue (séries : %2)")
                                   .arg(cells[0], fields().join(QStringLiteral(", "))));
        rule.field = fields()[field];
        // Each series may be described only once; fieldLines keeps its first line for the message.
        if (fieldLines.contains(rule.field))
            return fail(i + 1, QStringLiteral("la série %1 est déjà décrite ligne %2")
                                   .arg(rule.field, QString::number(fieldLines.value(rule.field))));
        fieldLines.insert(rule.field, i + 1);
        // Only Clearance replaces. valueFor then names it by its field alone instead of "la série
        // …".
        rule.replaces = rule.field == QLatin1String("Clearance");
        rule.unit = cells[1];
        if (rule.unit.isEmpty())
            return fail(i + 1, QStringLiteral("unité de la série %1 absente").arg(rule.field));
        if (!cells[2].isEmpty()) {
            bool ok = false;
            rule.decimals = cells[2].toInt(&ok);
            if (!ok || rule.decimals < 0 || rule.decimals > 6)
                return fail(i + 1, QStringLiteral("nombre de décimales « %1 » hors de 0 à 6").arg(cells[2]));
        }
        // The first conversion is always the series' own unit, with factor 1 and offset 0.
        // valueFor treats index 0 as the own unit.
        rule.conversions << UnitConversion{foldedUnit(rule.unit), rule.unit, 1, 0};
        static const QRegularExpression conversion(
            QStringLiteral("^(.+)=\\s*(\\d+(?:[.,]\\d+)?)\\s*(?:([+-])\\s*(\\d+(?:[.,]\\d+)?))?$"));
        for (const QString &c : listOf(cells[5])) {
            const QRegularExpressionMatch m = conversion.match(c);
            const std::optional<double> factor = m.hasMatch() ? tableNumber(m.captured(2)) : std::nullopt;
            if (!factor || *factor <= 0)
                return fail(i + 1, QStringLiteral("conversion « %1 » illisible (unité=facteur ou "
                                                  "unité=facteur+décalage)")
                                       .arg(c));
            double offset = 0;
            if (!m.captured(3).isEmpty())
                offset =
                    tableNumber(m.captured(4)).value_or(0) * (m.captured(3) == QLatin1String("-") ? -1 : 1);
            // "(sans)": a result written without unit (an INR) is in the series' unit.
            const QString unit = m.captured(1).trimmed() == NoUnit ? QString() : foldedUnit(m.captured(1));
            // A unit repeated within one row is refused, including one that repeats the series'
            // own unit after folding.
            for (const UnitConversion &known : std::as_const(rule.conversions))
                if (known.unit == unit)
                    return fail(i + 1,
                                QStringLiteral("unité « %1 » donnée deux fois").arg(m.captured(1).trimmed()));
            rule.conversions << UnitConversion{unit, m.captured(1).trimmed(), *factor, offset};
        }
        const QStringList codes = listOf(cells[3]), labels = listOf(cells[4]);
        const QStringList loincs = columns > Columns.size() ? listOf(cells[6]) : QStringList();
        // At least one identifier is required: a code, a label or a LOINC code.
        if (codes.isEmpty() && labels.isEmpty() && loincs.isEmpty())
            return fail(i + 1, QStringLiteral("ni code ni libellé pour la série %1").arg(rule.field));
        for (const QString &code : loincs)
            if (!isLoincCode(code))
                return fail(i + 1, QStringLiteral("code LOINC « %1 » invalide (chiffres, tiret, chiffre de "
                                                  "contrôle)")
                                       .arg(code));
        // This is the index the rule will have once appended. Each folded code, label and LOINC
        // key points to it.
        const int index = int(map.m_rules.size());
        for (const auto &[names, target, kind] :
             {std::tuple{&codes, &map.m_byCode, QStringLiteral("code")},
              std::tuple{&labels, &map.m_byLabel, QStringLiteral("libellé")},
              std::tuple{&loincs, &map.m_byLoinc, QStringLiteral("code LOINC")}}) {
            for (const QString &name : *names) {
                const QString key = foldedName(name);
                if (key.isEmpty())
                    return fail(i + 1, QStringLiteral("%1 « %2 » sans lettre ni chiffre").arg(kind, name));
                // A key already given to another series is refused. Repeating a key within the
                // same row is accepted.
                if (target->contains(key) && target->value(key) != index)
                    return fail(i + 1, QStringLiteral("%1 « %2 » déjà donné à la série %3")
                                           .arg(kind, name, map.m_rules[target->value(key)].field));
                target->insert(key, index);
            }
        }
        map.m_rules << rule;
    }
    if (!headerSeen)
        return fail(1, QStringLiteral("table vide"));
    return map;
}

ResultSeriesMap ResultSeriesMap::builtIn()
{
    QFile file(QStringLiteral(":/followup/praxo-resultats.tsv"));
    QString error;
    ResultSeriesMap map;
    // A resource that cannot be opened, or a parse error, leaves the map empty. The parse error is
    // discarded.
    if (file.open(QIODevice::ReadOnly))
        map = parse(QString::fromUtf8(file.readAll()), QStringLiteral("table livrée avec Praxo"), &error);
    // The shipped table is checked by the tests; an empty map here only means no series would be fed.
    return map;
}

// error is cleared first, so an empty error means success. A missing practice file gives the
// built-in table, an unreadable one gives an empty map with an error, and otherwise the file is
// parsed.
ResultSeriesMap ResultSeriesMap::forPractice(const QString &practiceFolder, QString *error)
{
    error->clear();
    const QString path = QDir(practiceFolder).filePath(practiceFileName());
    QFile file(path);
    if (!file.exists())
        return builtIn();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 : lecture impossible (%2)").arg(path, platform::fileErrorText(file));
        return {};
    }
    return parse(QString::fromUtf8(file.readAll()), path, error);
}

ResultSeriesMap ResultSeriesMap::forDisplay(const QString &practiceFolder)
{
    QString error;
    ResultSeriesMap map = forPractice(practiceFolder, &error);
    // Any empty result, whether from an unreadable or a faulty practice table, falls back to the
    // built-in table.
    return map.isEmpty() ? builtIn() : map;
}

const SeriesRule *ResultSeriesMap::ruleForField(const QString &field) const
{
    // The search is linear and returns the first rule with this field, or nullptr.
    for (const SeriesRule &rule : m_rules)
        if (rule.field == field)
            return &rule;
    return nullptr;
}

// Keys are folded, then looked up in order: LOINC first, then the laboratory's code, then its
// label. The first key found decides.
const SeriesRule *ResultSeriesMap::ruleFor(const LabResult &result) const
{
    // The LOINC code names the test whatever the laboratory calls it; its own code and label come after.
    const QString loinc = foldedName(result.loinc);
    if (!loinc.isEmpty() && m_byLoinc.contains(loinc))
        return &m_rules[m_byLoinc.value(loinc)];
    const QString code = foldedName(result.code);
    if (!code.isEmpty() && m_byCode.contains(code))
        return &m_rules[m_byCode.value(code)];
    const QString label = foldedName(result.label);
    if (!label.isEmpty() && m_byLabel.contains(label))
        return &m_rules[m_byLabel.value(label)];
    return nullptr;
}

SeriesValue ResultSeriesMap::valueFor(const LabResult &result) const
{
    SeriesValue out;
    out.rule = ruleFor(result);
    if (!out.rule)
        return out;
    const SeriesRule &rule = *out.rule;
    const QString name = result.label.isEmpty() ? result.code : result.label;
    const QString type = result.type.trimmed().toUpper();
    QString unreadUnit;
    bool numeric = false;
    // The two value/unit pairs are tried in order. The first number whose folded unit matches a
    // conversion is written, and the rest are ignored.
    for (const auto &[valueText, unitText] :
         {std::pair{result.value, result.unit}, std::pair{result.value2, result.unit2}}) {
        // Text and coded values (HPRIM "A", "C"; HL7 and HPRIM Santé "TX", "FT", "CE", "CWE") are no numbers.
        if (type == QLatin1String("A") || type == QLatin1String("C") || type == QLatin1String("TX") ||
            type == QLatin1String("FT") || type == QLatin1String("CE") || type == QLatin1String("CWE"))
            break;
        const std::optional<double> v = readLabNumber(valueText);
        if (!v)
            continue;
        const QString unit = foldedUnit(unitText);
        for (qsizetype i = 0; i < rule.conversions.size(); ++i) {
            const UnitConversion &c = rule.conversions[i];
            if (c.unit != unit)
                continue;
            // In the series' own unit the value keeps the decimals the laboratory wrote.
            out.value = i == 0 ? chartText(*v, writtenDecimals(valueText))
                               : chartText(*v * c.factor + c.offset, rule.decimals);
            return out;
        }
        // Only the first numeric value's unit goes into the remark.
        if (!numeric)
            unreadUnit = unitText;
        numeric = true;
    }
    const QString target = rule.replaces ? QStringLiteral("« %1 »").arg(rule.field)
                                         : QStringLiteral("la série %1").arg(rule.field);
    // A number whose unit no conversion matches gets a different remark from a value that is not a
    // number at all.
    if (numeric)
        out.remark = QStringLiteral("%1 : unité « %2 » non convertible en %3, valeur non reportée dans %4")
                         .arg(name, unreadUnit, rule.unit, target);
    else
        out.remark = QStringLiteral("%1 : valeur « %2 » non numérique, non reportée dans %3")
                         .arg(name, result.value, target);
    return out;
}

} // namespace praxo::followup
