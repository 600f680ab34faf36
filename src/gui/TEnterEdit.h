// Edit boxes for typing a series of values: Enter and Down go to the next control, Up to the previous one.
// Key of the form names: docs/architecture.md
#pragma once

#include <QLineEdit>

namespace praxo::gui {

class TEnterEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEnterEdit(QWidget *parent = nullptr) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The data-aware kind, used for the identity fields; the binding is a FieldBinding.
class TEDBEdit : public TEnterEdit
{
    Q_OBJECT

public:
    using TEnterEdit::TEnterEdit;
};

} // namespace praxo::gui
