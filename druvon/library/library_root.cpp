#include "library_root.h"

#include "platform/core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders in which first starts lay the seed out, beside the library's System folder.
const QLatin1String kStagingPrefix(".System-seed-");

// What the user is told after each way in which the library cannot be set up.
const QLatin1String kEmptyForNow(" The library is empty for now; Druvon sets it up at its next start.");

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Copies the files of one folder of the seed (not its subfolders) into another. Whole or not at
// all: a folder that cannot be listed, or anything in it that is not a file that can be read (no
// permission, a named pipe, a link to nowhere), fails the copy. A seed without the folder has
// nothing of it to copy.
bool CopyFiles(const QString& from, const QString& to, QString* error)
{
    DIR* listed = ::opendir(QFile::encodeName(from).constData());
    if (!listed) {
        const int err = errno;
        if (err == ENOENT)
            return true;
        *error = QStringLiteral("%1 cannot be read: %2").arg(from, ErrnoText(err));
        return false;
    }
    ::closedir(listed);
    const QFileInfoList files =
        QDir(from).entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        QByteArray bytes;
        QString why;
        if (!plat::ReadRegularFile(file.absoluteFilePath(), &bytes, &why)) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(file.absoluteFilePath(), why);
            return false;
        }
        if (!plat::WriteFileAtomically(to + u'/' + file.fileName(), bytes, &why)) {
            *error = QStringLiteral("%1 cannot be copied: %2").arg(file.fileName(), why);
            return false;
        }
    }
    return true;
}

// A folder locked for as long as this object lives, or until the process ends however it ends
// (the system then lets go of the lock): a start holds its staging folder so, and what no start
// holds is a folder left behind.
class FolderLock {
public:
    explicit FolderLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        m_locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
        if (!m_locked && errno == EWOULDBLOCK) {
            ::close(m_fd);  // another start holds it
            m_fd = -1;
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // No other start holds the folder (where the file system has no locks, nobody does), and the
    // path still names it: another start did not remove it before it was opened.
    bool ours(const QString& path) const
    {
        struct stat held {}, named {};
        return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
               held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    }
    // Ours and locked: whoever made the folder has ended.
    bool locked(const QString& path) const { return m_locked && ours(path); }

private:
    int m_fd;
    bool m_locked = false;
};

// Removes the staging folders that first starts killed while seeding left behind: those that no
// running start holds locked (where the file system has no locks, none can be told apart, and
// none is removed).
void RemoveLeftStaging(const QString& root)
{
    const QFileInfoList left = QDir(root).entryInfoList(QStringList{kStagingPrefix + u'*'},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : left) {
        const FolderLock lock(folder.absoluteFilePath());
        if (lock.locked(folder.absoluteFilePath()))
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

enum class Seeding {
    Done,
    LibraryThere,  // another first start put the library in place first
    StagingLost,   // another start took the new staging folder for one left behind
    Failed,
};

// Lays the new library out in a folder of its own beside its place, locked while it is filled,
// and moves it there whole.
Seeding SeedSystemFolder(const QString& root, const QString& seed, QString* error)
{
    QTemporaryDir staging(root + u'/' + kStagingPrefix + QStringLiteral("XXXXXX"));
    if (!staging.isValid()) {
        *error = staging.errorString();
        return Seeding::Failed;
    }
    const FolderLock lock(staging.path());
    if (!lock.ours(staging.path()))
        return Seeding::StagingLost;
    const QString index = staging.path() + QStringLiteral("/Index");
    const QString eds = staging.path() + QStringLiteral("/EDS");
    if (!QDir().mkpath(index) || !QDir().mkpath(eds)) {
        *error = QStringLiteral("its folders cannot be made");
        return Seeding::Failed;
    }
    if (QFileInfo(seed).isDir() && (!CopyFiles(seed + QStringLiteral("/Index"), index, error) ||
                                    !CopyFiles(seed + QStringLiteral("/EDS"), eds, error)))
        return Seeding::Failed;
    QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString system = root + QStringLiteral("/System");
    if (std::rename(QFile::encodeName(staging.path()).constData(), QFile::encodeName(system).constData()) != 0) {
        const int err = errno;
        const QFileInfo there(system);
        if (there.exists() || there.isSymLink())
            return Seeding::LibraryThere;
        *error = ErrnoText(err);
        return Seeding::Failed;
    }
    staging.setAutoRemove(false);
    return Seeding::Done;
}

}  // namespace

QString DefaultLibraryRoot(const QString& programFolder, QString* problem)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Druvon");
    const QString system = root + QStringLiteral("/System");
    const QString seed = QDir(programFolder).filePath(QStringLiteral("System"));
    if (QFileInfo(root).isDir())
        RemoveLeftStaging(root);
    QString error;
    // A start that finds the library in place after all (another first start was quicker) uses it.
    for (int round = 1;; ++round) {
        const QFileInfo existing(system);
        if (existing.exists() || existing.isSymLink()) {
            // Not the first start: the library is the user's, whatever the program folder holds.
            if (!QDir().mkpath(system + QStringLiteral("/Index")) || !QDir().mkpath(system + QStringLiteral("/EDS")))
                error = QStringLiteral("The device library's folders in %1 cannot be made.").arg(system) + kEmptyForNow;
            break;
        }
        if (!QDir().mkpath(root)) {
            error = QStringLiteral("The device library's folder %1 cannot be made.").arg(root) + kEmptyForNow;
            break;
        }
        QString why;
        const Seeding seeded = SeedSystemFolder(root, seed, &why);
        if (seeded == Seeding::Done)
            break;
        if (seeded != Seeding::Failed && round < 4)
            continue;
        if (seeded != Seeding::Failed)
            why = QStringLiteral("other starts of Druvon set it up at the same time");
        error = QStringLiteral("The device library cannot be set up in %1 from %2 (%3).").arg(system, seed, why) +
                kEmptyForNow;
        break;
    }
    if (problem)
        *problem = error;
    return root;
}
