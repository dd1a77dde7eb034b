#include "file_lock.h"

#include "pause.h"
#include "safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// How often a lock file that changes under this program (made, removed or replaced by others at the
// same moment) is tried anew before the taking gives up: far more than any real race needs.
constexpr int kRounds = 64;

// Read and write for each class of users that may write the folder: they may change its files, so
// they may take the lock on them.
mode_t LockFileMode(mode_t folderMode)
{
    mode_t mode = 0;
    if (folderMode & S_IWUSR)
        mode |= S_IRUSR | S_IWUSR;
    if (folderMode & S_IWGRP)
        mode |= S_IRGRP | S_IWGRP;
    if (folderMode & S_IWOTH)
        mode |= S_IROTH | S_IWOTH;
    return mode;
}

// The mode a lock file of this user's own gets back where it keeps out a class that may write the
// folder; 0 where it keeps out none of them, or is another user's.
mode_t ModeGivenBack(const struct stat& lockFile, const struct stat& folder)
{
    const mode_t wanted = LockFileMode(folder.st_mode);
    if (lockFile.st_uid != ::geteuid() || (lockFile.st_mode & wanted) == wanted)
        return 0;
    return (lockFile.st_mode & 07777) | wanted;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the path names the open file (not a link to it).
bool NamesFile(const QByteArray& path, int fd)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && SameFile(open, named);
}

// Gives a new lock file the folder's owner and group where the system allows (a super-user's run
// on a user's library; a member of a shared folder's group), and the mode its writers need.
void Settle(int fd, const struct stat& folder)
{
    if (::fchown(fd, folder.st_uid, folder.st_gid) != 0)
        static_cast<void>(::fchown(fd, uid_t(-1), folder.st_gid));
    ::fchmod(fd, LockFileMode(folder.st_mode));
}

enum class Made { Opened, Again, Failed };

// Makes the missing lock file whole at once: a file of its own, owned and permitted as it must be,
// is linked under the name, so that no program ever opens it half made and a kill leaves either no
// lock file or a whole one (and at worst a hidden temporary file, which a start removes). Where
// the file system has no links, the file is made under its name and then given its mode.
Made MakeLockFile(const QByteArray& path, const struct stat& folder, int* fd, int* err)
{
    const QByteArray temp = QFile::encodeName(TemporaryNameFor(QFile::decodeName(path)));
    *fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (*fd < 0) {
        *err = errno;
        return Made::Failed;
    }
    Settle(*fd, folder);
    const int linked = ::link(temp.constData(), path.constData()) == 0 ? 0 : errno;
    ::unlink(temp.constData());
    if (linked == 0)
        return Made::Opened;
    ::close(*fd);
    *fd = -1;
    // Another program made it meanwhile, or took the temporary file for a killed program's: open
    // what stands there now.
    if (linked == EEXIST || linked == ENOENT)
        return Made::Again;
    if (linked != EPERM && linked != ENOSYS && linked != EOPNOTSUPP && linked != EMLINK) {
        *err = linked;
        return Made::Failed;
    }
    *fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (*fd < 0) {
        *err = errno;
        return *err == EEXIST ? Made::Again : Made::Failed;
    }
    Settle(*fd, folder);
    return Made::Opened;
}

// A lock file of this user's own whose mode keeps out a class that may write the folder (the user
// too: a file of mode 0200 that an earlier version made in a folder of mode 0300) is given that
// class's permissions back, without opening it, which its mode may not allow. True where it was.
bool GiveModeBack(const QByteArray& path, const struct stat& folder)
{
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool given = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // The file this descriptor names, never what a name put in its place meanwhile names.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const mode_t mode = ModeGivenBack(st, folder);
        given = mode != 0 && ::chmod(self.constData(), mode) == 0;
    }
    ::close(fd);
    return given;
}

// Opens the lock file for reading and writing (or, where this user may only read it, for reading),
// never through a link, and without waiting on anything but a regular file (a named pipe or a
// device in its place is refused, not opened for good); makes it where nothing stands. -1 with why.
int OpenLockFile(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        folder.st_mode = S_IWUSR;
    bool modeGiven = false;
    for (int round = 0; round < kRounds; ++round) {
        int fd = ::open(name.constData(), O_RDWR | kOpenFlags);
        int err = fd < 0 ? errno : 0;
        if (fd < 0 && err == ENOENT) {
            const Made made = MakeLockFile(name, folder, &fd, &err);
            if (made == Made::Again)
                continue;
        }
        if (fd < 0 && err == EACCES) {
            if (!modeGiven && GiveModeBack(name, folder)) {
                modeGiven = true;
                continue;
            }
            fd = ::open(name.constData(), O_RDONLY | kOpenFlags);
        }
        if (fd < 0) {
            struct stat st {};
            if (err == ELOOP && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                *why = QStringLiteral("open: This is a symbolic link, not a file");
            else
                *why = SystemErrorText("open", err);
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            err = errno;
            ::close(fd);
            *why = st.st_mode != 0 ? QStringLiteral("open: This is not a regular file") : SystemErrorText("open", err);
            return -1;
        }
        // A file opened but kept from a class that may write the folder (a program killed before
        // it gave a new file its mode, in an earlier version) gets that class's permissions.
        if (const mode_t mode = ModeGivenBack(st, folder); mode != 0)
            ::fchmod(fd, mode);
        return fd;
    }
    *why = SystemErrorText("open", EAGAIN);
    return -1;
}

}  // namespace

LockWait WaitServingEvents(std::chrono::milliseconds patience)
{
    return [patience](const std::function<bool()>& tryOnce) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + patience;
        for (;;) {
            if (tryOnce())
                return LockWaitEnd::Taken;
            const Clock::time_point now = Clock::now();
            if (now >= end)
                return LockWaitEnd::Patience;
            ServeEvents();
            std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), end - now));
        }
    };
}

FileLock::Taken FileLock::Take(const QString& path, const LockWait& wait, QString* why)
{
    Release();
    const QByteArray name = QFile::encodeName(path);
    int fd = OpenLockFile(path, why);
    if (fd < 0)
        return Taken::Failed;
    QString failure;
    bool locked = false;
    int rounds = 0;
    // One try: true once the lock is taken or cannot be had for another reason than a holder.
    const auto tryOnce = [&] {
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                if (NamesFile(name, fd))
                    return locked = true;
                // The file was removed or replaced while this program waited for it: its lock
                // keeps no other program out. The lock is the one of the file the path names now.
                ::close(fd);
                fd = ++rounds < kRounds ? OpenLockFile(path, &failure) : -1;
                if (fd < 0) {
                    if (failure.isEmpty())
                        failure = SystemErrorText("lock", EAGAIN);
                    return true;
                }
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK)
                return false;
            failure = SystemErrorText("lock", errno);
            return true;
        }
    };
    // The file is closed however the wait ends, an exception of the program's included, unless it
    // is held.
    struct CloseUnlessHeld {
        int& fd;
        ~CloseUnlessHeld()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    const LockWaitEnd end = tryOnce() ? LockWaitEnd::Taken : wait(tryOnce);
    if (locked) {
        m_fd = std::exchange(fd, -1);
        m_path = path;
        return Taken::Held;
    }
    if (!failure.isEmpty()) {
        *why = failure;
        return Taken::Failed;
    }
    return end == LockWaitEnd::Cancelled ? Taken::Cancelled : Taken::Busy;
}

bool FileLock::StillNamed() const
{
    return m_fd >= 0 && NamesFile(QFile::encodeName(m_path), m_fd);
}

void FileLock::Release()
{
    if (m_fd < 0)
        return;
    // Closing the file lets go of its lock.
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace plat
