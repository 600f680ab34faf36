// The search dialog: keystrokes and letters position the grid, which moves its own cursor row by row.
#include "TRechercher.h"

#include "data/DataError.h"
#include "gui/WidgetHelpers.h"
#include "platform/Prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace praxo::patients::ui {

namespace {

// The grid reads only the rows it shows: its keys, wheel and size move the search cursor, not a scroll
// position over rows it does not have.
class SearchGrid final : public QTableView
{
public:
    using Guard = std::function<void(const std::function<void()> &)>;

    // The guard wraps every search call, so the dialog's error reporting applies to key, wheel and
    // resize moves alike.
    SearchGrid(PatientSearch &search, Guard guard, QWidget *parent)
        : QTableView(parent), m_search(search), m_guard(std::move(guard))
    {
    }

protected:
    // The six navigation keys move the search model's cursor rather than the view's current index;
    // PageDown, for instance, becomes movePage(1). Every other key, such as Tab or a letter, keeps
    // the table's default handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        std::function<void()> move;
        switch (event->key()) {
        case Qt::Key_Up:
            move = [this] { m_search.moveBy(-1); };
            break;
        case Qt::Key_Down:
            move = [this] { m_search.moveBy(1); };
            break;
        case Qt::Key_PageUp:
            move = [this] { m_search.movePage(-1); };
            break;
        case Qt::Key_PageDown:
            move = [this] { m_search.movePage(1); };
            break;
        case Qt::Key_Home:
            move = [this] { m_search.moveToFirst(); };
            break;
        case Qt::Key_End:
            move = [this] { m_search.moveToLast(); };
            break;
        default:
            QTableView::keyPressEvent(event);
            return;
        }
        m_guard(move);
        event->accept();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // Deltas accumulate until a full notch of 120 eighths of a degree. Each notch moves three
        // rows, upward for a positive delta: two deltas of 60 give one notch and moveBy(-3).
        // Integer division truncates toward zero, so -150 gives -1 notch, moveBy(3), and keeps -30
        // for the next event.
        m_wheel += event->angleDelta().y();
        const int notches = m_wheel / 120;
        m_wheel -= notches * 120;
        if (notches != 0)
            m_guard([this, notches] { m_search.moveBy(-3 * notches); });
        event->accept();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        // Runs after the base class has applied the new size. The count of whole rows fitting the
        // viewport, at least one, becomes the search window; a 300-pixel viewport with 30-pixel
        // rows gives 10. The qMax on the height prevents a division by zero.
        const int rowHeight = qMax(1, verticalHeader()->defaultSectionSize());
        const int rows = qMax(1, viewport()->height() / rowHeight);
        m_guard([this, rows] { m_search.setWindowRows(rows); });
    }

private:
    PatientSearch &m_search;
    Guard m_guard;
    int m_wheel = 0;
};

} // namespace

TRechercher::TRechercher(data::Database &db, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_search(std::make_unique<PatientSearch>(db))
{
    setObjectName(QStringLiteral("Rechercher"));
    setWindowTitle(QStringLiteral("rechercher"));
    resize(600, 440);

    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("EditRecherche"));
    m_box->setAccessibleName(QStringLiteral("Nom recherché"));

    auto *grid = new SearchGrid(
        *m_search, [this](const std::function<void()> &h) { guarded(h); }, this);
    m_grid = grid;
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Patients"));
    m_grid->setModel(m_search.get());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Column 1 stretches to fill the width; column 0 gets 80 pixels, column 4 gets 70, and columns
    // 2 and 3 get 44.
    for (int c : {0, 2, 3, 4})
        m_grid->setColumnWidth(c, c == 0 ? 80 : (c == 4 ? 70 : 44));

    // A position in a million rows cannot be shown; the bar says first, between or last, and moves the grid.
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("DefilementPatients"));
    m_scroll->setAccessibleName(QStringLiteral("Défilement des patients"));
    // Three positions: 0 for first, 1 for between and 2 for last. showCurrentRow sets them and
    // scrollAction reads them back.
    m_scroll->setRange(0, 2);
    m_scroll->setPageStep(1);
    connect(m_scroll, &QScrollBar::actionTriggered, this, &TRechercher::scrollAction);

    m_letters = new QListWidget(this);
    m_letters->setObjectName(QStringLiteral("ListeLettres"));
    m_letters->setAccessibleName(QStringLiteral("Lettres"));
    for (char c = 'A'; c <= 'Z'; ++c)
        m_letters->addItem(QString(QLatin1Char(c)));
    m_letters->setFixedWidth(40);
    {
        // A letter is chosen by the doctor, never by the list taking the focus.
        const QSignalBlocker quiet(m_letters);
        // Without the blocker, currentItemChanged would search for "A" while the dialog is still
        // being built.
        m_letters->setCurrentRow(0);
    }

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("BoutonOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("BoutonAnnuler"));

    auto *middle = new QHBoxLayout;
    middle->setSpacing(2);
    middle->addWidget(m_grid, 1);
    middle->addWidget(m_scroll);
    middle->addSpacing(6);
    middle->addWidget(m_letters);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_box);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    setTabOrder(m_box, m_grid);
    setTabOrder(m_grid, m_letters);
    setTabOrder(m_letters, m_ok);
    setTabOrder(m_ok, m_cancel);

    connect(m_box, &QLineEdit::textChanged, this, [this](const QString &text) {
        // m_showing suppresses the search while showEvent clears the box. textChanged, unlike
        // textEdited, also fires on setText, so the caller's name set in showEvent is searched.
        if (!m_showing)
            guarded([&] { m_search->search(text); });
    });
    auto searchLetter = [this](QListWidgetItem *item) {
        if (item)
            guarded([&] { m_search->search(item->text()); });
    };
    connect(m_letters, &QListWidget::itemClicked, this, searchLetter);
    // Arrow keys in the list search through currentItemChanged. Clicking the letter that is
    // already current still searches, through itemClicked.
    connect(m_letters, &QListWidget::currentItemChanged, this, searchLetter);
    connect(m_search.get(), &PatientSearch::currentRowChanged, this, &TRechercher::showCurrentRow);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Only a row chosen in the grid by the user is sent to the model. Changes made by
                // showCurrentRow, invalid indexes and the row already current are skipped, so the
                // two cursors do not loop.
                if (!m_showing && current.isValid() && current.row() != m_search->currentRow())
                    guarded([&] { m_search->moveToRow(current.row()); });
            });
    connect(m_grid, &QTableView::doubleClicked, this, &QDialog::accept);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TRechercher::~TRechercher()
{
    // m_search is a member and is destroyed before the base QWidget deletes its child grid, so the
    // grid is detached first to avoid holding a model that no longer exists.
    m_grid->setModel(nullptr);
}

