// The one door through which every question, notice and input box of the programs passes.
#pragma once

#include <QString>
#include <optional>

namespace praxo::platform {

enum class Icon { Information, Warning, Question, Critical };

// The button Enter presses in a question. A question that changes or removes records offers "Non": a
// doctor who presses Enter without reading keeps his records as they are.
enum class Answer { Yes, No };

class Prompter
{
public:
    virtual ~Prompter() = default;

    // A message box with the buttons Yes and No ("Oui" / "Non"); true for Yes.
    bool askYesNo(const QString &caption, const QString &text, Icon icon, Answer byDefault = Answer::Yes)
    {
        return yesNo(caption, text, icon, byDefault);
    }

    // The shared question dialog with "&Oui" and "&Non" (Escape answers "&Non"); true for "&Oui".
    virtual bool askDialogue(const QString &caption, const QString &question) = 0;

    // A message box with an OK button.
    virtual void notify(const QString &caption, const QString &text, Icon icon) = 0;

    // A one-line input box; nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                             const QString &initial = QString()) = 0;

    // A one-line input box whose text is never shown (a passphrase); nullopt when cancelled.
    virtual std::optional<QString> inputSecret(const QString &caption, const QString &prompt) = 0;

protected:
    virtual bool yesNo(const QString &caption, const QString &text, Icon icon, Answer byDefault) = 0;
};

} // namespace praxo::platform
