// Checking a practice's clinical tables against the agency's files before importing them.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace praxo::druglib {

// A practice's clinical tables are typed by hand and hold a few hundred kilobytes at most: 16 MB is no table.
inline constexpr qint64 kMaxClinicalTableBytes = 16 * 1024 * 1024;
// A table's bytes, as the import and the check read it: the copy built into the library (a resource path), or
// the practice's file when it is a regular file within kMaxClinicalTableBytes; nothing, with a French reason,
// otherwise.
std::optional<QByteArray> readTableFile(const QString &path, bool builtIn, QString *error);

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
    // Rows of the agency's files the import would refuse whatever they hold (all errors), by file and line.
    std::vector<CheckFinding> agencyFindings;
    int errors() const;
    int warnings() const;
};
ClinicalCheckReport checkClinicalTables(const QString &folder);

} // namespace praxo::druglib
