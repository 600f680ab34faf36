// Building the drug database from the agency's files and our clinical tables.
#pragma once

#include "druglib/ClinicalTables.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace praxo::druglib {

struct ImportOptions
{
    QString sourceDate;   // dd/mm/yyyy of the agency's files; empty: taken from the files themselves
    QDateTime importedAt; // invalid: now
};

struct FileSummary
{
    QString file;
    QString encoding;     // "UTF-8", "Windows-1252"; empty for a missing optional file
    bool builtIn = false; // a clinical table taken from the copy inside the library
    bool sample = false;  // a clinical table of the sample shipped with Praxo (built in or a copy)
    QString title;        // a clinical table's source, from its "source" line
    QString edition;
    int lines = 0; // non-blank data lines
    int kept = 0;
    int skipped = 0;
    int blank = 0;
    int orphans = 0; // rows naming a CIS absent from CIS_bdpm.txt, kept as the agency allows
};

struct ImportReport
{
    bool ok = false;
    QString error; // why nothing was replaced; empty on success
    QString databasePath;
    QString databaseName;
    QString sourceDate;
    QString clinicalTables; // "tables cliniques : ..." as the database names them
    std::vector<FileSummary> files;
    std::vector<SkippedLine> skipped;
    QStringList notes; // remarks that change nothing (a table name found in no composition...)
    int specialties = 0;
    int presentations = 0;
    int compositions = 0;
    int genericRows = 0;
    int agents = 0;
    int interactions = 0;
};

// Called with a French step description and the overall progress in percent (0 to 100).
using ImportProgress = std::function<void(const QString &step, int percent)>;

// Reads every file of `folder`, builds the database in a new file beside `targetPath` in one
// transaction, then renames it over `targetPath`. On any failure the previous file stays untouched.
ImportReport importBdpm(const QString &folder, const QString &targetPath, const ImportProgress &progress = {},
                        const ImportOptions &options = {});

// The agency's file names, the required ones first.
QStringList bdpmFileNames();

} // namespace praxo::druglib
