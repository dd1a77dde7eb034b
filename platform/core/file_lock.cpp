#include "file_lock.h"

#include "pause.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

QString ErrnoText(const char* what, int err)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(err)));
}

// Opens the lock file for reading and writing, never through a link, and without waiting on
// anything but a regular file (a named pipe or a device in its place is refused, not opened for
// good); makes it where nothing stands. -1 with why.
int OpenLockFile(const QString& path, QString* why)
{
    const QByteArray name = QFile::encodeName(path);
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int round = 0; round < 3; ++round) {
        int fd = ::open(name.constData(), kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name.constData(), kFlags | O_CREAT | O_EXCL, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;  // another program made it meanwhile: open that one
            if (fd >= 0) {
                // Whoever may change the folder's files may take their lock, whatever this
                // program's umask.
                struct stat folder {};
                if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0)
                    ::fchmod(fd, folder.st_mode & 0666);
            }
        }
        if (fd < 0) {
            const int err = errno;
            struct stat st {};
            if (err == ELOOP && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                *why = QStringLiteral("open: This is a symbolic link, not a file");
            else
                *why = ErrnoText("open", err);
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int err = errno;
            ::close(fd);
            *why = st.st_mode != 0 ? QStringLiteral("open: This is not a regular file") : ErrnoText("open", err);
            return -1;
        }
        return fd;
    }
    *why = ErrnoText("open", EEXIST);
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
    const int fd = OpenLockFile(path, why);
    if (fd < 0)
        return Taken::Failed;
    int failure = 0;
    bool locked = false;
    // One try: true once the lock is taken or cannot be had for another reason than a holder.
    const auto tryOnce = [fd, &failure, &locked] {
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return locked = true;
            if (errno == EINTR)
                continue;
            if (errno == EWOULDBLOCK)
                return false;
            failure = errno;
            return true;
        }
    };
    const LockWaitEnd end = tryOnce() ? LockWaitEnd::Taken : wait(tryOnce);
    if (locked) {
        m_fd = fd;
        return Taken::Held;
    }
    ::close(fd);
    if (failure != 0) {
        *why = ErrnoText("lock", failure);
        return Taken::Failed;
    }
    return end == LockWaitEnd::Cancelled ? Taken::Cancelled : Taken::Busy;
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
