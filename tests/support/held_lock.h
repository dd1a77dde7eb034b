// A lock file's lock (flock) held by another process, as by another program in a change of the
// library: held from the constructor's return until release() (or the end of this object). The
// holder is a child process that waits on a pipe; once the pipe closes it ends, and the system
// lets go of its lock. It keeps no descriptor of the test's but its own pipes, so that several
// holders may live at once. Its pipes are closed on exec, so that a program the test starts meanwhile
// cannot keep the holder from ending. LockIsFree asks another child whether it could take the
// lock now. Plain POSIX and Qt Core; the callers assert on what they return.
#pragma once

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

class HeldLock {
public:
    explicit HeldLock(const QString& lockFile)
    {
        int ready[2], release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const QByteArray path = QFile::encodeName(lockFile);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Nothing of the test's but its own pipes: another holder's release pipe kept open here
            // would keep that holder from ever ending.
            CloseAllBut(ready[1], release[0]);
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(2);
            char end;
            while (::read(release[0], &end, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char held = 'n';
        m_held = m_child > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~HeldLock()
    {
        if (m_releaser.joinable())
            m_releaser.join();
        release();
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return m_held; }
    // Ends the holder and waits for it: the lock is free once this returns.
    void release()
    {
        if (m_release >= 0) {
            ::close(m_release);
            m_release = -1;
        }
        if (m_child > 0) {
            ::waitpid(m_child, nullptr, 0);
            m_child = -1;
        }
    }
    // Lets go of the lock after the delay, from a thread of its own, while this thread waits for it.
    void releaseAfter(std::chrono::milliseconds delay)
    {
        m_releaser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            release();
        });
    }

private:
    static void CloseAllBut(int a, int b)
    {
        const int low = std::min(a, b), high = std::max(a, b);
        const auto closeRange = [](unsigned first, unsigned last) {
            if (first <= last && ::syscall(SYS_close_range, first, last, 0) != 0)
                for (unsigned fd = first; fd <= std::min(last, 1023u); ++fd)
                    ::close(int(fd));
        };
        closeRange(3, unsigned(low) - 1);
        closeRange(unsigned(low) + 1, unsigned(high) - 1);
        closeRange(unsigned(high) + 1, ~0u);
    }

    pid_t m_child = -1;
    int m_release = -1;
    bool m_held = false;
    std::thread m_releaser;
};

// Whether another process could take the lock of the file at once: a child opens the file anew and
// tries. False too where the child cannot open it.
inline bool LockIsFree(const QString& lockFile)
{
    const QByteArray path = QFile::encodeName(lockFile);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDWR);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
