// Message boxes and input boxes through Qt, in French.
#include "QtPrompter.h"

#include "Tdialogues.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace praxo::gui {
namespace {

// Maps the platform icon to Qt's icon. Information falls through to the return after the switch,
// which also catches any value outside the listed cases.
QMessageBox::Icon toIcon(platform::Icon icon)
{
    switch (icon) {
    case platform::Icon::Warning:
        return QMessageBox::Warning;
    case platform::Icon::Question:
        return QMessageBox::Question;
    case platform::Icon::Critical:
        return QMessageBox::Critical;
    case platform::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

// An empty caption shows the application's display name instead.
QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

} // namespace

// The buttons are relabelled in French and the default button follows byDefault. Escape counts as
// "No", so the result is true only for an explicit "Oui".
bool QtPrompter::yesNo(const QString &caption, const QString &text, platform::Icon icon,
                       platform::Answer byDefault)
{
    QMessageBox box(toIcon(icon), captionOr(caption), text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setButtonText(QMessageBox::Yes, QStringLiteral("&Oui"));
    box.setButtonText(QMessageBox::No, QStringLiteral("&Non"));
    box.setDefaultButton(byDefault == platform::Answer::No ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Uses the shared question window when one is set; otherwise it falls back to a message box with
// the question icon.
bool QtPrompter::askDialogue(const QString &caption, const QString &question)
{
    if (m_dialogues)
        return m_dialogues->ask(caption, question);
    return askYesNo(caption, question, platform::Icon::Question);
}

// Only an OK button is offered; the box blocks until it is closed and returns nothing.
void QtPrompter::notify(const QString &caption, const QString &text, platform::Icon icon)
{
    QMessageBox box(toIcon(icon), captionOr(caption), text, QMessageBox::Ok, m_parent);
    box.exec();
}

// Cancel or closing the dialog gives nullopt; OK gives the text as typed, which may be empty. The
// caption is used as given, with no fallback to the application name.
std::optional<QString> QtPrompter::inputText(const QString &caption, const QString &prompt,
                                             const QString &initial)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuler"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// Works like inputText, but with a masked echo and no initial text.
std::optional<QString> QtPrompter::inputSecret(const QString &caption, const QString &prompt)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuler"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace praxo::gui
