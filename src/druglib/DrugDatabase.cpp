// Opening the drug database, the name search and the clinical checks behind the library's answers.
#include "druglib/DrugDatabase.h"

#include "druglib/ClinicalTables.h"
#include "druglib/CommonName.h"
#include "druglib/DrugSchema.h"
#include "druglib/Text.h"
#include "platform/SystemWords.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <tuple>

using namespace Qt::StringLiterals;

namespace praxo::druglib {
namespace {

// Builds an order-independent key by putting the smaller id first: (3, 7) and (7, 3) both give 3
// << 32 | 7. The casts through quint32 keep a negative id from spreading its sign into the high
// half.
quint64 pairKey(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    return (quint64(quint32(a)) << 32) | quint32(b);
}

// Formats with one decimal, drops ".0" and uses the French comma: 30.0 gives "30", 12.5 gives
// "12,5" and 12.46 gives "12,5".
QString number(double value)
{
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(u".0"))
        text.chop(2);
    return text.replace(u'.', u',');
}

// The empty list agentsOf returns for an unknown CIS; being a namespace-level object, the returned
// reference stays valid.
const std::vector<int> kNoAgents;

// "de 8 comprimés" before "de 100 comprimés": runs of digits compare as numbers.
bool naturalLess(const QString &a, const QString &b)
{
    // Reads one digit run starting at i and advances i past it. Leading zeros are skipped but the
    // last digit is kept, so "007" reads as "7" and "0" stays "0".
    auto digits = [](const QString &s, qsizetype &i) {
        while (i < s.size() && s.at(i) == u'0' && i + 1 < s.size() && s.at(i + 1).isDigit())
            ++i;
        const qsizetype from = i;
        while (i < s.size() && s.at(i).isDigit())
            ++i;
        return QStringView(s).mid(from, i - from);
    };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            const QStringView na = digits(a, i), nb = digits(b, j);
            // After leading zeros, a longer run is the larger number, so "8" (one digit) sorts
            // before "100" (three). Runs of equal length compare character by character.
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // When one string runs out first, the one with fewer characters left is less. Equal strings,
    // or ones equal up to leading zeros, give false both ways; buildIndex then falls back to cip7.
    return a.size() - i < b.size() - j;
}

} // namespace

DrugDatabase::DrugDatabase()
{
    // A process-wide atomic counter gives each instance its own connection name, so several
    // instances, in any thread, can be open at once without sharing a Qt connection.
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("praxo-druglib-%1").arg(++counter);
}

DrugDatabase::~DrugDatabase()
{
    close();
}

