// Table by table: find the file, match its fields to ours by name, convert each record, write in batches.
#include "ParadoxImporter.h"

#include "CodePages.h"
#include "MemoText.h"
#include "ParadoxTable.h"
#include "data/Database.h"
#include "data/FieldValue.h"
#include "data/Journal.h"
#include "data/SortKey.h"
#include "patients/PracticeSchema.h"
#include "platform/OutsideFile.h"
#include "platform/SystemWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <optional>

namespace praxo::paradox {

using data::FieldDef;
using data::FieldType;
using data::TableDef;

namespace {

// The largest statement SQLite took before 3.32 holds 999 parameters.
constexpr int MaxParameters = 900;

// Names and values in the French report and messages are set between guillemets.
QString quoted(const QString &s)
{
    return QStringLiteral("« %1 »").arg(s);
}

bool isTextKind(FieldKind k)
{
    return k == FieldKind::Alpha || k == FieldKind::Memo || k == FieldKind::FormattedMemo;
}
bool isDecimalKind(FieldKind k)
{
    return k == FieldKind::Number || k == FieldKind::Currency || k == FieldKind::Bcd;
}
bool isNumberKind(FieldKind k)
{
    return isDecimalKind(k) || k == FieldKind::Short || k == FieldKind::Long || k == FieldKind::AutoIncrement;
}

// Any numeric Paradox kind may fill a number or short field, and a date field takes a Date or a
// Timestamp; the closing return false covers values outside the enum.
bool compatible(FieldType ours, FieldKind theirs)
{
    switch (ours) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        return isTextKind(theirs);
    case FieldType::Number:
    case FieldType::Short:
        return isNumberKind(theirs);
    case FieldType::Date:
        return theirs == FieldKind::Date || theirs == FieldKind::Timestamp;
    }
    return false;
}

// The words naming the kind a field expects, used in the report when a Paradox field of the right
// name has the wrong kind.
QString expectedKind(FieldType ours)
{
    switch (ours) {
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        return QStringLiteral("un texte");
    case FieldType::Number:
    case FieldType::Short:
        return QStringLiteral("un nombre");
    case FieldType::Date:
        return QStringLiteral("une date");
    }
    return {};
}

// A file number is a whole number; float noise is forgiven, a real fraction is a damaged key.
std::optional<qint64> wholeFileNumber(double n)
{
    // The bound of 9e15 stays below 2^53, so every accepted whole value is exact in a double and
    // in the qint64 it becomes. 12.0000001 gives 12, while 12.5 and NaN give nullopt.
    if (!std::isfinite(n))
        return std::nullopt;
    const double whole = std::round(n);
    if (std::fabs(n - whole) > 1e-6 || std::fabs(whole) > 9.0e15)
        return std::nullopt;
    return qint64(whole);
}

bool isEmptyValue(const QVariant &v)
{
    // An empty string counts as empty, as null does, so merging treats a blank text like a missing
    // one.
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// "3", "3 et 8", "3, 8 et 9"
QString listNumbers(const QList<int> &numbers)
{
    // The list must not be empty, since takeLast() needs an element; [3, 8, 9] gives "3, 8 et 9"
    // and [3] gives "3".
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}

QString quotedList(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << quoted(n);
    return out.join(QStringLiteral(", "));
}

// A file of the folder by name, letter case ignored, the exact spelling preferred.
QString findFile(const QStringList &entries, const QString &name)
{
    // An exact match returns at once; otherwise the first entry equal but for letter case is kept,
    // and an empty string means no such file.
    QString found;
    for (const QString &e : entries) {
        if (e == name)
            return e;
        if (found.isEmpty() && e.compare(name, Qt::CaseInsensitive) == 0)
            found = e;
    }
    return found;
}

QString formatNumber(double v)
{
    // Fifteen significant digits, so a value such as 12.5 quoted in a message reads as it was
    // stored.
    return QString::number(v, 'g', 15);
}

// source is the index of the Paradox field feeding the column, or -1 when the field is absent or
// of another kind; the column then stays a typed null. sorted means a sort-key value follows the
// column's value in every row written.
struct Column
{
    FieldDef def;
    int source = -1;
    bool sorted = false;
    bool fileNumber = false;
};

// The counter and the patient tables are always emptied: records of another practice must never meet
// the imported patients' file numbers.
bool isPatientTable(const TableDef &t)
{
    // The counter table counts too, so the importer's deletion loop empties it with the patient
    // tables.
    return t.name == patients::tables::Donnees || t.name == patients::tables::Numero ||
           !t.linkField.isEmpty();
}

// The tables a replacing import must be able to refill: the identity table and the per-patient tables.
bool mustBeRefilled(const TableDef &t)
{
    // The same tables as isPatientTable() but for the counter, which the import fills itself from
    // the largest file number.
    return t.name == patients::tables::Donnees || !t.linkField.isEmpty();
}

// One instance reads one table. It holds references to the report, progress and callback owned by
// ParadoxImporter::run(), so it must not outlive that call; run() opens the table, maps columns,
// checks refusal and opens the memo file before reading records.
class TableImport
{
public:
    TableImport(data::Database &db, const TableDef &def, TableReport &report, ImportProgress &progress,
                const std::function<bool(const ImportProgress &)> &callback)
        : m_db(db), m_def(def), m_report(report), m_progress(progress), m_callback(callback)
    {
    }

    // Reads `fileName` (its memo file beside it) and writes the records; false when the file cannot be read
    // or is not the table expected, and then nothing of it is written.
    bool run(const QDir &dir, const QStringList &entries, const QString &fileName, bool counterOnly,
             int codePage);
    // The highest file number among the records converted, including those later merged or
    // duplicated.
    qint64 largestFileNumber() const { return m_largest; }

private:
    bool openMemoFile(const QDir &dir, const QStringList &entries, const QString &fileName);
    void mapColumns();
    QString refusal() const;
    std::optional<double> numberAt(int source) const;
    bool convert(QVariantList &values, qint64 &fileNumber, QString &reason);
    bool memoBytes(const Column &c, QByteArrayView &bytes, QString &reason);
    void merge(QVariantList &into, const QVariantList &values) const;
    void skip(int record, qint64 fileNumber, const QString &reason);
    qint64 peekFileNumber() const;
    void unwrite(qint64 fileNumber);
    QString insertStatement(int rows) const;
    void write(const QVariantList &values);
    void flush(const QString &statement, QVariantList &values);
    void finishWriting();
    void tick(int record);

    data::Database &m_db;
    const TableDef &m_def;
    TableReport &m_report;
    ImportProgress &m_progress;
    const std::function<bool(const ImportProgress &)> &m_callback;
    ParadoxTable m_table;
    QList<Column> m_columns;
    // One value per column plus one per sorted column: five columns, two of them sorted, give 7.
    int m_width = 0; // bound values per row
    QFile m_memoFile;
    QString m_memoName;
    // A view into m_memoFile's mapping; it stays valid only while that member keeps the file open.
    QByteArrayView m_memoBytes;
    bool m_memoPresent = false;
    qint64 m_largest = 0;
    QHash<qint64, int> m_numbers; // file number -> first record holding it (identity table)
    // Batched writing.
    int m_batchRows = 1;
    QString m_batchInsert;
    QVariantList m_batch;
    int m_pending = 0;
};

// Cancelling throws, so the import leaves ParadoxImporter::run() before its transaction is
// committed.
void TableImport::tick(int record)
{
    m_progress.record = record;
    if (m_callback && !m_callback(m_progress))
        throw ImportCancelled(QStringLiteral("Import annulé : la base de données n'a pas été modifiée."));
}

// Returns whether records may read texts from the memo file. When none is found, the expected name
// is still kept so that memoBytes() can name it in a reason. An empty file maps nothing and fails
// the header check, and then each read fails with its own reason.
bool TableImport::openMemoFile(const QDir &dir, const QStringList &entries, const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    m_memoName = findFile(entries, base + QStringLiteral(".MB"));
    if (m_memoName.isEmpty()) {
        m_memoName = base + QStringLiteral(".MB");
        return false;
    }
    QString why;
    if (!platform::openOutsideFile(m_memoFile, dir.filePath(m_memoName), MaxMemoFileBytes,
                                   platform::Links::Follow, &why)) {
        m_report.notes << QStringLiteral("fichier mémo %1 illisible : %2").arg(quoted(m_memoName), why);
        return false;
    }
    const qint64 size = m_memoFile.size();
    if (size > 0) {
        const uchar *map = m_memoFile.map(0, size);
        if (!map) {
            m_report.notes << QStringLiteral("fichier mémo %1 illisible : %2")
                                  .arg(quoted(m_memoName), platform::fileErrorText(m_memoFile));
            return false;
        }
        m_memoBytes = QByteArrayView(reinterpret_cast<const char *>(map), qsizetype(size));
    }
    // A damaged header is only noted: each read checks the block it uses.
    if (!MemoFile(m_memoBytes).hasValidHeader())
        m_report.notes << QStringLiteral("en-tête du fichier mémo %1 endommagé").arg(quoted(m_memoName));
    return true;
}

// Builds one column per Praxo field, in the table definition's order, matching Paradox fields by
// name. taken marks the Paradox fields used, and wrongType keeps the reason for a name that
// matched with the wrong kind.
void TableImport::mapColumns()
{
    const QList<ParadoxField> &fields = m_table.fields();
    QList<bool> taken(fields.size(), false);
    QList<QString> wrongType(fields.size());
    for (const ParadoxField &f : fields)
        m_report.fieldsFound << QStringLiteral("%1 (%2)").arg(quoted(f.name), fieldKindName(f.kind));
    for (const FieldDef &f : m_def.fields) {
        Column c;
        c.def = f;
        c.sorted = m_def.hasSortColumn(f.name);
        c.fileNumber = f.name == patients::FileNumber;
        const int i = m_table.fieldIndex(f.name);
        if (i < 0) {
            m_report.absentFields << f.name;
        } else if (!compatible(f.type, fields[i].kind)) {
            wrongType[i] = QStringLiteral("Praxo y attend %1").arg(expectedKind(f.type));
        } else {
            c.source = i;
            taken[i] = true;
            m_report.importedFields << f.name;
        }
        m_columns << c;
        // Absent columns count as well, since they are written as nulls.
        m_width += c.sorted ? 2 : 1;
    }
    // Every Paradox field not used is reported with its kind and the reason it was left out.
    for (int i = 0; i < fields.size(); ++i) {
        if (taken[i])
            continue;
        QString reason = wrongType[i];
        if (reason.isEmpty()) {
            // A second field named like a Praxo field but for the letter case.
            const bool twin = std::any_of(m_columns.cbegin(), m_columns.cend(), [&](const Column &c) {
                return c.source >= 0 && c.def.name.compare(fields[i].name, Qt::CaseInsensitive) == 0;
            });
            reason = twin ? QStringLiteral("un autre champ de ce nom est repris")
                          : QStringLiteral("inconnu de Praxo");
        }
        m_report.skippedFields << SkippedField{
            fields[i].name, QStringLiteral("%1, %2").arg(fieldKindName(fields[i].kind), reason)};
    }
}

// Why the file is not the table the old program wrote under this name; empty when it is. Importing another
// table's records would leave them without a patient.
QString TableImport::refusal() const
{
    // Key fields are the file number in the identity and per-patient tables, and Nom in the
    // identity table; a file with none of them, or with none of our fields at all, is refused
    // before anything is written.
    QStringList lacking;
    bool any = false;
    for (const Column &c : m_columns) {
        any = any || c.source >= 0;
        const bool key =
            c.fileNumber && (!m_def.linkField.isEmpty() || m_def.name == patients::tables::Donnees);
        const bool name = m_def.name == patients::tables::Donnees && c.def.name == u"Nom";
        if ((key || name) && c.source < 0)
            lacking << c.def.name;
    }
    const auto notExpected = QStringLiteral("ce n'est pas la table attendue");
    if (lacking.size() == 1)
        return QStringLiteral("%1 (champ %2 absent ou d'un autre type)").arg(notExpected, quoted(lacking[0]));
    if (!lacking.isEmpty())
        return QStringLiteral("%1 (champs %2 absents ou d'un autre type)")
            .arg(notExpected, quotedList(lacking));
    if (!any) {
        QStringList ours;
        for (const Column &c : m_columns)
            ours << c.def.name;
        return QStringLiteral("%1 (aucun de ses champs n'est celui de Praxo : %2)")
            .arg(notExpected, quotedList(ours));
    }
    return {};
}

bool TableImport::memoBytes(const Column &c, QByteArrayView &bytes, QString &reason)
{
    // A text held wholly in the record reads fine without a memo file, since that path of
    // MemoFile::read() never touches the file's bytes; only a pointer into the .MB needs the file.
    const BlobPointer p = m_table.blob(c.source);
    if (!p.inRecord() && !m_memoPresent) {
        reason = QStringLiteral("mémo %1 dans %2, fichier introuvable")
                     .arg(quoted(c.def.name), quoted(m_memoName));
        return false;
    }
    QString why;
    const auto read = MemoFile(m_memoBytes).read(p, &why);
    if (!read) {
        reason =
            QStringLiteral("mémo %1 illisible dans %2 : %3").arg(quoted(c.def.name), quoted(m_memoName), why);
        return false;
    }
    bytes = *read;
    return true;
}

std::optional<double> TableImport::numberAt(int source) const
{
    // Decimal kinds are read as doubles and integer kinds converted; nullopt means the table gave
    // no value.
    if (isDecimalKind(m_table.fields()[source].kind))
        return m_table.number(source);
    if (const auto i = m_table.integer(source))
        return double(*i);
    return std::nullopt;
}

// One value per column (no sort keys); the record's file number when it has one.
bool TableImport::convert(QVariantList &values, qint64 &fileNumber, QString &reason)
{
    const int codePage = m_table.codePage();
    for (const Column &c : std::as_const(m_columns)) {
        // Each value starts as a typed null, so an absent or empty field is written as null of the
        // column's type. Any false return makes the caller skip the whole record, with the reason
        // set here.
        QVariant v = data::typedNull(c.def.type);
        if (c.source >= 0) {
            const ParadoxField &src = m_table.fields()[c.source];
            switch (c.def.type) {
            case FieldType::Text:
            case FieldType::Memo:
            case FieldType::FormattedMemo: {
                QString text;
                if (src.kind == FieldKind::Alpha) {
                    if (const auto a = m_table.alpha(c.source))
                        text = decode(*a, codePage);
                } else {
                    QByteArrayView bytes;
                    if (!memoBytes(c, bytes, reason))
                        return false;
                    text = src.kind == FieldKind::FormattedMemo ? formattedMemoText(bytes, codePage)
                                                                : plainMemoText(bytes, codePage);
                }
                // Only text fields with a declared size are limited: with a size of 30, a
                // 31-character text is refused, while memo columns take any length.
                if (c.def.type == FieldType::Text && c.def.size > 0 && text.size() > c.def.size) {
                    reason = QStringLiteral("texte de %1 caractères dans le champ %2, qui en tient %3")
                                 .arg(QString::number(text.size()), quoted(c.def.name),
                                      QString::number(c.def.size));
                    return false;
                }
                // An empty text stays null, so empty and missing texts are stored alike.
                if (!text.isEmpty())
                    v = text;
                break;
            }
            case FieldType::Number:
            case FieldType::Short: {
                std::optional<double> n = numberAt(c.source);
                // NaN and infinities are refused rather than stored.
                if (n && !std::isfinite(*n)) {
                    reason = QStringLiteral("nombre illisible dans le champ %1").arg(quoted(c.def.name));
                    return false;
                }
                if (c.fileNumber) {
                    if (!n) {
                        // Only the counter table tolerates a record without a file number; its
                        // value stays null.
                        if (m_def.name == patients::tables::Numero)
                            break;
                        reason = QStringLiteral("numéro de dossier absent");
                        return false;
                    }
                    const auto whole = wholeFileNumber(*n);
                    if (!whole) {
                        reason = QStringLiteral("numéro de dossier %1 non entier").arg(formatNumber(*n));
                        return false;
                    }
                    // The rounded value is stored, so 12.0000001 goes in as 12.
                    n = double(*whole);
                    fileNumber = *whole;
                }
                if (n && c.def.type == FieldType::Short) {
                    // A short field takes whole numbers from -32768 to 32767: 40000 or 3.5 make
                    // the record skipped.
                    if (*n != std::round(*n) || *n < -32768 || *n > 32767) {
                        reason = QStringLiteral("valeur %1 hors des limites du champ %2")
                                     .arg(formatNumber(*n), quoted(c.def.name));
                        return false;
                    }
                    v = int(*n);
                } else if (n) {
                    v = *n;
                }
                break;
            }
            case FieldType::Date:
                // A missing date stays null; a date present but invalid makes the record skipped.
                if (const auto d = m_table.date(c.source)) {
                    if (!d->isValid()) {
                        reason = QStringLiteral("date illisible dans le champ %1").arg(quoted(c.def.name));
                        return false;
                    }
                    v = *d;
                }
                break;
            }
        }
        values << v;
    }
    return true;
}

// Texts follow one another, each on its own line; any other field keeps the first value it was given.
void TableImport::merge(QVariantList &into, const QVariantList &values) const
{
    // values and into are aligned with m_columns, without sort keys. For memo columns, "a" then
    // "b" gives "a\r\nb", while "a\n" then "b" gives "a\nb"; any other column keeps its first
    // non-empty value.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (isEmptyValue(values[i]))
            continue;
        if (isEmptyValue(into[i])) {
            into[i] = values[i];
        } else if (m_columns[i].def.isMemo()) {
            QString text = into[i].toString();
            if (!text.endsWith(QLatin1Char('\r')) && !text.endsWith(QLatin1Char('\n')))
                text += QStringLiteral("\r\n");
            into[i] = text + values[i].toString();
        }
    }
}

// The file number of the current record, or -1, read the way convert() reads it.
qint64 TableImport::peekFileNumber() const
{
    // Used after convert() fails, so the skipped record can still be reported under its patient's
    // number when one is readable.
    for (const Column &c : m_columns) {
        if (!c.fileNumber || c.source < 0)
            continue;
        if (const auto n = numberAt(c.source))
            if (const auto whole = wholeFileNumber(*n))
                return *whole;
    }
    return -1;
}

void TableImport::skip(int record, qint64 fileNumber, const QString &reason)
{
    // Consecutive records skipped for the same reason and without a file number become one range:
    // records 4, 5 and 6 read as "4 à 6". A record with a file number always gets a line of its
    // own.
    ++m_report.skipped;
    if (!m_report.skips.isEmpty()) {
        SkippedRecords &last = m_report.skips.last();
        if (last.last == record - 1 && last.reason == reason && last.fileNumber < 0 && fileNumber < 0) {
            last.last = record;
            return;
        }
    }
    m_report.skips << SkippedRecords{record, record, fileNumber, reason};
}

QString TableImport::insertStatement(int rows) const
{
    // The column list follows write()'s order, each sorted column followed by its sort-key column.
    // A width of 3 and 2 rows give "(?, ?, ?), (?, ?, ?)".
    QStringList cols;
    for (const Column &c : m_columns) {
        cols << data::Database::quote(c.def.name);
        if (c.sorted)
            cols << data::Database::quote(data::sortColumn(c.def.name));
    }
    QString marks = QStringLiteral("(?");
    for (int i = 1; i < m_width; ++i)
        marks += QStringLiteral(", ?");
    marks += QLatin1Char(')');
    QStringList all;
    for (int r = 0; r < rows; ++r)
        all << marks;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(data::Database::quote(m_def.name), cols.join(QStringLiteral(", ")),
             all.join(QStringLiteral(", ")));
}

void TableImport::flush(const QString &statement, QVariantList &values)
{
    // Values are bound by position, so their order must match the statement's marks; the list is
    // emptied for the next batch.
    QSqlQuery &q = m_db.prepared(statement);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    m_db.exec(q);
    values.clear();
}

void TableImport::write(const QVariantList &values)
{
    // The sort key is derived from the column's value as text and placed right after it, as
    // insertStatement() expects.
    for (int i = 0; i < m_columns.size(); ++i) {
        m_batch << values[i];
        if (m_columns[i].sorted)
            m_batch << data::sortKey(values[i].toString());
    }
    // A full batch goes out in one statement; fewer rows wait for finishWriting().
    if (++m_pending == m_batchRows) {
        flush(m_batchInsert, m_batch);
        m_pending = 0;
    }
}

// The remainder one row at a time: one more statement to prepare, whatever the count left.
void TableImport::finishWriting()
{
    const QString oneInsert = insertStatement(1);
    for (int r = 0; r < m_pending; ++r) {
        // Row r occupies values r * m_width to r * m_width + m_width - 1 of the batch.
        QVariantList one = m_batch.mid(r * m_width, m_width);
        flush(oneInsert, one);
    }
    m_batch.clear();
    m_pending = 0;
}

// Takes back the row written for this patient, to be written again merged with the patient's other records.
void TableImport::unwrite(qint64 fileNumber)
{
    // Pending rows are written first, since the row to take back may still sit in the batch: the
    // DELETE would miss it and a later flush would insert it again. The number is bound as a
    // double, as convert() stores it.
    finishWriting();
    QSqlQuery &q = m_db.prepared(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
            .arg(data::Database::quote(m_def.name), data::Database::quote(patients::FileNumber)));
    q.bindValue(0, double(fileNumber));
    m_db.exec(q);
}

bool TableImport::run(const QDir &dir, const QStringList &entries, const QString &fileName, bool counterOnly,
                      int codePage)
{
    QString error;
    // The code page given is used when the table's header names none; codePageFromHeader tells the
    // report which happened.
    if (!m_table.open(dir.filePath(fileName), &error, codePage)) {
        m_report.error = error;
        return false;
    }
    m_report.fileVersion = m_table.fileVersion();
    m_report.codePage = m_table.codePage();
    m_report.codePageFromHeader = m_table.codePageFromHeader();
    mapColumns();
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        m_report.refused = true;
        m_report.error = refused;
        return false;
    }
    // The memo file is opened only when a matched column comes from a memo kind.
    bool needsMemo = false;
    for (const Column &c : std::as_const(m_columns))
        if (c.source >= 0 && m_table.fields()[c.source].kind != FieldKind::Alpha &&
            isTextKind(m_table.fields()[c.source].kind))
            needsMemo = true;
    if (needsMemo)
        m_memoPresent = openMemoFile(dir, entries, fileName);

