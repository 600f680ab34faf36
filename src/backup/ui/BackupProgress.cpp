// The progress window of a backup.
#include "BackupProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace praxo::backup::ui {

BackupOutcome backupWithProgress(QWidget *parent, const PracticeSource &source, const BackupOptions &options)
{
    // The range is 0 to 1000, so a fraction of 0.25 is shown as 250.
    QProgressDialog progress(QStringLiteral("Sauvegarde du cabinet..."), QStringLiteral("Annuler"), 0, 1000,
                             parent);
    progress.setObjectName(QStringLiteral("ProgressionSauvegarde"));
    progress.setWindowTitle(QStringLiteral("Sauvegarde du jour"));
    progress.setMinimumWidth(420);
    progress.setWindowModality(Qt::ApplicationModal);
    // Shown at once rather than after Qt's default delay.
    progress.setMinimumDuration(0);
    // The window stays up, unreset, at 1000 until the function returns and destroys it.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    std::atomic<bool> cancel{false};
    // Clicking "Annuler" only raises the flag; takeBackup reads it through run.cancel.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });
    BackupOptions run = options;
    run.cancel = &cancel;
    // The backup reports often enough for the window to answer between two reports: "Annuler" is heard while
    // the backup runs on, and the modal window keeps the doctor out of the rest of the program meanwhile.
    run.progress = [&](double fraction, const QString &step) {
        // Once the backup is cancelled, the label is no longer changed by the steps still
        // reported.
        if (!cancel)
            progress.setLabelText(step + QStringLiteral("..."));
        progress.setValue(int(fraction * 1000));
        // Lets the window repaint and handle a click on "Annuler" between two reports.
        QCoreApplication::processEvents();
        // The caller's own progress callback still gets every report.
        if (options.progress)
            options.progress(fraction, step);
    };
    // Paints the window before the backup takes the thread.
    QCoreApplication::processEvents();
    return takeBackup(source, run);
}

RestoreOutcome restoreWithProgress(QWidget *parent, const QString &file, const PracticeSource &target,
                                   const RestoreOptions &options)
{
    // A null cancel text leaves the window without a cancel button: a restore cannot be stopped
    // from here.
    QProgressDialog progress(QStringLiteral("Restauration..."), QString(), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("ProgressionRestauration"));
    progress.setWindowTitle(QStringLiteral("Restaurer une sauvegarde"));
    progress.setMinimumWidth(420);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    RestoreOptions run = options;
    run.progress = [&](double fraction, const QString &step) {
        progress.setLabelText(step + QStringLiteral("..."));
        progress.setValue(int(fraction * 1000));
        QCoreApplication::processEvents();
    };
    QCoreApplication::processEvents();
    return restoreBackup(file, target, run);
}

} // namespace praxo::backup::ui