// Clears every in-memory table and both lazy-load flags, so the next open rebuilds everything from
// the new file. The QSqlDatabase handle is reset before removeDatabase, because Qt warns that a
// connection is still in use while a handle refers to it.
void DrugDatabase::close()
{
    m_open = false;
    m_meta.clear();
    m_products.clear();
    m_byCip7.clear();
    m_offered = {};
    m_withdrawn = {};
    m_agents.clear();
    m_cisAgents.clear();
    m_interactions.clear();
    m_interactionsByPair.clear();
    m_renal.clear();
    m_pregnancy.clear();
    m_allergyTerms.clear();
    m_substancesLoaded = false;
    m_substanceByCode.clear();
    m_substanceWords.clear();
    m_brandsLoaded = false;
    m_brands.clear();
    m_brandsByFirstWord.clear();
    m_substancesByFirstWord.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Always starts from a closed state. Any failure closes again, so after false nothing is loaded,
// m_open is false and `error` (when given) holds a French reason.
bool DrugDatabase::open(const QString &path, QString *error)
{
    close();
    auto failWith = [&](const QString &why) {
        if (error)
            *error = why;
        close();
        return false;
    };
    if (!QFileInfo(path).isFile())
        return failWith(QStringLiteral("fichier absent : %1").arg(path));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    // The file is opened read-only through the SQLite driver; every query in this class only
    // reads.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!m_db.open())
        return failWith(platform::systemText(m_db.lastError().text()));
    QString why;
    if (!load(&why))
        return failWith(why);
    m_open = true;
    return true;
}

// Everything but compositions, group data and forms is read into memory in a fixed order: meta and
// the schema check, products and their search indices, agents, then the tables that refer to
// agents by id. That order matters because validAgent checks against the agents already read. The
// first failing query returns false with the driver's text.
bool DrugDatabase::load(QString *error)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    auto run = [&](const QString &sql) {
        if (q.exec(sql))
            return true;
        *error = platform::systemText(q.lastError().text());
        return false;
    };
    if (!run(QStringLiteral("SELECT key, value FROM meta")))
        return false;
    while (q.next())
        m_meta.insert(q.value(0).toString(), q.value(1).toString());
    // The schema version must match exactly; a missing key shows as an empty version in the
    // message.
    if (m_meta.value(QStringLiteral("schema_version")) != QString::number(kDrugSchemaVersion)) {
        *error = QStringLiteral("version de base inattendue « %1 »")
                     .arg(m_meta.value(QStringLiteral("schema_version")));
        return false;
    }

    if (!run(QStringLiteral(
            "SELECT p.cip7, p.cis, s.name, p.label, p.cip13, s.search_key, p.active, p.status, "
            "p.marketing, s.marketed FROM presentation p JOIN specialty s ON s.cis = p.cis")))
        return false;
    while (q.next()) {
        // Fields are filled in Product's declaration order. The `true` and the empty state are
        // provisional and settled below.
        Product p{q.value(0).toString(),
                  q.value(1).toString(),
                  q.value(2).toString(),
                  q.value(3).toString(),
                  q.value(4).toString(),
                  q.value(5).toString(),
                  q.value(6).toInt() != 0,
                  true,
                  QString()};
        const QString status = q.value(7).toString();
        const QString marketing = q.value(8).toString();
        const QString specialty = q.value(9).toString();
        // The agency says "Arrêt" (or "Déclaration d'arrêt") de commercialisation for a product withdrawn.
        if (foldForSearch(marketing).contains(u"ARRET"))
            p.state = marketing;
        else if (!p.active)
            p.state = status.isEmpty() ? QStringLiteral("Présentation abrogée") : status;
        else if (foldForSearch(specialty) == u"NON COMMERCIALISEE")
            p.state = specialty;
        // A product is marketed exactly when no case gave it a state. A withdrawal in the
        // marketing text wins over an inactive presentation, which wins over a specialty marked
        // not marketed.
        p.marketed = p.state.isEmpty();
        m_products.push_back(std::move(p));
    }
    // Indices rather than pointers are stored. If two products share a cip7, the later insert
    // replaces the earlier, so the last one wins.
    for (qsizetype i = 0; i < qsizetype(m_products.size()); ++i)
        m_byCip7.insert(m_products[size_t(i)].cip7, i);
    // Marketed products and the rest get separate indices; search tries the second only when the
    // first finds nothing.
    buildIndex(m_offered, true);
    buildIndex(m_withdrawn, false);

    if (!run(QStringLiteral("SELECT id, name, kind FROM agent ORDER BY id")))
        return false;
    while (q.next()) {
        // Agent ids must run 1, 2, 3 and so on, without a gap, in id order. That puts the agent of
        // id n at m_agents[n - 1], which every later `m_agents[id - 1]` relies on.
        const int id = q.value(0).toInt();
        if (id != int(m_agents.size()) + 1) {
            *error = QStringLiteral("table des protagonistes incohérente");
            return false;
        }
        const QString name = q.value(1).toString();
        m_agents.push_back({name, q.value(2).toString() == u"classe", foldedWords(name)});
    }
    // Rows of cis_agent, interaction and allergy_target that name an id outside 1..size are
    // dropped without a word.
    auto validAgent = [this](int id) { return id >= 1 && id <= int(m_agents.size()); };
    if (!run(QStringLiteral("SELECT cis, agent_id FROM cis_agent")))
        return false;
    while (q.next())
        if (validAgent(q.value(1).toInt()))
            m_cisAgents[q.value(0).toString()].push_back(q.value(1).toInt());
    // Each CIS's agent list is sorted so the binary_search calls of renalLimitAbove,
    // pregnancyAlert and allergyMatches work.
    for (auto &agents : m_cisAgents)
        std::sort(agents.begin(), agents.end());

    if (!run(QStringLiteral("SELECT agent_a, agent_b, level, risk, conduct FROM interaction ORDER BY id")))
        return false;
    while (q.next()) {
        const Interaction row{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(),
                              q.value(3).toString(), q.value(4).toString()};
        if (!validAgent(row.a) || !validAgent(row.b))
            continue;
        // The index is taken before push_back, so it is the new row's position. Rows of one pair
        // keep their id order.
        m_interactionsByPair[pairKey(row.a, row.b)].push_back(qsizetype(m_interactions.size()));
        m_interactions.push_back(row);
    }
    if (!run(QStringLiteral("SELECT agent_id, clearance, note FROM renal_limit")))
        return false;
    while (q.next())
        m_renal.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toString()});
    if (!run(QStringLiteral("SELECT agent_id, from_week, note FROM pregnancy")))
        return false;
    // Pregnancy rows reuse Limit, with the starting week as its value.
    while (q.next())
        m_pregnancy.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toString()});
    if (!run(QStringLiteral("SELECT id, term FROM allergy_term ORDER BY id")))
        return false;
    // Maps database term ids to positions in m_allergyTerms. Target rows naming an unknown term
    // are dropped.
    QHash<int, qsizetype> termIndex;
    while (q.next()) {
        termIndex.insert(q.value(0).toInt(), qsizetype(m_allergyTerms.size()));
        m_allergyTerms.push_back({q.value(1).toString(), foldedWords(q.value(1).toString()), {}});
    }
    if (!run(QStringLiteral("SELECT term_id, agent_id FROM allergy_target")))
        return false;
    while (q.next()) {
        const auto it = termIndex.constFind(q.value(0).toInt());
        if (it != termIndex.cend() && validAgent(q.value(1).toInt()))
            m_allergyTerms[size_t(*it)].targets.push_back(q.value(1).toInt());
    }
    return true;
}

