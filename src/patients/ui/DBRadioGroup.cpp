// Radio groups showing and setting a text field.
#include "DBRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace praxo::patients::ui {

// Each button's id is its index in `items`, so the id that `idClicked` hands over indexes
// `m_buttons` directly and `picked` carries that item's text.
DBRadioGroup::DBRadioGroup(const QString &name, const QString &caption, const QStringList &items, int columns,
                           QWidget *parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this))
{
    setObjectName(name);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(0);
    // The row count is the item count divided by the columns, rounded up; for example, 5 items in
    // 3 columns give 2 rows, so items 0 and 1 fill column 0, items 2 and 3 fill column 1, and item
    // 4 sits alone in column 2.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        b->setObjectName(name + QLatin1Char('_') + QString::number(i));
        m_group->addButton(b, i);
        m_buttons << b;
        grid->addWidget(b, i % rows, i / rows);
    }
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int id) { Q_EMIT picked(m_buttons[id]->text()); });
}

void DBRadioGroup::showValue(const QString &value)
{
    // An empty value matches no button, even one with empty text; if several buttons share the
    // text, the last one wins.
    QRadioButton *match = nullptr;
    for (QRadioButton *b : m_buttons)
        if (!value.isEmpty() && b->text() == value)
            match = b;
    if (match) {
        match->setChecked(true);
        return;
    }
    // An exclusive group never unchecks its last button by itself.
    m_group->setExclusive(false);
    for (QRadioButton *b : m_buttons)
        b->setChecked(false);
    // Exclusivity comes back on so that a later click still leaves exactly one item chosen.
    m_group->setExclusive(true);
}

QString DBRadioGroup::value() const
{
    const QAbstractButton *b = m_group->checkedButton();
    // When no button is checked, this returns a null string.
    return b ? b->text() : QString();
}

} // namespace praxo::patients::ui
