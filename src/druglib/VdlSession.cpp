// The answers of the library's calls, built from the database and the profiles the companion sets up.
#include "druglib/VdlSession.h"

#include "druglib/ClinicalTables.h"
#include "druglib/Text.h"

namespace praxo::druglib {
namespace {

// Used when the caller passes zero or a negative maxLines; kMaxLines then caps any larger request,
// so 5000 lines asked become 1000.
constexpr int kDefaultLines = 64;
constexpr int kMaxLines = 1000;
// The only document kind doc answers; section 8 asks for the dosage part alone, and any other
// section gives the whole sheet.
constexpr int kHtmlKind = 2;
constexpr int kDosageSection = 8;

// Every text taken from the database passes through here, so a tab or line end inside it cannot
// split a tab-separated or line-based answer.
QString field(const QString &text)
{
    return flattened(text);
}

} // namespace

VdlSession::VdlSession(PathResolver paths) : m_paths(std::move(paths)) {}

// The open database is closed first, so an unknown name such as "ABC" leaves none open; the name
// is trimmed and upper-cased, so " vcd" opens the path the resolver gives for Vcd.
void VdlSession::ini(const QString &which)
{
    m_db.close();
    const QString name = which.trimmed().toUpper();
    if (name == u"VCD")
        m_db.open(m_paths(DrugBase::Vcd));
    else if (name == u"TVS")
        m_db.open(m_paths(DrugBase::Tvs));
}

void VdlSession::close()
{
    m_db.close();
}

QString VdlSession::databaseName() const
{
    if (!m_db.isOpen())
        return QString::fromUtf16(kEndOfService);
    // Falls back to a fixed wording when the database stores no name, then adds an em dash and the
    // clinical_tables metadata only when that text is not empty.
    QString name = field(m_db.name());
    if (name.isEmpty())
        name = QStringLiteral("Base des médicaments");
    const QString tables = field(m_db.meta(QStringLiteral("clinical_tables")));
    return tables.isEmpty() ? name : name + QStringLiteral(" \u2014 ") + tables;
}

QString VdlSession::clinicalTables() const
{
    if (!m_db.isOpen())
        return {};
    QString out;
    // One line per recorded source: file name, sample or practice, title and edition,
    // tab-separated and ended by a line feed.
    const std::vector<TableSource> sources = m_db.clinicalSources();
    for (const TableSource &t : sources)
        out += QStringList{t.file, t.sample ? QStringLiteral("échantillon") : QStringLiteral("cabinet"),
                           field(t.title), field(t.edition)}
                   .join(u'\t') +
               u'\n';
    // The fallback lists only the built-in tables, each with the state "inconnue", the
    // database-wide clinical_tables text as title and an empty edition.
    if (sources.empty()) {
        // Imported before the tables stated their source: what they were is not known.
        for (const ClinicalTableInfo &info : clinicalTableInfos())
            if (info.builtIn)
                out += QString::fromLatin1(info.fileName) + QStringLiteral("\tinconnue\t") +
                       field(m_db.meta(QStringLiteral("clinical_tables"))) + QStringLiteral("\t\n");
    }
    return out;
}

QString VdlSession::products(const QString &text, int mode, int maxLines, int options) const
{
    Q_UNUSED(options);
    // Only mode 1 is answered; options is taken for the C signature and never read.
    if (!m_db.isOpen() || mode != 1)
        return {};
    // Example: maxLines 0 gives 64 lines, and 5000 is cut to 1000 by the qMin below.
    if (maxLines <= 0)
        maxLines = kDefaultLines;
    QString out;
    for (const Product *p : m_db.search(text, qMin(maxLines, kMaxLines))) {
        // Offered only when nothing marketed matches, and then marked with their state.
        const QString withdrawn = p->marketed ? QString() : u'[' + field(p->state) + QStringLiteral("] ");
        // CIS and CIP7 are written back to back with no separator, so the positions of a line rest
        // on both codes keeping their fixed widths.
        out += p->cis + p->cip7 + u' ' + field(p->name) + QStringLiteral(": ") + withdrawn + field(p->label) +
               u'\n';
    }
    return out;
}

QString VdlSession::cip(const QString &code) const
{
    // The code is trimmed before lookup; a product without a CIP13 gets the same fixed answer as
    // an unknown code.
    const Product *p = m_db.isOpen() ? m_db.product(code.trimmed()) : nullptr;
    if (!p || p->cip13.isEmpty())
        return QString::fromUtf16(kNoAnswer);
    return p->cip13;
}

QString VdlSession::doc(const QString &code, int kind, int section) const
{
    const Product *p = m_db.isOpen() ? m_db.product(code.trimmed()) : nullptr;
    if (!p || kind != kHtmlKind)
        return QString::fromUtf16(kNoAnswer);
    // The sheet is made pure ASCII with numeric references, so reading it as Latin-1 here and
    // writing it as Windows-1252 at the C boundary changes no byte.
    return QString::fromLatin1(asciiHtml(m_db.sheetHtml(*p, section == kDosageSection)));
}

QString VdlSession::genericGroup(const QString &code) const
{
    const Product *p = m_db.isOpen() ? m_db.product(code.trimmed()) : nullptr;
    if (!p)
        return QString::fromUtf16(kNoAnswer);
    const auto offer = m_db.genericOf(*p);
    // An offer that tests false means the product has no group or its group offers no suitable
    // member.
    if (!offer)
        return QString::fromUtf16(kNoAnswer);
    // Seven fields in the order the interface documents; the two codes are passed as they are, the
    // texts flattened.
    return QStringList{field(offer->groupId),
                       field(offer->groupLabel),
                       QString::number(offer->ownType),
                       field(offer->name),
                       offer->cip7,
                       offer->cis,
                       QString::number(offer->type)}
        .join(u'\t');
}

QString VdlSession::commonName(const QString &code) const
{
    const Product *p = m_db.isOpen() ? m_db.product(code.trimmed()) : nullptr;
    // An unknown product and an empty wording both give the no-answer text.
    const QString wording = p ? field(m_db.commonName(*p)) : QString();
    return wording.isEmpty() ? QString::fromUtf16(kNoAnswer) : wording;
}

int VdlSession::createPatient(const QString &sex, int age, int height, int weight, int pregnancyWeeks,
                              double clearance)
{
    // Profiles and checks draw from one counter, so a profile handle and a check handle never
    // share a number; the first call of a run returns 1.
    const int handle = ++m_lastHandle;
    // The allergy list starts empty; setPatientAllergies fills it afterwards.
    m_profiles[handle] = PatientProfile{sex.trimmed(), age, height, weight, pregnancyWeeks, clearance, {}};
    return handle;
}

QString VdlSession::allergySubstances(const QString &line)
{
    // The flattened, blank-collapsed line is what is compared and stored, so "  pollen\tgrass "
    // and "pollen grass" share one unrecognised entry.
    const QString written = field(line).simplified();
    if (written.isEmpty())
        return QStringLiteral("00000000\t\t") + QString::fromUtf16(kNoAnswer);
    AllergyMatch match{QString(), QString(), QString()};
    // With no database open nothing can match, and the line falls through to the unrecognised
    // branch below.
    if (m_db.isOpen())
        match = m_db.matchAllergy(line);
    if (match.code.isEmpty() || match.code == u"00000000") {
        // Never dropped: the line is kept so that the allergy check can say it was not checked.
        qsizetype index = m_unrecognised.indexOf(written);
        if (index < 0) {
            index = m_unrecognised.size();
            m_unrecognised.append(written);
        }
        // The code is U followed by the 1-based position padded to seven digits: the first line
        // stored gets U0000001, the twelfth U0000012.
        match = {QStringLiteral("U%1").arg(index + 1, 7, 10, QChar(u'0')), written,
                 QStringLiteral("allergie non reconnue, non vérifiée")};
    }
    return match.code + u'\t' + field(match.label) + u'\t' + field(match.detail);
}

int VdlSession::setPatientAllergies(int profile, const QString &code)
{
    const auto it = m_profiles.find(profile);
    // Only the first 8 characters count, so a whole answer line can be passed; a shorter code or
    // the blank-line code is refused, and a code added twice is held twice.
    const QString key = code.left(8);
    if (it == m_profiles.end() || key.size() != 8 || key == u"00000000")
        return 0;
    it->second.allergyCodes.append(key);
    return 1;
}

void VdlSession::releaseAllPatients()
{
    // Checks hold their own copy of the profile, so releasing profiles leaves existing checks
    // usable.
    m_profiles.clear();
}

QStringList VdlSession::splitCodes(const QString &codes)
{
    QStringList out;
    // Example: for 17 characters, codes start at 0 and 7; at 14 only 3 characters remain, so i + 7
    // <= size stops and they are dropped.
    for (qsizetype i = 0; i + 7 <= codes.size(); i += 7)
        out.append(codes.mid(i, 7));
    return out;
}

int VdlSession::createOrdo(int profile, const QString &codes)
{
    const auto it = m_profiles.find(profile);
    if (it == m_profiles.end())
        return 0;
    const int handle = ++m_lastHandle;
    // The profile is copied into the check, so allergies added to the profile later do not reach
    // this check.
    m_checks[handle] = Check{it->second, splitCodes(codes)};
    return handle;
}

void VdlSession::releaseAllOrdos()
{
    m_checks.clear();
}

// Builds a record with the twelve fields of iam1's answer: level 0, its label, the code where
// names would go, the reason as risk, the advice as conduct and a count of 0.
QString VdlSession::impossibleCheck(const QString &code, const QString &why) const
{
    // Not being able to check is reported like an interaction, so that the product is not let through
    // unchecked; the doctor can still add it with the alert level at 0.
    return QStringList{
               QStringLiteral("0"),
               QStringLiteral("Vérification impossible"),
               QStringLiteral("Produit %1").arg(field(code)),
               QStringLiteral("base des médicaments"),
               why,
               QStringLiteral(
                   "Choisir le produit dans la base ouverte, ou l'ajouter avec le niveau d'alerte 0."),
               field(code),
               QString(),
               QString(),
               QString(),
               QStringLiteral("0"),
               field(m_db.meta(QStringLiteral("clinical_tables")))}
               .join(u'\t') +
           u'\n';
}

QString VdlSession::iam1(int level, const QString &code, const QString &codes) const
{
    const QString added = code.trimmed();
    // An empty code has nothing to check, so it answers no interaction rather than an impossible
    // check.
    if (added.isEmpty())
        return QString::fromUtf16(kNoInteraction);
    if (!m_db.isOpen())
        return impossibleCheck(
            added, QStringLiteral("base des médicaments non ouverte : interactions non vérifiées"));
    const Product *product = m_db.product(added);
    if (!product)
        return impossibleCheck(
            added, QStringLiteral("produit absent de la base ouverte : interactions non vérifiées"));
    QStringList list = splitCodes(codes);
    // Only the first occurrence is removed: with code AAAAAAA and the list AAAAAAABBBBBBBAAAAAAA,
    // the second AAAAAAA stays among the others.
    list.removeOne(added);
    std::vector<const Product *> others;
    // The first code of the list missing from the database stops the check with a record naming
    // that code.
    for (const QString &c : std::as_const(list)) {
        const Product *other = m_db.product(c);
        if (!other)
            return impossibleCheck(
                c, QStringLiteral("produit de l'ordonnance absent de la base ouverte : interactions "
                                  "non vérifiées"));
        others.push_back(other);
    }
    // Given the level threshold, the database returns the interaction to report, or nothing when
    // none reaches it.
    const auto found = m_db.strongestInteraction(*product, others, level);
    if (!found)
        return QString::fromUtf16(kNoInteraction);
    // Twelve fields, tab-separated and ended by a line feed, in the order the interface lists; the
    // CIP7 codes are not flattened.
    return QStringList{QString::number(found->level),
                       levelLabel(found->level),
                       field(found->newSide),
                       field(found->otherSide),
                       field(found->risk),
                       field(found->conduct),
                       product->cip7,
                       field(product->name),
                       found->other->cip7,
                       field(found->other->name),
                       QString::number(found->count),
                       field(m_db.meta(QStringLiteral("clinical_tables")))}
               .join(u'\t') +
           u'\n';
}

// Sets *check only when the check exists, has codes and a database is open; callers test the
// returned product before reading *check, which may still be null for a code the database lacks.
const Product *VdlSession::lastProduct(int ordo, const Check **check) const
{
    const auto it = m_checks.find(ordo);
    if (it == m_checks.end() || it->second.codes.isEmpty() || !m_db.isOpen())
        return nullptr;
    *check = &it->second;
    return m_db.product(it->second.codes.last());
}

QString VdlSession::renalAlert(int ordo) const
{
    const Check *check = nullptr;
    const Product *p = lastProduct(ordo, &check);
    // The clearance comes from the profile copy held by the check; whether it triggers an alert is
    // decided by the database call.
    const QString alert = p ? m_db.renalAlert(*p, check->profile.clearance) : QString();
    return alert.isEmpty() ? QString::fromUtf16(kNoAnswer) : field(alert);
}

QString VdlSession::renalLimit(int ordo) const
{
    const Check *check = nullptr;
    const Product *p = lastProduct(ordo, &check);
    // The profile is not used: the limit is answered whatever the clearance.
    const QString limit = p ? m_db.renalLimit(*p) : QString();
    return limit.isEmpty() ? QString::fromUtf16(kNoAnswer) : field(limit);
}

QString VdlSession::pregnancyAlert(int ordo) const
{
    const Check *check = nullptr;
    const Product *p = lastProduct(ordo, &check);
    // The weeks come from the profile copy held by the check, as they were when the check was
    // made.
    const QString alert = p ? m_db.pregnancyAlert(*p, check->profile.pregnancyWeeks) : QString();
    return alert.isEmpty() ? QString::fromUtf16(kNoAnswer) : field(alert);
}

QString VdlSession::allergyAlert(int ordo) const
{
    const Check *check = nullptr;
    const Product *p = lastProduct(ordo, &check);
    if (!p)
        return QString::fromUtf16(kNoAnswer);
    // Matches found by the database come first, then one part for each unrecognised allergy the
    // profile holds.
    QStringList found = m_db.allergyMatches(*p, check->profile.allergyCodes);
    // An allergy that could not be recognised cannot be checked: saying nothing would read as "no allergy".
    for (const QString &code : check->profile.allergyCodes) {
        bool ok = false;
        // The digits of a U code are its 1-based index: "U0000003" gives 3 and reads
        // m_unrecognised.at(2); other letters, unreadable digits or an index outside the list add
        // nothing.
        const qsizetype index = code.mid(1).toLongLong(&ok);
        if (code.startsWith(u'U') && ok && index >= 1 && index <= m_unrecognised.size())
            found.append(QStringLiteral("allergie non reconnue, non vérifiée : « %1 »")
                             .arg(m_unrecognised.at(index - 1)));
    }
    if (found.isEmpty())
        return QString::fromUtf16(kNoAnswer);
    // The whole answer is flattened at the end, so a tab inside a matched label cannot split it.
    return field(p->name + QStringLiteral(" : ") + found.join(QStringLiteral(" ; ")));
}

QString VdlSession::duplicateSubstanceAlert(int ordo) const
{
    const Check *check = nullptr;
    const Product *p = lastProduct(ordo, &check);
    if (!p)
        return QString::fromUtf16(kNoAnswer);
    // The last product against those before it; a code the database does not hold is left to the
    // interaction check, which says it could not be made.
    QStringList codes = check->codes;
    // lastProduct returns a product only for a non-empty list, so removing the last code here
    // leaves exactly the products before it.
    codes.removeLast();
    std::vector<const Product *> others;
    for (const QString &c : std::as_const(codes))
        if (const Product *other = m_db.product(c))
            others.push_back(other);
    // The result names the shared substance and the first earlier product holding it.
    const auto found = m_db.duplicateSubstance(*p, others);
    if (!found)
        return QString::fromUtf16(kNoAnswer);
    return QStringList{field(found->substance), field(p->name), field(found->other->name)}.join(u'\t');
}

} // namespace praxo::druglib
