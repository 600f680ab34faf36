// Our own clinical tables (classes, interactions, renal limits, pregnancy, allergy terms, dosage texts).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace praxo::druglib {

struct SkippedLine
{
    QString file;
    int line = 0;
    QString reason;
};

// Interaction levels, as the companion passes them.
enum InteractionLevel : int {
    LevelToConsider = 2,      // "A prendre en compte"
    LevelPrecaution = 4,      // "Précaution d'emploi"
    LevelInadvisable = 6,     // "Association déconseillée"
    LevelContraindicated = 8, // "Contre-indication"
};
QString levelLabel(int level);
// "8", "Contre-indication", "CI", "Association déconseillée"... 0 when not a level.
int parseLevel(const QString &text);

struct ClassRow
{
    QString name;
    QStringList members; // substance or class names
};
struct InteractionRow
{
    QString a, b;
    int level = 0;
    QString risk, conduct;
};
struct RenalRow
{
    QString substance;
    double clearance = 0; // ml/min; below it the product is contraindicated
    QString note;
};
struct PregnancyRow
{
    QString substance;
    QString note;
    int fromWeek = 1;
};
struct AllergyRow
{
    QString term;
    QStringList targets; // substance or class names
};
struct DosageRow
{
    QString cis;
    QString text;
};

// One table of the set: its file name, columns (required first, then optional) and row reader.
enum class ClinicalTable { Classes, Interactions, Renal, Pregnancy, Allergies, Dosages };
struct ClinicalTableInfo
{
    ClinicalTable table;
    const char *fileName;
    const char *columns; // tab-separated header the file must start with
    int required;        // how many of those columns a row must fill
    bool builtIn;        // a copy ships inside the library
};
const std::vector<ClinicalTableInfo> &clinicalTableInfos();

struct ClinicalTables
{
    std::vector<ClassRow> classes;
    std::vector<InteractionRow> interactions;
    std::vector<RenalRow> renal;
    std::vector<PregnancyRow> pregnancy;
    std::vector<AllergyRow> allergies;
    std::vector<DosageRow> dosages;
};

struct TableReadResult
{
    QString error;   // the whole file refused (no source, bad header, no row); empty when read
    QString title;   // of the "source" line
    QString edition; // of the "source" line
    int rows = 0;
    int lines = 0;             // data lines seen (comments and blank lines left out)
    std::vector<int> rowLines; // the file line of each row taken, in the order taken
    std::vector<SkippedLine> skipped;
};

// A file whose refused lines pass this share is not taken at all: it is not what it claims to be.
inline constexpr int kMaxSkippedPercent = 10;

// Limits a row must keep to; outside them the row is refused as a typing mistake.
inline constexpr double kMinRenalClearance = 1;   // ml/min
inline constexpr double kMaxRenalClearance = 150; // ml/min
inline constexpr int kMaxPregnancyWeek = 42;      // weeks of amenorrhoea

// UTF-8 text; lines starting with '#' are comments. The first line is "source", the table's title and its
// edition, tab-separated; the second names the columns; then at least one row. Reads into `tables`.
TableReadResult readClinicalTable(const ClinicalTableInfo &info, const QByteArray &content,
                                  ClinicalTables &tables);

// The title of the curated sample shipped with Praxo, as its tables state it on their "source" line.
QString sampleTablesTitle();

// Where a clinical table in use came from, as the import records it in the database.
struct TableSource
{
    QString file;
    bool sample = false; // the curated sample shipped with Praxo (built in, or a copy of it)
    QString title;
    QString edition;
};
// The table's short French name: "interactions", "insuffisance rénale"...
QString tableShortName(const QString &file);
// "tables cliniques : échantillon livré avec Praxo", "tables cliniques : <title>, <edition>", or, when the
// tables come from several sources, each source after the names of its tables. With `withEditions` the
// sample's edition is given too.
QString clinicalTablesSummary(const std::vector<TableSource> &sources, bool withEditions = false);

} // namespace praxo::druglib
