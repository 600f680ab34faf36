// Helpers every widget library shares: the guarded run of an event handler and the picture button.
#pragma once

#include <QString>
#include <QStyle>
#include <functional>

class QToolButton;
class QWidget;

namespace praxo::platform {
class Prompter;
}

namespace praxo::gui {

// Runs an event handler; a failure (a DataError or any other exception) stops it and is shown in a message
// box with `caption`, since an exception must not cross Qt's event loop. True when the handler ran to its
// end.
bool runGuarded(platform::Prompter &prompter, const QString &caption, const std::function<void()> &handler);

// How a picture button departs from the plain one.
struct PictureButtonLook
{
    int iconSize = 0;        // pixels; 0 keeps the style's size
    bool autoRaise = false;  // flat until the mouse is over it
    bool clickFocus = false; // a click gives it the focus as Tab does
};

// A tool button showing one of the style's standard pictures, named `name`; its hint is its tooltip, its
// accessible name and its text (shown instead of the picture when the style has none).
QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &hint,
                           QStyle::StandardPixmap picture, const PictureButtonLook &look = {});

} // namespace praxo::gui
