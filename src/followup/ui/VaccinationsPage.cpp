// The vaccinations tab.
#include "VaccinationsPage.h"

#include "followup/FollowupTables.h"
#include "followup/VaccinationCalendar.h"
#include "followup/Vaccinations.h"
#include "gui/FieldBinding.h"
#include "gui/WidgetHelpers.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeSchema.h"
#include "patients/PracticeTables.h"
#include "platform/Clock.h"
#include "platform/FrenchFormat.h"
#include "platform/Prompter.h"

#include <QButtonGroup>
#include <QColor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace praxo::followup::ui {

// Builds one radio group for each entry of vaccinationGroups, the vaccinations memo and the "À
// faire" list, then connects the identity and ttt tables so the list is read again. The first
// reading is queued with refreshSoon, so it happens on the event loop after construction returns.
VaccinationsPage::VaccinationsPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                                   const platform::Clock &clock, const VaccinationCalendar &calendar,
                                   const QString &calendarWarning, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_prompter(prompter), m_clock(clock), m_calendar(calendar)
{
    setObjectName(QStringLiteral("vaccin"));
    auto *groups = new QGridLayout;
    int index = 0;
    // The groups fill a grid three to a row: the fifth group (index 4) goes to row 4 / 3 = 1,
    // column 4 % 3 = 1.
    for (const VaccinationGroup &g : vaccinationGroups) {
        auto *box = new QGroupBox(toQString(g.caption), this);
        box->setObjectName(toQString(g.name));
        box->setToolTip(QStringLiteral("Doubleclick"));
        auto *buttons = new QButtonGroup(box);
        // The button group takes the group's name as its object name, which is what group()
        // searches for.
        buttons->setObjectName(toQString(g.name));
        auto *column = new QVBoxLayout(box);
        int id = 0;
        for (const VaccinationItem *item : vaccinationItemsOf(g.name)) {
            auto *radio = new QRadioButton(toQString(item->item), box);
            // The id is the item's position within its group; itemClicked uses it to find the
            // button again and uncheck it.
            buttons->addButton(radio, id);
            column->addWidget(radio);
            connect(radio, &QAbstractButton::clicked, this,
                    [this, buttons, id, item] { itemClicked(buttons, id, *item); });
            ++id;
        }
        column->setSpacing(1);
        column->setContentsMargins(6, 2, 6, 2);
        column->addStretch();
        // The grid cell comes from the running index: index 0 goes to row 0, column 0, and index 3
        // goes to row 1, column 0.
        groups->addWidget(box, index / 3, index % 3);
        m_groups << buttons;
        ++index;
    }

    auto *memoBox = new QGroupBox(QStringLiteral("&Vaccinations"), this);
    m_memo = new QPlainTextEdit(memoBox);
    m_memo->setObjectName(QStringLiteral("vaccinations"));
    m_memo->setAccessibleName(QStringLiteral("Vaccinations"));
    m_memo->setTabChangesFocus(true);
    (new QVBoxLayout(memoBox))->addWidget(m_memo);
    // The binding's QObject parent is the memo, so it lives as long as the box and needs no member
    // pointer here.
    new gui::FieldBinding(tables.ttt(), fields::Vaccinations, m_memo);
    // Watching the viewport rather than the editor is what lets eventFilter see mouse releases
    // inside the memo's text area.
    m_memo->viewport()->installEventFilter(this);

    // The calendar's list under the tab's items: what the patient is due today.
    auto *dueBox = new QGroupBox(QStringLiteral("À &faire"), this);
    dueBox->setObjectName(QStringLiteral("aFaire"));
    m_due = new QTreeWidget(dueBox);
    m_due->setObjectName(QStringLiteral("listeAFaire"));
    m_due->setAccessibleName(QStringLiteral("À faire"));
    m_due->setToolTip(QStringLiteral("Double-cliquer (ou Entrée) pour noter l'acte fait aujourd'hui"));
    m_due->setRootIsDecorated(false);
    m_due->setUniformRowHeights(true);
    m_due->setHeaderLabels(
        {QStringLiteral("À faire"), QStringLiteral("Dû depuis"), QStringLiteral("Pourquoi")});
    m_due->header()->setStretchLastSection(true);
    m_due->setColumnWidth(0, 205);
    m_due->setColumnWidth(1, 120);
    auto *dueColumn = new QVBoxLayout(dueBox);
    dueColumn->setContentsMargins(4, 2, 4, 4);
    // The warning label is only created when a warning was passed; an empty one leaves the list at
    // the top of the box.
    if (!calendarWarning.isEmpty()) {
        auto *warning = new QLabel(calendarWarning, dueBox);
        warning->setObjectName(QStringLiteral("calendrierRefuse"));
        warning->setWordWrap(true);
        warning->setStyleSheet(QStringLiteral("color: #a00000"));
        dueColumn->addWidget(warning);
    }
    dueColumn->addWidget(m_due);
    auto *risk = new QPushButton(QStringLiteral("Facteur de &risque..."), dueBox);
    risk->setObjectName(QStringLiteral("facteurDeRisque"));
    risk->setToolTip(QStringLiteral("Noter un facteur de risque qui avance une vaccination du calendrier"));
    risk->setAutoDefault(false);
    connect(risk, &QPushButton::clicked, this, &VaccinationsPage::noteRiskFactors);
    // The chosen row's reason, whole: the column is too narrow for the longer ones.
    m_reason = new QLabel(dueBox);
    m_reason->setObjectName(QStringLiteral("pourquoi"));
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label joins the item's name with the full reason, which refreshDue keeps in column 2's
    // tooltip; a null current row, as after clear(), empties it.
    connect(m_due, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        m_reason->setText(current ? current->text(0) + QStringLiteral(" : ") + current->toolTip(2)
                                  : QString());
    });
    auto *riskRow = new QHBoxLayout;
    riskRow->addWidget(m_reason, 1);
    riskRow->addWidget(risk, 0, Qt::AlignTop);
    dueColumn->addLayout(riskRow);
    // itemActivated comes from a double-click or Enter. indexOfTopLevelItem gives the row that
    // matches m_items, and recordDueRow rejects -1.
    connect(m_due, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { recordDueRow(m_due->indexOfTopLevelItem(item)); });

    auto *left = new QVBoxLayout;
    left->addLayout(groups, 1);
    left->addWidget(dueBox, 1);
    auto *layout = new QHBoxLayout(this);
    // The stretch factors give the groups and the list two thirds of the width and the memo one
    // third.
    layout->addLayout(left, 2);
    layout->addWidget(memoBox, 1);

    // The list follows the patient shown, his age and sex as typed, and what his memo says.
    connect(&tables.identity(), &data::Table::currentChanged, this, &VaccinationsPage::refreshSoon);
    // Only the birth date parts and the sex refresh the list; other identity edits leave it as it
    // is.
    connect(&tables.identity(), &data::Table::valueChanged, this, [this](const QString &field) {
        if (field == patients::fields::Jour || field == patients::fields::Mois ||
            field == patients::fields::Annee || field == patients::fields::Sexe)
            refreshSoon();
    });
    connect(&tables.ttt(), &data::Table::currentChanged, this, &VaccinationsPage::refreshSoon);
    connect(&tables.ttt(), &data::Table::valueChanged, this, [this](const QString &field) {
        if (field == fields::Vaccinations)
            refreshSoon();
    });
    // The list for the patient current at construction is queued like any later change.
    refreshSoon();
}

