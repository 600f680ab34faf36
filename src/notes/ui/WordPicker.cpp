// The picker's three controls and the double-click.
#include "WordPicker.h"

#include "CursorGridView.h"
#include "data/Table.h"
#include "gui/WidgetHelpers.h"
#include "notes/CursorGridModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace praxo::notes::ui {

WordPicker::WordPicker(Picker picker, data::Table &words, platform::Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_picker(picker), m_words(words), m_prompter(prompter)
{
    // The command's row gives the word field and the object names of the three controls.
    const PickerRow &row = pickerRow(picker);
    m_field = QString::fromUtf16(row.wordField);
    setObjectName(QStringLiteral("picker_") + QString::fromUtf16(row.grid));

    m_letters = new QListWidget(this);
    m_letters->setObjectName(QString::fromUtf16(row.letters));
    m_letters->setAccessibleName(QStringLiteral("Alphabet"));
    m_letters->setSelectionMode(QAbstractItemView::SingleSelection);
    m_letters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont bold = m_letters->font();
    bold.setBold(true);
    // One bold, red, centred item is added for each letter row.
    for (const QString &letter : letterRows()) {
        auto *item = new QListWidgetItem(letter, m_letters);
        item->setFont(bold);
        item->setForeground(Qt::red);
        item->setTextAlignment(Qt::AlignCenter);
    }
    QPalette letterColours = m_letters->palette();
    letterColours.setColor(QPalette::Base, Qt::white);
    m_letters->setPalette(letterColours);
    // The list is fixed at the width of "WW" plus 8 pixels.
    m_letters->setFixedWidth(m_letters->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 8);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QString::fromUtf16(row.search));
    m_searchLabel = new QLabel(QStringLiteral("Recherche"), this);
    m_searchLabel->setBuddy(m_search);
    // The label stays hidden until setSearchLabelShown shows it.
    m_searchLabel->hide();
    m_search->setAccessibleName(QStringLiteral("Recherche"));

    QList<CursorGridModel::Column> columns{{m_field, m_field}};
    // A second column is added only when the row's secondColumn string is not empty.
    if (*row.secondColumn)
        columns.append({QString::fromUtf16(row.secondColumn), QString::fromUtf16(row.secondColumn)});
    m_model = new CursorGridModel(words, columns, this);
    m_grid = new CursorGridView(prompter, this);
    m_grid->setObjectName(QString::fromUtf16(row.grid));
    m_grid->setToolTip(QString::fromUtf16(row.hint));
    m_grid->setAccessibleName(QString::fromUtf16(row.hint));
    // The grid is read-only, so a double-click or Enter picks the current word instead of editing
    // it.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setGridModel(m_model);
    // The drug picker keeps its headers, a 170 px first column and a stretched last column; the
    // other pickers hide the header.
    if (picker == Picker::DrugChoice) {
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->horizontalHeader()->setStretchLastSection(true);
        m_grid->setColumnWidth(0, 170);
    } else {
        m_grid->horizontalHeader()->hide();
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    }

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(m_searchLabel);
    right->addWidget(m_search);
    right->addWidget(m_grid, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_letters);
    layout->addLayout(right, 1);

    // A chosen letter or typed text moves the word list; a double-click or Enter picks the current
    // row.
    connect(m_letters, &QListWidget::itemSelectionChanged, this, &WordPicker::letterChosen);
    connect(m_search, &QLineEdit::textChanged, this, &WordPicker::searchChanged);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &WordPicker::pick);
    connect(m_grid, &CursorGridView::rowActivated, this, &WordPicker::pick);
}

WordPicker::~WordPicker() = default;

void WordPicker::setSearchLabelShown(bool shown)
{
    m_searchLabel->setVisible(shown);
}

void WordPicker::letterChosen()
{
    // clearSelection below emits itemSelectionChanged again, and this flag stops that second call
    // from running.
    if (m_clearingLetters)
        return;
    const QList<QListWidgetItem *> selected = m_letters->selectedItems();
    if (!selected.isEmpty()) {
        const QString letter = selected.first()->text();
        gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"),
                        [&] { positionWordList(m_words, m_field, letter); });
    }
    // A letter list never keeps a selected row; the keyboard goes on in the grid.
    m_clearingLetters = true;
    m_letters->clearSelection();
    m_clearingLetters = false;
    m_grid->setFocus();
}

void WordPicker::searchChanged(const QString &text)
{
    // Empty text does not move the list, so the clear that follows a pick leaves the position
    // where it was.
    if (text.isEmpty())
        return;
    gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"),
                    [&] { positionWordList(m_words, m_field, text); });
}

void WordPicker::pick()
{
    // With no current record nothing is picked.
    if (!m_words.hasRecord())
        return;
    bool done = false;
    // The word or drug is read before its handler runs. The signal is emitted only when the
    // handler ran without a failure being shown.
    if (m_picker == Picker::DrugChoice) {
        const DrugChoice drug = currentDrug(m_words);
        done = gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] {
            if (m_drugHandler)
                m_drugHandler(drug);
        });
        if (done)
            Q_EMIT drugChosen(drug.marque, drug.classe);
    } else {
        const QString word = m_words.text(m_field);
        done = gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] {
            if (m_wordHandler)
                m_wordHandler(word);
        });
        if (done)
            Q_EMIT wordChosen(word);
    }
    // After a failure the search text and the focus stay as they were.
    if (!done)
        return;
    // Clearing the search fires searchChanged with empty text, which does nothing.
    m_search->clear();
    if (m_focusTarget)
        m_focusTarget->setFocus();
}

} // namespace praxo::notes::ui
