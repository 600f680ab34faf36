// The consultation tab's controls and their commands; the rules are ConsultationNotes'.
#include "ConsultationPage.h"

#include "HistoryPanel.h"
#include "Tacuitearch.h"
#include "WordPicker.h"
#include "gui/FieldBinding.h"
#include "gui/WidgetHelpers.h"
#include "patients/PracticeTables.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace praxo::notes::ui {

namespace {

// One button of the tab's tool bar: its object name, the hint used as both tooltip and accessible
// name, a standard style icon, and the page member that a click runs.
struct ButtonRow
{
    const char16_t *name;
    const char16_t *hint;
    QStyle::StandardPixmap picture;
    void (ConsultationPage::*command)();
};

// The order of these rows is the left-to-right order of the button bar, and button() finds a
// button by the name given here.
const ButtonRow buttonRows[] = {
    {u"IEButton14", u"Rien à signaler", QStyle::SP_DialogApplyButton, &ConsultationPage::normalExamination},
    {u"IEButton15", u"Idem", QStyle::SP_BrowserReload, &ConsultationPage::sameExamination},
    {u"IEButton16", u"Archives", QStyle::SP_DirOpenIcon, &ConsultationPage::openArchives},
    {u"IEButton17", u"Ajout archives", QStyle::SP_DialogSaveButton, &ConsultationPage::addToArchives},
    {u"IEButton28", u"Recherche Texte", QStyle::SP_FileDialogContentsView,
     &ConsultationPage::startTextSearch},
};

// A radio group's choice cleared: exclusive groups do not allow it directly.
void clearChoice(QButtonGroup *group)
{
    // Nothing checked: the group is left as it is and stays exclusive.
    QAbstractButton *checked = group->checkedButton();
    if (!checked)
        return;
    group->setExclusive(false);
    checked->setChecked(false);
    // Exclusivity comes back straight away, so later clicks still leave exactly one choice
    // checked.
    group->setExclusive(true);
}

// The picker was created with the page as its parent; reparenting it here moves it into the titled
// group, which then owns it along with its layout.
QGroupBox *pickerGroup(const QString &title, WordPicker *picker, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4);
    picker->setParent(group);
    picker->setSearchLabelShown(true);
    layout->addWidget(picker);
    return group;
}

} // namespace

// The dialog is non-modal, so the memo stays usable while it is open. "&Suivant" is the default
// button, so Enter in the text box also asks for the next match. "&Fermer" only closes the dialog.
FindLineDialog::FindLineDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setWindowTitle(QStringLiteral("Rechercher"));
    setModal(false);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("texteRecherche"));
    auto *label = new QLabel(QStringLiteral("&Rechercher :"), this);
    label->setBuddy(m_text);
    m_next = new QPushButton(QStringLiteral("&Suivant"), this);
    m_next->setObjectName(QStringLiteral("suivant"));
    m_next->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("&Fermer"), this);
    // The text is read at each click, so changing it between clicks searches for the new text.
    connect(m_next, &QPushButton::clicked, this, [this] { Q_EMIT findNext(m_text->text()); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_text, 0, 1);
    layout->addWidget(m_next, 0, 2);
    layout->addWidget(close, 1, 2);
}

