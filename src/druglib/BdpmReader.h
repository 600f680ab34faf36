// Reading the public drug database files (BDPM): lines, fields, and one row parser per file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace praxo::druglib {

enum class FileEncoding { Utf8, Windows1252 };

struct BdpmLine
{
    int number = 0;     // from 1, counting every line end of the file
    QStringList fields; // split at tabs, trimmed, control characters made blanks
    bool isBlank() const;
};

// Walks a whole file held in memory. The encoding is chosen for the file as a whole (valid UTF-8 or
// Windows-1252), because the agency's files differ one from another and have changed over the years.
class BdpmLineReader
{
public:
    explicit BdpmLineReader(QByteArray content);
    FileEncoding encoding() const { return m_encoding; }
    bool next(BdpmLine &line);
    qsizetype position() const { return m_pos; }
    qsizetype size() const { return m_content.size(); }

private:
    QByteArray m_content;
    qsizetype m_pos = 0;
    int m_number = 0;
    bool m_crEndsLines = false;
    FileEncoding m_encoding = FileEncoding::Utf8;
};

// The agency's files are read whole: the largest it publishes (the presentations, the compositions) are a few
// megabytes, so 128 MB is far beyond any real one and still fits in memory. Larger is no drug file.
inline constexpr qint64 kMaxBdpmFileBytes = 128 * 1024 * 1024;
// The longest fields the agency writes (reimbursement indications, important-information texts with their
// links) run to a few thousand characters; a field of 32,768 is a damaged or forged file, never a name.
inline constexpr qsizetype kMaxBdpmFieldLength = 32 * 1024;

// The columns of the agency's file of that name (CIS_InfoImportantes by the start of its name), letter case
// ignored; 0 for a name it does not publish.
int bdpmColumnCount(QStringView fileName);
// Why a row of a file of `columns` columns cannot be taken whatever its content: more filled columns than
// the file has (a tab inside a field; a trailing empty field, as the agency writes on some rows, is no
// column), or a field beyond kMaxBdpmFieldLength. Empty when the row may be parsed.
QString bdpmRowShapeError(const QStringList &fields, int columns);

bool isCisCode(const QString &text);  // 8 digits
bool isCip7Code(const QString &text); // 7 digits
// "1,466,29" is 1466.29: only the last comma separates the decimals; blanks are ignored.
std::optional<double> parseBdpmPrice(const QString &text);
// "65%;30 %" becomes "65 %; 30 %".
QString normalizedRates(const QString &text);
// yyyymmdd and yyyy-mm-dd shown as dd/mm/yyyy; anything else, impossible dates included, as written.
QString displayDate(const QString &text);
// The EAN-13 check digit of the 12 digits given.
int ean13CheckDigit(const QString &twelveDigits);

// Row parsers: an empty answer means the row was taken; otherwise the French reason it was not.
struct SpecialtyRow
{
    QString cis, name, form, routes, authStatus, procedure, marketed, authDate, bdmStatus, euNumber, holders,
        monitoring;
};
QString parseSpecialty(const QStringList &f, SpecialtyRow &row);

struct PresentationRow
{
    QString cis, cip7, label, status, marketing, declarationDate, cip13, hospital, rates, priceText,
        publicPriceText, feeText, indications;
    std::optional<double> price, publicPrice, fee;
    bool active() const;
};
QString parsePresentation(const QStringList &f, PresentationRow &row);

struct CompositionRow
{
    QString cis, element, substanceCode, substance, dosage, reference, nature, link;
};
QString parseComposition(const QStringList &f, CompositionRow &row);

struct GenericRow
{
    QString groupId, label, cis;
    int type = 0;
    int sort = 0;
};
QString parseGeneric(const QStringList &f, GenericRow &row);

struct ConditionRow
{
    QString cis, condition;
};
QString parseCondition(const QStringList &f, ConditionRow &row);

// CIS_HAS_SMR_bdpm.txt and CIS_HAS_ASMR_bdpm.txt share one layout.
struct OpinionRow
{
    QString cis, hasCode, reason, date, value, label;
};
QString parseOpinion(const QStringList &f, OpinionRow &row);

struct AtcRow
{
    QString cis, atc;
};
QString parseAtc(const QStringList &f, AtcRow &row);

struct ImportantInfoRow
{
    QString cis, start, end, text;
};
QString parseImportantInfo(const QStringList &f, ImportantInfoRow &row);

} // namespace praxo::druglib
