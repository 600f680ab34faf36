// The list editor window and the menu commands that open it.
#include "Tbetablocants.h"

#include "CursorGridView.h"
#include "data/Table.h"
#include "gui/WidgetHelpers.h"
#include "notes/CursorGridModel.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Prompter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace praxo::notes::ui {

namespace {

// One navigator button: its command, object name, glyph, and hint, which serves as both tooltip
// and accessible name.
struct NavRow
{
    Tbetablocants::NavButton button;
    const char16_t *name;
    const char16_t *glyph;
    const char16_t *hint;
};

// The order must match the NavButton values. navButton looks a button up by int(button) in
// m_navButtons, which is filled in this order.
const NavRow navRows[] = {
    {Tbetablocants::NavButton::Insert, u"nbInsert", u"+", u"Insertion"},
    {Tbetablocants::NavButton::Delete, u"nbDelete", u"−", u"Supression"},
    {Tbetablocants::NavButton::Edit, u"nbEdit", u"▲", u"Edition"},
    {Tbetablocants::NavButton::Post, u"nbPost", u"✓", u"Validation"},
    {Tbetablocants::NavButton::Cancel, u"nbCancel", u"✗", u"Annulation"},
};

// Column widths of the word lists, in characters.
struct ColumnWidth
{
    const char16_t *field;
    int characters;
};

// Fields not listed keep the grid's default width.
const ColumnWidth columnWidths[] = {{u"Mots", 46}, {u"Motif", 25}, {u"Marque", 36}, {u"Posologie", 34}};

} // namespace

