// The import: read and check everything first, then write a new file in one transaction and swap it in.
#include "druglib/BdpmImporter.h"

#include "druglib/BdpmReader.h"
#include "druglib/ClinicalCheck.h"
#include "druglib/DrugSchema.h"
#include "druglib/Text.h"
#include "platform/OutsideFile.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this global function.
// readClinicalTables calls it to register the built-in tables before it opens any
// ":/druglib/tables/" path.
static void initDruglibResources()
{
    Q_INIT_RESOURCE(druglib_tables);
}

namespace praxo::druglib {
namespace {

// Says which agency file a layout describes. readBdpmFiles switches on it to pick the parser and
// the Data vector that receives the rows.
enum class Kind {
    Specialties,
    Presentations,
    Compositions,
    Generics,
    Conditions,
    Smr,
    Asmr,
    Atc,
    ImportantInfo
};

struct BdpmFileLayout
{
    Kind kind;
    const char *name; // for CIS_InfoImportantes, the start of the name (a time stamp follows)
    // A required file that is missing, or that keeps no line, fails the import. An optional file
    // that is absent is simply not read.
    bool required;
};

// The order matters: readBdpmFiles reads the files in this order, so CIS_bdpm.txt fills cisIndex
// before the presentation, composition and other files check their CIS codes against it.
// bdpmFileNames lists the names in the same order.
constexpr BdpmFileLayout kFiles[] = {
    {Kind::Specialties, "CIS_bdpm.txt", true},           {Kind::Presentations, "CIS_CIP_bdpm.txt", true},
    {Kind::Compositions, "CIS_COMPO_bdpm.txt", true},    {Kind::Generics, "CIS_GENER_bdpm.txt", false},
    {Kind::Conditions, "CIS_CPD_bdpm.txt", false},       {Kind::Smr, "CIS_HAS_SMR_bdpm.txt", false},
    {Kind::Asmr, "CIS_HAS_ASMR_bdpm.txt", false},        {Kind::Atc, "CIS_MITM.txt", false},
    {Kind::ImportantInfo, "CIS_InfoImportantes", false},
};

// Keeps a row's line number in its source file. writeDatabase stores that number as a column, so
// rows of one CIS keep their order from the file.
template <class Row> struct Numbered
{
    int line;
    Row row;
};

// Everything read from the folder before anything is written. It is filled by readBdpmFiles and
// readClinicalTables, then read by resolveAgents and writeDatabase.
struct Data
{
    std::vector<SpecialtyRow> specialties;
    // Maps a CIS code to its index in specialties. Only the specialties accept lambda fills it,
    // and that lambda refuses a CIS it has already seen, so each code maps to one row.
    QHash<QString, qsizetype> cisIndex;
    std::vector<PresentationRow> presentations;
    std::vector<Numbered<CompositionRow>> compositions;
    std::vector<Numbered<GenericRow>> generics;
    std::vector<Numbered<ConditionRow>> conditions;
    std::vector<Numbered<OpinionRow>> smr, asmr;
    std::vector<AtcRow> atc;
    std::vector<Numbered<ImportantInfoRow>> infos;
    ClinicalTables tables;
};

// A substance or class named by the clinical tables. Its id is its position in Agents::list plus
// one.
struct Agent
{
    QString name;
    bool isClass = false;
    // The folded words of the name. resolveAgents compares them with the words of each composition
    // substance.
    QStringList words;
};

struct Agents
{
    std::vector<Agent> list; // id = index + 1
    // Folded name to id. Two spellings that foldForSearch makes equal give one agent, and the
    // first spelling seen becomes its name.
    QHash<QString, int> byFolded;
    // Must be filled before the first ensure call, because ensure fixes isClass only when it
    // creates an agent. resolveAgents therefore collects every class name first.
    QSet<QString> classNames;

    // Returns the existing id, or appends a new agent and returns the new size. The first agent
    // gets id 1, the second id 2, and so on, so 0 is never an id.
    int ensure(const QString &name)
    {
        const QString folded = foldForSearch(name);
        if (const auto it = byFolded.constFind(folded); it != byFolded.cend())
            return *it;
        list.push_back({name, classNames.contains(folded), foldedWords(name)});
        const int id = static_cast<int>(list.size());
        byFolded.insert(folded, id);
        return id;
    }
};

// Tells a table whose title matches the sample tables' title after folding, so case and accents do
// not matter.
bool isSampleTitle(const QString &title)
{
    return foldForSearch(title) == foldForSearch(sampleTablesTitle());
}

// Only two encodings are reported: anything other than Utf8 is named Windows-1252.
QString encodingName(FileEncoding e)
{
    return e == FileEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252");
}

// Returns the full path of the agency file for a layout, or an empty string when the folder has
// none. Names are compared without regard to case.
QString findFile(const QDir &dir, const BdpmFileLayout &layout)
{
    const QString wanted = QString::fromLatin1(layout.name);
    QString found;
    // Pipes, devices and folders of an agency file's name are found too, to be refused by name, not taken for
    // a missing file.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (layout.kind == Kind::ImportantInfo) {
            // Entries come sorted by name, so each later match replaces the earlier one. Of two
            // CIS_InfoImportantes files, the one whose time stamp sorts last is kept.
            if (entry.startsWith(wanted, Qt::CaseInsensitive) && entry.endsWith(u".txt", Qt::CaseInsensitive))
                found = entry; // the latest time stamp sorts last
        } else if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            // For the other files, the first entry matching the name without regard to case is
            // taken at once.
            return dir.filePath(entry);
        }
    }
    return found.isEmpty() ? QString() : dir.filePath(found);
}