// Joins every refresh request made in the same event-loop pass into a single refreshDue. For
// example, currentChanged from identity and from ttt together schedule only one timer, because the
// second call finds m_refreshPending set.
void VaccinationsPage::refreshSoon()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the refresh runs, so a change signalled during or after it
        // schedules a new one.
        m_refreshPending = false;
        // The refresh runs from the event loop, so it goes through runGuarded and a failure is
        // shown in a message box.
        gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [this] { refreshDue(); });
    });
}

// The tree, the reason label and m_items are cleared together, because recordDueRow finds a row's
// item by using the row index as an index into m_items. With no open patient, all three stay
// empty.
void VaccinationsPage::refreshDue()
{
    m_due->clear();
    m_reason->clear();
    m_items.clear();
    if (!m_tables.currentPatient().isOpen())
        return;
    // m_items keeps the calendar's order, and the loop below adds the rows in that same order, so
    // row n of the tree is m_items[n].
    m_items = DueItems(m_calendar, m_clock).of(currentPatientFacts(m_tables));
    for (const DueItem &item : std::as_const(m_items)) {
        auto *row =
            new QTreeWidgetItem(m_due, {item.label(), platform::shortDate(item.dueSince), item.reason});
        row->setToolTip(0, item.label());
        // The full reason goes into column 2's tooltip, where the currentItemChanged handler reads
        // it for the label below the list.
        row->setToolTip(2, item.reason);
        if (item.overdue) {
            // In retard: said in words too, for a reader who does not see the colour.
            row->setForeground(0, QColor(0xa0, 0, 0));
            row->setForeground(1, QColor(0xa0, 0, 0));
            row->setText(1, row->text(1) + QStringLiteral(" (retard)"));
        }
    }
    // Enter records the first item at once, and its reason shows below.
    if (QTreeWidgetItem *first = m_due->topLevelItem(0))
        m_due->setCurrentItem(first);
}