    const int readable = m_table.recordCount();
    // The larger of the readable and announced counts, so progress and the report also cover
    // records a truncated file lost.
    const int total = qMax(readable, m_table.declaredRecordCount());
    m_report.declared = m_table.declaredRecordCount();
    if (m_table.truncated())
        m_report.notes << QStringLiteral("fichier tronqué : %1 enregistrements annoncés, %2 lisibles")
                              .arg(m_table.declaredRecordCount())
                              .arg(readable);
    else if (m_table.declaredRecordCount() != readable)
        m_report.notes << QStringLiteral("l'en-tête annonce %1 enregistrements, les blocs en contiennent %2")
                              .arg(m_table.declaredRecordCount())
                              .arg(readable);
    m_progress.recordCount = total;
    // The first tick comes before the table is emptied, so a cancel at this point has deleted
    // nothing of this table.
    tick(0);

    // For the counter table nothing is deleted or written: its records are read only for their
    // largest file number, which ParadoxImporter::run() writes at the end.
    if (!counterOnly)
        m_db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(m_def.name)));
    const bool identity = m_def.name == patients::tables::Donnees;
    // The per-patient tables hold one record per patient: several records of one patient become one. The
    // first is written as any other; a second one takes it back, and the merged record is written at the end.
    const bool onePerPatient = !m_def.linkField.isEmpty();
    QHash<qint64, int> firstRecord; // file number -> index of its first record
    struct Merging
    {
        QVariantList values;
        QList<int> records;
    };
    QMap<qint64, Merging> merging;

    // Rows per statement keep bound values under MaxParameters: a width of 7 gives 128 rows and
    // 896 values, and a width above 900 still gives one row.
    m_batchRows = qMax(1, MaxParameters / qMax(1, m_width));
    m_batchInsert = insertStatement(m_batchRows);
    m_batch.reserve(m_batchRows * m_width);
    QVariantList values;
    values.reserve(m_columns.size());
    for (int i = 0; i < readable; ++i) {
        // The callback runs every 64 records rather than for each one.
        if ((i & 63) == 0 && i > 0)
            tick(i);
        ++m_report.read;
        QString reason;
        qint64 fileNumber = -1;
        values.clear();
        if (!m_table.readRecord(i, &reason)) {
            ++m_report.unreadable;
            // Record numbers in the report start from one.
            skip(i + 1, -1, reason);
            continue;
        }
        if (!convert(values, fileNumber, reason)) {
            skip(i + 1, fileNumber >= 0 ? fileNumber : peekFileNumber(), reason);
            continue;
        }
        if (fileNumber >= 0) {
            m_largest = qMax(m_largest, fileNumber);
            // In the identity table a repeated file number is only noted, naming the first record
            // holding it, and both records are written.
            if (identity) {
                const auto seen = m_numbers.constFind(fileNumber);
                if (seen != m_numbers.constEnd())
                    m_report.notes << QStringLiteral(
                                          "numéro de dossier %1 porté par les enregistrements %2 et %3 : "
                                          "les deux sont repris")
                                          .arg(fileNumber)
                                          .arg(*seen)
                                          .arg(i + 1);
                else
                    m_numbers.insert(fileNumber, i + 1);
            }
        }
        // Counted even for the counter table, whose records are reported as taken though nothing
        // is written.
        ++m_report.written;
        if (counterOnly)
            continue;
        // A first record is written and its index kept; a second one rereads and merges the first,
        // takes back its row and keeps the merge in merging; any later one only merges into it.
        if (onePerPatient && fileNumber >= 0) {
            const auto merged = merging.find(fileNumber);
            if (merged != merging.end()) {
                merge(merged->values, values);
                merged->records << i + 1;
                continue;
            }
            const auto first = firstRecord.constFind(fileNumber);
            if (first == firstRecord.constEnd()) {
                firstRecord.insert(fileNumber, i);
                write(values);
                continue;
            }
            // The first record read again: it was converted once, it converts the same way.
            Merging m;
            qint64 same = -1;
            // Rereading replaces the table's current record, but this record's values are already
            // in values. When the first record cannot be read again, only this record is skipped
            // and the first one's row stays written.
            if (!m_table.readRecord(*first, &reason) || !convert(m.values, same, reason)) {
                // This record was counted as written above, before it was known to be dropped.
                --m_report.written;
                skip(i + 1, fileNumber, reason);
                continue;
            }
            merge(m.values, values);
            m.records << *first + 1 << i + 1;
            unwrite(fileNumber);
            merging.insert(fileNumber, m);
            continue;
        }
        write(values);
    }
    // QMap orders the merged records by file number, so they are written in that order after all
    // others.
    for (auto it = merging.cbegin(); it != merging.cend(); ++it) {
        write(it->values);
        m_report.merged << MergedRecords{it.key(), it->records};
    }
    finishWriting();
    // Records announced beyond a truncated file's end are counted as read, unreadable and skipped,
    // as one range.
    if (total > readable) {
        m_report.unreadable += total - readable;
        m_report.read += total - readable;
        m_report.skipped += total - readable;
        m_report.skips << SkippedRecords{readable + 1, total, -1,
                                         QStringLiteral("au-delà de la fin du fichier tronqué")};
    }
    tick(total);
    return true;
}

} // namespace

