/*
 * Takes the system's exclusive lock of an open folder by trying without blocking, serving events
 * and sleeping between tries until it is taken, refused or the patience ends.
 */
#include "folder_lock.h"

#include "pause.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

FolderLock::Taken FolderLock::Take(const QString& folder, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    // An earlier lock goes first: the new descriptor's lock would otherwise be kept from the
    // folder by this object's own.
    Release();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Taken::NoLock;
    const Clock::time_point end = Clock::now() + patience;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return Taken::Held;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        // Anything but another holder (a file system without locks) stops no one.
        if (err != EWOULDBLOCK) {
            ::close(fd);
            return Taken::NoLock;
        }
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            ::close(fd);
            return Taken::Busy;
        }
        ServeEvents();
        // Sleeps 20 ms between tries, or only what is left of the patience.
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), end - now));
    }
}

void FolderLock::Release()
{
    if (m_fd < 0)
        return;
    // Closing the folder lets go of its lock.
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace plat