std::optional<ChosenPatient> TRechercher::run(const QString &typed)
{
    // m_typed is set only for the duration of exec, which is when showEvent reads it.
    m_typed = typed;
    const int result = exec();
    m_typed.clear();
    // Closing by Annuler or Escape gives no patient. OK, a double-click and Enter on the default
    // button all return the search's chosen patient.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return m_search->chosen();
}

void TRechercher::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    {
        // The box is cleared under m_showing, so no search runs before activate. The rollback ends
        // before setText, so the caller's name is searched.
        const QScopedValueRollback<bool> quiet(m_showing, true);
        m_box->clear();
    }
    guarded([this] { m_search->activate(); });
    // A name given by the caller is searched as if typed, and stays selected so that typing replaces it.
    if (!m_typed.isEmpty()) {
        m_box->setText(m_typed);
        m_box->selectAll();
    }
    m_box->setFocus(Qt::OtherFocusReason);
}

void TRechercher::showCurrentRow(int row)
{
    const QScopedValueRollback<bool> quiet(m_showing, true);
    // A negative row means the search has no current row, and the grid then shows no selection.
    if (row < 0) {
        m_grid->clearSelection();
    } else {
        const QModelIndex index = m_search->index(row, 0);
        m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
    // Rows shown above or below the record already say the cursor is not at that end.
    int position = 1;
    // The first test wins: row 0 with no record before gives 0 even if nothing follows. A row on
    // the last visible line with no record after gives 2. A negative row, as with an empty result,
    // can give either end.
    guarded([&] {
        if (row <= 0 && !m_search->hasRecordBefore())
            position = 0;
        else if ((row < 0 || row >= m_search->rowCount() - 1) && !m_search->hasRecordAfter())
            position = 2;
    });
    m_scroll->setValue(position);
    // With fewer than two rows there is nothing to scroll, so the bar is disabled.
    m_scroll->setEnabled(m_search->rowCount() > 1);
}

void TRechercher::scrollAction(int action)
{
    // Arrows, page clicks and the ends move the search cursor. A drag moves it only when the
    // slider reaches 0 or 2, so dragging to the middle does nothing.
    guarded([&] {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            m_search->moveBy(1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            m_search->moveBy(-1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            m_search->movePage(1);
            break;
        case QAbstractSlider::SliderPageStepSub:
            m_search->movePage(-1);
            break;
        case QAbstractSlider::SliderToMinimum:
            m_search->moveToFirst();
            break;
        case QAbstractSlider::SliderToMaximum:
            m_search->moveToLast();
            break;
        case QAbstractSlider::SliderMove:
            if (m_scroll->sliderPosition() == 0)
                m_search->moveToFirst();
            else if (m_scroll->sliderPosition() == 2)
                m_search->moveToLast();
            break;
        default:
            break;
        }
    });
    // The bar shows where the cursor is, not where the slider was pushed.
    m_scroll->setSliderPosition(m_scroll->value());
}

// Each search call runs under runGuarded with the dialog's caption, so failures are reported
// through the prompter rather than passed to the caller.
void TRechercher::guarded(const std::function<void()> &handler)
{
    gui::runGuarded(m_prompter, QStringLiteral("rechercher"), handler);
}

} // namespace praxo::patients::ui
