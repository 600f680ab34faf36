// "Sauvegarde": the backup folder, the backup passphrase (typed twice, never shown, only its check kept) and
// how the last backup went.
// Key of the form names: docs/architecture.md
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace praxo::platform {
class Prompter;
}

namespace praxo::backup::ui {

// The "Sauvegarde" window: the doctor sets the backup folder and passphrase.
class TSauvegarde : public QDialog
{
    Q_OBJECT

public:
    TSauvegarde(const QString &settingsFile, const QString &practiceFolder, platform::Prompter &prompter,
                QWidget *parent = nullptr);

    QLineEdit *folderBox() const { return m_folder; }
    QLineEdit *currentBox() const { return m_current; }
    QLineEdit *firstBox() const { return m_first; }
    QLineEdit *secondBox() const { return m_second; }
    QLabel *lastBackupLabel() const { return m_last; }

    // Saves the choices; false, after saying why, when they cannot be kept.
    bool save();

    void accept() override;

private:
    void showLastBackup();

    QString m_settingsFile;
    QString m_practiceFolder;
    platform::Prompter &m_prompter;
    QLineEdit *m_folder;
    QLineEdit *m_current;
    QLineEdit *m_first;
    QLineEdit *m_second;
    QLabel *m_last;
};

} // namespace praxo::backup::ui