// The pointer is into m_products and stays valid until close or the next open clears it.
const Product *DrugDatabase::product(const QString &cip7) const
{
    const auto it = m_byCip7.constFind(cip7);
    return it == m_byCip7.cend() ? nullptr : &m_products[size_t(*it)];
}

// Collects the products of one marketed state, sorted by key, then naturally by label, then by
// cip7. All keys are then laid end to end in UTF-8, each followed by '\n', with starts[k] the byte
// offset of entry k. Keys "ABC" and "DE" give "ABC\nDE\n" with starts {0, 4}.
void DrugDatabase::buildIndex(SearchIndex &index, bool marketed)
{
    for (qsizetype i = 0; i < qsizetype(m_products.size()); ++i)
        if (m_products[size_t(i)].marketed == marketed)
            index.entries.push_back(i);
    std::sort(index.entries.begin(), index.entries.end(), [this](qsizetype x, qsizetype y) {
        const Product &a = m_products[size_t(x)];
        const Product &b = m_products[size_t(y)];
        if (a.key != b.key)
            return a.key < b.key;
        if (a.label != b.label)
            return naturalLess(a.label, b.label);
        return a.cip7 < b.cip7;
    });
    for (qsizetype i : index.entries) {
        index.starts.push_back(index.keys.size());
        index.keys += m_products[size_t(i)].key.toUtf8();
        index.keys += '\n';
    }
}

