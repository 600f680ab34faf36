// Changes the engine makes to one stored text of one record, each journaled in the same transaction: lines
// appended after whatever the text now ends with, or the whole text rewritten from what is stored.
#pragma once

#include "TableDef.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace praxo::data {

class Database;

// What an engine-side append may depend on: the stored text's end and, when asked, one of its lines.
struct StoredTextEnd
{
    bool atLineStart = true; // empty, or ending with a line break (CR or LF)
    bool holdsLine = false;  // a whole line equals the line asked about, letter case ignored
};

class MemoAppend
{
public:
    // `fileNumber` goes into the journal rows (null: the record has none).
    MemoAppend(Database &db, const TableDef &def, qint64 id, int field, const QVariant &fileNumber);

    struct Appended
    {
        QString text;                  // what was added (empty: nothing was)
        std::optional<QVariant> after; // what is now stored, when the buffer must take it
    };
    // Appends `added(end)` for the end the stored text has (and whether it holds `line`, when not empty).
    // `shown` is the text the box shows, tried first: unless another workstation changed the text, one
    // statement does the append and the text never travels. Raises `ConflictError` when the record is gone
    // or keeps changing.
    Appended append(const QString &shown, const std::function<QString(const StoredTextEnd &)> &added,
                    const QString &line);

    // Reads the stored text, lets `change` compute the new one and writes it back, all in one transaction.
    QString rewrite(const std::function<QString(const QString &)> &change);

private:
    bool appendAfterShownText(const QString &shown, const StoredTextEnd &end, const QString &text,
                              const QString &line);
    QString endCondition(const StoredTextEnd &end, bool withLine) const;
    void journalAppend(qint64 lengthAfter, const QString &appended);
    void journalRewrite(const QString &stored, const QString &updated);

    Database &m_db;
    const TableDef &m_def;
    qint64 m_id;
    int m_field;
    QVariant m_fileNumber;
};

} // namespace praxo::data
