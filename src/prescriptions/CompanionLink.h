// The clipboard blocks exchanged with the drug companion: the request built from the patient, the answer
// taken back.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::prescriptions {

// The current patient as the request block carries him: each value is the text the main window holds.
struct CompanionRequest
{
    QString sex;            // `Sexe` of donnees.db: "Masculin", "Feminin", or anything else for none
    QString age;            // the identity panel's age box
    QString heightHistory;  // the series `Taille` of stat.DB
    QString weightHistory;  // the series `Poids` of stat.DB
    QString pregnancyWeeks; // the "Semaines" box of the pregnancy group
    QString clearance;      // `Clearance` of stat.DB
    QString allergies;      // `Allergies médicamenteuses` of ANTE.DB
};

// The open patient as the link needs him; the program gives the practice's.
class CompanionPatient
{
public:
    virtual ~CompanionPatient() = default;
    // The open patient's values, what the doctor has typed included; an empty request when no file is open.
    virtual CompanionRequest companionRequest(const QDate &today) = 0;
    // Appends `text` to the open patient's "Consultation" and "Traitement général" in one transaction;
    // nothing when no file is open. Throws when the write fails.
    virtual void recordInNotes(const QString &text) = 0;
};

inline QString requestMarker()
{
    return QStringLiteral("->VIDALCD");
}

inline QString answerMarker()
{
    return QStringLiteral("VIDALCD->");
}

// The request block line by line: marker, sex index, age, last height, last weight, weeks, clearance, then
// one line per allergy line (none when the allergy memo is empty).
QStringList requestLines(const CompanionRequest &request);
// The block as it goes on the clipboard: every line ended by CR LF.
QString requestBlock(const CompanionRequest &request);

// The lines after the marker when line 0 of the clipboard text is exactly the answer marker; nullopt for any
// other text, which stays the doctor's to paste by hand.
std::optional<QStringList> answerLines(const QString &clipboardText);

// The text a hyphenated prescription line leaves in the consultation note and the treatment history: the
// line short of two characters at each end (empty for a line of four characters or fewer).
QString recordedText(const QString &line);
// The recorded texts of every line of the prescription that holds a hyphen, in order.
QStringList recordedTexts(const QStringList &prescriptionLines);
// What a notes memo receives for those texts: each preceded by a lone CR.
QString recordedAppend(const QStringList &texts);

} // namespace praxo::prescriptions
