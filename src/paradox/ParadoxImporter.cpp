// Table by table: find the file, match its fields to ours by name, convert each record, write in batches.
#include "ParadoxImporter.h"

#include "CodePages.h"
#include "MemoText.h"
#include "ParadoxTable.h"
#include "data/Database.h"
#include "data/SortKey.h"
#include "patients/PracticeSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace praxo::paradox {

using data::FieldDef;
using data::FieldType;
using data::TableDef;

namespace {

// The largest statement SQLite took before 3.32 holds 999 parameters.
constexpr int MaxParameters = 900;

QString quoted(const QString &s)
{
    return QStringLiteral("« %1 »").arg(s);
}

QVariant typedNull(FieldType type)
{
    switch (type) {
    case FieldType::Number:
        return QVariant(QMetaType::fromType<double>());
    case FieldType::Short:
        return QVariant(QMetaType::fromType<int>());
    case FieldType::Date:
        return QVariant(QMetaType::fromType<QDate>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

bool isTextKind(FieldKind k)
{
    return k == FieldKind::Alpha || k == FieldKind::Memo || k == FieldKind::FormattedMemo;
}
bool isNumberKind(FieldKind k)
{
    return k == FieldKind::Number || k == FieldKind::Currency || k == FieldKind::Short ||
           k == FieldKind::Long || k == FieldKind::AutoIncrement;
}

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
        return theirs == FieldKind::Date;
    }
    return false;
}

// A file of the folder by name, letter case ignored, the exact spelling preferred.
QString findFile(const QStringList &entries, const QString &name)
{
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
    return QString::number(v, 'g', 15);
}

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
    return t.name == patients::tables::Donnees || t.name == patients::tables::Numero ||
           !t.linkField.isEmpty();
}

class TableImport
{
public:
    TableImport(data::Database &db, const TableDef &def, TableReport &report, ImportProgress &progress,
                const std::function<bool(const ImportProgress &)> &callback)
        : m_db(db), m_def(def), m_report(report), m_progress(progress), m_callback(callback)
    {
    }

    // Reads `path` (its memo file beside it) and writes the records; false when the file cannot be read.
    bool run(const QDir &dir, const QStringList &entries, const QString &fileName, bool counterOnly);
    qint64 largestFileNumber() const { return m_largest; }

private:
    bool openMemoFile(const QDir &dir, const QStringList &entries, const QString &fileName);
    void mapColumns();
    bool convert(QVariantList &row, qint64 &fileNumber, QString &reason);
    bool memoBytes(const Column &c, QByteArrayView &bytes, QString &reason);
    void skip(int record, qint64 fileNumber, const QString &reason);
    qint64 peekFileNumber() const;
    QString insertStatement(int rows) const;
    void flush(const QString &statement, QVariantList &values);
    void tick(int record);

