#include "library_root.h"

#include "lib_manager.h"

#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"

#include "platform/core/safe_file.h"
#include "platform/core/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders in which first starts lay the seed out, beside the library's System folder.
const QLatin1String kStagingPrefix(".System-seed-");

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// A text of Druvon's table with its %1, %2, ... filled in; the paths in it keep every character.
QString Said(int id)
{
    return plat::FromRaw(LibraryText(id));
}
template <typename... Args>
QString Said(int id, const Args&... args)
{
    return Said(id).arg(args...);
}

// What the user is told after a way in which a first start cannot set the library up that lies
// outside the program folder (the library's own folder, its disk, other starts): the next start
// tries again.
QString EmptyForNow(const QString& what)
{
    return what + u' ' + Said(druvon::texts::kLibraryEmptyForNow);
}

enum class Seeding {
    Done,
    LibraryThere,  // another first start put the library in place first
    StagingLost,   // another start took the new staging folder for one left behind
    SeedBroken,    // the program folder's System folder cannot be copied whole: every start finds it so
    Failed,        // the library's side: its staging folder cannot be made or written
};

// Why a folder of the seed cannot be listed (empty when it can): missing, a link to nowhere, not
// a folder, or unreadable.
QString UnlistedWhy(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR* listed = ::opendir(path.constData());
    if (listed) {
        ::closedir(listed);
        return {};
    }
    const int err = errno;
    struct stat st {};
    if (err == ENOENT)
        return Said(::lstat(path.constData(), &st) == 0 ? druvon::texts::kLibrarySeedLinkToNowhere
                                                         : druvon::texts::kLibrarySeedFolderMissing,
                    folder);
    if (err == ENOTDIR)
        return Said(druvon::texts::kLibrarySeedNotFolder, folder);
    return Said(druvon::texts::kLibrarySeedUnreadable, folder, ErrnoText(err));
}

// What stands in the seed where only files belong, when it is not a regular file or a link to one:
// its path and what it is (empty for a file, a link to one, or what only reading it can tell of).
QString NotAFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return {};
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? Said(druvon::texts::kLibrarySeedLinkToNowhere, path) : QString();
    if (S_ISREG(st.st_mode))
        return {};
    QString what = Said(S_ISDIR(st.st_mode)                          ? druvon::texts::kLibrarySeedFolder
                        : S_ISFIFO(st.st_mode)                       ? druvon::texts::kLibrarySeedPipe
                        : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? druvon::texts::kLibrarySeedDevice
                                                                     : druvon::texts::kLibrarySeedSocket);
    if (link)
        what = Said(druvon::texts::kLibrarySeedLinkTo, what);
    return Said(druvon::texts::kLibrarySeedNotAFile, path, what);
}

// Copies one folder of the seed into another. Whole or not at all: the folder holds files only, so
// a folder that cannot be listed (missing too), or anything in it that is not a regular file (or
// a link to one) that can be read, a folder or a named pipe in a file's place, a link to a folder
// or to nowhere, a file without permission, breaks the seed. The lock file of the Index folder is
// not copied, whatever stands there.
Seeding CopyFiles(const QString& from, const QString& to, QString* error)
{
    *error = UnlistedWhy(from);
    if (!error->isEmpty())
        return Seeding::SeedBroken;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The lock of the library the seed was laid out in is that library's: the user's library
        // makes its own.
        if (entry.fileName() == QLatin1String(kLibraryLockFileName))
            continue;
        *error = NotAFile(entry.absoluteFilePath());
        if (!error->isEmpty())
            return Seeding::SeedBroken;
        QByteArray bytes;
        QString why;
        if (!plat::ReadRegularFile(entry.absoluteFilePath(), &bytes, &why)) {
            *error = Said(druvon::texts::kLibrarySeedUnreadable, entry.absoluteFilePath(), why);
            return Seeding::SeedBroken;
        }
        if (!plat::WriteFileAtomically(to + u'/' + entry.fileName(), bytes, &why)) {
            *error = Said(druvon::texts::kLibrarySeedNotCopied, entry.fileName(), why);
            return Seeding::Failed;
        }
    }
    return Seeding::Done;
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

// Whether the program folder comes with a library to seed from. Anything at the System folder's
// place counts, a link to nowhere or a file too, and is then copied whole or not at all: only
// nothing at all there leaves nothing to copy.
bool SeedThere(const QString& seed)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(seed).constData(), &st) == 0 || errno != ENOENT;
}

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
        *error = Said(druvon::texts::kLibraryStagingNotMade);
        return Seeding::Failed;
    }
    if (SeedThere(seed)) {
        *error = UnlistedWhy(seed);
        if (!error->isEmpty())
            return Seeding::SeedBroken;
        for (const auto& [from, to] : {std::pair(seed + QStringLiteral("/Index"), index),
                                       std::pair(seed + QStringLiteral("/EDS"), eds)}) {
            const Seeding copied = CopyFiles(from, to, error);
            if (copied != Seeding::Done)
                return copied;
        }
    }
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

// Makes a folder of the user's library where nothing is, and says what stands in its way (empty
// when the folder is there or made). A file or a link to nowhere in its place is the user's:
// Druvon leaves it as it is, and the library is set up once the user has moved it away.
QString FolderInTheWay(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0777) == 0)
        return {};
    const int made = errno;
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? QString() : Said(druvon::texts::kLibraryFolderIsFile, folder);
    const int err = errno;
    if (err == ENOENT && ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return Said(druvon::texts::kLibraryFolderIsLinkToNowhere, folder);
    return Said(druvon::texts::kLibraryFolderNotMade, folder, ErrnoText(made == EEXIST ? err : made));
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
            for (const QString& folder : {system, system + QStringLiteral("/Index"), system + QStringLiteral("/EDS")}) {
                error = FolderInTheWay(folder);
                if (!error.isEmpty())
                    break;
            }
            break;
        }
        if (!QDir().mkpath(root)) {
            error = EmptyForNow(Said(druvon::texts::kLibraryRootNotMade, root));
            break;
        }
        QString why;
        const Seeding seeded = SeedSystemFolder(root, seed, &why);
        if (seeded == Seeding::Done)
            break;
        if (seeded == Seeding::SeedBroken) {
            // No start copies it until the program folder is mended: the message says what is wrong
            // there, not that the next start sets the library up.
            error = Said(druvon::texts::kLibrarySeedBroken, system, seed, why);
            break;
        }
        if (seeded != Seeding::Failed && round < 4)
            continue;
        if (seeded != Seeding::Failed)
            why = Said(druvon::texts::kLibrarySeedRace);
        error = EmptyForNow(Said(druvon::texts::kLibraryNotSeeded, system, seed, why));
        break;
    }
    if (problem)
        *problem = error;
    return root;
}
