// A captioned group of radio buttons in columns whose chosen item's text is a field's value.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace praxo::patients::ui {

class DBRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    // Items fill the columns from top to bottom, then left to right, as radio groups always have.
    // The buttons are named after the group: `name`_0, `name`_1...
    DBRadioGroup(const QString &name, const QString &caption, const QStringList &items, int columns,
                 QWidget *parent = nullptr);

    // Shows the item whose text is `value`; none for an empty or unknown value. Never emits `picked`.
    void showValue(const QString &value);
    // The text of the chosen item, or empty.
    QString value() const;
    const QList<QRadioButton *> &buttons() const { return m_buttons; }

Q_SIGNALS:
    // The user chose an item (click, Space, arrow keys).
    void picked(const QString &value);

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
};

} // namespace praxo::patients::ui
