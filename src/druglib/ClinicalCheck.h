// Checking a practice's clinical tables against the agency's files before importing them.
#pragma once

#include <QString>

#include <vector>

namespace praxo::druglib {

// The practice's clinical tables of `folder` (the ones built into the library standing in for those it has
// not) checked against the agency's files of the same folder: every substance and class named is found,
// every level and threshold is in range, no row repeats another. Nothing is written.
struct CheckFinding
{
    QString file;
    int line = 0; // 0: the file as a whole
    QString text;
    bool error = true; // false: a warning
};
struct CheckedTable
{
    QString file;
    bool builtIn = false;
    bool sample = false;
    QString title, edition;
    int rows = 0;
    bool refused = false; // the import would refuse it
};
struct ClinicalCheckReport
{
    QString error; // the check could not be made (agency files missing); nothing else is filled then
    int specialties = 0;
    int substances = 0; // distinct substance names of the compositions
    std::vector<CheckedTable> tables;
    std::vector<CheckFinding> findings;
    int errors() const;
    int warnings() const;
};
ClinicalCheckReport checkClinicalTables(const QString &folder);

} // namespace praxo::druglib