// Two passes share the result cap. First, a lower_bound on the sorted keys yields the products
// whose key starts with the needle. Then substring hits are found in the joined keys, leaving out
// keys that start with the needle because the first pass already took them.
void DrugDatabase::searchIn(const SearchIndex &index, const QString &needle, int maxResults,
                            std::vector<const Product *> &out) const
{
    auto begin =
        std::lower_bound(index.entries.begin(), index.entries.end(), needle,
                         [this](qsizetype i, const QString &n) { return m_products[size_t(i)].key < n; });
    for (auto it = begin; it != index.entries.end() && int(out.size()) < maxResults; ++it) {
        const Product &p = m_products[size_t(*it)];
        if (!p.key.startsWith(needle))
            break;
        out.push_back(&p);
    }
    // One pass over all the keys laid end to end finds the names containing the text, in name order.
    // memmem on UTF-8 stays fast for the two-letter texts the companion sends first.
    const QByteArray bytes = needle.toUtf8();
    qsizetype from = 0;
    while (int(out.size()) < maxResults && from < index.keys.size()) {
        const void *found = ::memmem(index.keys.constData() + from, size_t(index.keys.size() - from),
                                     bytes.constData(), size_t(bytes.size()));
        if (!found)
            break;
        const qsizetype hit = static_cast<const char *>(found) - index.keys.constData();
        // The hit's entry is the last start not after it. With starts {0, 4}, a hit at byte 5
        // gives upper_bound index 2, minus one, so entry 1.
        const auto entry =
            std::upper_bound(index.starts.begin(), index.starts.end(), hit) - index.starts.begin() - 1;
        const Product &p = m_products[size_t(index.entries[size_t(entry)])];
        if (!p.key.startsWith(needle))
            out.push_back(&p);
        // The search resumes at the next key's start, or ends at the last key, so one key yields
        // at most one hit.
        from = size_t(entry) + 1 < index.starts.size() ? index.starts[size_t(entry) + 1] : index.keys.size();
    }
}

// The text is flattened and folded before searching. An empty result or a maxResults of 0 or less
// gives nothing.
std::vector<const Product *> DrugDatabase::search(const QString &text, int maxResults) const
{
    std::vector<const Product *> out;
    const QString needle = foldForSearch(flattened(text));
    if (needle.isEmpty() || maxResults <= 0)
        return out;
    searchIn(m_offered, needle, maxResults, out);
    // Withdrawn products are offered only when no marketed product matched at all.
    if (out.empty())
        searchIn(m_withdrawn, needle, maxResults, out);
    return out;
}

std::vector<TableSource> DrugDatabase::clinicalSources() const
{
    std::vector<TableSource> sources;
    for (const ClinicalTableInfo &info : clinicalTableInfos()) {
        const QString file = QString::fromLatin1(info.fileName);
        const auto it = m_meta.constFind(QStringLiteral("table:") + file);
        if (it == m_meta.cend())
            continue;
        const QStringList f = it->split(u'\t');
        sources.push_back({file, f.value(0) == u"échantillon", f.value(1), f.value(2)});
    }
    return sources;
}

// Two queries reuse one QSqlQuery. The first finds the product's group from its first group row by
// line. The second finds another member of that group with type 1 or 4. Any failure, or no such
// member, gives nullopt.
std::optional<DrugDatabase::GenericOffer> DrugDatabase::genericOf(const Product &product) const
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "SELECT group_id, label, type FROM generic_group WHERE cis = ? ORDER BY line LIMIT 1"));
    q.addBindValue(product.cis);
    if (!q.exec() || !q.next())
        return std::nullopt;
    GenericOffer offer;
    offer.groupId = q.value(0).toString();
    offer.groupLabel = q.value(1).toString();
    offer.ownType = q.value(2).toInt();
    // Marketed generics with a presentation on offer come first, then the agency's sort order.
    q.prepare(QStringLiteral(
        "SELECT g.cis, s.name, g.type, (SELECT min(p.cip7) FROM presentation p WHERE p.cis = g.cis AND "
        "p.active = 1) "
        "AS cip7 FROM generic_group g JOIN specialty s ON s.cis = g.cis WHERE g.group_id = ? AND g.type IN "
        "(1, 4) "
        "AND g.cis <> ? ORDER BY cip7 IS NULL, s.marketed <> 'Commercialisée', g.sort, g.line LIMIT 1"));
    q.addBindValue(offer.groupId);
    q.addBindValue(product.cis);
    // The chosen member's cip7 is its smallest active presentation. It reads empty when it has
    // none, since those sort last.
    if (!q.exec() || !q.next())
        return std::nullopt;
    offer.cis = q.value(0).toString();
    offer.name = q.value(1).toString();
    offer.type = q.value(2).toInt();
    offer.cip7 = q.value(3).toString();
    return offer;
}

const std::vector<int> &DrugDatabase::agentsOf(const QString &cis) const
{
    const auto it = m_cisAgents.constFind(cis);
    return it == m_cisAgents.cend() ? kNoAgents : *it;
}