// The constructor builds the bound memo, the two word pickers, the appointment list, the measure
// and blood-pressure boxes, the tool bar and the find dialog, then lays them out. Entries go
// through m_notes, and the memo shows them through its field binding.
ConsultationPage::ConsultationPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                                   const platform::Clock &clock, Tacuitearch &archiveViewer, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_prompter(prompter), m_notes(tables, prompter, clock),
      m_viewer(archiveViewer)
{
    setObjectName(QStringLiteral("consultationPage"));

    auto *memoGroup = new QGroupBox(QStringLiteral("&Consultation"), this);
    m_consul = makeNotesMemo(QStringLiteral("consul"), QStringLiteral("Consultation"), memoGroup);
    new gui::FieldBinding(tables.consult(), ConsultationField, m_consul);
    // The filter is on the viewport because the mouse events of a plain-text box arrive there and
    // not on the box itself.
    m_consul->viewport()->installEventFilter(this);
    auto *memoLayout = new QVBoxLayout(memoGroup);
    memoLayout->setContentsMargins(4, 4, 4, 4);
    memoLayout->addWidget(m_consul);

    m_reason = new WordPicker(Picker::Reason, tables.table(QStringLiteral("MOTIF.DB")), prompter, this);
    m_examination =
        new WordPicker(Picker::Examination, tables.table(QStringLiteral("Examen.DB")), prompter, this);
    // Each picker's double-click adds its word with its own Picker value. That value is captured
    // by copy, while tables, prompter and clock are captured by reference, so those objects must
    // outlive the pickers.
    for (WordPicker *picker : {m_reason, m_examination}) {
        const Picker which = picker->picker();
        picker->setWordHandler([&tables, &prompter, &clock, which](const QString &word) {
            addPickedWord(tables, which, word, prompter, clock);
        });
    }
    QGroupBox *reasonGroup = pickerGroup(QStringLiteral("&Motif"), m_reason, this);
    QGroupBox *examinationGroup = pickerGroup(QStringLiteral("Examen Clinique"), m_examination, this);

    auto *appointmentGroup = new QGroupBox(QStringLiteral("&RV dans::"), this);
    m_arevoir = new QListWidget(appointmentGroup);
    m_arevoir->setObjectName(QStringLiteral("arevoir"));
    m_arevoir->setAccessibleName(QStringLiteral("RV dans"));
    for (const char16_t *item : appointmentItems)
        m_arevoir->addItem(QString::fromUtf16(item));
    // The filter lets Return or Enter on the list act like a double-click.
    m_arevoir->installEventFilter(this);
    connect(m_arevoir, &QListWidget::itemDoubleClicked, this, [this] { appointmentChosen(); });
    auto *appointmentLayout = new QVBoxLayout(appointmentGroup);
    appointmentLayout->setContentsMargins(4, 4, 4, 4);
    appointmentLayout->addWidget(m_arevoir);

    m_mesures = new QGroupBox(QStringLiteral("Mesures"), this);
    m_mesures->setObjectName(QStringLiteral("Mesures"));
    m_mesures->setToolTip(QStringLiteral("Click simple"));
    m_measureItems = new QButtonGroup(m_mesures);
    auto *measureLayout = new QGridLayout(m_mesures);
    measureLayout->setContentsMargins(4, 4, 4, 4);
    // Each measure row gives a radio button and its entry box. Both sit on grid line
    // int(row.measure), and that same number is the button's id, so idClicked maps back to the
    // Measure. Any measure other than Weight gets its box stored as m_taille.
    for (const MeasureRow &row : measureRows) {
        auto *item = new QRadioButton(QString::fromUtf16(row.item), m_mesures);
        auto *box = new QLineEdit(m_mesures);
        box->setObjectName(QString::fromUtf16(row.box));
        box->setAccessibleName(QString::fromUtf16(row.item));
        const int line = int(row.measure);
        m_measureItems->addButton(item, line);
        measureLayout->addWidget(item, line, 0);
        measureLayout->addWidget(box, line, 1);
        (row.measure == Measure::Weight ? m_poids : m_taille) = box;
    }
    connect(m_measureItems, &QButtonGroup::idClicked, this, [this](int id) { measureChosen(Measure(id)); });

    m_tension = new QGroupBox(QStringLiteral("Tension artérielle"), this);
    m_tension->setObjectName(QStringLiteral("Tension"));
    m_pressureItems = new QButtonGroup(m_tension);
    m_pressureItem = new QRadioButton(QStringLiteral("Systol./ Diastol."), m_tension);
    // The lone pressure button has a group of its own with id 0, so clearChoice can uncheck it
    // after an entry.
    m_pressureItems->addButton(m_pressureItem, 0);
    m_max = new QLineEdit(m_tension);
    m_max->setObjectName(QStringLiteral("max"));
    m_max->setAccessibleName(QStringLiteral("Systolique"));
    m_min = new QLineEdit(m_tension);
    m_min->setObjectName(QStringLiteral("min"));
    m_min->setAccessibleName(QStringLiteral("Diastolique"));
    auto *pressureLayout = new QGridLayout(m_tension);
    pressureLayout->setContentsMargins(4, 4, 4, 4);
    pressureLayout->addWidget(m_pressureItem, 0, 0, 1, 2);
    pressureLayout->addWidget(m_max, 1, 0);
    pressureLayout->addWidget(m_min, 1, 1);
    connect(m_pressureItems, &QButtonGroup::idClicked, this, [this] { pressureChosen(); });

    auto *buttonBar = new QHBoxLayout;
    // Every button is kept in m_buttons in table order so that button() can look it up by object
    // name.
    for (const ButtonRow &row : buttonRows) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromUtf16(row.name));
        button->setToolTip(QString::fromUtf16(row.hint));
        button->setAccessibleName(QString::fromUtf16(row.hint));
        button->setIcon(style()->standardIcon(row.picture));
        button->setIconSize(QSize(24, 24));
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QToolButton::clicked, this, row.command);
        buttonBar->addWidget(button);
        m_buttons << button;
    }
    buttonBar->addStretch();

    // m_find is a QPointer, so it reads as null if the dialog is ever deleted.
    m_find = new FindLineDialog(this);
    m_find->setWindowFlag(Qt::Dialog);
    connect(m_find, &FindLineDialog::findNext, this, &ConsultationPage::findNext);

    auto *side = new QVBoxLayout;
    side->addWidget(appointmentGroup);
    side->addWidget(m_mesures);
    side->addWidget(m_tension);
    side->addStretch();
    auto *top = new QHBoxLayout;
    // Stretch factors: the memo takes three parts of the width to the side column's one, and the
    // top row takes three parts of the height to the pickers' two.
    top->addWidget(memoGroup, 3);
    top->addLayout(side, 1);
    auto *pickers = new QHBoxLayout;
    pickers->addWidget(reasonGroup);
    pickers->addWidget(examinationGroup);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttonBar);
    layout->addLayout(top, 3);
    layout->addLayout(pickers, 2);
}

