// Field bindings: the box follows the cursor, and typing puts the record in edit mode.
#include "FieldBinding.h"

#include "data/Table.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace praxo::gui {

QString memoToDisplay(const QString &stored)
{
    QString s = stored;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString displayToMemo(const QString &shown)
{
    QString s = shown;
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

FieldBinding::FieldBinding(data::Table &table, const QString &field, QLineEdit *edit)
    : QObject(edit), m_table(table), m_field(field), m_edit(edit)
{
    connectTable();
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_loading)
            return;
        m_starting = true;
        m_table.setValue(m_field, text);
        m_starting = false;
    });
    reload();
}

FieldBinding::FieldBinding(data::Table &table, const QString &field, QPlainTextEdit *memo)
    : QObject(memo), m_table(table), m_field(field), m_memo(memo)
{
    connectTable();
    // A memo may hold a megabyte: it is written into the record only when the record is posted or read.
    connect(memo->document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_loading)
            return;
        m_dirty = true;
        if (!m_table.isEditing() && m_table.isOpen()) {
            // Starting a record re-reads the cursor; what was just typed must survive it.
            m_starting = true;
            m_table.edit();
            m_starting = false;
        }
    });
    reload();
}

void FieldBinding::connectTable()
{
    connect(&m_table, &data::Table::currentChanged, this, [this] {
        if (m_starting)
            return;
        m_dirty = false;
        reload();
    });
    connect(&m_table, &data::Table::valueChanged, this, [this](const QString &f) {
        if (f == m_field && !m_loading) {
            m_dirty = false;
            reload();
        }
    });
    connect(&m_table, &data::Table::aboutToPost, this, &FieldBinding::flush);
}

void FieldBinding::flush()
{
    if (!m_dirty || !m_memo)
        return;
    m_dirty = false;
    m_loading = true;
    m_table.setValue(m_field, displayToMemo(m_memo->toPlainText()));
    m_loading = false;
}

void FieldBinding::reload()
{
    m_loading = true;
    const QString value = m_table.text(m_field);
    if (m_edit && m_edit->text() != value)
        m_edit->setText(value);
    if (m_memo) {
        const QString shown = memoToDisplay(value);
        const QString current = m_memo->toPlainText();
        if (current != shown) {
            // Lines added at the end (the notes entries) go in without reloading the whole box: the box keeps
            // its scroll position, and a memo of a megabyte is not laid out again at every entry.
            if (!current.isEmpty() && shown.startsWith(current)) {
                QTextCursor end(m_memo->document());
                end.movePosition(QTextCursor::End);
                end.insertText(shown.mid(current.size()));
            } else {
                m_memo->setPlainText(shown);
            }
        }
    }
    m_loading = false;
}

} // namespace praxo::gui