// Every pair of the added product's agents with an other product's agents is looked up by pairKey.
// All rows at or above minLevel are counted. A row replaces the best only at a strictly higher
// level, so the first row of the top level wins. Found levels 4, 8, 8 give count 3 and the first
// 8.
std::optional<InteractionFound> DrugDatabase::strongestInteraction(const Product &added,
                                                                   const std::vector<const Product *> &others,
                                                                   int minLevel) const
{
    std::optional<InteractionFound> best;
    int count = 0;
    const std::vector<int> &mine = agentsOf(added.cis);
    for (const Product *other : others) {
        // Null entries and products of the added product's own CIS are skipped.
        if (!other || other->cis == added.cis)
            continue;
        const std::vector<int> &theirs = agentsOf(other->cis);
        for (int a : mine) {
            for (int b : theirs) {
                const auto rows = m_interactionsByPair.constFind(pairKey(a, b));
                if (rows == m_interactionsByPair.cend())
                    continue;
                for (qsizetype r : *rows) {
                    const Interaction &row = m_interactions[size_t(r)];
                    if (row.level < minLevel)
                        continue;
                    ++count;
                    if (best && best->level >= row.level)
                        continue;
                    // The first name is always the added product's agent and the second the
                    // other's, whichever order the row stores them in.
                    best = InteractionFound{row.level,
                                            m_agents[size_t(a - 1)].name,
                                            m_agents[size_t(b - 1)].name,
                                            row.risk,
                                            row.conduct,
                                            other,
                                            0};
                }
            }
        }
    }
    if (best)
        best->count = count;
    return best;
}

// Among the limits whose agent the product holds and whose threshold is above `clearance`, the
// highest threshold is returned. With limits 30 and 50, a clearance of 40 gives 50, and so does
// 20.
const DrugDatabase::Limit *DrugDatabase::renalLimitAbove(const Product &product, double clearance) const
{
    const std::vector<int> &agents = agentsOf(product.cis);
    const Limit *worst = nullptr;
    for (const Limit &limit : m_renal)
        if (clearance < limit.value && std::binary_search(agents.begin(), agents.end(), limit.agent) &&
            (!worst || limit.value > worst->value))
            worst = &limit;
    return worst;
}

