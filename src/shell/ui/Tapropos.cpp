// About box and splash.
#include "Tapropos.h"

#include "shell/SettingsStore.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace praxo::shell::ui {

// Fills the whole pixmap with one colour, draws a white cross from two overlapping rectangles a
// little above centre, then the name below it. For 120x90: s = 30, c = (60, 38), the vertical bar
// is 10x30 at (55, 23), the horizontal bar is 30x10 at (45, 33), and the font is max(10, 11) = 11
// pixels.
QPixmap programPicture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(QColor(0, 90, 140));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const int s = qMin(size.width(), size.height()) / 3;
    const QPoint c(size.width() / 2, size.height() / 2 - s / 4);
    p.drawRect(c.x() - s / 6, c.y() - s / 2, s / 3, s);
    p.drawRect(c.x() - s / 2, c.y() - s / 6, s, s / 3);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(qMax(10, size.height() / 8));
    f.setBold(true);
    p.setFont(f);
    // The text band runs from the bottom of the cross (c.y + s/2, 53 in the 120x90 case) to the
    // bottom edge, and the name is centred in it.
    p.drawText(QRect(0, c.y() + s / 2, size.width(), size.height() - c.y() - s / 2), Qt::AlignCenter,
               QStringLiteral("PRAXO 2006"));
    return pm;
}

Tapropos::Tapropos(const QString &colourFile, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("apropos"));
    setWindowTitle(QStringLiteral("A propos"));
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setPixmap(programPicture(QSize(120, 90)));
    picture->setAccessibleName(QStringLiteral("Praxo"));
    auto *name = new QLabel(QStringLiteral("Praxo 2006/Win95-NT"), this);
    auto *version = new QLabel(QStringLiteral("Version 1-0"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    // When no colour is read, the first entry is an invalid colour and the default palette is
    // kept.
    const QColor colour = readColourFile(colourFile, 1).value(0);
    if (colour.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, colour);
        setPalette(pal);
        // Without auto-fill, the new Window colour would not be painted behind the dialog.
        setAutoFillBackground(true);
    }
}

TLogo::TLogo() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Logo"));
    setFixedSize(297, 216);
    auto *picture = new QLabel(this);
    // size() is read after setFixedSize, so the picture is drawn at 297x216 and fills the label
    // placed over the whole window.
    picture->setPixmap(programPicture(size()));
    picture->setGeometry(rect());
    // With no primary screen, the splash stays at its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

} // namespace praxo::shell::ui
