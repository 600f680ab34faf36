// The vaccinations tab.
#include "VaccinationsPage.h"

#include "followup/FollowupTables.h"
#include "followup/Vaccinations.h"
#include "gui/FieldBinding.h"
#include "gui/WidgetHelpers.h"
#include "notes/NoteMemo.h"
#include "patients/PracticeTables.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace praxo::followup::ui {

VaccinationsPage::VaccinationsPage(patients::PracticeTables &tables, platform::Prompter &prompter,
                                   const platform::Clock &clock, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_prompter(prompter), m_clock(clock)
{
    setObjectName(QStringLiteral("vaccin"));
    auto *groups = new QGridLayout;
    int index = 0;
    for (const VaccinationGroup &g : vaccinationGroups) {
        auto *box = new QGroupBox(toQString(g.caption), this);
        box->setObjectName(toQString(g.name));
        box->setToolTip(QStringLiteral("Doubleclick"));
        auto *buttons = new QButtonGroup(box);
        buttons->setObjectName(toQString(g.name));
        auto *column = new QVBoxLayout(box);
        int id = 0;
        for (const VaccinationItem *item : vaccinationItemsOf(g.name)) {
            auto *radio = new QRadioButton(toQString(item->item), box);
            buttons->addButton(radio, id);
            column->addWidget(radio);
            connect(radio, &QAbstractButton::clicked, this,
                    [this, buttons, id, item] { itemClicked(buttons, id, *item); });
            ++id;
        }
        column->addStretch();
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
    new gui::FieldBinding(tables.ttt(), fields::Vaccinations, m_memo);
    m_memo->viewport()->installEventFilter(this);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(groups, 1);
    layout->addWidget(memoBox, 1);
}

QButtonGroup *VaccinationsPage::group(const QString &name) const
{
    for (QButtonGroup *g : m_groups)
        if (g->objectName() == name)
            return g;
    return nullptr;
}

bool VaccinationsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonRelease &&
        m_tables.currentPatient().isOpen())
        gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"), [this] {
            notes::askDateHeading(m_tables.ttt(), fields::Vaccinations, m_prompter, m_clock);
        });
    return QWidget::eventFilter(watched, event);
}

void VaccinationsPage::itemClicked(QButtonGroup *group, int id, const VaccinationItem &item)
{
    gui::runGuarded(m_prompter, QStringLiteral("PRAXO 2006"),
                    [&] { recordVaccination(m_tables, item, m_clock); });
    // The items act as buttons: none stays selected, so the same item can be clicked again.
    if (QAbstractButton *button = group->button(id)) {
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace praxo::followup::ui
