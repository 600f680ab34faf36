// Focus moves of the series edit boxes.
#include "TEnterEdit.h"

#include <QKeyEvent>

namespace praxo::gui {

void TEnterEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        focusNextChild();
        event->accept();
        return;
    case Qt::Key_Up:
        focusPreviousChild();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

} // namespace praxo::gui