// Sums over every table report, missing and refused ones included.
int ImportReport::totalRead() const
{
    int n = 0;
    for (const auto &t : tables)
        n += t.read;
    return n;
}

int ImportReport::totalWritten() const
{
    int n = 0;
    for (const auto &t : tables)
        n += t.written;
    return n;
}

int ImportReport::totalSkipped() const
{
    int n = 0;
    for (const auto &t : tables)
        n += t.skipped;
    return n;
}

// maxSkipLines limits the skipped-record lines listed for each table.
QString ImportReport::toText(int maxSkipLines) const
{
    QString out;
    QTextStream s(&out);
    s << QStringLiteral("Import des tables Paradox du dossier %1\n").arg(quoted(folder));
    if (replaced)
        s << QStringLiteral("Données déjà présentes, remplacées : %1.\n")
                 .arg(describePatientData(replacedPatients));
    s << tablesText(maxSkipLines);
    s << QStringLiteral("Compteur de dossiers (NUMERO.DB) : %1, le prochain dossier portera le numéro %2\n")
             .arg(counter)
             .arg(counter + 1);
    s << QStringLiteral("Total : %1 enregistrements lus, %2 repris, %3 écartés\n")
             .arg(totalRead())
             .arg(totalWritten())
             .arg(totalSkipped());
    return out;
}

