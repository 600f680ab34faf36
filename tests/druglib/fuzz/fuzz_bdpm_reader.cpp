// libFuzzer entry: any bytes through the BDPM line reader, the row parsers and the clinical-table reader.
#include "druglib/BdpmReader.h"
#include "druglib/ClinicalTables.h"
#include "druglib/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace praxo::druglib;

// Whatever comes in, a field is trimmed and free of control characters, so it can travel in an answer.
void checkField(const QString &f)
{
    if (f != f.trimmed())
        std::abort();
    // Tab, CR and LF all lie below 0x20, so a field that kept a separator or a line end aborts the
    // run.
    for (QChar c : f)
        if (c.unicode() < 0x20)
            std::abort();
}

// Aborts on any byte at or above 0x80, so the HTML form built from a field must be plain ASCII.
void checkAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            std::abort();
}

// Runs one row parser over the line's fields into a default-built row. Only the refusal reason is
// checked; it must obey the field rules even when it quotes the input.
template <class Row> void parseWith(QString (*parse)(const QStringList &, Row &), const QStringList &fields)
{
    Row row;
    const QString reason = parse(fields, row);
    checkField(reason);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    BdpmLineReader reader(bytes);
    BdpmLine line;
    int previous = 0;
    while (reader.next(line)) {
        // Line numbers must run 1, 2, 3 with no gap, and each line the reader returns must carry
        // at least one field.
        if (line.number != previous + 1 || line.fields.isEmpty())
            std::abort();
        previous = line.number;
        for (const QString &f : line.fields) {
            // The text helpers run on every field. The return values of the price, date and word
            // helpers are ignored here; only crashes count.
            checkField(f);
            (void)parseBdpmPrice(f);
            checkField(normalizedRates(f));
            (void)displayDate(f);
            (void)foldedWords(f);
            checkAscii(asciiHtml(htmlText(f)));
            // A character with no Windows-1252 byte must become exactly one substitute byte.
            // Otherwise the round trip would change the length.
            if (fromWin1252(toWin1252(f)).size() != f.size())
                std::abort();
        }
        SpecialtyRow specialty;
        // A specialty row the parser accepts (empty reason) must hold a well-formed CIS code. The
        // next check asks the same of a CIP7 code.
        if (parseSpecialty(line.fields, specialty).isEmpty() && !isCisCode(specialty.cis))
            std::abort();
        PresentationRow presentation;
        if (parsePresentation(line.fields, presentation).isEmpty() && !isCip7Code(presentation.cip7))
            std::abort();
        parseWith(parseComposition, line.fields);
        parseWith(parseGeneric, line.fields);
        parseWith(parseCondition, line.fields);
        parseWith(parseOpinion, line.fields);
        parseWith(parseAtc, line.fields);
        parseWith(parseImportantInfo, line.fields);
    }
    // Once next() returns false, the reader must have consumed every byte, trailing partial line
    // included.
    if (reader.position() != reader.size())
        std::abort();

    ClinicalTables tables;
    // The same bytes are fed to every clinical table reader, and all of them fill one tables
    // object.
    for (const ClinicalTableInfo &info : clinicalTableInfos())
        (void)readClinicalTable(info, bytes, tables);

    QByteArray zeroEnded = bytes;
    // fromCallerText gets a C string that would stop at the first zero byte, so zeros are blanked
    // first.
    zeroEnded.replace('\0', ' ');
    (void)fromCallerText(zeroEnded.constData());
    return 0;
}