// CIS_InfoImportantes_20261015103045_bdpm.txt carries the day the agency produced the set.
QString dateFromFileName(const QString &path)
{
    // Matches an underscore, four digits, two digits, two more digits, any further digits and an
    // underscore. The three groups are read as year, month and day.
    static const QRegularExpression stamp(QStringLiteral("_(\\d{4})(\\d{2})(\\d{2})\\d*_"));
    const auto m = stamp.match(QFileInfo(path).fileName());
    // A name without such a stamp gives an empty date, and run then falls back to the files'
    // latest modification time.
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Digits that form no real day, such as month 13, give an invalid QDate and so an empty
    // string. A valid day is written as dd/MM/yyyy.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// One object serves one import. run drives the steps in order, and m_report collects the
// summaries, skipped lines, notes and the first error as they go.
class Importer
{
public:
    Importer(const QString &folder, const QString &target, const ImportProgress &progress,
             const ImportOptions &options)
        : m_dir(folder), m_target(target), m_progress(progress), m_options(options)
    {
    }

    ImportReport run();

private:
    bool readBdpmFiles();
    template <class Row, class Accept>
    void readFile(const BdpmFileLayout &layout, const QString &path,
                  QString (*parse)(const QStringList &, Row &), Accept accept);
    bool readClinicalTables();
    void resolveAgents();
    bool writeDatabase(const QString &path);
    bool swapIn(const QString &temporary);
    void step(const QString &text, int percent)
    {
        if (m_progress)
            m_progress(text, percent);
    }
    // Only the first error is kept, so the report shows the earliest cause. The many
    // m_report.error.isEmpty() checks rely on this to stop later steps.
    void fail(const QString &error)
    {
        if (m_report.error.isEmpty())
            m_report.error = error;
    }

    QDir m_dir;
    QString m_target;
    ImportProgress m_progress;
    ImportOptions m_options;
    ImportReport m_report;
    Data m_data;
    Agents m_agents;
    // Pairs of class id and member id. They are taken from a std::set in resolveAgents, so they
    // are unique and sorted.
    std::vector<std::pair<int, int>> m_classMembers;
    // Pairs of CIS code and agent id, sorted by CIS and then id, that say which agents each
    // specialty contains.
    std::vector<std::pair<QString, int>> m_cisAgents;
    std::vector<std::pair<int, std::vector<int>>> m_allergyTargets; // term index -> agents
    // The total size of the agency files found and the bytes read so far. Their ratio drives the 0
    // to 70 percent part of the progress.
    qint64 m_totalBytes = 0;
    qint64 m_doneBytes = 0;
    // The latest modification time among the agency files found, used as the source date when
    // neither the options nor a file name give one.
    QDateTime m_latestFileTime;
    QString m_stampDate;
};

// Each non-blank line passes three checks in turn: the column count, the parser, then the accept
// callback. The first non-empty reason skips the line and records it. The callback may store the
// row and still return an empty reason.
template <class Row, class Accept>
void Importer::readFile(const BdpmFileLayout &layout, const QString &path,
                        QString (*parse)(const QStringList &, Row &), Accept accept)
{
    FileSummary summary;
    summary.file = QString::fromLatin1(layout.name);
    // The CIS_InfoImportantes layout holds only a name prefix, so the summary takes the real file
    // name instead.
    if (layout.kind == Kind::ImportantInfo)
        summary.file = QFileInfo(path).fileName();
    QString why;
    std::optional<QByteArray> content =
        platform::readOutsideFile(path, kMaxBdpmFileBytes, platform::Links::Follow, &why);
    // An unreadable file still gets its summary pushed, so the report lists it beside the error.
    if (!content) {
        fail(QStringLiteral("%1 : %2").arg(platform::escapedName(summary.file), why));
        m_report.files.push_back(summary);
        return;
    }
    const int columns = bdpmColumnCount(summary.file);
    BdpmLineReader reader(std::move(*content));
    summary.encoding = encodingName(reader.encoding());
    // The bytes already counted for earlier files. This file's positions are added to this value,
    // not to a running total.
    const qint64 before = m_doneBytes;
    BdpmLine line;
    Row row;
    int sinceProgress = 0;
    while (reader.next(line)) {
        // Blank lines are counted apart from lines, so they play no part in the skip ratio below.
        if (line.isBlank()) {
            ++summary.blank;
            continue;
        }
        ++summary.lines;
        QString reason = bdpmRowShapeError(line.fields, columns);
        if (reason.isEmpty())
            reason = parse(line.fields, row);
        if (reason.isEmpty())
            reason = accept(row, line.number, summary);
        if (reason.isEmpty()) {
            ++summary.kept;
        } else {
            ++summary.skipped;
            m_report.skipped.push_back({summary.file, line.number, reason});
        }
        // Progress is reported every 2000 lines, on a scale of 70. For example, with 35 MB read
        // out of 50 MB in all, the step shows 70 * 35 / 50 = 49 percent.
        if (++sinceProgress == 2000) {
            sinceProgress = 0;
            m_doneBytes = before + reader.position();
            step(QStringLiteral("Lecture de %1").arg(summary.file),
                 static_cast<int>(70 * m_doneBytes / qMax<qint64>(1, m_totalBytes)));
        }
    }
    // After the last line the count is set from the full size, so the next file starts from this
    // file's exact end whatever the reporting interval.
    m_doneBytes = before + reader.size();
    step(QStringLiteral("%1 lu").arg(summary.file),
         static_cast<int>(70 * m_doneBytes / qMax<qint64>(1, m_totalBytes)));
    // The ratio is tested in whole numbers without division. With 1000 lines, the file fails once
    // more than 10 × kMaxSkippedPercent of them are skipped. A file with no skipped line never
    // fails this test.
    if (summary.skipped > 0 && summary.skipped * 100 > summary.lines * kMaxSkippedPercent)
        fail(
            QStringLiteral("%1 ne semble pas être un fichier de la base publique des médicaments : %2 lignes "
                           "sur %3 refusées")
                .arg(summary.file, QString::number(summary.skipped), QString::number(summary.lines)));
    else if (layout.required && summary.kept == 0)
        fail(QStringLiteral("%1 ne contient aucune ligne utilisable").arg(summary.file));
    m_report.files.push_back(summary);
}

// Works in two passes. The first finds every file and sums their sizes, so progress has a total
// before any reading; the second reads the files in kFiles order. Returns false when an error has
// been recorded.
bool Importer::readBdpmFiles()
{
    // Parallel to kFiles. An empty entry means the file was not found.
    QString paths[std::size(kFiles)];
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        paths[i] = findFile(m_dir, kFiles[i]);
        if (paths[i].isEmpty()) {
            if (kFiles[i].required)
                fail(QStringLiteral("Fichier manquant dans %1 : %2")
                         .arg(QDir::toNativeSeparators(m_dir.absolutePath()),
                              QString::fromLatin1(kFiles[i].name)));
            continue;
        }
        const QFileInfo info(paths[i]);
        m_totalBytes += info.size();
        if (info.lastModified() > m_latestFileTime)
            m_latestFileTime = info.lastModified();
        // The stamp date comes only from the CIS_InfoImportantes file's name.
        if (kFiles[i].kind == Kind::ImportantInfo)
            m_stampDate = dateFromFileName(paths[i]);
    }
    // A missing required file stops the work before any file is read.
    if (!m_report.error.isEmpty())
        return false;

    Data &d = m_data;
    // Never refuses a row. A row whose CIS is not among the specialties is kept and only counted
    // as an orphan, so this check needs CIS_bdpm.txt to have been read first.
    auto knownCis = [&d](const QString &cis, FileSummary &s) {
        if (!d.cisIndex.contains(cis))
            ++s.orphans;
        return QString();
    };
    // Holds the CIP7 codes seen so far, to refuse a presentation repeated further down the file.
    QSet<QString> cip7s;
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        if (paths[i].isEmpty())
            continue;
        const BdpmFileLayout &layout = kFiles[i];
        switch (layout.kind) {
        case Kind::Specialties:
            // The first line with a given CIS wins; a later line with the same code is reported as
            // skipped.
            readFile<SpecialtyRow>(layout, paths[i], parseSpecialty,
                                   [&](const SpecialtyRow &r, int, FileSummary &) {
                                       if (d.cisIndex.contains(r.cis))
                                           return QStringLiteral("code CIS %1 déjà lu plus haut").arg(r.cis);
                                       // The index is taken before the push, so it is the position
                                       // the row is about to take.
                                       d.cisIndex.insert(r.cis, static_cast<qsizetype>(d.specialties.size()));
                                       d.specialties.push_back(r);
                                       return QString();
                                   });
            break;
        case Kind::Presentations:
            readFile<PresentationRow>(
                layout, paths[i], parsePresentation, [&](const PresentationRow &r, int, FileSummary &) {
                    // Presentations are stricter than the other files: a presentation of an
                    // unknown specialty is refused, not kept as an orphan.
                    if (!d.cisIndex.contains(r.cis))
                        return QStringLiteral("spécialité %1 absente de CIS_bdpm.txt").arg(r.cis);
                    if (cip7s.contains(r.cip7))
                        return QStringLiteral("code CIP7 %1 déjà lu plus haut").arg(r.cip7);
                    cip7s.insert(r.cip7);
                    d.presentations.push_back(r);
                    return QString();
                });
            break;
        case Kind::Compositions:
            readFile<CompositionRow>(layout, paths[i], parseComposition,
                                     [&](const CompositionRow &r, int line, FileSummary &s) {
                                         // The row is stored before knownCis runs, so orphan rows
                                         // still reach the database.
                                         d.compositions.push_back({line, r});
                                         return knownCis(r.cis, s);
                                     });
            break;
        case Kind::Generics:
            readFile<GenericRow>(layout, paths[i], parseGeneric,
                                 [&](const GenericRow &r, int line, FileSummary &s) {
                                     d.generics.push_back({line, r});
                                     return knownCis(r.cis, s);
                                 });
            break;
        case Kind::Conditions:
            readFile<ConditionRow>(layout, paths[i], parseCondition,
                                   [&](const ConditionRow &r, int line, FileSummary &s) {
                                       d.conditions.push_back({line, r});
                                       return knownCis(r.cis, s);
                                   });
            break;
        case Kind::Smr:
        case Kind::Asmr: {
            // The reference picks the vector once. The lambda captures it, so one callback serves
            // both opinion files.
            auto &target = layout.kind == Kind::Smr ? d.smr : d.asmr;
            readFile<OpinionRow>(layout, paths[i], parseOpinion,
                                 [&](const OpinionRow &r, int line, FileSummary &s) {
                                     target.push_back({line, r});
                                     return knownCis(r.cis, s);
                                 });
            break;
        }
        case Kind::Atc:
            // ATC rows carry no line number. writeDatabase keeps only the first ATC code found for
            // each CIS.
            readFile<AtcRow>(layout, paths[i], parseAtc, [&](const AtcRow &r, int, FileSummary &s) {
                d.atc.push_back(r);
                return knownCis(r.cis, s);
            });
            break;
        case Kind::ImportantInfo:
            readFile<ImportantInfoRow>(layout, paths[i], parseImportantInfo,
                                       [&](const ImportantInfoRow &r, int line, FileSummary &s) {
                                           d.infos.push_back({line, r});
                                           return knownCis(r.cis, s);
                                       });
            break;
        }
    }
    return m_report.error.isEmpty();
}