    data::Database &m_db;
    const TableDef &m_def;
    TableReport &m_report;
    ImportProgress &m_progress;
    const std::function<bool(const ImportProgress &)> &m_callback;
    ParadoxTable m_table;
    QList<Column> m_columns;
    int m_width = 0; // bound values per row
    QFile m_memoFile;
    QString m_memoName;
    QByteArrayView m_memoBytes;
    bool m_memoPresent = false;
    qint64 m_largest = 0;
    QHash<qint64, int> m_numbers; // file number -> first record holding it (identity table)
};

void TableImport::tick(int record)
{
    m_progress.record = record;
    if (m_callback && !m_callback(m_progress))
        throw ImportCancelled(QStringLiteral("Import annulé : la base de données n'a pas été modifiée."));
}

bool TableImport::openMemoFile(const QDir &dir, const QStringList &entries, const QString &fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    m_memoName = findFile(entries, base + QStringLiteral(".MB"));
    if (m_memoName.isEmpty()) {
        m_memoName = base + QStringLiteral(".MB");
        return false;
    }
    m_memoFile.setFileName(dir.filePath(m_memoName));
    if (!m_memoFile.open(QIODevice::ReadOnly)) {
        m_report.notes << QStringLiteral("fichier mémo %1 illisible : %2")
                              .arg(quoted(m_memoName), m_memoFile.errorString());
        return false;
    }
    const qint64 size = m_memoFile.size();
    if (size > 0) {
        const uchar *map = m_memoFile.map(0, size);
        if (!map) {
            m_report.notes << QStringLiteral("fichier mémo %1 illisible : %2")
                                  .arg(quoted(m_memoName), m_memoFile.errorString());
            return false;
        }
        m_memoBytes = QByteArrayView(reinterpret_cast<const char *>(map), qsizetype(size));
    }
    if (!MemoFile(m_memoBytes).hasValidHeader())
        m_report.notes << QStringLiteral("en-tête du fichier mémo %1 endommagé").arg(quoted(m_memoName));
    return true;
}

void TableImport::mapColumns()
{
    QList<bool> used(m_table.fields().size(), false);
    for (const FieldDef &f : m_def.fields) {
        Column c;
        c.def = f;
        c.sorted = m_def.hasSortColumn(f.name);
        c.fileNumber = f.name == patients::FileNumber;
        const int i = m_table.fieldIndex(f.name);
        if (i < 0) {
            m_report.notes << QStringLiteral("champ %1 absent de la table : laissé vide").arg(quoted(f.name));
        } else if (!compatible(f.type, m_table.fields()[i].kind)) {
            used[i] = true;
            m_report.notes
                << QStringLiteral("champ %1 d'un type inattendu : laissé vide").arg(quoted(f.name));
        } else {
            used[i] = true;
            c.source = i;
        }
        m_columns << c;
        m_width += c.sorted ? 2 : 1;
    }
    for (int i = 0; i < used.size(); ++i)
        if (!used[i])
            m_report.notes
                << QStringLiteral("champ %1 inconnu de Praxo : ignoré").arg(quoted(m_table.fields()[i].name));
}

bool TableImport::memoBytes(const Column &c, QByteArrayView &bytes, QString &reason)
{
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

bool TableImport::convert(QVariantList &row, qint64 &fileNumber, QString &reason)
{
    const int codePage = m_table.codePage();
    for (const Column &c : m_columns) {
        QVariant v = typedNull(c.def.type);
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
                if (c.def.type == FieldType::Text && c.def.size > 0 && text.size() > c.def.size) {
                    reason = QStringLiteral("texte de %1 caractères dans le champ %2, qui en tient %3")
                                 .arg(text.size())
                                 .arg(quoted(c.def.name))
                                 .arg(c.def.size);
                    return false;
                }
                if (!text.isEmpty())
                    v = text;
                break;
            }
            case FieldType::Number:
            case FieldType::Short: {
                std::optional<double> n;
                if (src.kind == FieldKind::Number || src.kind == FieldKind::Currency) {
                    n = m_table.number(c.source);
                } else if (const auto i = m_table.integer(c.source)) {
                    n = double(*i);
                }
                if (n && !std::isfinite(*n)) {
                    reason = QStringLiteral("nombre illisible dans le champ %1").arg(quoted(c.def.name));
                    return false;
                }
                if (c.fileNumber) {
                    if (!n) {
                        if (m_def.name == patients::tables::Numero)
                            break;
                        reason = QStringLiteral("numéro de dossier absent");
                        return false;
                    }
                    // Float noise is forgiven; a real fraction is a damaged key.
                    const double whole = std::round(*n);
                    if (std::fabs(*n - whole) > 1e-6 || std::fabs(whole) > 9.0e15) {
                        reason = QStringLiteral("numéro de dossier %1 non entier").arg(formatNumber(*n));
                        return false;
                    }
                    n = whole;
                    fileNumber = qint64(whole);
                }
                if (n && c.def.type == FieldType::Short) {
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
        row << v;
        if (c.sorted)
            row << data::sortKey(v.toString());
    }
    return true;
}

// The file number of a record skipped for another field, so the report names the patient.
qint64 TableImport::peekFileNumber() const
{
    for (const Column &c : m_columns) {
        if (!c.fileNumber || c.source < 0)
            continue;
        const FieldKind kind = m_table.fields()[c.source].kind;
        std::optional<double> n;
        if (kind == FieldKind::Number || kind == FieldKind::Currency)
            n = m_table.number(c.source);
        else if (const auto i = m_table.integer(c.source))
            n = double(*i);
        if (n && std::isfinite(*n) && *n == std::round(*n) && std::fabs(*n) < 9.0e15)
            return qint64(*n);
    }
    return -1;
}

void TableImport::skip(int record, qint64 fileNumber, const QString &reason)
{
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
    QSqlQuery &q = m_db.prepared(statement);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    m_db.exec(q);
    values.clear();
}

bool TableImport::run(const QDir &dir, const QStringList &entries, const QString &fileName, bool counterOnly)
{
    QString error;
    if (!m_table.open(dir.filePath(fileName), &error)) {
        m_report.error = error;
        return false;
    }
    mapColumns();
    bool needsMemo = false;
    for (const Column &c : m_columns)
        if (c.source >= 0 && m_table.fields()[c.source].kind != FieldKind::Alpha &&
            isTextKind(m_table.fields()[c.source].kind))
            needsMemo = true;
    if (needsMemo)
        m_memoPresent = openMemoFile(dir, entries, fileName);

    const int readable = m_table.recordCount();
    const int total = qMax(readable, m_table.declaredRecordCount());
    if (m_table.truncated())
        m_report.notes << QStringLiteral("fichier tronqué : %1 enregistrements annoncés, %2 lisibles")
                              .arg(m_table.declaredRecordCount())
                              .arg(readable);
    else if (m_table.declaredRecordCount() != readable)
        m_report.notes << QStringLiteral("l'en-tête annonce %1 enregistrements, les blocs en contiennent %2")
                              .arg(m_table.declaredRecordCount())
                              .arg(readable);
    m_progress.recordCount = total;
    tick(0);

    if (!counterOnly)
        m_db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(m_def.name)));
    const bool identity = m_def.name == patients::tables::Donnees;
    const int batchRows = qMax(1, MaxParameters / qMax(1, m_width));
    const QString batchInsert = insertStatement(batchRows), oneInsert = insertStatement(1);
    QVariantList batch;
    batch.reserve(batchRows * m_width);
    int pending = 0;
    QVariantList row;
    row.reserve(m_width);
    for (int i = 0; i < readable; ++i) {
        if ((i & 63) == 0 && i > 0)
            tick(i);
        ++m_report.read;
        QString reason;
        qint64 fileNumber = -1;
        row.clear();
        if (!m_table.readRecord(i, &reason)) {
            skip(i + 1, -1, reason);
            continue;
        }
        if (!convert(row, fileNumber, reason)) {
            skip(i + 1, fileNumber >= 0 ? fileNumber : peekFileNumber(), reason);
            continue;
        }
        if (fileNumber >= 0) {
            m_largest = qMax(m_largest, fileNumber);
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
        ++m_report.written;
        if (counterOnly)
            continue;
        batch << row;
        if (++pending == batchRows) {
            flush(batchInsert, batch);
            pending = 0;
        }
    }
    // The remainder one row at a time: one more statement to prepare, whatever the count left.
    for (int r = 0; r < pending; ++r) {
        QVariantList one = batch.mid(r * m_width, m_width);
        flush(oneInsert, one);
    }
    if (total > readable) {
        m_report.read += total - readable;
        m_report.skipped += total - readable;
        m_report.skips << SkippedRecords{readable + 1, total, -1,
                                         QStringLiteral("au-delà de la fin du fichier tronqué")};
    }
    tick(total);
    return true;
}

} // namespace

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

QString ImportReport::toText(int maxSkipLines) const
{
    QString out;
    QTextStream s(&out);
    s << QStringLiteral("Import des tables Paradox du dossier %1\n").arg(quoted(folder));
    if (replaced)
        s << QStringLiteral("Données déjà présentes, remplacées : %1.\n")
                 .arg(describePatientData(replacedPatients));
    for (const TableReport &t : tables) {
        if (t.missing) {
            s << QStringLiteral("%1 : table absente du dossier, non importée\n").arg(t.fileName);
            continue;
        }
        if (!t.error.isEmpty()) {
            s << QStringLiteral("%1 : fichier illisible (%2), non importé\n").arg(t.fileName, t.error);
            continue;
        }
        s << QStringLiteral("%1 : %2 lus, %3 repris, %4 écartés\n")
                 .arg(t.fileName)
                 .arg(t.read)
                 .arg(t.written)
                 .arg(t.skipped);
        int lines = 0;
        for (const SkippedRecords &k : t.skips) {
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
    s << QStringLiteral("Compteur de dossiers (NUMERO.DB) : %1, le prochain dossier portera le numéro %2\n")
             .arg(counter)
             .arg(counter + 1);
    s << QStringLiteral("Total : %1 enregistrements lus, %2 repris, %3 écartés\n")
             .arg(totalRead())
             .arg(totalWritten())
             .arg(totalSkipped());
    return out;
}

ParadoxImporter::ParadoxImporter(data::Database &db) : m_db(db) {}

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
    for (const TableDef &t : patients::practiceTables()) {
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

ImportReport ParadoxImporter::run(const QString &folder, bool replace)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        throw ImportError(QStringLiteral("Le dossier %1 n'existe pas.").arg(quoted(folder)));
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable | QDir::Hidden);
    const QList<TableDef> &defs = patients::practiceTables();

    ImportReport report;
    report.folder = dir.absolutePath();
    QStringList found;
    for (const TableDef &t : defs)
        found << findFile(entries, t.fileName);
    if (std::all_of(found.cbegin(), found.cend(), [](const QString &f) { return f.isEmpty(); }))
        throw ImportError(QStringLiteral("Le dossier %1 ne contient aucune table Paradox de Praxo "
                                         "(donnees.db, ANTE.DB, CONSULT.DB...).")
                              .arg(quoted(report.folder)));

    data::WriteTransaction tx(m_db);
    m_db.createSchema(defs);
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
    for (const TableDef &t : defs)
        if (isPatientTable(t))
            m_db.exec(QStringLiteral("DELETE FROM %1").arg(data::Database::quote(t.name)));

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
            if (import.run(dir, entries, found[i], def.name == patients::tables::Numero))
                largest = qMax(largest, import.largestFileNumber());
        }
        report.tables << table;
    }

