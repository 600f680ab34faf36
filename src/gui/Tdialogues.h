// The shared yes/no question window: "&Oui" is the default, "&Non" answers Escape.
// Key of the form names: docs/architecture.md
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace praxo::gui {

// The shared yes/no question window ("Ajouter la date ?" and the others the prompter asks).
class Tdialogues : public QDialog
{
    Q_OBJECT

public:
    explicit Tdialogues(QWidget *parent = nullptr);

    // Sets the caption and the question, shows the window modally and returns true for "&Oui".
    bool ask(const QString &caption, const QString &question);
    bool answer() const { return m_answer; }
    QLabel *actionLabel() const { return m_action; }
    QPushButton *yesButton() const { return m_ok; }
    QPushButton *noButton() const { return m_non; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_action;
    QPushButton *m_ok;
    QPushButton *m_non;
    bool m_answer = false;
};

} // namespace praxo::gui
