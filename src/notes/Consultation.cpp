// Consultation entries and archiving.
#include "Consultation.h"

#include "MeasurementSeries.h"
#include "NoteMemo.h"
#include "StoredText.h"
#include "data/Database.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace praxo::notes {

// For example, "a" and "b" give "a\r\nb", "a\n" and "b" give "a\nb", and an empty side gives a
// plain join with no break.
QString archivedWith(const QString &archived, const QString &consultation)
{
    if (archived.isEmpty() || consultation.isEmpty() || archived.endsWith(u'\n') || archived.endsWith(u'\r'))
        return archived + consultation;
    return archived + QStringLiteral("\r\n") + consultation;
}

int findNextLine(const QStringList &lines, int caretLine, const QString &text)
{
    if (text.isEmpty())
        return -1;
    for (int i = qMax(0, caretLine + 1); i < lines.size(); ++i)
        if (lines[i].contains(text, Qt::CaseSensitive))
            return i;
    return -1;
}

ConsultationNotes::ConsultationNotes(patients::PracticeTables &tables, platform::Prompter &prompter,
                                     const platform::Clock &clock)
    : m_tables(tables), m_prompter(prompter), m_clock(clock)
{
}

void ConsultationNotes::askHeading()
{
    // Throws when no patient is current, before any question is asked.
    m_tables.currentPatient().requireOpen();
    askDateHeading(m_tables.consult(), ConsultationField, m_prompter, m_clock);
}

void ConsultationNotes::addEntry(const QString &line)
{
    m_tables.currentPatient().requireOpen();
    // The heading goes in first so that the line lands under today's date.
    askDateHeading(m_tables.consult(), ConsultationField, m_prompter, m_clock);
    appendNoteLine(m_tables.consult(), ConsultationField, line);
}

void ConsultationNotes::normalExamination()
{
    addEntry(QStringLiteral("Examen Normal"));
}

void ConsultationNotes::sameExamination()
{
    addEntry(QStringLiteral("Examen Idem"));
}

bool ConsultationNotes::appointment(const QString &item)
{
    if (item.isEmpty())
        return false;
    addEntry(QStringLiteral("A revoir dans:") + item);
    return true;
}

bool ConsultationNotes::measure(Measure measure, const QString &value)
{
    if (value.isEmpty())
        return false;
    // The last row whose measure matches is used, with the first row as a fallback. For example,
    // Height and "172" add "Taille= 172 cm" and a "Taille" series entry dated today.
    const MeasureRow *row = &measureRows.front();
    for (const MeasureRow &r : measureRows)
        if (r.measure == measure)
            row = &r;
    addEntry(QString::fromUtf16(row->prefix) + value + QString::fromUtf16(row->suffix));
    appendSeriesEntry(m_tables.stat(), QString::fromUtf16(row->series), m_clock.today(), value);
    return true;
}

bool ConsultationNotes::bloodPressure(const QString &systolic, const QString &diastolic)
{
    if (systolic.isEmpty() || diastolic.isEmpty())
        return false;
    // For example, "12" and "8" add "TA=12/8", plus "Max" 12 and "Min" 8 entries dated today.
    addEntry(QStringLiteral("TA=") + systolic + QLatin1Char('/') + diastolic);
    appendSeriesEntries(m_tables.stat(), m_clock.today(),
                        {{QStringLiteral("Max"), systolic}, {QStringLiteral("Min"), diastolic}});
    return true;
}

bool ConsultationNotes::archive()
{
    m_tables.currentPatient().requireOpen();
    if (!m_prompter.askYesNo(QStringLiteral("Information"),
                             QStringLiteral("Voulez-vous ajouter le champ consultation aux archives?"),
                             platform::Icon::Information, platform::Answer::No))
        return false;
    data::Table &consult = m_tables.consult();
    data::Table &arch = m_tables.arch();
    arch.open();
    // Stores any pending edit of the consultation first, so that the transaction below reads and
    // empties the text as typed.
    detail::storePendingRecord(consult);
    // The archive record, created for a patient who has none, carries his name as shown now.
    arch.edit();
    arch.setValue(QStringLiteral("Nomprénom"), m_tables.currentPatient().nomPrenom());
    arch.post();
    try {
        // The text is taken from the memo as stored and emptied in the same transaction that archives it:
        // a line another workstation added meanwhile is archived too, never dropped.
        data::WriteTransaction tx(m_tables.database());
        QString moved;
        consult.updateStoredText(ConsultationField, [&](const QString &stored) {
            moved = normaliseLineBreaks(stored);
            return QString();
        });
        // Twenty years of archives stay in the engine: only the day's text travels.
        arch.appendStoredText(ConsultationField, [&](const data::StoredTextEnd &end) {
            // Adds a leading break only when there is text to move and the stored archive does not
            // end at a line start, the same rule archivedWith applies to strings.
            return moved.isEmpty() || end.atLineStart ? moved : QStringLiteral("\r\n") + moved;
        });
        tx.commit();
    } catch (...) {
        // On any failure both tables are read again from the store, then the exception goes on to
        // the caller, so the screen is not left showing an emptied memo that was never committed.
        detail::rereadAfterFailure({&consult, &arch});
        throw;
    }
    // True only once the transaction has been committed.
    return true;
}

} // namespace praxo::notes