QString ImportReport::tablesText(int maxSkipLines) const
{
    QString out;
    QTextStream s(&out);
    for (const TableReport &t : tables) {
        // A missing table and an unreadable file each take one line; a refused table still lists
        // its code page and the fields found.
        if (t.missing) {
            s << QStringLiteral("%1 : table absente du dossier, non importée\n").arg(t.fileName);
            continue;
        }
        if (!t.refused && !t.error.isEmpty()) {
            s << QStringLiteral("%1 : fichier illisible (%2), non importé\n").arg(t.fileName, t.error);
            continue;
        }
        if (t.refused)
            s << QStringLiteral("%1 : %2, non importée\n").arg(t.fileName, t.error);
        else
            s << QStringLiteral("%1 : %2 lus, %3 repris, %4 écartés\n")
                     .arg(t.fileName, QString::number(t.read), QString::number(t.written),
                          QString::number(t.skipped));
        const QString codePage =
            t.codePageFromHeader
                ? QStringLiteral("page de codes %1, celle de la table").arg(t.codePage)
                : QStringLiteral("page de codes %1, choisie pour l'import (la table n'en indique aucune)")
                      .arg(t.codePage);
        s << QStringLiteral("    fichier %1 (version %2), %3\n")
                 .arg(ParadoxTable::versionName(t.fileVersion))
                 .arg(t.fileVersion)
                 .arg(codePage);
        if (t.refused) {
            s << QStringLiteral("    champs trouvés : %1\n").arg(t.fieldsFound.join(QStringLiteral(", ")));
            continue;
        }
        if (!t.importedFields.isEmpty())
            s << QStringLiteral("    champs repris : %1\n").arg(quotedList(t.importedFields));
        for (const SkippedField &f : t.skippedFields)
            s << QStringLiteral("    champ %1 non repris : %2\n").arg(quoted(f.name), f.reason);
        for (const QString &f : t.absentFields)
            s << QStringLiteral("    champ %1 absent de la table : laissé vide\n").arg(quoted(f));
        for (const MergedRecords &m : t.merged)
            s << QStringLiteral(
                     "    dossier %1 : enregistrements %2 réunis en un seul, textes mis bout à bout "
                     "dans cet ordre\n")
                     .arg(m.fileNumber)
                     .arg(listNumbers(m.records));
        int lines = 0;
        for (const SkippedRecords &k : t.skips) {
            // After maxSkipLines lines one closing line stands for the rest: with a limit of 2 and
            // five ranges, two ranges are listed and then "… et d'autres".
            if (lines++ == maxSkipLines) {
                s << QStringLiteral("    … et d'autres enregistrements écartés\n");
                break;
            }
            QString which = k.first == k.last
                                ? QStringLiteral("enregistrement %1").arg(k.first)
                                : QStringLiteral("enregistrements %1 à %2").arg(k.first).arg(k.last);
            if (k.fileNumber >= 0)
                which += QStringLiteral(" (dossier %1)").arg(k.fileNumber);
            s << QStringLiteral("    %1 écarté : %2\n").arg(which, k.reason);
        }
        for (const QString &n : t.notes)
            s << QStringLiteral("    remarque : %1\n").arg(n);
    }
    return out;
}