    // Never a new file under a number already given: the counter reaches at least every imported number.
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
    if (patients == 0)
        return QStringLiteral("des antécédents, consultations ou traitements sans fiche de patient");
    if (patients == 1)
        return QStringLiteral("1 dossier de patient");
    return QStringLiteral("%1 dossiers de patients").arg(patients);
}

int runImportCommand(const QString &folder, const QString &databaseUrl, bool replace, QTextStream &out)
{
    try {
        data::Database db(data::DatabaseUrl::parse(databaseUrl));
        out << QStringLiteral("Import des tables Paradox de %1 dans %2\n")
                   .arg(quoted(folder), db.url().describe());
        out.flush();
        ParadoxImporter importer(db);
        int lastTable = -1;
        importer.setProgress([&](const ImportProgress &p) {
            if (p.table != lastTable) {
                lastTable = p.table;
                out << QStringLiteral("  %1...\n").arg(p.fileName);
                out.flush();
            }
            return true;
        });
        const ImportReport report = importer.run(folder, replace);
        out << report.toText();
        out.flush();
        return 0;
    } catch (const PracticeNotEmpty &e) {
        out << QStringLiteral(
                   "Import refusé : %1 Ajoutez --replace pour les remplacer par les tables Paradox.\n")
                   .arg(e.message());
    } catch (const data::DataError &e) {
        out << QStringLiteral("Import impossible : %1\nLa base de données n'a pas été modifiée.\n")
                   .arg(e.message());
    }
    out.flush();
    return 1;
}

} // namespace praxo::paradox
