// Finding the practice's patient a laboratory report is about, never by a guess: name, first name and date of
// birth agree, or the social-security number does together with the first name and date of birth. The name is
// the one used or the birth name, the first name the one used or the first at birth.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace praxo::data {
class Database;
}

namespace praxo::followup {

struct LabReport;

struct KnownPatient
{
    double number = 0;
    QString nom, prenom, nomPrenom;
    QString birthName, firstBirthFirstName; // empty when not known
    QDate birthDate;                        // invalid when the identity record lacks the day or the month
    QString socialSecurity;

    // "DUPONT Marie, né(e) le 12/03/1950, dossier n° 12"
    QString describe() const;
};

struct PatientMatch
{
    QList<KnownPatient> candidates;
    QString reason; // French: why the report waits for the doctor; empty when one patient matches
    // French, when one patient matches otherwise than by the name he is known by: what did ("par le nom de
    // naissance « DURAND »", "par le numéro de sécurité sociale..."); empty otherwise.
    QString matchedBy;
    bool unambiguous() const { return candidates.size() == 1; }
};

// Letters and digits only, without letter case or accents: "Le Gall-Hérvé" and "LEGALL HERVE" agree.
QString foldedName(QStringView text);
// The thirteen characters of the number, then its two-digit key when written; empty when the text is no
// social-security number.
QString foldedSocialSecurity(QStringView text);

// The report's identity agrees with the patient's, as the matcher requires.
bool agreesWith(const LabReport &report, const KnownPatient &patient);
// How it does, in French ("par le nom « MARTIN »"); empty when it does not.
QString howItAgrees(const LabReport &report, const KnownPatient &patient);

class PatientMatcher
{
public:
    explicit PatientMatcher(data::Database &db);

    // Reads, in one pass over the identity table, every patient who could be one of these reports'.
    void prepare(const QList<const LabReport *> &reports);
    // Only reports given to prepare() are matched.
    PatientMatch match(const LabReport &report) const;

    // The patient as stored now; nothing when the file number is no longer in the practice.
    std::optional<KnownPatient> patient(double number);

private:
    data::Database &m_db;
    QHash<QString, QList<KnownPatient>> m_byName;
    QHash<QString, QList<KnownPatient>> m_bySocialSecurity; // by the thirteen characters
};

} // namespace praxo::followup
