// The shared question window.
#include "Tdialogues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace praxo::gui {

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the other frame
// buttons. The window has a fixed size, and long questions wrap inside the label.
Tdialogues::Tdialogues(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("dialogues"));
    setWindowTitle(QStringLiteral("Ajouter la date ?"));
    setFixedSize(227, 90);
    auto *image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    image->setAccessibleName(QStringLiteral("Question"));
    m_action = new QLabel(QStringLiteral("Date du jour?"), this);
    m_action->setObjectName(QStringLiteral("action"));
    m_action->setWordWrap(true);
    m_ok = new QPushButton(QStringLiteral("&Oui"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    // Default and autoDefault make Enter answer "&Oui".
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    m_non = new QPushButton(QStringLiteral("&Non"), this);
    m_non->setObjectName(QStringLiteral("non"));
    m_non->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(image);
    top->addWidget(m_action, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_non);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // m_answer is set before accept(), so ask() reads true once exec() returns.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_answer = true;
        accept();
    });
    // Escape runs reject(), which is the "&Non" answer.
    connect(m_non, &QPushButton::clicked, this, &QDialog::reject);
    // Every rejection, whether from "&Non", Escape or otherwise, leaves the answer false.
    connect(this, &QDialog::rejected, this, [this] { m_answer = false; });
}

void Tdialogues::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is centred on its parent's top-level window each time it is shown; without a
    // parent, its position is left to the window system.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    // "&Oui" gets the focus on every showing, whatever had it the time before.
    m_ok->setFocus();
}

// m_answer is reset before exec() so that any way of closing other than "&Oui" returns false; the
// call blocks until the window closes.
bool Tdialogues::ask(const QString &caption, const QString &question)
{
    setWindowTitle(caption);
    m_action->setText(question);
    m_answer = false;
    exec();
    return m_answer;
}

} // namespace praxo::gui