// The table file is set, but no table is opened. The updateNavigator call at the end therefore
// disables all five buttons, since m_table is still null.
Tbetablocants::Tbetablocants(data::Database &db, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_db(db), m_prompter(prompter), m_tableFile(QStringLiteral("Praxo.DB"))
{
    setObjectName(QStringLiteral("betablocants"));
    setWindowTitle(QStringLiteral("Bêtablocants"));
    resize(658, 342);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_navigator = new QWidget(this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator"));
    auto *navLayout = new QHBoxLayout(m_navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    for (const NavRow &row : navRows) {
        auto *b = new QToolButton(m_navigator);
        b->setObjectName(QString::fromUtf16(row.name));
        b->setText(QString::fromUtf16(row.glyph));
        b->setToolTip(QString::fromUtf16(row.hint));
        b->setAccessibleName(QString::fromUtf16(row.hint));
        b->setFocusPolicy(Qt::StrongFocus);
        b->setMinimumSize(28, 24);
        const NavButton which = row.button;
        // The command is captured by value, so each button runs its own command.
        connect(b, &QToolButton::clicked, this, [this, which] { run(which); });
        navLayout->addWidget(b);
        m_navButtons << b;
    }
    m_ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn1"));
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &Tbetablocants::confirm);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(m_navigator);
    panelLayout->addStretch();
    panelLayout->addWidget(m_ok);

    m_grid = new CursorGridView(prompter, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Liste"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key typed on a cell starts editing it, besides double-click and the edit key.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(m_grid, 1);
    updateNavigator();
}

Tbetablocants::~Tbetablocants()
{
    // The view lets go of the model before the model is deleted. The model is deleted in this
    // body, before the table member it reads from is destroyed.
    m_grid->setModel(nullptr);
    delete m_model;
}

QToolButton *Tbetablocants::navButton(NavButton button) const
{
    return m_navButtons.value(int(button));
}

void Tbetablocants::openTable(const QString &fileName)
{
    // Closing first drops what was left unposted by a close box.
    if (m_table)
        m_table->close();
    // The old model refers to the old table, so it is detached and deleted before the table is
    // reset.
    m_grid->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_table.reset();

    m_tableFile = fileName;
    // Every field of the definition becomes a column, with the field name as both field and
    // header.
    const data::TableDef &def = patients::practiceTable(fileName);
    m_table = std::make_unique<data::Table>(m_db, def);
    m_table->open();
    QList<CursorGridModel::Column> columns;
    for (const data::FieldDef &f : def.fields)
        columns.append({f.name, f.name});
    m_model = new CursorGridModel(*m_table, columns, this);
    m_model->setEditable(true);
    m_grid->setGridModel(m_model);
    // Each width is the field's character count times the font's average character width, plus 8.
    // For example, "Mots" at 7 px per character gets 46 × 7 + 8 = 330 px.
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < columns.size(); ++c)
        for (const ColumnWidth &w : columnWidths)
            if (columns[c].field == QString::fromUtf16(w.field))
                m_grid->setColumnWidth(c, w.characters * charWidth + 8);
    // These connections are made on the new table; the old table's connections ended with its
    // destruction.
    connect(m_table.get(), &data::Table::conflictNotice, this, [this](const QString &message) {
        m_prompter.notify(QStringLiteral("Praxo 2006"), message, platform::Icon::Warning);
    });
    connect(m_table.get(), &data::Table::stateChanged, this, &Tbetablocants::updateNavigator);
    connect(m_table.get(), &data::Table::currentChanged, this, &Tbetablocants::updateNavigator);
    updateNavigator();
}

void Tbetablocants::updateNavigator()
{
    // For example, browsing an open table on a record enables Insert, Delete and Edit only. An
    // empty table that is not being edited enables only Insert.
    const bool open = m_table && m_table->isOpen();
    const bool editing = open && m_table->isEditing();
    const bool hasRecord = open && m_table->hasRecord();
    navButton(NavButton::Insert)->setEnabled(open && !editing);
    navButton(NavButton::Delete)->setEnabled(hasRecord || editing);
    navButton(NavButton::Edit)->setEnabled(hasRecord && !editing);
    navButton(NavButton::Post)->setEnabled(editing);
    navButton(NavButton::Cancel)->setEnabled(editing);
}

void Tbetablocants::run(NavButton button)
{
    // With no open table every command does nothing.
    if (!m_table || !m_table->isOpen())
        return;
    // What is being typed in a cell belongs to the record before any command acts on it.
    m_grid->commitEditing();
    gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] {
        switch (button) {
        case NavButton::Insert:
            m_table->insert();
            // A new row starts editing in its first column, if the table reports a current row.
            if (m_model->currentRow() >= 0)
                m_grid->edit(m_model->index(m_model->currentRow(), 0));
            break;
        case NavButton::Delete:
            // The answer defaults to No. Refusing returns from the lambda without deleting
            // anything.
            if (!m_prompter.askYesNo(QStringLiteral("Confirmation"),
                                     QStringLiteral("Supprimer l'enregistrement ?"), platform::Icon::Question,
                                     platform::Answer::No))
                return;
            m_table->remove();
            break;
        case NavButton::Edit:
            m_table->edit();
            if (m_model->currentRow() >= 0)
                m_grid->edit(m_grid->currentIndex());
            break;
        case NavButton::Post:
            m_table->post();
            break;
        case NavButton::Cancel:
            m_table->cancel();
            break;
        }
    });
    // This runs even after a failure, so the buttons follow whatever state the table was left in.
    updateNavigator();
}

// A pending edit is posted and the table closed. The window closes only if both succeed; otherwise
// it stays open showing the failure.
void Tbetablocants::confirm()
{
    m_grid->commitEditing();
    const bool done = gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] {
        if (m_table && m_table->isEditing())
            m_table->post();
        if (m_table)
            m_table->close();
    });
    if (done)
        accept();
}

// Width, left edge, table and caption come from the command's row. The height stays 342 and the
// vertical position is kept.
void prepareListEditor(Tbetablocants &editor, WordListEdit command)
{
    const ListEditorRow &row = listEditorRow(command);
    editor.resize(row.width, 342);
    editor.move(row.left, editor.y());
    editor.openTable(QString::fromUtf16(row.tableFile));
    editor.setWindowTitle(QString::fromUtf16(row.caption));
}

void runListEditor(Tbetablocants &editor, patients::PracticeTables &tables, WordListEdit command)
{
    prepareListEditor(editor, command);
    editor.exec();
    // This runs however the editor was closed, by OK or by the close box.
    afterListEdit(tables, command);
}

} // namespace praxo::notes::ui
