// The guarded run and the picture button.
#include "WidgetHelpers.h"

#include "data/DataError.h"
#include "platform/Prompter.h"

#include <QToolButton>
#include <exception>

namespace praxo::gui {

// DataError is caught first, so its own message is shown; any other std::exception shows what()
// decoded as UTF-8. Exceptions of other types are not caught here.
bool runGuarded(platform::Prompter &prompter, const QString &caption, const std::function<void()> &handler)
{
    try {
        handler();
        // Reached only when the handler returns normally; every caught failure returns false after
        // its message.
        return true;
    } catch (const data::DataError &e) {
        prompter.notify(caption, e.message(), platform::Icon::Critical);
    } catch (const std::exception &e) {
        prompter.notify(caption, QString::fromUtf8(e.what()), platform::Icon::Critical);
    }
    return false;
}

QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &hint,
                           QStyle::StandardPixmap picture, const PictureButtonLook &look)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setText(hint);
    button->setIcon(button->style()->standardIcon(picture));
    // A style with no picture for that value gives a null icon, and the button then shows its hint
    // as text.
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // An iconSize of 0 or less keeps the style's size.
    if (look.iconSize > 0)
        button->setIconSize(QSize(look.iconSize, look.iconSize));
    button->setAutoRaise(look.autoRaise);
    // StrongFocus lets both Tab and a click give the button the focus.
    if (look.clickFocus)
        button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace praxo::gui
