// The backup settings window.
#include "TSauvegarde.h"

#include "backup/BackupHistory.h"
#include "backup/BackupSettings.h"
#include "platform/Prompter.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace praxo::backup::ui {
namespace {

// Each passphrase box hides what is typed; the object name lets the box be found by that name.
QLineEdit *secretBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

// The fields start from the stored settings; save() reads the file again, so the settings loaded
// here are used only to fill the window.
TSauvegarde::TSauvegarde(const QString &settingsFile, const QString &practiceFolder,
                         platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_settingsFile(settingsFile), m_practiceFolder(practiceFolder), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TSauvegarde"));
    setWindowTitle(QStringLiteral("Sauvegarde"));
    const BackupSettings settings = loadBackupSettings(settingsFile);
    auto *layout = new QVBoxLayout(this);

    auto *where = new QFormLayout;
    m_folder = new QLineEdit(settings.folder, this);
    m_folder->setObjectName(QStringLiteral("dossier"));
    // The default is computed from empty settings, so an empty box shows in grey the folder a
    // backup would use.
    m_folder->setPlaceholderText(effectiveBackupFolder(BackupSettings{}, practiceFolder));
    m_folder->setToolTip(QStringLiteral("Vide : le dossier « sauvegardes » du dossier du cabinet"));
    auto *browse = new QPushButton(QStringLiteral("P&arcourir..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The chooser opens at the typed folder or, when the box is empty, at that default; a
        // cancelled chooser returns an empty path and leaves the box as it was.
        const QString start = m_folder->text().isEmpty() ? m_folder->placeholderText() : m_folder->text();
        const QString chosen =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Dossier de sauvegarde"), start);
        if (!chosen.isEmpty())
            m_folder->setText(chosen);
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    auto *folderLabel = new QLabel(QStringLiteral("&Dossier de sauvegarde :"), this);
    folderLabel->setBuddy(m_folder);
    where->addRow(folderLabel, folderRow);
    // Shown or hidden by showLastBackup, according to the folder in the box.
    m_diskAdvice = new QLabel(
        QStringLiteral("Ce dossier est sur le disque du cabinet : une panne de ce disque emporterait les "
                       "dossiers et leurs sauvegardes ensemble. Choisissez de préférence un dossier sur un "
                       "autre disque (disque externe, autre ordinateur du réseau)."),
        this);
    m_diskAdvice->setObjectName(QStringLiteral("autreDisque"));
    m_diskAdvice->setWordWrap(true);
    m_diskAdvice->setStyleSheet(QStringLiteral("color: #a04000;"));
    where->addRow(m_diskAdvice);
    layout->addLayout(where);

    // An empty passphraseCheck means no passphrase was ever chosen; the title and the rows below
    // follow that.
    auto *phrase = new QGroupBox(settings.passphraseCheck.isEmpty()
                                     ? QStringLiteral("Phrase de passe des sauvegardes (pas encore choisie)")
                                     : QStringLiteral("Changer la phrase de passe des sauvegardes"),
                                 this);
    auto *phraseForm = new QFormLayout(phrase);
    m_current = secretBox(phrase, QStringLiteral("actuelle"));
    m_first = secretBox(phrase, QStringLiteral("nouvelle"));
    m_second = secretBox(phrase, QStringLiteral("confirmation"));
    // The current passphrase is asked only when one exists; otherwise its box is hidden, stays
    // empty and reaches applyBackupChoices as an empty text.
    if (!settings.passphraseCheck.isEmpty())
        phraseForm->addRow(QStringLiteral("Phrase de passe a&ctuelle :"), m_current);
    else
        m_current->hide();
    phraseForm->addRow(QStringLiteral("&Nouvelle phrase de passe :"), m_first);
    phraseForm->addRow(QStringLiteral("&Retapez-la :"), m_second);
    auto *advice =
        new QLabel(QStringLiteral("Au moins 10 caractères. Elle est demandée à chaque sauvegarde et "
                                  "restauration ; sans elle, aucune sauvegarde ne peut être relue."),
                   phrase);
    advice->setWordWrap(true);
    phraseForm->addRow(advice);
    layout->addWidget(phrase);

    auto *last = new QGroupBox(QStringLiteral("Dernière sauvegarde"), this);
    auto *lastLayout = new QVBoxLayout(last);
    m_last = new QLabel(last);
    m_last->setObjectName(QStringLiteral("derniere"));
    m_last->setWordWrap(true);
    // Selectable and focusable so the summary can be reached and copied from the keyboard.
    m_last->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_last->setFocusPolicy(Qt::StrongFocus);
    lastLayout->addWidget(m_last);
    m_backupNow = new QPushButton(QStringLiteral("&Sauvegarder maintenant"), last);
    m_backupNow->setObjectName(QStringLiteral("sauvegarderMaintenant"));
    m_backupNow->setToolTip(QStringLiteral("Enregistre les choix, puis fait une sauvegarde vérifiée"));
    // Not auto-default: having focus does not make it the button Enter presses, so Enter does not
    // start a backup from it.
    m_backupNow->setAutoDefault(false);
    // Hidden until setBackupNow gives it something to run.
    m_backupNow->hide();
    connect(m_backupNow, &QPushButton::clicked, this, &TSauvegarde::backupNow);
    lastLayout->addWidget(m_backupNow, 0, Qt::AlignLeft);
    layout->addWidget(last);
    showLastBackup();
    // The summary and the disk advice follow the folder as typed, before anything is saved.
    connect(m_folder, &QLineEdit::editingFinished, this, &TSauvegarde::showLastBackup);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

void TSauvegarde::showLastBackup()
{
    // Only the folder is filled, so effectiveBackupFolder turns an empty box into the same default
    // as the placeholder.
    BackupSettings shown;
    shown.folder = m_folder->text().trimmed();
    const QString folder = effectiveBackupFolder(shown, m_practiceFolder);
    m_last->setText(lastBackupSummary(BackupHistory(folder)));
    m_diskAdvice->setVisible(onSameDisk(folder, m_practiceFolder));
}

void TSauvegarde::setBackupNow(std::function<void()> run)
{
    m_runBackup = std::move(run);
    // An empty function hides the button again.
    m_backupNow->setVisible(bool(m_runBackup));
}

void TSauvegarde::backupNow()
{
    // The choices are saved first; when save fails it has already told why, and no backup runs.
    if (!m_runBackup || !save())
        return;
    m_runBackup();
    // Refreshed so the summary reports the backup just made.
    showLastBackup();
}

bool TSauvegarde::save()
{
    // The file is read again so that settings this window does not show are written back
    // unchanged; whether a passphrase existed is noted before the choices change it.
    BackupSettings settings = loadBackupSettings(m_settingsFile);
    const bool hadPassphrase = !settings.passphraseCheck.isEmpty();
    // An empty text means the choices were accepted into settings; any other text is the reason
    // shown to the doctor.
    const QString why =
        applyBackupChoices(settings, m_folder->text(), m_current->text(), m_first->text(), m_second->text());
    // The typed passphrases are not kept in the window once used.
    m_current->clear();
    m_first->clear();
    m_second->clear();
    // The boxes are cleared before this test, so after a refusal every passphrase must be typed
    // again.
    if (!why.isEmpty()) {
        m_prompter.notify(windowTitle(), why, platform::Icon::Warning);
        return false;
    }
    if (!saveBackupSettings(m_settingsFile, settings)) {
        m_prompter.notify(
            windowTitle(),
            QStringLiteral("Les réglages de sauvegarde n'ont pas pu être enregistrés dans « %1 ».")
                .arg(m_settingsFile),
            platform::Icon::Critical);
        return false;
    }
    // Said once, when the passphrase goes from none to chosen; a changed passphrase gets no
    // notice.
    if (!hadPassphrase && !settings.passphraseCheck.isEmpty())
        m_prompter.notify(
            windowTitle(),
            QStringLiteral("La phrase de passe des sauvegardes est choisie : une sauvegarde sera "
                           "faite au premier arrêt de chaque jour. Notez-la en lieu sûr : sans "
                           "elle, aucune sauvegarde ne peut être relue."),
            platform::Icon::Information);
    return true;
}

// The window stays open when save refuses, so the doctor can correct the choices.
void TSauvegarde::accept()
{
    if (save())
        QDialog::accept();
}

} // namespace praxo::backup::ui
