// Reading the practice's clinical tables: tolerant of blanks and comments, strict about columns and levels.
#include "druglib/ClinicalTables.h"

#include "druglib/BdpmReader.h"
#include "druglib/Text.h"

#include <algorithm>
#include <cmath>

namespace praxo::druglib {
namespace {

// Splits a semicolon list into trimmed, non-empty names: "A; ;B;" gives ["A", "B"]. A cell holding
// only separators and blanks yields an empty list, which the Classes and Allergies readers refuse.
QStringList splitList(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        // SkipEmptyParts drops only zero-length parts. A part made of spaces survives the split
        // and is dropped here, after trimming.
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// Turns one data row of `table` into a row of `out`. It returns an empty string when the row is
// appended, or a French reason when it is refused, in which case nothing is appended. The caller
// has already refused rows whose required columns are empty, so only values are judged here.
QString readRow(ClinicalTable table, const QStringList &f, ClinicalTables &out)
{
    // Columns past the row's last field read as empty, so a row may stop after its required
    // columns and leave the optional ones out.
    auto at = [&](qsizetype i) { return i < f.size() ? f.at(i) : QString(); };
    switch (table) {
    case ClinicalTable::Classes: {
        const QStringList members = splitList(at(1));
        if (members.isEmpty())
            return QStringLiteral("classe sans substance");
        out.classes.push_back({at(0), members});
        return {};
    }
    case ClinicalTable::Interactions: {
        // parseLevel returns 0 for anything that is not a level. Quoted cells in reasons are cut
        // to 40 characters, so a long mistyped cell cannot swell the message.
        const int level = parseLevel(at(2));
        if (level == 0)
            return QStringLiteral("niveau inconnu « %1 »").arg(at(2).left(40));
        if (at(3).isEmpty())
            return QStringLiteral("risque absent");
        out.interactions.push_back({at(0), at(1), level, at(3), at(4)});
        return {};
    }
    case ClinicalTable::Renal: {
        bool ok = false;
        // A French decimal comma is accepted: "12,5" is read as 12.5.
        const double clearance = QString(at(1)).replace(u',', u'.').toDouble(&ok);
        if (!ok || !std::isfinite(clearance))
            return QStringLiteral("clairance invalide « %1 »").arg(at(1).left(40));
        // Limits are inclusive, and the negated form also refuses a value that compares false both
        // ways. With limits 1 and 150, "0,5" and "200" are refused while "1" and "150" pass.
        if (!(clearance >= kMinRenalClearance && clearance <= kMaxRenalClearance))
            return QStringLiteral("clairance « %1 » hors des valeurs admises (%2 à %3 ml/min)")
                .arg(at(1).left(40), QString::number(kMinRenalClearance),
                     QString::number(kMaxRenalClearance));
        out.renal.push_back({at(0), clearance, at(2)});
        return {};
    }
    case ClinicalTable::Pregnancy: {
        // The week column is optional and an empty cell means week 1. "20" gives fromWeek 20,
        // while "0", "43" or "vingt" is refused, with kMaxPregnancyWeek at 42.
        int from = 1;
        if (!at(2).isEmpty()) {
            bool ok = false;
            from = at(2).toInt(&ok);
            if (!ok || from < 1 || from > kMaxPregnancyWeek)
                return QStringLiteral("semaine « %1 » hors des valeurs admises (1 à %2)")
                    .arg(at(2).left(40), QString::number(kMaxPregnancyWeek));
        }
        out.pregnancy.push_back({at(0), at(1), from});
        return {};
    }
    case ClinicalTable::Allergies: {
        const QStringList targets = splitList(at(1));
        if (targets.isEmpty())
            return QStringLiteral("terme sans substance ni classe");
        out.allergies.push_back({at(0), targets});
        return {};
    }
    // A dosage row is keyed on a CIS code checked by isCisCode; its text column is kept as
    // written.
    case ClinicalTable::Dosages:
        if (!isCisCode(at(0)))
            return QStringLiteral("code CIS invalide « %1 »").arg(at(0).left(40));
        out.dosages.push_back({at(0), at(1)});
        return {};
    }
    return {};
}

} // namespace

// Maps the four level values 2, 4, 6 and 8 to their French labels. Any other value, including
// parseLevel's 0, gives an empty string.
QString levelLabel(int level)
{
    switch (level) {
    case LevelContraindicated:
        return QStringLiteral("Contre-indication");
    case LevelInadvisable:
        return QStringLiteral("Association déconseillée");
    case LevelPrecaution:
        return QStringLiteral("Précaution d'emploi");
    case LevelToConsider:
        return QStringLiteral("A prendre en compte");
    default:
        return {};
    }
}

// The text is folded first, because every test is written against the folded upper-case unaccented
// form. The digit, the abbreviation CI or the label's opening words each select a level; anything
// else gives 0, which readRow refuses.
int parseLevel(const QString &text)
{
    const QString t = foldForSearch(text);
    if (t == u"8" || t == u"CI" || t.startsWith(u"CONTRE"))
        return LevelContraindicated;
    // Both the full label and the bare word "DECONSEILLEE" are accepted for level 6.
    if (t == u"6" || t.startsWith(u"ASSOCIATION DECONSEILLEE") || t == u"DECONSEILLEE")
        return LevelInadvisable;
    if (t == u"4" || t.startsWith(u"PRECAUTION"))
        return LevelPrecaution;
    if (t == u"2" || t.startsWith(u"A PRENDRE EN COMPTE"))
        return LevelToConsider;
    return 0;
}

// Built once on first call and returned by reference. The entries' order is the order
// clinicalSources lists tables in. `required` leaves trailing columns optional: conduite for
// interactions, remarque for renal limits, remarque and semaine_min for pregnancy.
const std::vector<ClinicalTableInfo> &clinicalTableInfos()
{
    static const std::vector<ClinicalTableInfo> infos = {
        {ClinicalTable::Classes, "praxo-classes.tsv", "classe\tsubstances", 2, true},
        {ClinicalTable::Interactions, "praxo-interactions.tsv",
         "protagoniste_a\tprotagoniste_b\tniveau\trisque\tconduite", 4, true},
        {ClinicalTable::Renal, "praxo-insuffisance-renale.tsv", "substance\tclairance_min\tremarque", 2,
         true},
        {ClinicalTable::Pregnancy, "praxo-grossesse.tsv", "substance\tremarque\tsemaine_min", 2, true},
        {ClinicalTable::Allergies, "praxo-allergies.tsv", "terme\tcibles", 2, true},
        {ClinicalTable::Dosages, "praxo-posologies.tsv", "cis\tposologie", 2, false},
    };
    return infos;
}

// A state machine goes from the source line to the header line and then to rows, skipping blank
// and comment lines in every state. A bad source or header line refuses the whole file at once. A
// bad row is recorded in `skipped` and reading goes on. Rows go into `tables` as they are
// accepted; every whole-file refusal happens before any row or when none was accepted, so a
// refused file adds nothing.
TableReadResult readClinicalTable(const ClinicalTableInfo &info, const QByteArray &content,
                                  ClinicalTables &tables)
{
    TableReadResult result;
    const QString fileName = QString::fromLatin1(info.fileName);
    const QStringList expected = QString::fromLatin1(info.columns).split(u'\t');
    const QString sourceHelp =
        QStringLiteral("« source », le titre de la table et son édition, séparés par des "
                       "tabulations");
    BdpmLineReader reader(content);
    BdpmLine line;
    enum class Want { Source, Columns, Rows } want = Want::Source;
    while (reader.next(line)) {
        // A comment is recognised only by '#' at the start of the first field. Blank and comment
        // lines count neither as data lines nor as the source or header line.
        if (line.isBlank() || line.fields.first().startsWith(u'#'))
            continue;
        if (want == Want::Source) {
            // The first meaningful line must have a first field that folds to SOURCE. Its title
            // and edition are then both required.
            if (foldForSearch(line.fields.first()) != u"SOURCE") {
                result.error = QStringLiteral("%1 ligne %2 : la première ligne doit donner la source de la "
                                              "table : %3")
                                   .arg(fileName, QString::number(line.number), sourceHelp);
                return result;
            }
            result.title = line.fields.value(1);
            result.edition = line.fields.value(2);
            if (result.title.isEmpty() || result.edition.isEmpty()) {
                result.error = QStringLiteral("%1 ligne %2 : titre ou édition absent de la ligne « source » "
                                              "(attendu : %3)")
                                   .arg(fileName, QString::number(line.number), sourceHelp);
                return result;
            }
            want = Want::Columns;
            continue;
        }
        if (want == Want::Columns) {
            want = Want::Rows;
            // The header needs at least `required` columns. Each column present is compared folded
            // to the expected one, and columns past the expected list are not compared. For
            // interactions, "protagoniste_a, protagoniste_b, niveau, risque" passes without
            // conduite (4 ≥ 4).
            bool ok = line.fields.size() >= info.required;
            for (qsizetype i = 0; ok && i < line.fields.size() && i < expected.size(); ++i)
                ok = foldForSearch(line.fields.at(i)) == foldForSearch(expected.at(i));
            if (!ok) {
                result.error =
                    QStringLiteral("%1 ligne %2 : en-tête attendu « %3 »")
                        .arg(fileName, QString::number(line.number), expected.join(QStringLiteral(" | ")));
                return result;
            }
            continue;
        }
        // `lines` counts every data line, accepted or refused, so `lines - rows` is the number
        // refused.
        ++result.lines;
        QString reason;
        // The reason names the first empty required column. A renal row with an empty second cell
        // gives "colonne « clairance_min » vide".
        for (int i = 0; i < info.required && reason.isEmpty(); ++i)
            if (i >= line.fields.size() || line.fields.at(i).isEmpty())
                reason = QStringLiteral("colonne « %1 » vide").arg(expected.at(i));
        if (reason.isEmpty())
            reason = readRow(info.table, line.fields, tables);
        if (reason.isEmpty()) {
            ++result.rows;
            // rowLines[k] is the file line of the k-th accepted row, so a position among the
            // accepted rows maps back to its line in the file.
            result.rowLines.push_back(line.number);
        } else {
            result.skipped.push_back({fileName, line.number, reason});
        }
    }
    // A table without rows would switch its checks off without a word: it is refused, never read as "none".
    if (want == Want::Source)
        result.error = QStringLiteral("%1 : fichier vide, table refusée (attendu en tête : %2)")
                           .arg(fileName, sourceHelp);
    else if (want == Want::Columns)
        result.error = QStringLiteral("%1 : en-tête « %2 » absent, table refusée")
                           .arg(fileName, expected.join(QStringLiteral(" | ")));
    else if (result.rows == 0)
        result.error =
            QStringLiteral(
                "%1 : aucune ligne utilisable, table refusée (une table vide couperait ses alertes "
                "sans le dire)")
                .arg(fileName);
    return result;
}

QString sampleTablesTitle()
{
    return QStringLiteral("Échantillon livré avec Praxo");
}

// File names are compared case-insensitively. An unknown name is returned as given.
QString tableShortName(const QString &file)
{
    static const std::pair<const char *, const char16_t *> names[] = {
        {"praxo-classes.tsv", u"classes"},
        {"praxo-interactions.tsv", u"interactions"},
        {"praxo-insuffisance-renale.tsv", u"insuffisance rénale"},
        {"praxo-grossesse.tsv", u"grossesse"},
        {"praxo-allergies.tsv", u"allergies"},
        {"praxo-posologies.tsv", u"posologies"},
    };
    for (const auto &[name, shortName] : names)
        if (file.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(shortName);
    return file;
}

// Each source's label is built first. The sample gets its fixed phrase, with its edition only when
// `withEditions` is set; any other source gets "title, edition". Tables sharing a label are
// grouped in first-seen order.
QString clinicalTablesSummary(const std::vector<TableSource> &sources, bool withEditions)
{
    // Tables of one source are named together, in the order they come.
    std::vector<std::pair<QString, QStringList>> groups;
    for (const TableSource &s : sources) {
        QString from = s.sample ? QStringLiteral("échantillon livré avec Praxo") : s.title;
        if (!s.sample || withEditions)
            from += QStringLiteral(", ") + s.edition;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == from; });
        if (it == groups.end())
            groups.push_back({from, {tableShortName(s.file)}});
        else
            it->second.append(tableShortName(s.file));
    }
    if (groups.empty())
        return QStringLiteral("tables cliniques : aucune");
    // A single source is named without listing its tables. With two sources the result reads like
    // "tables cliniques : classes, interactions : échantillon livré avec Praxo ; posologies :
    // <title>, <edition>".
    if (groups.size() == 1)
        return QStringLiteral("tables cliniques : ") + groups.front().first;
    QStringList parts;
    for (const auto &[from, tables] : groups)
        parts.append(tables.join(QStringLiteral(", ")) + QStringLiteral(" : ") + from);
    return QStringLiteral("tables cliniques : ") + parts.join(QStringLiteral(" ; "));
}

} // namespace praxo::druglib
