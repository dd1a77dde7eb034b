// A lock that programs take on a folder before they change the files in it, so that one program
// at a time changes them and none reads another's change half made. It is the system's lock of an
// open folder (flock), which the system lets go of when the holding process ends however it ends:
// a program killed in a change blocks no other.
#pragma once

#include <QString>

#include <chrono>

namespace plat {

class FolderLock {
public:
    enum class Taken {
        Held,    // this object holds the lock
        Busy,    // another holder kept it for the whole patience
        NoLock,  // the folder cannot be opened, or its file system has no locks: nobody holds one
    };

    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of the folder, trying again while another holder has it, for at most patience
    // in all. Meanwhile the windows keep painting and timers fire (user input waits), as in a pause.
    Taken Take(const QString& folder, std::chrono::milliseconds patience);
    // Lets go of the lock (nothing when it is not held).
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace plat