// Composition lines are passed in line order to activeMoieties; a failing query gives the result
// for no lines.
std::vector<ActiveMoiety> DrugDatabase::moietiesOf(const QString &cis) const
{
    std::vector<CompositionLine> lines;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "SELECT substance, dosage, nature, link FROM composition WHERE cis = ? ORDER BY line"));
    q.addBindValue(cis);
    if (q.exec())
        while (q.next())
            lines.push_back(
                {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return activeMoieties(lines);
}

// Form and group label each stay empty when their query fails or finds no row.
QString DrugDatabase::commonName(const Product &product) const
{
    QString form, groupLabel;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT form FROM specialty WHERE cis = ?"));
    q.addBindValue(product.cis);
    if (q.exec() && q.next())
        form = q.value(0).toString();
    q.prepare(QStringLiteral("SELECT label FROM generic_group WHERE cis = ? ORDER BY line LIMIT 1"));
    q.addBindValue(product.cis);
    if (q.exec() && q.next())
        groupLabel = q.value(0).toString();
    return commonNameWording(moietiesOf(product.cis), groupLabel, form);
}

// Others are taken in order and the first that shares a substance, as sharedSubstance judges it,
// is returned. A specialty without moieties never duplicates anything.
std::optional<DuplicateFound>
DrugDatabase::duplicateSubstance(const Product &added, const std::vector<const Product *> &others) const
{
    const std::vector<ActiveMoiety> mine = moietiesOf(added.cis);
    if (mine.empty())
        return std::nullopt;
    for (const Product *other : others) {
        const QString substance = sharedSubstance(mine, moietiesOf(other->cis));
        if (!substance.isEmpty())
            return DuplicateFound{substance, other};
    }
    return std::nullopt;
}

// A clearance of 0 makes every limit above 0 count, so the product's highest threshold is
// reported. The trim removes the trailing space left when the note is empty.
QString DrugDatabase::renalLimit(const Product &product) const
{
    const Limit *worst = renalLimitAbove(product, 0);
    if (!worst)
        return {};
    return QStringLiteral("%1 : %2 contre-indiqué si la clairance est inférieure à %3 ml/min. %4")
        .arg(product.name, m_agents[size_t(worst->agent - 1)].name, number(worst->value), worst->note)
        .trimmed();
}

QString DrugDatabase::renalAlert(const Product &product, double clearance) const
{
    // Zero, negative and NaN clearances give no alert, since each fails `> 0`.
    if (!(clearance > 0))
        return {};
    const Limit *worst = renalLimitAbove(product, clearance);
    if (!worst)
        return {};
    return QStringLiteral("%1 : %2 contre-indiqué si la clairance est inférieure à %3 ml/min (clairance du "
                          "patient : %4 ml/min). %5")
        .arg(product.name, m_agents[size_t(worst->agent - 1)].name, number(worst->value), number(clearance),
             worst->note)
        .trimmed();
}

// Every pregnancy limit of the product that has started by `weeks` is listed, joined by " ; ", not
// only one. Non-positive weeks give nothing.
QString DrugDatabase::pregnancyAlert(const Product &product, int weeks) const
{
    if (weeks <= 0)
        return {};
    const std::vector<int> &agents = agentsOf(product.cis);
    QStringList found;
    for (const Limit &limit : m_pregnancy)
        if (weeks >= limit.value && std::binary_search(agents.begin(), agents.end(), limit.agent))
            found.append(
                QStringLiteral("%1 : %2").arg(m_agents[size_t(limit.agent - 1)].name, limit.note).trimmed());
    if (found.isEmpty())
        return {};
    return QStringLiteral("%1 (grossesse de %2 semaines) : %3")
        .arg(product.name, QString::number(weeks), found.join(u" ; "));
}

// Loaded at most once per open. The flag is set before the query, so a failing query is not
// retried.
void DrugDatabase::loadSubstances() const
{
    if (m_substancesLoaded)
        return;
    m_substancesLoaded = true;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "SELECT DISTINCT substance_code, substance FROM composition ORDER BY substance_code")))
        return;
    while (q.next()) {
        bool ok = false;
        const qint64 code = q.value(0).toString().toLongLong(&ok);
        // Codes outside 0..9 999 999 fit no seven-digit "S" code, so they are skipped. For a
        // repeated code, the first name read is kept.
        if (!ok || code < 0 || code > 9'999'999 || m_substanceByCode.contains(code))
            continue;
        m_substanceByCode.insert(code, q.value(1).toString());
        // Substances are indexed by the singular of their first base word, which is the key
        // matchAllergy looks them up by.
        const QStringList words = substanceBaseWords(q.value(1).toString());
        if (!words.isEmpty())
            m_substancesByFirstWord[withoutPlural(words.first()).toString()].push_back(
                m_substanceWords.size());
        m_substanceWords.push_back({code, words});
    }
}

QStringList DrugDatabase::substanceNames(const QString &cis) const
{
    QStringList names;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT substance FROM composition WHERE cis = ? ORDER BY line"));
    q.addBindValue(cis);
    if (q.exec())
        while (q.next())
            names.append(q.value(0).toString());
    return names;
}

