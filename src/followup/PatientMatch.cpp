// Patient matching: the identity table is read once for a batch of reports, keeping only the patients whose
// folded name or number one of the reports asks for.
#include "PatientMatch.h"

#include "ResultFile.h"
#include "data/Database.h"
#include "patients/NationalIdentity.h"
#include "patients/PracticeSchema.h"
#include "platform/FrenchFormat.h"

#include <QSqlQuery>

namespace praxo::followup {

namespace {

// readPatient reads these columns by position, 0 to 10, so their order here and there must change
// together.
QString selectPatients()
{
    QStringList cols;
    namespace f = patients::fields;
    for (const QString &field :
         {patients::FileNumber, f::Nom, f::Prenom, f::NomPrenom, f::Jour, f::Mois, f::Annee, f::SS,
          f::NomNaissance, f::PremierPrenomNaissance, f::PrenomsNaissance})
        cols << data::Database::quote(field);
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(cols.join(QStringLiteral(", ")), data::Database::quote(patients::tables::Donnees));
}

// Declared ahead so that nameKeys can use it before its definition below.
QString nameKey(const QString &nom, const QString &prenom, const QDate &birth);

KnownPatient readPatient(const QSqlQuery &q)
{
    KnownPatient p;
    // The file number and the date parts are read as doubles. A birth date is built only when day,
    // month and year are all present. For example, Jour 5, Mois 3, Annee 1980 give 1980-03-05.
    // Without a valid date the patient is never matched, since prepare and howItAgrees both
    // require one.
    p.number = q.value(0).toDouble();
    p.nom = q.value(1).toString();
    p.prenom = q.value(2).toString();
    p.nomPrenom = q.value(3).toString();
    if (!q.value(4).isNull() && !q.value(5).isNull() && !q.value(6).isNull())
        p.birthDate =
            QDate(int(q.value(6).toDouble()), int(q.value(5).toDouble()), int(q.value(4).toDouble()));
    p.socialSecurity = q.value(7).toString();
    p.birthName = q.value(8).toString();
    // When the first first name at birth is blank, the first of the listed birth first names is
    // used instead.
    p.firstBirthFirstName = q.value(9).toString().trimmed();
    if (p.firstBirthFirstName.isEmpty())
        p.firstBirthFirstName = patients::firstOfFirstNames(q.value(10).toString());
    return p;
}

// The names under which a patient may be asked for: the name used and the birth name, each with the first
// name used and the first at birth.
QStringList nameKeys(const KnownPatient &p)
{
    // There are at most four pairs (two names by two first names). A pair is skipped when either
    // part folds to nothing, and duplicates, as when the birth name is the name used, are kept
    // once.
    QStringList keys;
    for (const QString &nom : {p.nom, p.birthName})
        for (const QString &prenom : {p.prenom, p.firstBirthFirstName}) {
            if (foldedName(nom).isEmpty() || foldedName(prenom).isEmpty())
                continue;
            const QString key = nameKey(nom, prenom, p.birthDate);
            if (!keys.contains(key))
                keys << key;
        }
    return keys;
}

// For example, "Le Gall", "Anne-Marie" and 1980-03-05 give "legall|annemarie|1980-03-05". An
// invalid date leaves the last part empty.
QString nameKey(const QString &nom, const QString &prenom, const QDate &birth)
{
    return foldedName(nom) + u'|' + foldedName(prenom) + u'|' + birth.toString(Qt::ISODate);
}

// Two numbers agree on their thirteen characters, and on their keys when both give one.
bool sameSocialSecurity(const QString &a, const QString &b)
{
    // Both numbers are already folded, so each has 13 or 15 characters. "1800575123456" agrees
    // with "180057512345697", while two 15-character numbers must agree on their last two as well.
    if (a.size() < 13 || b.size() < 13 || a.left(13) != b.left(13))
        return false;
    return a.size() < 15 || b.size() < 15 || a.mid(13) == b.mid(13);
}

// The same patient can be found by name and by number, or under several birth dates. It is kept
// once, where it was first found.
void addUnique(QList<KnownPatient> &list, const KnownPatient &p)
{
    for (const KnownPatient &q : list)
        if (q.number == p.number)
            return;
    list << p;
}

} // namespace

QString KnownPatient::describe() const
{
    QString s = nomPrenom.isEmpty() ? (nom + QLatin1Char(' ') + prenom).trimmed() : nomPrenom;
    if (birthDate.isValid())
        s += QStringLiteral(", né(e) le ") + platform::shortDate(birthDate);
    // The file number is shown as a whole number, truncated through qint64.
    return s + QStringLiteral(", dossier n° ") + QString::number(qint64(number));
}

QString foldedName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Text that is plain ASCII takes a short path. Otherwise NFKD decomposition splits an accented
    // letter into its base and a combining mark, and the mark is dropped as neither letter nor
    // digit. "Éloïse" gives "eloise" and "D'Aubigné" gives "daubigne". œ, æ and ß do not
    // decompose, hence the cases below.
    bool plain = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain) {
        for (QChar c : text)
            if (c.isLetterOrNumber())
                out += c.toLower();
        return out;
    }
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    for (QChar c : decomposed) {
        switch (c.unicode()) {
        case u'œ':
        case u'Œ':
            out += QStringLiteral("oe");
            continue;
        case u'æ':
        case u'Æ':
            out += QStringLiteral("ae");
            continue;
        case u'ß':
            out += QStringLiteral("ss");
            continue;
        default:
            break;
        }
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

QString foldedSocialSecurity(QStringView text)
{
    QString out;
    for (QChar c : text) {
        if (c.isSpace() || c == u'.' || c == u'-' || c == u'/' || c == u'_')
            continue;
        // Upper-casing lets "2a" count like "2A". Any character other than a digit, A or B, once
        // separators are skipped, makes the whole number unusable.
        const QChar u = c.toUpper();
        // Corsica writes its department 2A or 2B.
        if (!u.isDigit() && u != u'A' && u != u'B')
            return {};
        out += u;
    }
    // For example, "1 80 05 75 123 456 97" gives "180057512345697". Any length other than 13 or 15
    // gives nothing.
    return out.size() == 13 || out.size() == 15 ? out : QString();
}

bool agreesWith(const LabReport &report, const KnownPatient &patient)
{
    return !howItAgrees(report, patient).isEmpty();
}

QString howItAgrees(const LabReport &report, const KnownPatient &patient)
{
    // The birth date and the first name are required on every path. Then the name used is tried,
    // then the birth name, then the social security number. An empty result means the report does
    // not agree with the patient.
    if (!patient.birthDate.isValid() || !report.birthDates.contains(patient.birthDate))
        return {};
    const QString prenom = foldedName(report.prenom);
    if (prenom.isEmpty() ||
        (prenom != foldedName(patient.prenom) && prenom != foldedName(patient.firstBirthFirstName)))
        return {};
    const QString nom = foldedName(report.nom);
    if (!nom.isEmpty() && nom == foldedName(patient.nom))
        return QStringLiteral("par le nom « %1 »").arg(patient.nom);
    if (!nom.isEmpty() && nom == foldedName(patient.birthName))
        return QStringLiteral("par le nom de naissance « %1 »").arg(patient.birthName);
    // The number on a request is often the insured person's: a parent's for a child, the same for twins. It
    // stands for the name only beside the patient's own birth date and first name.
    const QString ss = foldedSocialSecurity(report.socialSecurity);
    // A patient number that folds to nothing fails the size check in sameSocialSecurity.
    if (!ss.isEmpty() && sameSocialSecurity(ss, foldedSocialSecurity(patient.socialSecurity)))
        return QStringLiteral("par le numéro de sécurité sociale, le prénom et la date de naissance");
    return {};
}

PatientMatcher::PatientMatcher(data::Database &db) : m_db(db) {}

void PatientMatcher::prepare(const QList<const LabReport *> &reports)
{
    // The maps are cleared so that one matcher can serve batch after batch. A report without a
    // birth date contributes nothing, as no way to a patient works without one.
    m_byName.clear();
    m_bySocialSecurity.clear();
    QSet<QString> names, numbers, dates;
    QSet<int> years;
    for (const LabReport *r : reports) {
        if (r->birthDates.isEmpty())
            continue;
        const QString ss = foldedSocialSecurity(r->socialSecurity);
        // Numbers are keyed by their first 13 characters, so a 13-character and a 15-character
        // form meet.
        if (!ss.isEmpty())
            numbers.insert(ss.left(13));
        const bool named = !foldedName(r->nom).isEmpty() && !foldedName(r->prenom).isEmpty();
        for (const QDate &d : r->birthDates) {
            years.insert(d.year());
            dates.insert(d.toString(Qt::ISODate));
            if (named)
                names.insert(nameKey(r->nom, r->prenom, d));
        }
    }
    // With no years, no query runs and both maps stay empty, so every match finds no candidate.
    if (years.isEmpty())
        return;
    // Every way to a patient agrees on the birth date: only those years are read.
    QStringList marks;
    // There is one placeholder per distinct year. The years are bound as doubles, the same type
    // that readPatient reads the year back as.
    for (qsizetype i = 0; i < years.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q = m_db.query();
    q.setForwardOnly(true);
    q.prepare(selectPatients() +
              QStringLiteral(" WHERE %1 IN (%2)")
                  .arg(data::Database::quote(patients::fields::Annee), marks.join(QStringLiteral(", "))));
    for (int y : years)
        q.addBindValue(double(y));
    m_db.exec(q);
    while (q.next()) {
        const KnownPatient p = readPatient(q);
        // The query narrows only by year; exact birth dates are checked here, in memory.
        if (!p.birthDate.isValid() || !dates.contains(p.birthDate.toString(Qt::ISODate)))
            continue;
        for (const QString &key : nameKeys(p))
            if (names.contains(key))
                m_byName[key] << p;
        const QString ss = foldedSocialSecurity(p.socialSecurity);
        // Patients are filed by number alone here. The first name and birth date are checked
        // later, in match, through agreesWith.
        if (!ss.isEmpty() && numbers.contains(ss.left(13)))
            m_bySocialSecurity[ss.left(13)] << p;
    }
}

PatientMatch PatientMatcher::match(const LabReport &report) const
{
    PatientMatch m;
    const QString ss = foldedSocialSecurity(report.socialSecurity);
    const bool named = !foldedName(report.nom).isEmpty() && !foldedName(report.prenom).isEmpty();
    // A report is refused early, with a reason, when it has neither name and first name nor a
    // number, or when it has no birth date.
    if (!named && ss.isEmpty()) {
        m.reason = QStringLiteral("ni nom et prénom ni numéro de sécurité sociale dans le compte rendu");
        return m;
    }
    if (report.birthDates.isEmpty()) {
        m.reason = QStringLiteral("date de naissance absente ou illisible dans le compte rendu");
        return m;
    }
    // Name candidates need no further check, since their key already holds the folded name, first
    // name and date. Number candidates must also have this birth date and the report's first name.
    for (const QDate &d : report.birthDates) {
        if (named)
            for (const KnownPatient &p : m_byName.value(nameKey(report.nom, report.prenom, d)))
                addUnique(m.candidates, p);
        if (!ss.isEmpty())
            for (const KnownPatient &p : m_bySocialSecurity.value(ss.left(13)))
                if (p.birthDate == d && agreesWith(report, p))
                    addUnique(m.candidates, p);
    }
    // matchedBy stays empty when the report's name and first name are those the patient uses.
    // Otherwise it says how the patient was found, for example "par le nom de naissance « … »".
    if (m.unambiguous()) {
        const KnownPatient &p = m.candidates.first();
        const QString how = howItAgrees(report, p);
        const bool nameUsed =
            foldedName(report.nom) == foldedName(p.nom) && foldedName(report.prenom) == foldedName(p.prenom);
        if (!nameUsed)
            m.matchedBy = how;
    }
    // No candidate and several candidates each get their own reason, with the number of candidates
    // in the second case.
    if (m.candidates.isEmpty())
        m.reason = QStringLiteral("aucun patient du cabinet n'a ces nom, prénom et date de naissance, ni ce "
                                  "numéro de sécurité sociale avec ce prénom et cette date de naissance");
    else if (m.candidates.size() > 1)
        m.reason = QStringLiteral("%1 patients du cabinet correspondent : choisissez le bon")
                       .arg(m.candidates.size());
    return m;
}

std::optional<KnownPatient> PatientMatcher::patient(double number)
{
    // The prepared query is the database's own and is reused across calls. Only its first row is
    // read.
    QSqlQuery &q = m_db.prepared(
        selectPatients() + QStringLiteral(" WHERE %1 = ?").arg(data::Database::quote(patients::FileNumber)));
    q.addBindValue(number);
    m_db.exec(q);
    std::optional<KnownPatient> p;
    if (q.next())
        p = readPatient(q);
    // finish releases the result, so the same prepared query can be run again on the next call.
    q.finish();
    return p;
}

} // namespace praxo::followup