ConsultationPage::~ConsultationPage() = default;

void ConsultationPage::setTabControl(QWidget *tabControl)
{
    m_reason->setFocusTarget(tabControl);
    m_examination->setFocusTarget(tabControl);
}

// Button ids equal int(measure), as set in the constructor; the result is null when no button has
// that id.
QRadioButton *ConsultationPage::measureItem(Measure measure) const
{
    return qobject_cast<QRadioButton *>(m_measureItems->button(int(measure)));
}

// This is a linear search over the tool buttons; it returns nullptr when no object name matches.
QToolButton *ConsultationPage::button(const QString &objectName) const
{
    for (QToolButton *b : m_buttons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

bool ConsultationPage::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the memo's viewport counts. The event itself still goes on to
    // the box.
    if (watched == m_consul->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // After the memo has placed its caret: the question must not interrupt the click.
        QMetaObject::invokeMethod(this, &ConsultationPage::memoClicked, Qt::QueuedConnection);
    }
    // Return and Enter are consumed here; every other key on the list goes on as usual.
    if (watched == m_arevoir && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            appointmentChosen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The caret moves to the end only when runGuarded returns true. When it does not, the caret stays
// where it was.
template <typename Entry> void ConsultationPage::runEntry(Entry &&entry)
{
    if (gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), entry))
        afterEntry();
}

// Putting the caret at the end and scrolling to it lets the doctor go on typing after the lines
// just added.
void ConsultationPage::afterEntry()
{
    m_consul->setFocus();
    m_consul->moveCursor(QTextCursor::End);
    m_consul->ensureCursorVisible();
}

// A change in the document's character count is taken to mean the heading was added. For example,
// 120 characters before and more after leads to afterEntry. runEntry is not used here because it
// would move the caret to the end on every click, even when nothing was added.
void ConsultationPage::memoClicked()
{
    const int before = m_consul->document()->characterCount();
    gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] { m_notes.askHeading(); });
    // The heading was added: the doctor goes on typing after it.
    if (m_consul->document()->characterCount() != before)
        afterEntry();
}

void ConsultationPage::normalExamination()
{
    runEntry([&] { m_notes.normalExamination(); });
}

void ConsultationPage::sameExamination()
{
    runEntry([&] { m_notes.sameExamination(); });
}

// Only the first selected item is used, and nothing happens when none is selected. The selection
// is cleared only when the line was added, so a refused or failed entry keeps the choice.
void ConsultationPage::appointmentChosen()
{
    const QList<QListWidgetItem *> selected = m_arevoir->selectedItems();
    if (selected.isEmpty())
        return;
    const QString item = selected.first()->text();
    bool added = false;
    runEntry([&] { added = m_notes.appointment(item); });
    if (added)
        m_arevoir->clearSelection();
}