ParadoxImporter::ParadoxImporter(data::Database &db) : m_db(db) {}

// Zero when the identity table does not exist yet.
qint64 ParadoxImporter::patientCount()
{
    const QString name = patients::tables::Donnees;
    if (!m_db.hasTable(name))
        return 0;
    QSqlQuery q = m_db.query();
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1").arg(data::Database::quote(name)));
    m_db.exec(q);
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool ParadoxImporter::holdsPatientData()
{
    for (const TableDef &t : patients::paradoxTables()) {
        // The counter alone is not patient data; one row in any other patient table is enough.
        if (t.name == patients::tables::Numero || !isPatientTable(t) || !m_db.hasTable(t.name))
            continue;
        QSqlQuery q = m_db.query();
        q.prepare(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(data::Database::quote(t.name)));
        m_db.exec(q);
        if (q.next())
            return true;
    }
    return false;
}

// Every throw below comes before tx.commit(). Checks run first, then the replace decision, the
// deletions, the import of each table, the filling of fields the folder lacks, the journal and the
// counter.
ImportReport ParadoxImporter::run(const QString &folder, bool replace)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        throw ImportError(QStringLiteral("Le dossier %1 n'existe pas.").arg(quoted(folder)));
    // The code page is checked before any table is opened or the database touched.
    if (!isKnownCodePage(m_codePage))
        throw ImportError(QStringLiteral("La page de codes %1 est inconnue du système.").arg(m_codePage));
    // Unreadable files, pipes, devices and folders of a table's name are listed too, so the report names
    // them.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Only these come from a Paradox folder; the program's newer tables are created empty beside them.
    const QList<TableDef> &defs = patients::paradoxTables();

    ImportReport report;
    report.folder = dir.absolutePath();
    QStringList found;
    // found stays aligned with defs by index, holding an empty name for each table absent from the
    // folder.
    for (const TableDef &t : defs)
        found << findFile(entries, t.fileName);
    if (std::all_of(found.cbegin(), found.cend(), [](const QString &f) { return f.isEmpty(); }))
        throw ImportError(QStringLiteral("Le dossier %1 ne contient aucune table Paradox de Praxo "
                                         "(donnees.db, ANTE.DB, CONSULT.DB...).")
                              .arg(quoted(report.folder)));

    data::WriteTransaction tx(m_db);
    m_db.createSchema(patients::practiceTables());
    if (holdsPatientData()) {
        const qint64 patients = patientCount();
        if (!replace)
            throw PracticeNotEmpty(QStringLiteral("La base de données praxo contient déjà %1 : "
                                                  "l'import ne les remplace que sur demande.")
                                       .arg(describePatientData(patients)),
                                   patients);
        report.replaced = true;
        report.replacedPatients = patients;
    }
    // Replacing empties every patient table: each must come back from the folder, or nothing is done.
    const auto replaceRefused = [&](const QString &fileName, const QString &why) {
        return ImportRefused(QStringLiteral("%1 : %2. Le remplacement viderait cette table de la base sans "
                                            "pouvoir la remplir : rien n'a été importé.")
                                 .arg(fileName, why),
                             report);
    };
    // Every table that must be refilled must be in the folder before anything is deleted.
    if (report.replaced)
        for (int i = 0; i < defs.size(); ++i)
            if (mustBeRefilled(defs[i]) && found[i].isEmpty())
                throw replaceRefused(
                    defs[i].fileName,
                    QStringLiteral("table absente du dossier %1").arg(quoted(report.folder)));
    const QString journalDetail = QStringLiteral("import Paradox de %1").arg(quoted(report.folder));
    // Patient tables are emptied whether or not their file is in the folder; the counter table
    // among them is refilled at the end.
    for (const TableDef &t : defs)
        if (isPatientTable(t)) {
            // Each patient's history says which records the import replaced.
            if (report.replaced)
                m_db.journal().recordEveryRecord(t, data::journal::deletion(), journalDetail);
            m_db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(t.name)));
        }
    // The laboratory reports filed into the records emptied above went with them: left behind, they would
    // have the same reports skipped as filed when they come again for the imported patients.
    m_db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(patients::tables::Resultats)));
    // So did the vaccines and screenings recorded for them: left behind, they would count for whichever
    // imported patient takes the same file number.
    const TableDef &acts = patients::practiceTable(patients::tables::Actes);
    if (report.replaced)
        m_db.journal().recordEveryRecord(acts, data::journal::deletion(), journalDetail);
    m_db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(acts.name)));
    // So did the series of the program's own table, which the Paradox folder does not hold.
    m_db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(patients::tables::Suivi)));

    ImportProgress progress;
    progress.tableCount = int(defs.size());
    qint64 largest = 0;
    for (int i = 0; i < defs.size(); ++i) {
        const TableDef &def = defs[i];
        TableReport table;
        table.fileName = found[i].isEmpty() ? def.fileName : found[i];
        progress.table = i;
        progress.fileName = table.fileName;
        progress.record = progress.recordCount = 0;
        if (found[i].isEmpty()) {
            table.missing = true;
        } else {
            TableImport import(m_db, def, table, progress, m_progress);
            const bool read =
                import.run(dir, entries, found[i], def.name == patients::tables::Numero, m_codePage);
            if (read)
                largest = qMax(largest, import.largestFileNumber());
            // When one of these tables cannot be fully refilled, its report is added before the
            // throw, so tablesText() shows the table that stopped the replacement.
            if (report.replaced && mustBeRefilled(def)) {
                // A table that gives back less than its header announces would replace the practice's
                // records with part of them.
                QString why;
                if (!read)
                    why = table.refused ? table.error
                                        : QStringLiteral("fichier illisible (%1)").arg(table.error);
                else if (table.unreadable > 0)
                    why = QStringLiteral("%1 enregistrements annoncés par l'en-tête, %2 illisibles")
                              .arg(table.declared)
                              .arg(table.unreadable);
                else if (table.written == 0 && (table.declared > 0 || def.name == patients::tables::Donnees))
                    why = QStringLiteral("aucun enregistrement lisible");
                if (!why.isEmpty()) {
                    report.tables << table;
                    throw replaceRefused(table.fileName, why);
                }
            }
        }
        report.tables << table;
    }

    // A folder none of whose tables could be read is no practice to import: say so rather than import
    // nothing.
    if (std::none_of(report.tables.cbegin(), report.tables.cend(),
                     [](const TableReport &t) { return t.imported(); })) {
        QStringList problems;
        // Missing tables are left out of the list; the others give their refusal or read error.
        for (const TableReport &t : std::as_const(report.tables))
            if (!t.missing)
                problems << QStringLiteral("%1 : %2").arg(
                    t.fileName, t.refused ? t.error : QStringLiteral("fichier illisible (%1)").arg(t.error));
        throw ImportRefused(QStringLiteral("Aucune table du dossier %1 n'a pu être importée :\n%2")
                                .arg(quoted(report.folder), problems.join(u'\n')),
                            report);
    }

    // The fields a Paradox folder does not have take what an older practice's records take when they are
    // added (an imported identity is "Provisoire").
    for (const TableDef &t : defs)
        for (const data::FieldDef &f : patients::practiceTable(t.name).fields) {
            // Only fields of the practice table that the Paradox definition lacks and that have a
            // fill value are set, and only where they are null.
            if (f.filledWith.isEmpty() || t.indexOf(f.name) >= 0)
                continue;
            QSqlQuery &q =
                m_db.prepared(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IS NULL")
                                  .arg(data::Database::quote(t.name), data::Database::quote(f.name)));
            q.bindValue(0, f.filledWith);
            m_db.exec(q);
        }
    // Never a new file under a number already given: the counter reaches at least every imported number.
    for (const TableDef &t : defs)
        m_db.journal().recordEveryRecord(t, data::journal::import(), journalDetail);

    // The counter table was emptied above, so it now holds at most this one row; the report prints
    // it and the number after it, and no row is added when no file number was read.
    report.counter = largest;
    if (largest > 0) {
        QSqlQuery &q = m_db.prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                                         .arg(data::Database::quote(patients::tables::Numero),
                                              data::Database::quote(patients::FileNumber)));
        q.bindValue(0, double(largest));
        m_db.exec(q);
    }
    tx.commit();
    return report;
}