// Asks one yes/no question, with "No" as the default, for each calendar rule whose mark is not
// empty, and records a mark for each "yes". If requireOpen throws, runGuarded shows the error and
// no question is asked.
void VaccinationsPage::noteRiskFactors()
{
    gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [this] {
        m_tables.currentPatient().requireOpen();
        for (const CalendarRule &rule : m_calendar.rules())
            if (!rule.mark.isEmpty() &&
                m_prompter.askYesNo(
                    QStringLiteral("Facteur de risque"),
                    QStringLiteral("Ce patient a-t-il un facteur de risque pour « %1 » (dès %2) ?")
                        .arg(rule.label, rule.start.text()),
                    platform::Icon::Question, platform::Answer::No))
                recordRiskMark(m_tables, rule, m_clock);
    });
    // The list is read again even when the guarded run stopped early, since marks recorded before
    // the stop remain.
    refreshDue();
}

// Rows outside m_items are ignored, which covers the -1 that itemActivated gives for an item that
// is not a top-level row.
void VaccinationsPage::recordDueRow(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    // The item is copied, not referenced: the batch dialog runs its own event loop, and a pending
    // refreshSoon can clear m_items during it.
    const DueItem item = m_items.at(row);
    gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [&] {
        QString batch;
        // Screening items are recorded with an empty batch and no question; only vaccines ask for
        // a batch number.
        if (!item.rule->screening) {
            const std::optional<QString> typed = m_prompter.inputText(
                QStringLiteral("Numéro de lot"),
                QStringLiteral("%1 fait aujourd'hui.\nNuméro de lot du vaccin (vide s'il n'est pas connu) :")
                    .arg(item.label()));
            // Cancel records nothing, but the list is still read again after the guarded run. OK
            // with an empty box records the item with an empty batch.
            if (!typed)
                return;
            batch = typed->trimmed();
        }
        recordDueItem(m_tables, item, batch, m_clock);
    });
    refreshDue();
}

// A linear search by object name that returns the first match, or nullptr when no group has that
// name.
QButtonGroup *VaccinationsPage::group(const QString &name) const
{
    for (QButtonGroup *g : m_groups)
        if (g->objectName() == name)
            return g;
    return nullptr;
}

// Releasing the mouse in the memo's text area, while a patient is open, offers to add a dated
// heading. The event is still passed to QWidget::eventFilter, so the click also reaches the memo.
bool VaccinationsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonRelease &&
        m_tables.currentPatient().isOpen())
        gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [this] {
            notes::askDateHeading(m_tables.ttt(), fields::Vaccinations, m_prompter, m_clock);
        });
    return QWidget::eventFilter(watched, event);
}

// Records the clicked item, reads the due list again whether or not recording succeeded, and then
// unchecks the button.
void VaccinationsPage::itemClicked(QButtonGroup *group, int id, const VaccinationItem &item)
{
    gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"),
                    [&] { recordVaccination(m_tables, item, m_clock); });
    refreshDue();
    // The items act as buttons: none stays selected, so the same item can be clicked again.
    if (QAbstractButton *button = group->button(id)) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // switched off around setChecked(false).
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace praxo::followup::ui
