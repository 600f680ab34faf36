// A grid on a table cursor: its rows are the model's window, and every move in it moves the cursor.
#pragma once

#include <QTableView>

namespace praxo::platform {
class Prompter;
}

namespace praxo::notes {
class CursorGridModel;
}

namespace praxo::notes::ui {

class CursorGridView : public QTableView
{
    Q_OBJECT

public:
    CursorGridView(platform::Prompter &prompter, QWidget *parent = nullptr);

    void setGridModel(CursorGridModel *model);
    CursorGridModel *gridModel() const { return m_model; }
    // A cell being typed in is written into the record buffer and its editor closed.
    void commitEditing();

Q_SIGNALS:
    // Enter on a read-only grid: the keyboard's double-click.
    void rowActivated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void showCursorRow(int row);
    void fitRows();
    template <typename Move> void move(Move &&move);

    platform::Prompter &m_prompter;
    CursorGridModel *m_model = nullptr;
    bool m_following = false;
};

} // namespace praxo::notes::ui