// For each known clinical table, a file of that name in the folder is preferred to the built-in
// copy. A table with neither is silently left out. Returns false when an error has been recorded.
bool Importer::readClinicalTables()
{
    initDruglibResources();
    for (const ClinicalTableInfo &info : clinicalTableInfos()) {
        const QString name = QString::fromLatin1(info.fileName);
        QString path;
        // Matched without regard to case; if several entries match, the last one listed wins.
        // QDir::Files leaves out the folders and devices that findFile also lists.
        for (const QString &entry : m_dir.entryList(QDir::Files))
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                path = m_dir.filePath(entry);
        FileSummary summary;
        summary.file = name;
        if (path.isEmpty() && info.builtIn) {
            path = QStringLiteral(":/druglib/tables/") + name;
            summary.builtIn = true;
        }
        if (path.isEmpty())
            continue;
        QString why;
        // readTableFile is told whether the path is a built-in resource or a file in the folder.
        const std::optional<QByteArray> content = readTableFile(path, summary.builtIn, &why);
        if (!content) {
            fail(QStringLiteral("%1 : %2").arg(name, why));
            continue;
        }
        // The encoding shown is detected from the bytes: UTF-8 when they are valid UTF-8,
        // otherwise Windows-1252.
        summary.encoding =
            encodingName(isValidUtf8(*content) ? FileEncoding::Utf8 : FileEncoding::Windows1252);
        // Every table adds to the same m_data.tables.
        const TableReadResult result = readClinicalTable(info, *content, m_data.tables);
        // An error does not end the loop, so the remaining tables are still read and listed in the
        // report.
        if (!result.error.isEmpty())
            fail(result.error);
        summary.title = result.title;
        summary.edition = result.edition;
        // A table is a sample when it comes from the built-in copy or when its title is the sample
        // title.
        summary.sample = summary.builtIn || isSampleTitle(result.title);
        summary.lines = result.lines;
        summary.kept = result.rows;
        summary.skipped = static_cast<int>(result.skipped.size());
        m_report.skipped.insert(m_report.skipped.end(), result.skipped.begin(), result.skipped.end());
        // The same skip threshold as the agency files applies here.
        if (summary.skipped > 0 && summary.skipped * 100 > summary.lines * kMaxSkippedPercent)
            fail(QStringLiteral("%1 : %2 lignes sur %3 refusées, table non reprise")
                     .arg(name, QString::number(summary.skipped), QString::number(summary.lines)));
        m_report.files.push_back(summary);
    }
    return m_report.error.isEmpty();
}

