// The print notice window.
#include "TImprime.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace praxo::prescriptions::ui {

// A frameless top-level window that stays on top and shows without taking focus, so keyboard input
// stays with the main window.
TImprime::TImprime(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TImprime"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);

    auto *picture = new QLabel(this);
    const QIcon icon = QIcon::fromTheme(QStringLiteral("document-print"),
                                        style()->standardIcon(QStyle::SP_FileDialogContentsView));
    picture->setPixmap(icon.pixmap(32, 32));

    auto *text = new QLabel(QStringLiteral("Impression en cours"), this);
    text->setObjectName(QStringLiteral("texte"));
    QFont font = text->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    text->setPalette(palette);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(picture);
    layout->addWidget(text);
    // Sizing now gives rect() its final size, which showNotice needs to centre the window.
    adjustSize();
}

void TImprime::showNotice()
{
    // The window is centred on the primary screen's available area, whichever window started the
    // print.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    raise();
    // Printing holds the interface thread: let the window paint itself before it starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The window is only hidden, so the same notice can be shown again.
void TImprime::closeNotice()
{
    hide();
}

} // namespace praxo::prescriptions::ui
