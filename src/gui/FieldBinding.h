// Binds an edit box or a memo box to a field of a table cursor, as data-aware controls do.
#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;
class QPlainTextEdit;

namespace praxo::data {
class Table;
}

namespace praxo::gui {

// Memo text as stored uses CR LF; the box shows lines. Every lone CR or LF becomes a line break.
QString memoToDisplay(const QString &stored);
QString displayToMemo(const QString &shown);

class FieldBinding : public QObject
{
    Q_OBJECT

public:
    FieldBinding(data::Table &table, const QString &field, QLineEdit *edit);
    FieldBinding(data::Table &table, const QString &field, QPlainTextEdit *memo);

    const QString &field() const { return m_field; }
    // Writes what the box holds into the record buffer (a memo box is written lazily, before posts).
    void flush();
    void reload();

private:
    void connectTable();

    data::Table &m_table;
    QString m_field;
    QPointer<QLineEdit> m_edit;
    QPointer<QPlainTextEdit> m_memo;
    bool m_loading = false;
    bool m_dirty = false;
    bool m_starting = false;
};

} // namespace praxo::gui