QString describePatientData(qint64 patients)
{
    // Zero patients with data present means other patient tables hold records without any identity
    // record.
    if (patients == 0)
        return QStringLiteral("des antécédents, consultations ou traitements sans fiche de patient");
    if (patients == 1)
        return QStringLiteral("1 dossier de patient");
    return QStringLiteral("%1 dossiers de patients").arg(patients);
}

int runImportCommand(const QString &folder, const QString &databaseUrl, bool replace, const QString &codePage,
                     QTextStream &out, const KeepPractice &keepPractice)
{
    // Without a code page the default is used; " 850" is accepted after trimming, while "cp850"
    // fails toInt() and the database is left untouched.
    int chosen = DefaultCodePage;
    if (!codePage.isEmpty()) {
        bool ok = false;
        chosen = codePage.trimmed().toInt(&ok);
        if (!ok || !isKnownCodePage(chosen)) {
            out << QStringLiteral(
                       "Page de codes %1 inconnue : donnez son numéro, par exemple 437, 850, 866 ou "
                       "1252.\nLa base de données n'a pas été modifiée.\n")
                       .arg(quoted(codePage));
            out.flush();
            return 1;
        }
    }
    try {
        data::Database db(data::DatabaseUrl::parse(databaseUrl));
        out << QStringLiteral("Import des tables Paradox de %1 dans %2\n")
                   .arg(quoted(folder), db.url().describe());
        out.flush();
        ParadoxImporter importer(db);
        importer.setCodePage(chosen);
        int lastTable = -1;
        // A line is printed each time the table index changes; returning true never cancels.
        importer.setProgress([&](const ImportProgress &p) {
            if (p.table != lastTable) {
                lastTable = p.table;
                out << QStringLiteral("  %1...\n").arg(p.fileName);
                out.flush();
            }
            return true;
        });
        // Taken before the tables are read: the import holds the database until it commits.
        if (replace && importer.holdsPatientData() && (!keepPractice || !keepPractice(out))) {
            out << QStringLiteral("La base de données n'a pas été modifiée.\n");
            out.flush();
            return 1;
        }
        const ImportReport report = importer.run(folder, replace);
        out << report.toText();
        out.flush();
        return 0;
    } catch (const PracticeNotEmpty &e) {
        out << QStringLiteral(
                   "Import refusé : %1 Ajoutez --replace pour les remplacer par les tables Paradox.\n")
                   .arg(e.message());
    } catch (const data::DataError &e) {
        // What each table held comes first, as after an import made: the reasons then read against it.
        if (const auto *refused = dynamic_cast<const ImportRefused *>(&e))
            out << refused->report().tablesText();
        out << QStringLiteral("Import impossible : %1\nLa base de données n'a pas été modifiée.\n")
                   .arg(e.message());
    }
    out.flush();
    // Every path but a completed import returns 1.
    return 1;
}

} // namespace praxo::paradox