// Finds the single best name among allergy terms, agents, substances and brands whose words all
// occur in the line. The code is a letter followed by a seven-digit zero-padded id, eight
// characters, the form allergyMatches reads. T, A and B use position + 1; S uses the substance
// code.
AllergyMatch DrugDatabase::matchAllergy(const QString &line) const
{
    // The answer when nothing matches.
    AllergyMatch none{QStringLiteral("00000000"), QString(), QStringLiteral("Pas de réponse")};
    const QStringList words = foldedWords(line);
    if (words.isEmpty())
        return none;
    // The name of most words wins; on equal words a term of our tables, then one of our protagonists,
    // then a substance of the compositions.
    struct Candidate
    {
        qsizetype words = 0, chars = 0;
        int rank = 0;
        qint64 order = 0; // on a full tie, the first of its kind wins
        AllergyMatch match;
    };
    std::optional<Candidate> best;
    // The answer is only made for a name found in the line.
    auto offer = [&](const QStringList &name, int rank, qint64 order, const auto &match) {
        if (!containsWords(words, name))
            return;
        const qsizetype chars = name.join(QString()).size();
        const qsizetype count = name.size();
        // Ranking compares words, then rank, then characters, then earlier order, and a candidate
        // must beat the best strictly, so full ties keep the earlier one. A two-word agent beats a
        // one-word term despite the term's higher rank.
        if (best && std::make_tuple(best->words, best->rank, best->chars, -best->order) >=
                        std::make_tuple(count, rank, chars, -order))
            return;
        best = Candidate{name.size(), chars, rank, order, match()};
    };
    auto code = [](QChar kind, qint64 id) { return kind + QStringLiteral("%1").arg(id, 7, 10, QChar(u'0')); };
    for (size_t i = 0; i < m_allergyTerms.size(); ++i)
        offer(m_allergyTerms[i].words, 3, qint64(i), [&] {
            QStringList targets;
            for (int t : m_allergyTerms[i].targets)
                targets.append(m_agents[size_t(t - 1)].name);
            return AllergyMatch{code(u'T', qint64(i) + 1), m_allergyTerms[i].term, targets.join(u", ")};
        });
    for (size_t i = 0; i < m_agents.size(); ++i)
        offer(m_agents[i].words, 2, qint64(i), [&] {
            return AllergyMatch{code(u'A', qint64(i) + 1), m_agents[i].name,
                                m_agents[i].isClass ? QStringLiteral("classe") : QStringLiteral("substance")};
        });
    // Substances and brands are thousands: only those whose first word is in the line are looked at.
    loadSubstances();
    loadBrands();
    QSet<QString> seen;
    // Each distinct singular form of the line's words is tried once as a first-word key.
    for (const QString &w : words) {
        const QString key = withoutPlural(w).toString();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        for (size_t i : m_substancesByFirstWord.value(key)) {
            const auto &[id, substanceWords] = m_substanceWords[i];
            offer(substanceWords, 1, qint64(i), [&] {
                return AllergyMatch{code(u'S', id), m_substanceByCode.value(id), QStringLiteral("substance")};
            });
        }
        // A brand comes last: on equal words the substance it shares a name with wins.
        for (size_t i : m_brandsByFirstWord.value(key))
            offer(m_brands[i].words, 0, qint64(i), [&] {
                return AllergyMatch{code(u'B', qint64(i) + 1), m_brands[i].name,
                                    QStringLiteral("spécialité")};
            });
    }
    return best ? best->match : none;
}

// Builds the brand list once per open, one pass per distinct CIS. Specialties whose brand words
// fold alike share one brand, which collects their CIS codes.
void DrugDatabase::loadBrands() const
{
    if (m_brandsLoaded)
        return;
    m_brandsLoaded = true;
    // Words of an allergy line that no brand may stand for on its own.
    static const QStringList common = {u"ALLERGIE"_s, u"ALLERGIQUE"_s, u"INTOLERANCE"_s, u"AUX"_s,
                                       u"DES"_s,      u"LES"_s,        u"PAR"_s,         u"POUR"_s,
                                       u"SUR"_s,      u"AVEC"_s,       u"SANS"_s};
    QHash<QString, size_t> byKey;
    QSet<QString> seenCis;
    for (const Product &p : m_products) {
        if (seenCis.contains(p.cis))
            continue;
        seenCis.insert(p.cis);
        // "AUGMENTIN 1 g/125 mg, poudre..." is the brand AUGMENTIN: the name up to its form and its dosage.
        QStringList kept;
        // Only the name before its first comma is used, and words are kept up to the first one
        // starting with a digit.
        for (const QString &w : p.name.section(u',', 0, 0).split(u' ', Qt::SkipEmptyParts)) {
            if (w.front().isDigit())
                break;
            kept.append(w);
        }
        const QStringList words = foldedWords(kept.join(u' '));
        // A one-word brand shorter than three letters, or equal to a common word of allergy lines,
        // is dropped.
        if (words.isEmpty() ||
            (words.size() == 1 && (words.first().size() < 3 || common.contains(words.first()))))
            continue;
        const QString key = words.join(u' ');
        const auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            byKey.insert(key, m_brands.size());
            m_brandsByFirstWord[withoutPlural(words.first()).toString()].push_back(m_brands.size());
            m_brands.push_back({kept.join(u' '), words, {p.cis}});
        } else {
            m_brands[*it].cis.append(p.cis);
        }
    }
}

