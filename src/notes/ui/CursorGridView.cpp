// Keys, wheel and clicks of a cursor grid become moves of the cursor; the grid then shows where it is.
#include "CursorGridView.h"

#include "gui/WidgetHelpers.h"
#include "notes/CursorGridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>

namespace praxo::notes::ui {

// With no vertical scroll bar, per-item scrolling, fixed row heights and no auto-scroll, the grid
// never scrolls itself. Keys, the wheel and resizing move the model's cursor and its window of
// rows instead.
CursorGridView::CursorGridView(platform::Prompter &prompter, QWidget *parent)
    : QTableView(parent), m_prompter(prompter)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setAutoScroll(false);
}

// model must not be null. The selection follows the model's current row both when it changes and
// after a reset. fitRows then tells the model how many whole rows fit.
void CursorGridView::setGridModel(CursorGridModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &CursorGridModel::currentRowChanged, this, &CursorGridView::showCursorRow);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { showCursorRow(m_model->currentRow()); });
    fitRows();
    showCursorRow(model->currentRow());
}

// The first visible, enabled direct child of the viewport is taken as the open editor. Its data is
// committed, and then it is closed.
void CursorGridView::commitEditing()
{
    if (state() != EditingState)
        return;
    for (QWidget *editor : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible() || !editor->isEnabled())
            continue;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}

// Without a model nothing moves, and runGuarded reports a failing move through the prompter.
template <typename Move> void CursorGridView::move(Move &&move)
{
    if (!m_model)
        return;
    gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), move);
}

void CursorGridView::showCursorRow(int row)
{
    if (!m_model || !selectionModel())
        return;
    // m_following makes currentChanged ignore the index change made here, so following the model
    // never moves its cursor back. A negative row clears the selection, and otherwise the current
    // column is kept.
    m_following = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const auto flags =
            QItemSelectionModel::ClearAndSelect |
            (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        selectionModel()->setCurrentIndex(m_model->index(row, column), flags);
        if (selectionBehavior() != SelectRows)
            selectionModel()->select(m_model->index(row, column), QItemSelectionModel::ClearAndSelect);
    }
    m_following = false;
}

void CursorGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !m_model || !current.isValid() || current.row() == m_model->currentRow())
        return;
    // A click or a key on another row: the cursor goes there (posting a pending change first).
    const int row = current.row();
    // When the move fails or the cursor ends on another row, the selection goes back to the
    // model's row.
    move([&] { m_model->moveCursorToRow(row); });
    if (m_model->currentRow() != row)
        showCursorRow(m_model->currentRow());
}

void CursorGridView::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being edited, every key goes to the editor. Home and End without Ctrl also
    // fall through to the base class.
    if (!m_model || state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        move([&] { m_model->moveCursor(-1); });
        return;
    case Qt::Key_Down:
        move([&] { m_model->moveCursor(1); });
        return;
    case Qt::Key_PageUp:
        move([&] { m_model->movePage(-1); });
        return;
    case Qt::Key_PageDown:
        move([&] { m_model->movePage(1); });
        return;
    case Qt::Key_Home:
        if (ctrl) {
            move([&] { m_model->moveToFirst(); });
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            move([&] { m_model->moveToLast(); });
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter emits rowActivated only on a grid that cannot be edited; otherwise the base class
        // handles it.
        if (editTriggers() == NoEditTriggers) {
            Q_EMIT rowActivated();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void CursorGridView::wheelEvent(QWheelEvent *event)
{
    if (!m_model)
        return;
    // One notch is 120, which gives 3 steps. A wheel turned away from the user (positive) moves
    // the cursor up. Deltas under 40, such as 30, give 0 and move nothing, yet the event is still
    // accepted.
    const int steps = event->angleDelta().y() / 40; // three rows a notch
    if (steps != 0)
        move([&] { m_model->moveCursor(-steps); });
    event->accept();
}

void CursorGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitRows();
}

void CursorGridView::fitRows()
{
    if (!m_model)
        return;
    const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
    // Whole rows only: the window never needs scrolling, so its first row is always the first shown.
    const int rows = qMax(1, viewport()->height() / rowHeight);
    if (rows != m_model->windowRows())
        move([&] { m_model->setWindowRows(rows); });
}

} // namespace praxo::notes::ui
