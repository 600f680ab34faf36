// What a prescription says of the patient under his name: sex, birth date and age, and the weight and height
// when a recent enough measure is known.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace praxo::prescriptions {

struct DatedMeasure
{
    QDate date;
    QString value; // as typed in the follow-up series

    friend bool operator==(const DatedMeasure &, const DatedMeasure &) = default;
};

struct PatientFacts
{
    QString sexe;                       // "Masculin", "Feminin", anything else when not told
    QDate birth;                        // invalid when the identity does not give a whole date
    std::optional<DatedMeasure> weight; // the latest entry of each series
    std::optional<DatedMeasure> height;
};

// The entry of the latest date; entries without a valid date or without a value are passed over.
std::optional<DatedMeasure> latestMeasure(const QList<DatedMeasure> &entries);

// The age as a prescription gives it: whole years from two years on ("78 ans"), whole months under two years
// ("18 mois"), days under a month ("12 jours"). Empty when the birth date is unknown or after today.
QString ageWording(const QDate &birth, const QDate &today);

// Whole years of age; nullopt when the birth date is unknown or after today.
std::optional<int> ageInYears(const QDate &birth, const QDate &today);

// The age under which a measure is recent for one month only, and the weight asked before printing.
inline constexpr int childAgeLimit = 15;

// A measure is recent when taken under a month ago for a child under 15, under twelve months ago otherwise
// (a patient of unknown age counts as an adult). A date after today is not believed.
bool isRecentMeasure(const QDate &measured, const QDate &birth, const QDate &today);

// "Homme, né le 12/03/1948, 78 ans"; "Femme, née le ..."; "Né(e) le ..." when the sex is not told; "Homme"
// alone without a birth date; empty when neither is known.
QString identityMention(const PatientFacts &facts, const QDate &today);

// "Poids : 16 kg, taille : 102 cm" from the recent measures; empty when none is recent.
QString measuresMention(const PatientFacts &facts, const QDate &today);

// The lines printed under the patient's name, the empty ones left out.
QStringList patientMentions(const PatientFacts &facts, const QDate &today);

// A child under 15 with no recent weight: the print commands ask for today's.
bool weightNeeded(const PatientFacts &facts, const QDate &today);

// The weight typed in answer, as stored; nullopt when it is not a plausible child's weight in kilograms
// (a number with a comma or a point, above 0 and up to 150).
std::optional<QString> acceptedWeight(const QString &typed);

} // namespace praxo::prescriptions