QStringList DrugDatabase::compositionSubstances(const QStringList &cis) const
{
    QStringList names;
    QSqlQuery q(m_db);
    // One prepared query is rebound for each CIS. Names are kept once each, in first-seen order.
    q.prepare(QStringLiteral("SELECT substance FROM composition WHERE cis = ? ORDER BY line"));
    for (const QString &c : cis) {
        q.bindValue(0, c);
        if (q.exec())
            while (q.next())
                if (!names.contains(q.value(0).toString()))
                    names.append(q.value(0).toString());
    }
    return names;
}

// Reads codes in matchAllergy's form and returns one French line for each code the product meets.
// Codes that are not eight characters, have no number after the letter, or name an unknown id are
// skipped.
QStringList DrugDatabase::allergyMatches(const Product &product, const QStringList &codes) const
{
    const std::vector<int> &agents = agentsOf(product.cis);
    auto holds = [&agents](int id) { return std::binary_search(agents.begin(), agents.end(), id); };
    QStringList found;
    QStringList names; // the product's substance names, read when a substance or brand code needs them
    bool namesRead = false;
    // The product's names are read once, on first need. The first one whose base words contain all
    // of `wanted`'s base words is returned.
    auto productSubstance = [&](const QString &wanted) -> QString {
        if (!namesRead) {
            names = substanceNames(product.cis);
            namesRead = true;
        }
        const QStringList words = substanceBaseWords(wanted);
        for (const QString &n : std::as_const(names))
            if (containsWords(substanceBaseWords(n), words))
                return n;
        return {};
    };
    for (const QString &code : codes) {
        bool ok = false;
        // "A0000012" gives kind A and id 12.
        const qint64 id = code.mid(1).toLongLong(&ok);
        if (!ok || code.size() != 8)
            continue;
        const QChar kind = code.at(0);
        // A term matches through whichever of its targets the product holds, and those targets are
        // listed.
        if (kind == u'T' && id >= 1 && id <= qint64(m_allergyTerms.size())) {
            const AllergyTerm &term = m_allergyTerms[size_t(id - 1)];
            QStringList via;
            for (int t : term.targets)
                if (holds(t))
                    via.append(m_agents[size_t(t - 1)].name);
            if (!via.isEmpty())
                found.append(QStringLiteral("allergie « %1 » (%2)").arg(term.term, via.join(u", ")));
        } else if (kind == u'A' && id >= 1 && id <= qint64(m_agents.size())) {
            if (holds(int(id)))
                found.append(QStringLiteral("allergie « %1 »").arg(m_agents[size_t(id - 1)].name));
        } else if (kind == u'S') {
            // A substance code is turned back into its name and compared against the product's
            // composition names by base words.
            loadSubstances();
            const QString name = m_substanceByCode.value(id);
            if (name.isEmpty())
                continue;
            const QString n = productSubstance(name);
            if (!n.isEmpty())
                found.append(QStringLiteral("allergie « %1 » (%2)").arg(name, n));
        } else if (kind == u'B') {
            loadBrands();
            if (id < 1 || id > qint64(m_brands.size()))
                continue;
            // A brand stands for the substances of the specialties bearing it.
            const Brand &brand = m_brands[size_t(id - 1)];
            QStringList via;
            // Each substance of the brand's specialties is matched to the product's own names, and
            // each product name is listed once.
            for (const QString &substance : compositionSubstances(brand.cis)) {
                const QString n = productSubstance(substance);
                if (!n.isEmpty() && !via.contains(n))
                    via.append(n);
            }
            if (!via.isEmpty())
                found.append(QStringLiteral("allergie « %1 » (%2)").arg(brand.name, via.join(u", ")));
        }
    }
    return found;
}

} // namespace praxo::druglib
