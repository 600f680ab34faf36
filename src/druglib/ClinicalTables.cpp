// Reading the practice's clinical tables: tolerant of blanks and comments, strict about columns and levels.
#include "druglib/ClinicalTables.h"

#include "druglib/BdpmReader.h"
#include "druglib/Text.h"

namespace praxo::druglib {
namespace {

QStringList splitList(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

QString readRow(ClinicalTable table, const QStringList &f, ClinicalTables &out)
{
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
        const double clearance = QString(at(1)).replace(u',', u'.').toDouble(&ok);
        if (!ok || clearance <= 0 || clearance > 1000)
            return QStringLiteral("clairance invalide « %1 »").arg(at(1).left(40));
        out.renal.push_back({at(0), clearance, at(2)});
        return {};
    }
    case ClinicalTable::Pregnancy: {
        int from = 1;
        if (!at(2).isEmpty()) {
            bool ok = false;
            from = at(2).toInt(&ok);
            if (!ok || from < 1 || from > 45)
                return QStringLiteral("semaine invalide « %1 »").arg(at(2).left(40));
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
    case ClinicalTable::Dosages:
        if (!isCisCode(at(0)))
            return QStringLiteral("code CIS invalide « %1 »").arg(at(0).left(40));
        out.dosages.push_back({at(0), at(1)});
        return {};
    }
    return {};
}

} // namespace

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

int parseLevel(const QString &text)
{
    const QString t = foldForSearch(text);
    if (t == u"8" || t == u"CI" || t.startsWith(u"CONTRE"))
        return LevelContraindicated;
    if (t == u"6" || t.startsWith(u"ASSOCIATION DECONSEILLEE") || t == u"DECONSEILLEE")
        return LevelInadvisable;
    if (t == u"4" || t.startsWith(u"PRECAUTION"))
        return LevelPrecaution;
    if (t == u"2" || t.startsWith(u"A PRENDRE EN COMPTE"))
        return LevelToConsider;
    return 0;
}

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

TableReadResult readClinicalTable(const ClinicalTableInfo &info, const QByteArray &content,
                                  ClinicalTables &tables)
{
    TableReadResult result;
    const QString fileName = QString::fromLatin1(info.fileName);
    const QStringList expected = QString::fromLatin1(info.columns).split(u'\t');
    BdpmLineReader reader(content);
    BdpmLine line;
    bool headerSeen = false;
    while (reader.next(line)) {
        if (line.isBlank() || line.fields.first().startsWith(u'#'))
            continue;
        if (!headerSeen) {
            headerSeen = true;
            bool ok = line.fields.size() >= info.required;
            for (qsizetype i = 0; ok && i < line.fields.size() && i < expected.size(); ++i)
                ok = foldForSearch(line.fields.at(i)) == foldForSearch(expected.at(i));
            if (!ok) {
                result.error = QStringLiteral("%1 ligne %2 : en-tête attendu « %3 »")
                                   .arg(fileName)
                                   .arg(line.number)
                                   .arg(expected.join(QStringLiteral(" | ")));
                return result;
            }
            continue;
        }
        ++result.lines;
        QString reason;
        for (int i = 0; i < info.required && reason.isEmpty(); ++i)
            if (i >= line.fields.size() || line.fields.at(i).isEmpty())
                reason = QStringLiteral("colonne « %1 » vide").arg(expected.at(i));
        if (reason.isEmpty())
            reason = readRow(info.table, line.fields, tables);
        if (reason.isEmpty())
            ++result.rows;
        else
            result.skipped.push_back({fileName, line.number, reason});
    }
    if (!headerSeen)
        result.error = QStringLiteral("%1 : fichier vide, en-tête attendu « %2 »")
                           .arg(fileName, expected.join(QStringLiteral(" | ")));
    return result;
}

} // namespace praxo::druglib
