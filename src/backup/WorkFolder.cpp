// Private working folders, each guarded by a lock that dies with its process.
#include "WorkFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace praxo::backup {
namespace {

const QString lockSuffix = QStringLiteral(".verrou");
constexpr QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A lock file left empty: its run was killed between making it and writing its process into it. A live run
// holds its lock file locked (QLockFile does so as soon as it has written it), an abandoned one nobody does.
bool abandonedEmptyLock(const QFileInfo &lock)
{
    if (lock.size() != 0)
        return false;
    const int fd =
        ::open(QFile::encodeName(lock.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool heldByNobody = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return heldByNobody && lock.lastModified() < QDateTime::currentDateTimeUtc().addSecs(-1);
}

bool makePrivateFolder(const QString &path)
{
    return QDir().mkpath(path) && QFile::setPermissions(path, ownerOnly);
}

} // namespace

QString workArea()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Praxo/travail");
}

int removeDeadWork()
{
    const QDir area(workArea());
    if (!area.exists())
        return 0;
    int removed = 0;
    // The lock that guards the removal of a dead run's lock, left by a run killed while it was removing one.
    for (const QFileInfo &guard : area.entryInfoList(
             {QLatin1Char('*') + lockSuffix + QStringLiteral(".rmlock")}, QDir::Files | QDir::Hidden)) {
        if (abandonedEmptyLock(guard)) {
            QFile::remove(guard.absoluteFilePath());
            continue;
        }
        QLockFile l(guard.absoluteFilePath());
        l.setStaleLockTime(0);
        if (l.tryLock(0))
            l.unlock();
    }
    for (const QFileInfo &lock :
         area.entryInfoList({QLatin1Char('*') + lockSuffix}, QDir::Files | QDir::Hidden)) {
        if (abandonedEmptyLock(lock))
            QFile::remove(lock.absoluteFilePath());
        // Only a lock whose process is gone (on this workstation) can be taken; taking it removes its file.
        QLockFile l(lock.absoluteFilePath());
        l.setStaleLockTime(0);
        if (!l.tryLock(0))
            continue;
        const QString folder = lock.absoluteFilePath().chopped(lockSuffix.size());
        if (QFileInfo(folder).isDir() && QDir(folder).removeRecursively())
            ++removed;
        l.unlock();
    }
    // A folder whose lock is gone: its run died while a later one was removing it.
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo &folder : area.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(folder.absoluteFilePath() + lockSuffix) || folder.lastModified() > hourAgo)
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

WorkFolder::WorkFolder(const QString &kind)
{
    const QString area = workArea();
    if (!makePrivateFolder(area)) {
        m_error = QStringLiteral("Le dossier de travail « %1 » ne peut pas être créé.").arg(area);
        return;
    }
    removeDeadWork();
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(kind)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate64(), 0, 16);
    const QString path = QDir(area).filePath(name);
    m_lock = std::make_unique<QLockFile>(path + lockSuffix);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0) || !makePrivateFolder(path)) {
        m_lock.reset();
        m_error = QStringLiteral("Le dossier de travail « %1 » ne peut pas être créé.").arg(path);
        return;
    }
    m_path = path;
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_lock)
        m_lock->unlock();
}

} // namespace praxo::backup
