// The consultation tab's entries: quick lines, appointment, measures, blood pressure, archiving, text search.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace praxo::patients {
class PracticeTables;
}
namespace praxo::platform {
class Clock;
class Prompter;
} // namespace praxo::platform

namespace praxo::notes {

inline const QString ConsultationField = QStringLiteral("Consultation");

// The items of the "&RV dans::" list.
inline constexpr std::array<const char16_t *, 7> appointmentItems{
    u"8 jours", u"15 jours", u"1 mois", u"2 mois", u"3 mois", u"6 mois", u"1 an",
};

enum class Measure { Weight, Height };

struct MeasureRow
{
    Measure measure;
    const char16_t *item; // of the "Mesures" radio group
    const char16_t *box;  // where the value is typed
    const char16_t *prefix;
    const char16_t *suffix;
    const char16_t *series; // stat.DB field
};

inline constexpr std::array<MeasureRow, 2> measureRows{{
    {Measure::Weight, u"Poids (kg)", u"poids", u"Poids= ", u" Kg", u"Poids"},
    {Measure::Height, u"Taille (cm)", u"taille", u"Taille= ", u" cm", u"Taille"},
}};

// The archived consultation notes followed by the text being archived. A line break goes between them when
// the archived text does not end with one, so that two consultations never run into one line.
QString archivedWith(const QString &archived, const QString &consultation);

// "Recherche Texte": the first line after `caretLine` that holds `text` (letter case respected), or -1;
// an empty text finds nothing.
int findNextLine(const QStringList &lines, int caretLine, const QString &text);

// The entries into the current patient's consultation memo (CONSULT.DB `Consultation`). Each asks for the
// date heading first when the memo does not hold today's date, then adds its line; the values are stored as
// typed. A failure of the data layer is thrown as DataError; so is an entry made with no current patient.
class ConsultationNotes
{
public:
    ConsultationNotes(patients::PracticeTables &tables, platform::Prompter &prompter,
                      const platform::Clock &clock);

    // A click in the memo: only the date heading question.
    void askHeading();
    // Any line: the date heading question, then the line.
    void addEntry(const QString &line);
    void normalExamination(); // "Rien à signaler"
    void sameExamination();   // "Idem"
    // Each returns false, adding nothing, when its value is missing.
    bool appointment(const QString &item);
    bool measure(Measure measure, const QString &value);
    bool bloodPressure(const QString &systolic, const QString &diastolic);

    // "Ajout archives": after the question, moves the memo's whole text to the end of the patient's archive
    // record (created when he has none) and empties the memo, both in one transaction. False on "Non".
    bool archive();

private:
    patients::PracticeTables &m_tables;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
};

} // namespace praxo::notes