// Gives an id to every substance and class the clinical tables name and records class membership.
// It then links each specialty to the agents its composition substances match, together with every
// class above them, and notes each substance that no composition names.
void Importer::resolveAgents()
{
    const ClinicalTables &t = m_data.tables;
    // All class names are gathered first, so a class met as another class's member is still
    // created with isClass set.
    for (const ClassRow &c : t.classes)
        m_agents.classNames.insert(foldForSearch(c.name));
    std::set<std::pair<int, int>> members;
    for (const ClassRow &c : t.classes) {
        const int id = m_agents.ensure(c.name);
        for (const QString &m : c.members) {
            const int member = m_agents.ensure(m);
            // A class listed as its own member adds no pair.
            if (member != id)
                members.insert({id, member});
        }
    }
    m_classMembers.assign(members.begin(), members.end());
    // Interaction, renal and pregnancy names get their ids here. When writeDatabase calls ensure
    // again on the same names, it gets back the same ids.
    for (const InteractionRow &r : t.interactions) {
        m_agents.ensure(r.a);
        m_agents.ensure(r.b);
    }
    for (const RenalRow &r : t.renal)
        m_agents.ensure(r.substance);
    for (const PregnancyRow &r : t.pregnancy)
        m_agents.ensure(r.substance);
    // Keeps each allergy term's index with the ids of its targets. writeDatabase writes both under
    // the id index + 1.
    for (size_t i = 0; i < t.allergies.size(); ++i) {
        std::vector<int> targets;
        for (const QString &target : t.allergies[i].targets)
            targets.push_back(m_agents.ensure(target));
        m_allergyTargets.push_back({static_cast<int>(i), targets});
    }

    // Maps a member to every class that lists it, for the upward walk below.
    QHash<int, QList<int>> parents;
    for (const auto &[cls, member] : m_classMembers)
        parents[member].append(cls);

    // Each distinct substance name of the compositions is matched once against the table names.
    QHash<QString, QList<int>> matchesByName;
    // Indexed by id, hence one extra slot; slot 0 is never used.
    std::vector<bool> used(m_agents.list.size() + 1, false);
    std::map<QString, std::set<int>> byCis;
    for (const auto &[line, row] : m_data.compositions) {
        Q_UNUSED(line);
        // The cache is keyed on the exact substance string, so each distinct spelling is compared
        // with the agents once.
        auto it = matchesByName.find(row.substance);
        if (it == matchesByName.end()) {
            const QStringList words = foldedWords(row.substance);
            QList<int> found;
            // Only substances are matched here, never classes. Classes are reached only through
            // their members.
            for (size_t a = 0; a < m_agents.list.size(); ++a)
                if (!m_agents.list[a].isClass && containsWords(words, m_agents.list[a].words))
                    found.append(static_cast<int>(a + 1));
            it = matchesByName.insert(row.substance, found);
        }
        if (it->isEmpty())
            continue;
        std::set<int> &set = byCis[row.cis];
        // Walks up the classes. If a substance belongs to class A and A to class B, the CIS gets
        // the substance, A and B. When insert returns false the id was already present, so its
        // parents are not added again and a loop in class membership still ends.
        QList<int> pending = *it;
        while (!pending.isEmpty()) {
            const int id = pending.takeLast();
            if (!set.insert(id).second)
                continue;
            used[id] = true;
            pending.append(parents.value(id));
        }
    }
    // byCis is a std::map, so the pairs come out sorted by CIS and then by id.
    for (const auto &[cis, set] : byCis)
        for (int id : set)
            m_cisAgents.push_back({cis, id});
    // Classes are never noted. A substance is noted only when no composition of this base matched
    // it.
    for (size_t a = 0; a < m_agents.list.size(); ++a)
        if (!used[a + 1] && !m_agents.list[a].isClass)
            m_report.notes.append(QStringLiteral("« %1 » ne figure dans aucune composition de cette base")
                                      .arg(m_agents.list[a].name));
    m_report.agents = static_cast<int>(m_agents.list.size());
}

