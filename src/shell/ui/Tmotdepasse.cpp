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
    // One style object serves both password boxes. Only the password-character hint is changed,
    // and every other hint goes to the base style.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// All positions are fixed within 218x110. The first label and box pair is used to choose a new
// password. For the Normal flow it is hidden later and the second pair moves up.
Tmotdepasse::Tmotdepasse(platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_prompter(prompter)
{
    setObjectName(QStringLiteral("motdepasse"));
    setWindowTitle(QStringLiteral("Praxo 2006"));
    setFixedSize(218, 110);
    m_chooseLabel = new QLabel(QStringLiteral("Choisissez votre mot de passe:"), this);
    m_chooseLabel->setObjectName(QStringLiteral("Label1"));
    m_chooseLabel->setAlignment(Qt::AlignHCenter);
    m_chooseLabel->setGeometry(0, 4, 218, 16);
    m_chooseBox = new gui::TEnterEdit(this);
    m_chooseBox->setObjectName(QStringLiteral("Edit1"));
    m_chooseBox->setEchoMode(QLineEdit::Password);
    m_chooseBox->setGeometry(40, 20, 138, m_chooseBox->sizeHint().height());
    m_confirmLabel = new QLabel(QStringLiteral("Confirmez votre mot de passe:"), this);
    m_confirmLabel->setObjectName(QStringLiteral("Label2"));
    m_confirmLabel->setAlignment(Qt::AlignHCenter);
    m_confirmLabel->setGeometry(0, 44, 218, 16);
    m_confirmBox = new gui::TEnterEdit(this);
    m_confirmBox->setObjectName(QStringLiteral("Edit2"));
    m_confirmBox->setEchoMode(QLineEdit::Password);
    m_confirmBox->setGeometry(40, 60, 138, m_confirmBox->sizeHint().height());
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    const QSize ok = m_ok->sizeHint();
    // The button is centred horizontally at y 84. Its height is capped at 110 − 84 = 26 so it
    // stays inside the fixed window.
    m_ok->setGeometry((218 - ok.width()) / 2, 84, ok.width(), qMin(ok.height(), 110 - 84));
    // Enter on the focused button presses it, as Space does; in the boxes Enter only moves on.
    m_ok->setAutoDefault(true);
    // QWidget::setStyle does not take ownership, so the dialog is made the parent of the style,
    // and the style is deleted with it.
    auto *stars = new StarEchoStyle;
    stars->setParent(this);
    m_chooseBox->setStyle(stars);
    m_confirmBox->setStyle(stars);
    m_chooseLabel->setBuddy(m_chooseBox);
    m_confirmLabel->setBuddy(m_confirmBox);
    setTabOrder(m_chooseBox, m_confirmBox);
    setTabOrder(m_confirmBox, m_ok);
    connect(m_ok, &QPushButton::clicked, this, &Tmotdepasse::onOk);
}

// The Normal flow needs a single entry. The choose pair is hidden, and the confirm pair is moved
// up and relabelled to take its place.
void Tmotdepasse::arrangeForNormalFlow()
{
    m_chooseLabel->hide();
    m_chooseBox->hide();
    m_confirmLabel->move(m_confirmLabel->x(), 16);
    m_confirmLabel->setText(QStringLiteral("Mot de Passe"));
    m_confirmBox->move(m_confirmBox->x(), 40);
}

// Keeps the password and the end callback so onOk can reach them. m_ended is reset, so a repeated
// run starts fresh.
bool Tmotdepasse::run(AccessPassword &password, const std::function<void()> &endProgram)
{
    m_password = &password;
    m_endProgram = endProgram;
    m_ended = false;
    prepare(password);
    exec();
    // exec returned without acceptance and onOk did not already end the program, so the close box
    // was used. The end step runs here, which means it runs once per run either way.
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
    (password.flow() == AccessPassword::Flow::Normal ? m_confirmBox : m_chooseBox)->setFocus();
}

void Tmotdepasse::onOk()
{
    // Ignores presses before run has set a password, and after the program has been ended.
    if (!m_password || m_ended)
        return;
    switch (m_password->submit(m_chooseBox->text(), m_confirmBox->text())) {
    case AccessPassword::Outcome::Accepted:
        accept();
        return;
    // A wrong entry clears only the second box, which is the only visible box in the Normal flow.
    case AccessPassword::Outcome::Wrong:
        m_confirmBox->clear();
        m_confirmBox->setFocus();
        return;
    // The refusal text comes from AccessPassword. Both boxes are cleared and entry restarts at the
    // first one.
    case AccessPassword::Outcome::Refused:
        m_prompter.notify(windowTitle(), m_password->refusal(), platform::Icon::Warning);
        m_chooseBox->clear();
        m_confirmBox->clear();
        m_chooseBox->setFocus();
        return;
    case AccessPassword::Outcome::EndProgram:
        // m_ended is set before reject ends exec, so run does not call the end step a second time.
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
