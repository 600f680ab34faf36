// The about box, coloured from the colour file when it exists.
// Key of the form names: docs/architecture.md
#pragma once

#include <QDialog>

namespace praxo::shell::ui {

// The "A propos" window: the program's about box.
class Tapropos : public QDialog
{
    Q_OBJECT

public:
    explicit Tapropos(const QString &colourFile, QWidget *parent = nullptr);
};

// The splash window: borderless, on top, centred, the program's picture.
class TLogo : public QWidget
{
    Q_OBJECT

public:
    TLogo();
};

QPixmap programPicture(const QSize &size);

} // namespace praxo::shell::ui
