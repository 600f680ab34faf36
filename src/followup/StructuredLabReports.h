// What HPRIM Santé and HL7 files share once their records are split: the patient, request, result and
// comment records read the same way, and gathered into the reports of the results model, one per patient,
// request number and sample date.
#pragma once

#include "LabDelimiters.h"
#include "ResultFile.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace praxo::followup {

// "YYYYMMDD", with a time "HHMM", seconds, fractions and a time zone after it; the date, and in `shown` the
// French form ("12/03/2025 08:30"). An invalid date when the text is none of these.
QDate readCompactDate(const QString &text, QString *shown);

struct LabPatient
{
    QString code, nom, prenom, birthName, birthDateText, sex, socialSecurity, address1, address2,
        postcodeTown;
    QList<QDate> birthDates;
};

class StructuredLabReports
{
public:
    // `recordWord` names a record in refusals: "segment" (HL7) or "enregistrement" (HPRIM Santé).
    StructuredLabReports(LabFormat format, QString recordWord, QDate today);

    // A new message (HL7) or file header (HPRIM Santé): the patients before it are done.
    void startMessage(const QString &sender, const QString &recipient);
    // The message cannot be read: it and every record up to the next message are refused.
    void refuseMessage(int line, const QString &record, const QString &reason);

    // The patient record's fields (HPRIM Santé `P`, HL7 `PID`, the same positions in both); `idsAt` the
    // field of the patient's identifiers. A refusal when the birth date cannot be read.
    void readPatient(const QStringList &fields, const LabDelimiters &d, int line, const QString &record,
                     const QList<int> &idsAt);
    // `OBR`: request number (2, else 3), sample date and time (7).
    void readRequest(const QStringList &fields, const LabDelimiters &d, int line);
    // `OBX`: 2 type, 3 test `code^label^system`, 5 value, 6 unit, 7 range, 8 flag, 11 status.
    void readResult(const QStringList &fields, const LabDelimiters &d, int line);
    // `C`, `NTE`: the text at 3, attached to the record before it.
    void readComment(const QStringList &fields, const LabDelimiters &d, int line);

    // A record the reader does not know, or a record out of its place, refuses the report it falls in.
    void refuseCurrent(int line, const QString &record, const QString &reason);
    void addRemark(const QString &remark) { m_remarks << remark; }

    // `complete`: the file reached its end record (HPRIM Santé `L`); false adds a remark to each report.
    ResultFileContents finish(bool complete);

private:
    struct Entry
    {
        LabReport report;
        int patient = -1;
        bool refused = false;
    };
    void refuse(Entry &entry, int line, const QString &record, const QString &reason);
    QString where(const QString &record) const;

    LabFormat m_format;
    QString m_recordWord;
    QDate m_today;
    QString m_sender, m_recipient;
    QStringList m_messageComments;
    bool m_messageRefused = false;

    QList<LabPatient> m_patients;
    QList<QStringList> m_patientComments;
    int m_patient = -1;
    bool m_patientRefused = false;

    QList<Entry> m_entries;
    QHash<QString, int> m_byRequest; // laboratory, patient, request number and sample date to entry
    int m_current = -1;
    QList<ReportRefusal> m_refusals;
    QStringList m_remarks;
};

} // namespace praxo::followup