// Runs one prepared INSERT and shares one error string with the other Inserters. Once that string
// is set, every call on any of them returns false without executing, so a single failure stops all
// later writes.
class Inserter
{
public:
    Inserter(const QSqlDatabase &db, const QString &sql, QString &error) : m_query(db), m_error(error)
    {
        // A failed prepare is recorded only if no earlier error exists, so the first cause is
        // kept.
        if (!m_query.prepare(sql) && m_error.isEmpty())
            m_error = platform::systemText(m_query.lastError().text());
    }
    bool operator()(std::initializer_list<QVariant> values)
    {
        if (!m_error.isEmpty())
            return false;
        int i = 0;
        // Values are bound by position in list order, so each list must follow the table's column
        // order.
        for (const QVariant &v : values)
            m_query.bindValue(i++, v);
        if (!m_query.exec()) {
            m_error = platform::systemText(m_query.lastError().text());
            return false;
        }
        return true;
    }

private:
    QSqlQuery m_query;
    QString &m_error;
};

// A missing price gives a null double, stored as NULL rather than 0.
QVariant price(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

bool Importer::writeDatabase(const QString &path)
{
    // Qt registers connections by name for the whole process. The atomic counter gives each call
    // its own name, even when two imports run at the same time.
    static std::atomic<int> counter{0};
    const QString connection = QStringLiteral("praxo-druglib-import-%1").arg(++counter);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = platform::systemText(db.lastError().text());
        } else {
            QSqlQuery pragma(db);
            // The file is a fresh temporary that swapIn syncs before using it, and that run
            // deletes if anything fails. So no journal, no sync and an exclusive lock are used to
            // speed up the bulk write.
            pragma.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            pragma.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            pragma.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            // A failed transaction start is recorded but the code runs on. Every later write
            // checks the shared error and does nothing.
            if (!db.transaction())
                error = platform::systemText(db.lastError().text());
            for (const QString &sql : drugSchemaTables()) {
                QSqlQuery q(db);
                if (error.isEmpty() && !q.exec(sql))
                    error = platform::systemText(q.lastError().text());
            }
            const Data &d = m_data;
            step(QStringLiteral("Écriture des spécialités"), 72);
            {
                // When a CIS has several ATC rows, the first one read wins.
                QHash<QString, QString> atcByCis;
                for (const AtcRow &r : d.atc)
                    if (!atcByCis.contains(r.cis))
                        atcByCis.insert(r.cis, r.atc);
                Inserter ins(db, QStringLiteral("INSERT INTO specialty VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                             error);
                for (const SpecialtyRow &r : d.specialties)
                    if (!ins({r.cis, r.name, foldForSearch(r.name), r.form, r.routes, r.authStatus,
                              r.procedure, r.marketed, r.authDate, r.bdmStatus, r.euNumber, r.holders,
                              r.monitoring, atcByCis.value(r.cis)}))
                        break;
            }
            step(QStringLiteral("Écriture des présentations"), 78);
            {
                Inserter ins(
                    db, QStringLiteral("INSERT INTO presentation VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    error);
                for (const PresentationRow &r : d.presentations)
                    if (!ins({r.cip7, r.cis, r.label, r.status, r.marketing, r.declarationDate, r.cip13,
                              r.hospital, r.rates, price(r.price), r.priceText, price(r.publicPrice),
                              r.publicPriceText, price(r.fee), r.feeText, r.indications, r.active() ? 1 : 0}))
                        break;
            }
            step(QStringLiteral("Écriture des compositions"), 84);
            {
                Inserter ins(db, QStringLiteral("INSERT INTO composition VALUES (?,?,?,?,?,?,?,?,?)"), error);
                // The source line number goes in as the second column.
                for (const auto &[line, r] : d.compositions)
                    if (!ins({r.cis, line, r.element, r.substanceCode, r.substance, r.dosage, r.reference,
                              r.nature, r.link}))
                        break;
            }
            step(QStringLiteral("Écriture des groupes génériques et des conditions"), 90);
            {
                Inserter ins(db, QStringLiteral("INSERT INTO generic_group VALUES (?,?,?,?,?,?)"), error);
                for (const auto &[line, r] : d.generics)
                    if (!ins({r.groupId, r.label, r.cis, r.type, r.sort, line}))
                        break;
                Inserter cond(db, QStringLiteral("INSERT INTO prescribing_condition VALUES (?,?,?)"), error);
                for (const auto &[line, r] : d.conditions)
                    if (!cond({r.cis, line, r.condition}))
                        break;
                Inserter op(db, QStringLiteral("INSERT INTO opinion VALUES (?,?,?,?,?,?,?,?)"), error);
                for (const auto &[line, r] : d.smr)
                    if (!op({r.cis, QStringLiteral("SMR"), r.hasCode, r.reason, r.date, r.value, r.label,
                             line}))
                        break;
                for (const auto &[line, r] : d.asmr)
                    if (!op({r.cis, QStringLiteral("ASMR"), r.hasCode, r.reason, r.date, r.value, r.label,
                             line}))
                        break;
                Inserter info(db, QStringLiteral("INSERT INTO important_info VALUES (?,?,?,?,?)"), error);
                for (const auto &[line, r] : d.infos)
                    if (!info({r.cis, r.start, r.end, r.text, line}))
                        break;
            }
            step(QStringLiteral("Écriture des tables cliniques"), 94);
            {
                const ClinicalTables &t = d.tables;
                Inserter dosage(db, QStringLiteral("INSERT INTO dosage VALUES (?,?,?)"), error);
                int dosageLine = 0;
                for (const DosageRow &r : t.dosages)
                    if (d.cisIndex.contains(r.cis) && !dosage({r.cis, ++dosageLine, r.text}))
                        break;
                Inserter agent(db, QStringLiteral("INSERT INTO agent VALUES (?,?,?)"), error);
                // Agent ids are written as index + 1, the same ids ensure handed out.
                for (size_t a = 0; a < m_agents.list.size(); ++a)
                    if (!agent({static_cast<int>(a + 1), m_agents.list[a].name,
                                m_agents.list[a].isClass ? QStringLiteral("classe")
                                                         : QStringLiteral("substance")}))
                        break;
                Inserter member(db, QStringLiteral("INSERT INTO class_member VALUES (?,?)"), error);
                for (const auto &[cls, m] : m_classMembers)
                    if (!member({cls, m}))
                        break;
                Inserter cisAgent(db, QStringLiteral("INSERT INTO cis_agent VALUES (?,?)"), error);
                for (const auto &[cis, id] : m_cisAgents)
                    if (!cisAgent({cis, id}))
                        break;
                Inserter inter(db, QStringLiteral("INSERT INTO interaction VALUES (?,?,?,?,?,?)"), error);
                // Interactions are numbered from 1 in table order.
                int id = 0;
                for (const InteractionRow &r : t.interactions)
                    if (!inter(
                            {++id, m_agents.ensure(r.a), m_agents.ensure(r.b), r.level, r.risk, r.conduct}))
                        break;
                Inserter renal(db, QStringLiteral("INSERT INTO renal_limit VALUES (?,?,?)"), error);
                for (const RenalRow &r : t.renal)
                    if (!renal({m_agents.ensure(r.substance), r.clearance, r.note}))
                        break;
                Inserter preg(db, QStringLiteral("INSERT INTO pregnancy VALUES (?,?,?)"), error);
                for (const PregnancyRow &r : t.pregnancy)
                    if (!preg({m_agents.ensure(r.substance), r.fromWeek, r.note}))
                        break;
                Inserter term(db, QStringLiteral("INSERT INTO allergy_term VALUES (?,?)"), error);
                Inserter target(db, QStringLiteral("INSERT INTO allergy_target VALUES (?,?)"), error);
                // Each term and its targets share the id index + 1. Once the shared error is set,
                // the next term call fails and ends the loop.
                for (const auto &[index, agents] : m_allergyTargets) {
                    if (!term({index + 1, t.allergies[static_cast<size_t>(index)].term}))
                        break;
                    for (int a : agents)
                        if (!target({index + 1, a}))
                            break;
                }
                m_report.interactions = static_cast<int>(t.interactions.size());
            }
            {
                // Return values are ignored here, but any failure still sets the shared error,
                // which blocks the commit below.
                Inserter meta(db, QStringLiteral("INSERT INTO meta VALUES (?,?)"), error);
                // Each table's source goes in, so that the alerts and the sheet say what they rest on.
                for (const FileSummary &f : m_report.files)
                    if (f.file.startsWith(u"praxo-"))
                        meta(
                            {QStringLiteral("table:") + f.file,
                             QStringList{f.sample ? QStringLiteral("échantillon") : QStringLiteral("cabinet"),
                                         flattened(f.title), flattened(f.edition)}
                                 .join(u'\t')});
                const QString tables = m_report.clinicalTables;
                const QDateTime at =
                    m_options.importedAt.isValid() ? m_options.importedAt : QDateTime::currentDateTime();
                meta({QStringLiteral("schema_version"), QString::number(kDrugSchemaVersion)});
                meta({QStringLiteral("name"), m_report.databaseName});
                meta({QStringLiteral("source_date"), m_report.sourceDate});
                meta({QStringLiteral("import_date"), at.toString(QStringLiteral("dd/MM/yyyy HH:mm"))});
                meta({QStringLiteral("clinical_tables"), tables});
            }
            // Indexes are built once, after all rows are in.
            step(QStringLiteral("Index"), 97);
            for (const QString &sql : drugSchemaIndexes()) {
                QSqlQuery q(db);
                if (error.isEmpty() && !q.exec(sql))
                    error = platform::systemText(q.lastError().text());
            }
            // The commit is attempted only when nothing has failed. Any error, including a failed
            // commit, leads to a rollback.
            if (error.isEmpty() && !db.commit())
                error = platform::systemText(db.lastError().text());
            if (!error.isEmpty())
                db.rollback();
            db.close();
        }
    }
    // The connection name is released only now, after every handle on it has gone out of scope.
    QSqlDatabase::removeDatabase(connection);
    if (!error.isEmpty())
        fail(QStringLiteral("Écriture de la base impossible : %1").arg(error));
    return error.isEmpty();
}

// Syncs the finished temporary file, renames it over the target, then syncs the folder. The old
// base stays in place until the rename succeeds.
bool Importer::swapIn(const QString &temporary)
{
    // The rename is atomic only once the new file's bytes are on the disk.
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY);
    // Failing to open or sync the file fails the import. run then deletes the temporary file.
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        fail(QStringLiteral("Écriture de la base impossible : %1").arg(temporary));
        return false;
    }
    ::close(fd);
    // On POSIX, rename replaces an existing target in one step, so readers see either the old base
    // or the new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(QStringLiteral("Remplacement de %1 impossible").arg(QDir::toNativeSeparators(m_target)));
        return false;
    }
    // Syncing the folder makes the rename itself last. A failure here is ignored and the import
    // still counts as done.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Checks the folders, takes the lock, clears files left by a killed import, reads and checks
// everything, links agents, and fills in the report's counts and names. Only then does it write a
// temporary base and swap it in; ok is set only when every step succeeded.
ImportReport Importer::run()
{
    m_report.databasePath = m_target;
    if (!m_dir.exists()) {
        fail(QStringLiteral("Dossier introuvable : %1").arg(QDir::toNativeSeparators(m_dir.path())));
        return m_report;
    }
    const QFileInfo target(m_target);
    // Creates the target's folder, with any missing parents.
    if (!QDir().mkpath(target.absolutePath())) {
        fail(QStringLiteral("Dossier de la base impossible à créer : %1").arg(target.absolutePath()));
        return m_report;
    }
    QLockFile lock(m_target + QStringLiteral(".lock"));
    // tryLock(0) does not wait: a second import of the same target fails at once. The lock is
    // released when lock goes out of scope as run returns.
    if (!lock.tryLock(0)) {
        fail(QStringLiteral("Un autre import de %1 est en cours").arg(QDir::toNativeSeparators(m_target)));
        return m_report;
    }
    // Holding the lock, any temporary file beside the target was left by an import that was killed.
    const QDir targetDir = target.absoluteDir();
    // The pattern matches the temporary name created below.
    for (const QString &left :
         targetDir.entryList({target.fileName() + QStringLiteral(".import-*")}, QDir::Files))
        QFile::remove(targetDir.filePath(left));
    step(QStringLiteral("Lecture des fichiers de %1").arg(QDir::toNativeSeparators(m_dir.absolutePath())), 0);
    // Both readers run even when the first fails, so the report lists every file. The error shown
    // stays the first one.
    readBdpmFiles();
    readClinicalTables();
    if (!m_report.error.isEmpty())
        return m_report;

    resolveAgents();
    // The options' date comes first, then the date stamped in the CIS_InfoImportantes name, then
    // the files' latest modification day.
    m_report.sourceDate = !m_options.sourceDate.isEmpty() ? m_options.sourceDate
                          : !m_stampDate.isEmpty()        ? m_stampDate
                                                   : m_latestFileTime.toString(QStringLiteral("dd/MM/yyyy"));
    bool sample = false;
    // A file named ECHANTILLON in the folder, in any case, marks the set as a sample and adds that
    // word to the base's name.
    for (const QString &entry : m_dir.entryList(QDir::Files))
        if (entry.compare(u"ECHANTILLON", Qt::CaseInsensitive) == 0)
            sample = true;
    m_report.databaseName = QStringLiteral("Base publique des médicaments du %1").arg(m_report.sourceDate);
    if (sample)
        m_report.databaseName += QStringLiteral(" (échantillon)");
    std::vector<TableSource> sources;
    for (const FileSummary &f : m_report.files)
        if (f.file.startsWith(u"praxo-"))
            sources.push_back({f.file, f.sample, f.title, f.edition});
    m_report.clinicalTables = clinicalTablesSummary(sources);
    m_report.specialties = static_cast<int>(m_data.specialties.size());
    m_report.presentations = static_cast<int>(m_data.presentations.size());
    m_report.compositions = static_cast<int>(m_data.compositions.size());
    m_report.genericRows = static_cast<int>(m_data.generics.size());

    QTemporaryFile temporary(m_target + QStringLiteral(".import-XXXXXX"));
    // The file must outlive close and the rename. On failure, run removes it itself.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        fail(QStringLiteral("Fichier temporaire impossible à créer près de %1 : %2")
                 .arg(QDir::toNativeSeparators(m_target), platform::fileErrorText(temporary)));
        return m_report;
    }
    const QString temporaryPath = temporary.fileName();
    // Closed so that the database driver can open it by path.
    temporary.close();
    // The write must succeed before swapIn runs. Either failure deletes the temporary file, and
    // the target is left unchanged.
    if (!writeDatabase(temporaryPath) || !swapIn(temporaryPath)) {
        QFile::remove(temporaryPath);
        return m_report;
    }
    step(QStringLiteral("Import terminé"), 100);
    m_report.ok = true;
    return m_report;
}

} // namespace

// For CIS_InfoImportantes, the list gives only the name prefix, since the full name carries a time
// stamp.
QStringList bdpmFileNames()
{
    QStringList names;
    for (const BdpmFileLayout &layout : kFiles)
        names.append(QString::fromLatin1(layout.name));
    return names;
}

// A fresh Importer serves each call, so no state passes from one import to the next except the
// connection counter.
ImportReport importBdpm(const QString &folder, const QString &targetPath, const ImportProgress &progress,
                        const ImportOptions &options)
{
    return Importer(folder, targetPath, progress, options).run();
}

} // namespace praxo::druglib
