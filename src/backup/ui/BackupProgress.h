// A backup run under a progress window whose "Annuler" stops it, and a restore under one.
#pragma once

#include "backup/PracticeBackup.h"

class QWidget;

namespace praxo::backup::ui {

BackupOutcome backupWithProgress(QWidget *parent, const PracticeSource &source, const BackupOptions &options);
// A restore cannot be stopped half-way: its window only shows how far it is.
RestoreOutcome restoreWithProgress(QWidget *parent, const QString &file, const PracticeSource &target,
                                   const RestoreOptions &options);

} // namespace praxo::backup::ui
