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
    QString error; // the whole file refused (bad header); empty when read
    int rows = 0;
    int lines = 0; // data lines seen (comments and blank lines left out)
    std::vector<SkippedLine> skipped;
};

// UTF-8 text with a header line; lines starting with '#' are comments. Reads into `tables`.
TableReadResult readClinicalTable(const ClinicalTableInfo &info, const QByteArray &content,
                                  ClinicalTables &tables);

} // namespace praxo::druglib