// The box is chosen by the same rule as in the constructor: Weight goes to m_poids and any other
// measure to m_taille. The radio choice and the box are cleared only after a successful add, so a
// value that was not added stays for correcting.
void ConsultationPage::measureChosen(Measure measure)
{
    QLineEdit *box = measure == Measure::Weight ? m_poids : m_taille;
    bool added = false;
    runEntry([&] { added = m_notes.measure(measure, box->text()); });
    if (!added)
        return;
    clearChoice(m_measureItems);
    box->clear();
}

// Both boxes are passed as they are. They, and the radio choice, are cleared only when the reading
// was added.
void ConsultationPage::pressureChosen()
{
    bool added = false;
    runEntry([&] { added = m_notes.bloodPressure(m_max->text(), m_min->text()); });
    if (!added)
        return;
    clearChoice(m_pressureItems);
    m_max->clear();
    m_min->clear();
}

void ConsultationPage::openArchives()
{
    m_viewer.openFor(ArchiveText::Consultation, m_tables);
}

// Unlike the quick entries, archiving does not call afterEntry, so the caret and focus stay where
// they were.
void ConsultationPage::addToArchives()
{
    gui::runGuarded(m_prompter, QStringLiteral("Praxo 2006"), [&] { m_notes.archive(); });
}

void ConsultationPage::startTextSearch()
{
    m_consul->setFocus();
    m_consul->moveCursor(QTextCursor::Start);
    m_find->show();
    m_find->raise();
    m_find->textBox()->setFocus();
}

namespace {

// Every visual line of the box, with where it starts in the document: wrapped lines count as several.
struct ShownLine
{
    int start;
    int length;
};

// layoutLines gives one entry for each QTextLine of each block. A block that has no layout or no
// lines counts as a single line of its whole text. Subtracting 1 from the block length leaves out
// the block's separator.
QList<ShownLine> layoutLines(const QPlainTextEdit *memo)
{
    QList<ShownLine> lines;
    QTextDocument *doc = memo->document();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out if it was not yet
        const QTextLayout *tl = block.layout();
        if (!tl || tl->lineCount() == 0) {
            lines.append({block.position(), block.length() - 1});
            continue;
        }
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            int length = line.textLength();
            // This clamp keeps a line from reaching into the separator. For example, in block
            // "abc" (length 4), a line at 0 with textLength 4 gets length 3.
            if (line.textStart() + length > block.length() - 1)
                length = block.length() - 1 - line.textStart();
            lines.append({block.position() + line.textStart(), length});
        }
    }
    return lines;
}

// The lines are in document order, so the result is the last line starting at or before
// `position`. With starts 0, 10 and 20, position 15 gives 1. A position before every line, or an
// empty list, gives 0.
int lineHolding(const QList<ShownLine> &lines, int position)
{
    int found = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].start > position)
            break;
        found = i;
    }
    return found;
}

} // namespace

// Document positions serve as indexes into toPlainText, where each block separator is also one
// character, so the starts line up.
QStringList ConsultationPage::shownLines() const
{
    const QString text = m_consul->document()->toPlainText();
    QStringList out;
    for (const ShownLine &l : layoutLines(m_consul))
        out << text.mid(l.start, l.length);
    return out;
}

// selectionStart is used, so with a selection the caret line is the line where the selection
// begins.
int ConsultationPage::caretLine() const
{
    return lineHolding(layoutLines(m_consul), m_consul->textCursor().selectionStart());
}

void ConsultationPage::findNext(const QString &text)
{
    m_consul->verticalScrollBar()->setValue(0);
    const QList<ShownLine> lines = layoutLines(m_consul);
    const QString all = m_consul->document()->toPlainText();
    QStringList shown;
    shown.reserve(lines.size());
    for (const ShownLine &l : lines)
        shown << all.mid(l.start, l.length);
    const int caret = lineHolding(lines, m_consul->textCursor().selectionStart());
    // A negative result leaves the selection unchanged, but the memo stays scrolled to the top by
    // the reset above.
    const int found = findNextLine(shown, caret, text);
    if (found < 0)
        return;
    QTextCursor c(m_consul->document());
    // The anchor is put at the line's end and the position at its start, so the whole line is
    // selected with the caret at its start. The next search then counts from this line.
    c.setPosition(lines[found].start + lines[found].length);
    c.setPosition(lines[found].start, QTextCursor::KeepAnchor);
    m_consul->setTextCursor(c);
    m_consul->verticalScrollBar()->setValue(found);
}

} // namespace praxo::notes::ui
