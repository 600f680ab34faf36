// Reading the result files laboratories send (HPRIM): their encodings, the reports they hold, and the
// reasons a file or a report cannot be read.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace praxo::followup {

// One line `RES|label|code|type|value|unit|low|high|flag|status|value2|unit2|low2|high2|` of the structured
// part, every field as written (blanks around it removed); missing trailing fields are empty.
struct LabResult
{
    QString label, code, type, value, unit, low, high, flag, status, value2, unit2, low2, high2;
    // The test's LOINC code when the laboratory gave one (structured formats); empty otherwise.
    QString loinc;
    // Whether the laboratory called the result provisional or final; the HPRIM text form says neither.
    enum class Finality { Unstated, Provisional, Final };
    Finality finality = Finality::Unstated;

    // The value as a number, with a decimal comma or point; nothing for "< 0,5", "positif", an empty value.
    std::optional<double> number() const;
    // The laboratory's flag ("H", "L", "HH", "LL"...), or when it gave none, "H" or "L" worked out from the
    // value and the range it gave; empty for a result within its range ("N" counts as none).
    QString outOfRange() const;
    // "(low - high)", "(< high)", "(> low)", or empty without a range.
    QString rangeText() const;
};

// A line of the structured part: a result, or a comment (`TEX|text`, or a line the part does not know).
struct LabItem
{
    enum class Kind { Result, Comment };
    Kind kind = Kind::Result;
    LabResult result;
    QString comment;
};

// The forms laboratories send their results in, told by the file's content.
enum class LabFormat { HprimText, HprimSante, Hl7 };
// "HPRIM texte", "HPRIM Santé", "HL7": the inbox's format column.
QString labFormatName(LabFormat format);

struct LabReport
{
    LabFormat format = LabFormat::HprimText;
    // The patient's birth name when the file gives one apart from the usual name; empty otherwise.
    QString birthName;
    QString sex; // "M", "F" or as written; the HPRIM text form has none
    // The twelve header lines as written, blanks around them removed.
    QString patientCode, nom, prenom, address1, address2, postcodeTown, birthDateText, socialSecurity,
        requestNumber, sampleDateText, sender, recipient;
    // A birth date written with two digits for the year may belong to two centuries: both are kept (never
    // one in the future), and a patient matches only through one of them.
    QList<QDate> birthDates;
    QDate sampleDate;

    QStringList text;     // the free text, lines without their trailing blanks
    QList<LabItem> items; // the structured part, in its order
    bool hasStructuredPart = false;
    // False when the file ended before the report's end mark: the report may have been cut short.
    bool complete = true;
    QStringList remarks; // what was read leniently, in French
    int firstLine = 0;   // where the report starts in its file, counted from 1
    QString fingerprint; // of the report's whole content, whatever the file's encoding or line ends

    QString laboratoryName() const;   // the sender line without its code
    QString patientAsWritten() const; // "NOM Prénom, né(e) le ..."
    QList<const LabResult *> results() const;
};

struct ReportRefusal
{
    int firstLine = 0;
    QString reason; // French
};

struct ResultFileContents
{
    QString encoding;                // what the text was read as, for the remarks
    std::optional<LabFormat> format; // none when the file could not be read as text, or mixes formats
    QList<LabReport> reports;
    QList<ReportRefusal> refusals; // parts of the file that are no readable report
    QString fileRefusal;           // the whole file cannot be read: why; empty otherwise
};

struct DecodedText
{
    QString text;
    QString encoding;
    QString error; // French; empty when decoded
};

// The report's fingerprint (`LabReport::fingerprint`) from what it holds.
QString reportFingerprint(const LabReport &report);

// UTF-16 and UTF-8 by their byte-order marks, UTF-8 when the bytes are valid UTF-8, else Windows-1252
// (which reads ISO-8859-1 text the same) or Mac Roman, whichever reads as French.
DecodedText decodeResultBytes(const QByteArray &bytes);

// The reports of a decoded text in whichever format it is written (HPRIM text, HPRIM Santé or HL7), told by
// its content; a text that mixes formats is refused whole.
ResultFileContents readLabText(const QString &text, const QDate &today);

// The reports of a decoded text in the HPRIM text form. Lenient where laboratories differ: extra blanks,
// lowercase marks, empty or missing lines at the end, several reports one after the other. `today` bounds the
// dates: no birth date in the future, and a two-digit year read in the right century.
ResultFileContents readResultText(const QString &text, const QDate &today);

// Larger files are refused: a laboratory's file holds a few reports, a day's at most, a report a few
// kilobytes; 8 MB is thousands of reports, and the whole file is read into memory.
inline constexpr qint64 MaxResultFileBytes = 8 * 1024 * 1024;
ResultFileContents readResultBytes(const QByteArray &bytes, const QDate &today);
// Only a regular file lying in its folder is read, never through a symbolic link; anything else is refused
// (`fileRefusal`) without being opened or waited for.
ResultFileContents readResultFile(const QString &path, const QDate &today);

// A number written with a decimal comma or point, blanks inside it ignored ("7 500"); nothing for "< 0,5",
// "positif" or an empty text.
std::optional<double> readLabNumber(const QString &text);

// dd/mm/yyyy or dd/mm/yy (also with "." or "-"), a time after it ignored; the dates it may stand for, oldest
// century first when two-digit years leave a choice.
QList<QDate> readHprimDates(const QString &text, const QDate &notAfter);

} // namespace praxo::followup
