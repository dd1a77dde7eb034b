// A lock that programs take before they change a set of files, so that one program at a time
// changes them and none reads another's change half made. It is the system's lock (flock) of a
// regular file kept for it beside them, opened for reading and writing: a network file system
// makes such a lock a lock of its own kind, which needs a file opened for writing. The system lets
// go of it when the holding process ends however it ends, so a program killed in a change blocks
// no other. The descriptor is closed on exec: a program started meanwhile never holds it.
#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace plat {

// How a wait for another holder of a lock ended.
enum class LockWaitEnd {
    Taken,      // tryOnce() said the wait is over
    Patience,   // the patience ran out first
    Cancelled,  // the user gave the wait up
};

// How a wait for another holder passes: it calls tryOnce() every few milliseconds until tryOnce()
// returns true (the lock is taken, or cannot be had for another reason), or until it gives up.
using LockWait = std::function<LockWaitEnd(const std::function<bool()>& tryOnce)>;

// The wait of a program without windows of its own to show it: tries for at most patience in all;
// meanwhile the windows keep painting and timers fire (user input waits), as in a pause.
LockWait WaitServingEvents(std::chrono::milliseconds patience);

class FileLock {
public:
    enum class Taken {
        Held,       // this object holds the lock
        Busy,       // another holder kept it for the whole wait
        Cancelled,  // the user gave the wait for another holder up
        Failed,     // the lock cannot be had (the file cannot be made or opened, or the system refused)
    };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock of the file. Whoever may change the folder's files may take their lock: a
    // missing file is made, whole at once (a program killed meanwhile leaves none), with the folder's
    // owner and group where the system allows, readable and writable by each class of users that
    // may write the folder; a file of this user's own whose mode keeps out such a class is given
    // those permissions back; a file this user may read but not write is locked through a
    // descriptor opened for reading, where the system allows that. Where another holder has it,
    // wait() passes the time until it is free. The lock is held on the file the path names: where
    // the path names another file once the lock is taken (the file was removed or replaced
    // meanwhile), that one is taken instead. A link, a folder or anything but a regular file at the
    // path is refused (Failed), and so is any other failure: *why says it, as the system says it.
    Taken Take(const QString& path, const LockWait& wait, QString* why);
    // Lets go of the lock (nothing when it is not held).
    void Release();
    bool Held() const { return m_fd >= 0; }
    // Whether the path still names the file whose lock this object holds: false where the file was
    // removed or replaced since, so that another program may take a lock of its own at the path.
    bool StillNamed() const;
    const QString& Path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

}  // namespace plat
