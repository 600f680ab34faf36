// Standard dialogs behind the chooser seams.
#include "Choosers.h"

#include <QDir>
#include <QFileDialog>
#include <QFontDialog>

namespace praxo::prescriptions::ui {

// Returns nullopt when the dialog is cancelled or ends with no selection; otherwise only the first
// selected path is returned.
std::optional<QString> DialogFileChooser::chooseFile(const QString &title, const QString &folder)
{
    // An empty folder opens the dialog in the user's home folder.
    QFileDialog dialog(m_parent, title, folder.isEmpty() ? QDir::homePath() : folder);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile with AcceptOpen accepts a name that does not exist yet, and no overwrite question is
    // asked, so any such question is left to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(QStringLiteral("*.*"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

std::optional<QFont> DialogFontPicker::pickFont(const QFont &initial, QWidget *parent)
{
    bool ok = false;
    // ok stays false when the font dialog is cancelled, and that case maps to nullopt rather than
    // to the returned font.
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return std::nullopt;
    return font;
}

} // namespace praxo::prescriptions::ui
