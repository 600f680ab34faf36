// "Sauvegarde": the backup folder, the backup passphrase (typed twice, never shown, only its check kept) and
// how the last backup went.
// Key of the form names: docs/architecture.md
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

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
    QLabel *diskAdvice() const { return m_diskAdvice; }
    QPushButton *backupNowButton() const { return m_backupNow; }

    // What "Sauvegarder maintenant" runs once the choices are saved (the verified backup with its progress
    // window); without it the button is hidden.
    void setBackupNow(std::function<void()> run);

    // Saves the choices; false, after saying why, when they cannot be kept.
    bool save();

    void accept() override;

private:
    void showLastBackup();
    void backupNow();

    QString m_settingsFile;
    QString m_practiceFolder;
    platform::Prompter &m_prompter;
    QLineEdit *m_folder;
    QLineEdit *m_current;
    QLineEdit *m_first;
    QLineEdit *m_second;
    QLabel *m_last;
    QLabel *m_diskAdvice;
    QPushButton *m_backupNow;
    std::function<void()> m_runBackup;
};

} // namespace praxo::backup::ui
