// Bringing a practice's twelve Paradox tables into the practice database, in one transaction.
#pragma once

#include "data/DataError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QTextStream;

namespace praxo::data {
class Database;
}

namespace praxo::paradox {

struct SkippedRecords
{
    int first = 0; // record numbers from 1, as the old program's table view counted them
    int last = 0;
    qint64 fileNumber = -1; // the record's N°Dossier when it could be read
    QString reason;
};

struct TableReport
{
    QString fileName; // the file found, or the name the program knows when none was
    bool missing = false;
    QString error; // the file could not be read at all
    int read = 0;
    int written = 0;
    int skipped = 0;
    QList<SkippedRecords> skips;
    QStringList notes;

    bool imported() const { return !missing && error.isEmpty(); }
};

struct ImportReport
{
    QString folder;
    QList<TableReport> tables;
    qint64 counter = 0;    // the file-number counter after the import
    bool replaced = false; // patient data was already there and has been replaced
    qint64 replacedPatients = 0;

    int totalRead() const;
    int totalWritten() const;
    int totalSkipped() const;
    // What the doctor reads at the end, in French; at most `maxSkipLines` skipped records listed per table.
    QString toText(int maxSkipLines = 100) const;
};

struct ImportProgress
{
    int table = 0; // from 0
    int tableCount = 0;
    QString fileName;
    int record = 0; // records done in this table
    int recordCount = 0;
};

// The import did not happen; the practice database is as it was.
class ImportError : public data::DataError
{
public:
    using data::DataError::DataError;
};

class PracticeNotEmpty : public ImportError
{
public:
    PracticeNotEmpty(const QString &message, qint64 patients) : ImportError(message), m_patients(patients) {}
    qint64 patients() const { return m_patients; }

private:
    qint64 m_patients;
};

class ImportCancelled : public ImportError
{
public:
    using ImportError::ImportError;
};

class ParadoxImporter
{
public:
    explicit ParadoxImporter(data::Database &db);

    // Called as tables and records go by; returning false cancels the import, which is then rolled back.
    void setProgress(std::function<bool(const ImportProgress &)> progress)
    {
        m_progress = std::move(progress);
    }

    // Identity records in the practice, and whether any patient data (identity or per-patient records) is
    // there.
    qint64 patientCount();
    bool holdsPatientData();

    // Reads the tables of `folder` and writes them into the practice database, replacing the patient tables
    // (and every word list found in the folder). A practice holding patient data is refused unless `replace`.
    // Throws ImportError (nothing written) when the folder holds no table, the practice is refused, the
    // database fails or the progress callback cancels.
    ImportReport run(const QString &folder, bool replace);

private:
    data::Database &m_db;
    std::function<bool(const ImportProgress &)> m_progress;
};

// "4 dossiers de patients", "1 dossier de patient", or the per-patient records left without identity.
QString describePatientData(qint64 patients);

// `praxo32 --import-paradox FOLDER [--replace]`: imports into the database `databaseUrl` names and prints the
// report on `out`. Returns 0 when the import was made, 1 when nothing was changed.
int runImportCommand(const QString &folder, const QString &databaseUrl, bool replace, QTextStream &out);

} // namespace praxo::paradox
