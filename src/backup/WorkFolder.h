// Where a backup, a verification or a restore keeps its clear working copies (the database, the practice's
// files): a private folder of the user's cache, never the backup folder, which is often a removable disk.
//
// Each run holds a lock file beside its folder for as long as it lives. A run killed on its way leaves both;
// the next run of any of these commands removes the folders whose lock no living process holds.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace praxo::backup {

// $XDG_CACHE_HOME/Praxo/travail (default ~/.cache/Praxo/travail), readable by its owner alone.
QString workArea();

// Removes what runs that died left in the work area; the number of folders removed.
int removeDeadWork();

class WorkFolder
{
public:
    // `kind` names the folder ("sauvegarde", "verification", "restauration"). Leftovers of dead runs are
    // removed first.
    explicit WorkFolder(const QString &kind);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // French, when the folder could not be made.
    QString error() const { return m_error; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    QString m_error;
};

} // namespace praxo::backup
