// Checking the clinical tables a practice maintains: each name must reach the agency's compositions, or the
// table would leave a product unchecked without saying so.
#include "druglib/ClinicalCheck.h"

#include "druglib/BdpmReader.h"
#include "druglib/ClinicalTables.h"
#include "druglib/Text.h"
#include "platform/OutsideFile.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

// Q_INIT_RESOURCE must be invoked outside any namespace, so this wrapper sits at file scope.
// Calling it registers the druglib_tables resource, so the ":/druglib/tables/" paths below can be
// opened.
static void initCheckResources()
{
    Q_INIT_RESOURCE(druglib_tables);
}

namespace praxo::druglib {
namespace {

QString fileIn(const QDir &dir, const QString &name)
{
    // Looks up `name` ignoring letter case and returns the path of the real entry, so
    // "cis_bdpm.txt" is found for "CIS_bdpm.txt". The result is empty when there is no match, and
    // callers treat that as a missing file.
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

// What the names of the tables are checked against: the agency's substances and the classes defined.
class Names
{
public:
    void addSubstance(const QString &name)
    {
        // Each substance is kept once per folded form. Many composition rows naming the same
        // substance therefore cost one word list, and isSubstance searches those lists.
        const QString folded = foldForSearch(name);
        if (!m_seen.contains(folded)) {
            m_seen.insert(folded);
            m_substances.push_back(foldedWords(name));
        }
    }
    void addClass(const QString &name) { m_classes.insert(foldForSearch(name)); }
    int substances() const { return int(m_substances.size()); }

    bool isClass(const QString &name) const { return m_classes.contains(foldForSearch(name)); }
    // A substance name of our tables stands for every composition substance holding its words, as the import
    // resolves it ("METFORMINE" for CHLORHYDRATE DE METFORMINE).
    bool isSubstance(const QString &name) const
    {
        const QStringList words = foldedWords(name);
        // A name without any words matches nothing and is not cached.
        if (words.isEmpty())
            return false;
        // Results are cached by the joined word list. The same name is often given by many rows of
        // several tables, and the uncached test walks every substance.
        const auto it = m_cache.constFind(words.join(u' '));
        if (it != m_cache.cend())
            return *it;
        const bool found = std::any_of(m_substances.begin(), m_substances.end(),
                                       [&](const QStringList &s) { return containsWords(s, words); });
        m_cache.insert(words.join(u' '), found);
        return found;
    }

private:
    QSet<QString> m_seen;
    std::vector<QStringList> m_substances;
    QSet<QString> m_classes;
    // Marked mutable so the const isSubstance can fill the cache.
    mutable QHash<QString, bool> m_cache;
};

class Checker
{
public:
    explicit Checker(ClinicalCheckReport &report) : m_report(report) {}

    void finding(const QString &file, int line, const QString &text, bool builtIn)
    {
        // The practice cannot mend a table shipped with Praxo: what is found there is a warning.
        m_report.findings.push_back({file, line, text, !builtIn});
    }
    void warning(const QString &file, int line, const QString &text)
    {
        m_report.findings.push_back({file, line, text, false});
    }

    // Every name must be a class of the classes table or reach a substance of the compositions; true when it
    // does. A row naming nothing found would check no product: an error. A class member not found is only a
    // warning, the class still holding its other members.
    bool known(const Names &names, const QString &file, int line, const QString &name, bool builtIn,
               bool member = false)
    {
        // A class name is accepted before the substance search. Classes come only from addClass,
        // so every class must be added before the first row is checked.
        if (names.isClass(name) || names.isSubstance(name))
            return true;
        const QString text =
            member
                ? QStringLiteral("« %1 » ne figure dans aucune composition de ces fichiers").arg(name)
                : QStringLiteral("« %1 » ne figure dans aucune composition de ces fichiers et n'est pas une "
                                 "classe de praxo-classes.tsv : cette ligne ne jouerait pour aucun produit")
                      .arg(name);
        if (member)
            warning(file, line, text);
        else
            finding(file, line, text, builtIn);
        return false;
    }

    // The first line holding the same key, or 0 when the key is new.
    int repeated(QHash<QString, int> &seen, const QString &key, int line)
    {
        // The first line of a key is kept, so a third repeat still points back to the first line,
        // not the second.
        const auto it = seen.constFind(key);
        if (it != seen.cend())
            return *it;
        seen.insert(key, line);
        return 0;
    }

private:
    ClinicalCheckReport &m_report;
};

// Rows the import would refuse whatever their content (a tab inside a field, a field beyond any real length),
// in every agency file of the folder: the check names them as the import would.
void checkAgencyRows(const QDir &dir, ClinicalCheckReport &report)
{
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        // Every file of the folder is listed. Names that bdpmColumnCount does not know, the
        // clinical tables included, are passed over.
        const int columns = bdpmColumnCount(name);
        if (columns == 0)
            continue;
        QString why;
        std::optional<QByteArray> content =
            platform::readOutsideFile(dir.filePath(name), kMaxBdpmFileBytes, platform::Links::Follow, &why);
        if (!content) {
            report.agencyFindings.push_back({name, 0, why, true});
            continue;
        }
        BdpmLineReader reader(std::move(*content));
        BdpmLine line;
        while (reader.next(line)) {
            // Blank lines pass this test because they have no filled columns.
            const QString error = bdpmRowShapeError(line.fields, columns);
            if (!error.isEmpty())
                report.agencyFindings.push_back({name, line.number, error, true});
        }
    }
}

} // namespace

std::optional<QByteArray> readTableFile(const QString &path, bool builtIn, QString *error)
{
    // A practice file is read through readOutsideFile with the clinical-table size limit. A
    // built-in table is a resource path opened with QFile. `error` is written without a null test
    // on the resource branch, so callers pass a string.
    if (!builtIn)
        return platform::readOutsideFile(path, kMaxClinicalTableBytes, platform::Links::Follow, error);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("lecture impossible (%1)").arg(file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

int ClinicalCheckReport::errors() const
{
    // Every agency finding counts as an error whatever its flag. Table findings count only when
    // their error flag is set.
    return int(
        std::count_if(findings.begin(), findings.end(), [](const CheckFinding &f) { return f.error; }) +
        agencyFindings.size());
}

int ClinicalCheckReport::warnings() const
{
    return int(
        std::count_if(findings.begin(), findings.end(), [](const CheckFinding &f) { return !f.error; }));
}

ClinicalCheckReport checkClinicalTables(const QString &folder)
{
    initCheckResources();
    ClinicalCheckReport report;
    const QDir dir(folder);
    // A missing folder leaves every count at 0 and only `error` set.
    if (!dir.exists()) {
        report.error = QStringLiteral("Dossier introuvable : %1").arg(QDir::toNativeSeparators(folder));
        return report;
    }

    // The agency's specialties and compositions: the names and codes the tables must reach.
    Names names;
    QSet<QString> cisCodes;
    // The two files are read in this order. A missing or unreadable one stops the whole check with
    // `error` set, before any table is read.
    for (const char *required : {"CIS_bdpm.txt", "CIS_COMPO_bdpm.txt"}) {
        const QString name = QString::fromLatin1(required);
        const QString path = fileIn(dir, name);
        if (path.isEmpty()) {
            report.error = QStringLiteral("Fichier manquant dans %1 : %2")
                               .arg(QDir::toNativeSeparators(dir.absolutePath()), name);
            return report;
        }
        QString why;
        std::optional<QByteArray> content =
            platform::readOutsideFile(path, kMaxBdpmFileBytes, platform::Links::Follow, &why);
        if (!content) {
            report.error = QStringLiteral("%1 : %2").arg(name, why);
            return report;
        }
        BdpmLineReader reader(std::move(*content));
        BdpmLine line;
        while (reader.next(line)) {
            // A row with the wrong shape is skipped here without a finding. checkAgencyRows
            // reports it below, so it is not named twice.
            if (!bdpmRowShapeError(line.fields, bdpmColumnCount(name)).isEmpty())
                continue;
            // CIS_bdpm.txt supplies the codes the dosage table must name. The compositions supply
            // the substances that every other name must reach.
            if (name == u"CIS_bdpm.txt") {
                SpecialtyRow row;
                if (parseSpecialty(line.fields, row).isEmpty())
                    cisCodes.insert(row.cis);
            } else {
                CompositionRow row;
                if (parseComposition(line.fields, row).isEmpty())
                    names.addSubstance(row.substance);
            }
        }
    }
    // The set counts distinct codes, so a CIS listed twice counts once.
    report.specialties = int(cisCodes.size());
    // This reads every agency file of the folder again, the two above included, for the shape
    // check alone.
    checkAgencyRows(dir, report);
    report.substances = names.substances();

    // Each table as the import would take it: the practice's own, else the one built into the library.
    struct Read
    {
        const ClinicalTableInfo *info;
        bool builtIn;
        QByteArray content;
        TableReadResult result;
        ClinicalTables rows;
    };
    std::vector<Read> reads;
    QByteArray builtInClasses;
    for (const ClinicalTableInfo &info : clinicalTableInfos()) {
        const QString name = QString::fromLatin1(info.fileName);
        QString path = fileIn(dir, name);
        const bool builtIn = path.isEmpty();
        // A table with neither a practice copy nor a built-in version is left out of report.tables
        // entirely.
        if (builtIn && !info.builtIn)
            continue;
        if (builtIn)
            path = QStringLiteral(":/druglib/tables/") + name;
        Read read{&info, builtIn, {}, {}, {}};
        QString why;
        if (std::optional<QByteArray> content = readTableFile(path, builtIn, &why))
            read.content = std::move(*content);
        CheckedTable table{name, builtIn, false, {}, {}, 0, false};
        // A read failure is an error and marks the table refused. The table is not added to
        // `reads`, so its rows take no part in the checks below.
        if (!why.isEmpty()) {
            report.findings.push_back({name, 0, why, true});
            table.refused = true;
            report.tables.push_back(table);
            continue;
        }
        read.result = readClinicalTable(info, read.content, read.rows);
        table.title = read.result.title;
        table.edition = read.result.edition;
        // The table counts as the sample when it is built in, or when its folded title equals the
        // sample's, as a copy of it would.
        table.sample = builtIn || foldForSearch(table.title) == foldForSearch(sampleTablesTitle());
        table.rows = read.result.rows;
        table.refused = !read.result.error.isEmpty();
        report.tables.push_back(table);
        reads.push_back(std::move(read));
    }
    // Classes from every table read are gathered before any row is checked. A name can then reach
    // a class whatever order clinicalTableInfos gives the tables.
    for (const Read &r : reads)
        for (const ClassRow &c : r.rows.classes)
            names.addClass(c.name);

    Checker check(report);
    for (const Read &r : reads) {
        const QString file = QString::fromLatin1(r.info->fileName);
        // The sample's tables, built in or copied, are Praxo's to mend, not the practice's.
        const bool builtIn = r.builtIn || foldForSearch(r.result.title) == foldForSearch(sampleTablesTitle());
        // A table the reader refused is reported once, and none of its rows are checked.
        if (!r.result.error.isEmpty()) {
            report.findings.push_back(
                {file, 0, r.result.error + QStringLiteral(" ; l'import serait refusé"), true});
            continue;
        }
        for (const SkippedLine &s : r.result.skipped)
            check.finding(file, s.line, s.reason + QStringLiteral(" : ligne non reprise"), builtIn);
        const int skipped = int(r.result.skipped.size());
        // Multiplying instead of dividing keeps the test exact. With 3 of 40 lines skipped, 300 is
        // set against 40 × kMaxSkippedPercent, so the table is refused when that constant is under
        // 7.5. The refusal is an error even for a sample table.
        if (skipped > 0 && skipped * 100 > r.result.lines * kMaxSkippedPercent) {
            report.findings.push_back(
                {file, 0,
                 QStringLiteral("%1 %2 sur %3 %4 : l'import serait refusé")
                     .arg(skipped)
                     .arg(skipped > 1 ? QStringLiteral("lignes") : QStringLiteral("ligne"))
                     .arg(r.result.lines)
                     .arg(skipped > 1 ? QStringLiteral("refusées") : QStringLiteral("refusée")),
                 true});
            // The entry is found by file name, because report.tables also holds tables that never
            // reached `reads`.
            for (CheckedTable &t : report.tables)
                if (t.file == file)
                    t.refused = true;
        }
        if (!r.builtIn && builtIn) {
            QFile shipped(QStringLiteral(":/druglib/tables/") + file);
            // Only a practice copy that carries the sample's title is compared byte for byte with
            // the shipped resource. If the resource cannot be opened, no warning is given.
            if (shipped.open(QIODevice::ReadOnly) && shipped.readAll() != r.content)
                check.warning(file, 0,
                              QStringLiteral("la table porte le titre de l'échantillon livré avec Praxo mais "
                                             "son contenu en diffère : donnez-lui sa propre source et sa "
                                             "propre édition"));
        }
        const std::vector<int> &lines = r.result.rowLines;
        QHash<QString, int> seen;
        auto lineOf = [&lines](size_t i) { return i < lines.size() ? lines[i] : 0; };
        switch (r.info->table) {
        case ClinicalTable::Classes:
            for (size_t i = 0; i < r.rows.classes.size(); ++i) {
                const ClassRow &c = r.rows.classes[i];
                if (const int first = check.repeated(seen, foldForSearch(c.name), lineOf(i)))
                    check.warning(file, lineOf(i),
                                  QStringLiteral("classe « %1 » déjà définie ligne %2 : ses substances "
                                                 "s'ajoutent")
                                      .arg(c.name, QString::number(first)));
                QSet<QString> members;
                bool any = false;
                for (const QString &m : c.members) {
                    if (members.contains(foldForSearch(m)))
                        check.warning(file, lineOf(i),
                                      QStringLiteral("« %1 » répété dans la classe « %2 »").arg(m, c.name));
                    members.insert(foldForSearch(m));
                    // known is called before `|| any`, so every member is checked and reported
                    // even after one has been found. Written as `any || known(...)`, the members
                    // after the first one found would never be looked up.
                    any = check.known(names, file, lineOf(i), m, builtIn, true) || any;
                }
                // A class is a finding only when none of its members reach a composition or a
                // class. Members that are missing while others are found stay warnings.
                if (!any)
                    check.finding(file, lineOf(i),
                                  QStringLiteral("aucune substance de la classe « %1 » ne figure dans les "
                                                 "compositions : la classe ne jouerait pour aucun produit")
                                      .arg(c.name),
                                  builtIn);
            }
            break;
        case ClinicalTable::Interactions:
            for (size_t i = 0; i < r.rows.interactions.size(); ++i) {
                const InteractionRow &row = r.rows.interactions[i];
                check.known(names, file, lineOf(i), row.a, builtIn);
                // A pair naming the same substance twice is looked up once, so a missing name is
                // not reported twice for one row.
                if (foldForSearch(row.b) != foldForSearch(row.a))
                    check.known(names, file, lineOf(i), row.b, builtIn);
                QString a = foldForSearch(row.a), b = foldForSearch(row.b);
                // The folded names are put in order before the key is built, so "A / B" and "B /
                // A" at the same level collide. The same pair at another level makes a new key and
                // gives no warning.
                if (b < a)
                    std::swap(a, b);
                if (const int first =
                        check.repeated(seen, a + u'\t' + b + u'\t' + QString::number(row.level), lineOf(i)))
                    check.warning(file, lineOf(i),
                                  QStringLiteral("couple « %1 » / « %2 » déjà donné au même niveau ligne %3")
                                      .arg(row.a, row.b, QString::number(first)));
            }
            break;
        case ClinicalTable::Renal:
            for (size_t i = 0; i < r.rows.renal.size(); ++i) {
                const RenalRow &row = r.rows.renal[i];
                check.known(names, file, lineOf(i), row.substance, builtIn);
                if (const int first = check.repeated(seen, foldForSearch(row.substance), lineOf(i)))
                    check.warning(file, lineOf(i),
                                  QStringLiteral("« %1 » déjà limitée ligne %2 : la limite la plus haute "
                                                 "compte")
                                      .arg(row.substance, QString::number(first)));
            }
            break;
        case ClinicalTable::Pregnancy:
            for (size_t i = 0; i < r.rows.pregnancy.size(); ++i) {
                const PregnancyRow &row = r.rows.pregnancy[i];
                check.known(names, file, lineOf(i), row.substance, builtIn);
                if (const int first = check.repeated(seen, foldForSearch(row.substance), lineOf(i)))
                    check.warning(file, lineOf(i),
                                  QStringLiteral("« %1 » déjà listée ligne %2")
                                      .arg(row.substance, QString::number(first)));
            }
            break;
        case ClinicalTable::Allergies:
            for (size_t i = 0; i < r.rows.allergies.size(); ++i) {
                const AllergyRow &row = r.rows.allergies[i];
                // The allergy term itself is not looked up among the substances. Only its targets
                // must reach a composition or a class, and each missing target is its own finding.
                if (const int first = check.repeated(seen, foldForSearch(row.term), lineOf(i)))
                    check.warning(file, lineOf(i),
                                  QStringLiteral("terme « %1 » déjà défini ligne %2")
                                      .arg(row.term, QString::number(first)));
                for (const QString &target : row.targets)
                    check.known(names, file, lineOf(i), target, builtIn);
            }
            break;
        case ClinicalTable::Dosages:
            for (size_t i = 0; i < r.rows.dosages.size(); ++i) {
                const DosageRow &row = r.rows.dosages[i];
                // Dosage rows name a CIS code rather than a substance. They are checked against
                // the codes collected from CIS_bdpm.txt, not against names.
                if (!cisCodes.contains(row.cis))
                    check.finding(
                        file, lineOf(i),
                        QStringLiteral("code CIS %1 absent de CIS_bdpm.txt : texte non repris").arg(row.cis),
                        builtIn);
                // The key joins the CIS code and the text, so the same CIS with a different text
                // raises no warning.
                if (const int first = check.repeated(seen, row.cis + u'\t' + row.text, lineOf(i)))
                    check.warning(
                        file, lineOf(i),
                        QStringLiteral("même texte que la ligne %1 pour le CIS %2").arg(first).arg(row.cis));
            }
            break;
        }
    }
    return report;
}

} // namespace praxo::druglib
