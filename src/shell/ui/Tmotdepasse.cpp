// The access-password window.
#include "Tmotdepasse.h"

#include "gui/TEnterEdit.h"
#include "platform/Prompter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>

namespace praxo::shell::ui {

namespace {

// The two boxes show a "*" for each typed character.
class StarEchoStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

Tmotdepasse::Tmotdepasse(platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_prompter(prompter)
{
    setObjectName(QStringLiteral("motdepasse"));
    setWindowTitle(QStringLiteral("Praxo 2006"));
    setFixedSize(218, 110);
    m_label1 = new QLabel(QStringLiteral("Choisissez votre mot de passe:"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignHCenter);
    m_label1->setGeometry(0, 4, 218, 16);
    m_edit1 = new gui::TEnterEdit(this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setEchoMode(QLineEdit::Password);
    m_edit1->setGeometry(40, 20, 138, m_edit1->sizeHint().height());
    m_label2 = new QLabel(QStringLiteral("Confirmez votre mot de passe:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAlignment(Qt::AlignHCenter);
    m_label2->setGeometry(0, 44, 218, 16);
    m_edit2 = new gui::TEnterEdit(this);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    m_edit2->setEchoMode(QLineEdit::Password);
    m_edit2->setGeometry(40, 60, 138, m_edit2->sizeHint().height());
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    const QSize ok = m_ok->sizeHint();
    m_ok->setGeometry((218 - ok.width()) / 2, 84, ok.width(), qMin(ok.height(), 110 - 84));
    // Enter on the focused button presses it, as Space does; in the boxes Enter only moves on.
    m_ok->setAutoDefault(true);
    auto *stars = new StarEchoStyle;
    stars->setParent(this);
    m_edit1->setStyle(stars);
    m_edit2->setStyle(stars);
    m_label1->setBuddy(m_edit1);
    m_label2->setBuddy(m_edit2);
    setTabOrder(m_edit1, m_edit2);
    setTabOrder(m_edit2, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &Tmotdepasse::onOk);
}

void Tmotdepasse::arrangeForNormalFlow()
{
    m_label1->hide();
    m_edit1->hide();
    m_label2->move(m_label2->x(), 16);
    m_label2->setText(QStringLiteral("Mot de Passe"));
    m_edit2->move(m_edit2->x(), 40);
}

bool Tmotdepasse::run(AccessPassword &password, const std::function<void()> &endProgram)
{
    m_password = &password;
    m_endProgram = endProgram;
    m_ended = false;
    prepare(password);
    exec();
    if (!password.accepted() && !m_ended) {
        m_ended = true;
        m_endProgram();
    }
    return password.accepted();
}

void Tmotdepasse::prepare(const AccessPassword &password)
{
    if (password.flow() == AccessPassword::Flow::Normal)
        arrangeForNormalFlow();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    (password.flow() == AccessPassword::Flow::Normal ? m_edit2 : m_edit1)->setFocus();
}

void Tmotdepasse::onOk()
{
    if (!m_password || m_ended)
        return;
    switch (m_password->submit(m_edit1->text(), m_edit2->text())) {
    case AccessPassword::Outcome::Accepted:
        accept();
        return;
    case AccessPassword::Outcome::Wrong:
        m_edit2->clear();
        m_edit2->setFocus();
        return;
    case AccessPassword::Outcome::Refused:
        m_prompter.notify(windowTitle(), m_password->refusal(), platform::Icon::Warning);
        m_edit1->clear();
        m_edit2->clear();
        m_edit1->setFocus();
        return;
    case AccessPassword::Outcome::EndProgram:
        m_ended = true;
        QDialog::reject();
        m_endProgram();
        return;
    }
}

void Tmotdepasse::keyPressEvent(QKeyEvent *event)
{
    // The window has no Cancel: Escape does nothing. Only its close box, without an accepted entry, ends the
    // program.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace praxo::shell::ui
