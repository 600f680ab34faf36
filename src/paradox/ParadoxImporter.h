// Bringing a practice's twelve Paradox tables into the practice database, in one transaction.
#pragma once

#include "CodePages.h"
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

// A field of the Paradox table that was not imported, and why.
struct SkippedField
{
    QString name;
    QString reason;
};

// Records of one patient in a table that holds one record per patient, imported as one.
struct MergedRecords
{
    qint64 fileNumber = 0;
    QList<int> records; // from 1
};

struct TableReport
{
    QString fileName; // the file found, or the name the program knows when none was
    bool missing = false;
    QString error;        // the file could not be read at all, or was refused
    bool refused = false; // a readable table that is not the practice's: nothing of it was imported
    int fileVersion = 0;  // 3 to 12, once the header was read
    int codePage = 0;
    bool codePageFromHeader = false;
    QStringList fieldsFound;    // every field of the file, with its type
    QStringList importedFields; // Praxo's fields filled from the file
    QList<SkippedField> skippedFields;
    QStringList absentFields; // Praxo's fields the file lacks: left empty
    int read = 0;
    int written = 0;
    int skipped = 0;
    int declared = 0;   // records the header announces
    int unreadable = 0; // of those, records the file could not give (cut short, damaged blocks)
    QList<SkippedRecords> skips;
    QList<MergedRecords> merged;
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
    // The part of it that says what each table held (file version, code page, fields): the same whether the
    // import was made or refused.
    QString tablesText(int maxSkipLines = 100) const;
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

// Refused once the tables were read: the report says what each table held, as for an import made.
class ImportRefused : public ImportError
{
public:
    ImportRefused(const QString &message, ImportReport report)
        : ImportError(message), m_report(std::move(report))
    {
    }
    const ImportReport &report() const { return m_report; }

private:
    ImportReport m_report;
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

    // The code page of the tables whose header names none (file versions 3 and 4); DefaultCodePage unless
    // set. An unknown one makes run() refuse.
    void setCodePage(int codePage) { m_codePage = codePage; }

    // Identity records in the practice, and whether any patient data (identity or per-patient records) is
    // there.
    qint64 patientCount();
    bool holdsPatientData();

    // Reads the tables of `folder` and writes them into the practice database, replacing the patient tables
    // (and every word list found in the folder). A practice holding patient data is refused unless `replace`,
    // and then replaced only when the identity table and every per-patient table are there and readable,
    // each giving every record its header announces (and the identity table at least one).
    // Throws ImportError (nothing written) when the folder holds no table, the practice is refused, the
    // database fails or the progress callback cancels.
    ImportReport run(const QString &folder, bool replace);

private:
    data::Database &m_db;
    std::function<bool(const ImportProgress &)> m_progress;
    int m_codePage = DefaultCodePage;
};

// "4 dossiers de patients", "1 dossier de patient", or the per-patient records left without identity.
QString describePatientData(qint64 patients);

// Keeps the practice a replacing import is about to empty (a verified backup); false, having said why on
// `out`, when it could not be kept.
using KeepPractice = std::function<bool(QTextStream &out)>;

// `praxo32 --import-paradox FOLDER [--replace] [--code-page N]`: imports into the database `databaseUrl`
// names and prints the report on `out`. `codePage` is the option's text, empty when not given. A practice
// holding patient data is replaced only after `keepPractice` has kept it. Returns 0 when the import was made,
// 1 when nothing was changed.
int runImportCommand(const QString &folder, const QString &databaseUrl, bool replace, const QString &codePage,
                     QTextStream &out, const KeepPractice &keepPractice);

} // namespace praxo::paradox
