// The Prompter of the running program: French message boxes, the shared question window, input boxes.
#pragma once

#include "platform/Prompter.h"

class QWidget;

namespace praxo::gui {

class Tdialogues;

// A Prompter built on Qt dialogs, parented to m_parent; the yes/no questions of askDialogue go to
// the Tdialogues window when one is set.
class QtPrompter final : public platform::Prompter
{
public:
    // Both pointers can be replaced later with setParent and setDialogues; a null dialogues
    // pointer makes askDialogue use a message box instead.
    QtPrompter(QWidget *parent, Tdialogues *dialogues) : m_parent(parent), m_dialogues(dialogues) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    void setDialogues(Tdialogues *dialogues) { m_dialogues = dialogues; }

    bool askDialogue(const QString &caption, const QString &question) override;
    void notify(const QString &caption, const QString &text, platform::Icon icon) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                     const QString &initial) override;
    std::optional<QString> inputSecret(const QString &caption, const QString &prompt) override;

protected:
    bool yesNo(const QString &caption, const QString &text, platform::Icon icon,
               platform::Answer byDefault) override;

private:
    // The parent of every message box and input dialog this prompter opens.
    QWidget *m_parent;
    // The window askDialogue uses; when null, askDialogue shows a message box instead.
    Tdialogues *m_dialogues;
};

} // namespace praxo::gui
