// The access-password window; the flows and the limit live in AccessPassword.
// Key of the form names: docs/architecture.md
#pragma once

#include "shell/AccessPassword.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace praxo::platform {
class Prompter;
}

namespace praxo::shell::ui {

// The access-password window at start: asks for the password, or for a new one typed twice.
class Tmotdepasse : public QDialog
{
    Q_OBJECT

public:
    explicit Tmotdepasse(platform::Prompter &prompter, QWidget *parent = nullptr);

    // Shows the window for `password`'s flow; returns once accepted. `endProgram` runs on the fourth wrong
    // entry or when the window is closed without an accepted entry, and the step returns false.
    bool run(AccessPassword &password, const std::function<void()> &endProgram);
    // Arranges the window for the flow of `password`, as `run` does before showing it.
    void prepare(const AccessPassword &password);

    QLineEdit *firstBox() const { return m_chooseBox; }
    QLineEdit *secondBox() const { return m_confirmBox; }
    QLabel *firstLabel() const { return m_chooseLabel; }
    QLabel *secondLabel() const { return m_confirmLabel; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void arrangeForNormalFlow();
    void onOk();

    QLabel *m_chooseLabel;
    QLabel *m_confirmLabel;
    QLineEdit *m_chooseBox;
    QLineEdit *m_confirmBox;
    QPushButton *m_ok;
    platform::Prompter &m_prompter;
    AccessPassword *m_password = nullptr;
    std::function<void()> m_endProgram;
    bool m_ended = false;
};

} // namespace praxo::shell::ui
