// A file's place taken by something a reader must neither wait on nor write over (a named pipe
// without a writer, a folder, a file without permission, a link to nowhere or to a named pipe, a
// file far longer than a file of its kind), and a reader run with a deadline, so
// that a reader that would wait for good fails its test instead of holding it: one that waits on
// the named pipe is let go at the deadline, and its run counts as not in time. A reader that is
// merely slow (a busy machine) is never let go, nor counted late. A mode that the
// super-user reads through is tried as an ordinary user: the reader then runs with nobody's
// effective ids, the test's folder given to nobody first. Plain Qt Core and POSIX, for GoogleTest
// and Qt Test alike: the callers assert on what these return.
#pragma once

#include "support/files.h"
#include "support/nobody.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

enum class Obstruction { NamedPipe, Folder, NoPermission, DanglingLink, LinkToPipe, TooLarge };

// The length of a TooLarge file: a gigabyte, far past the bound of any file the programs read
// whole, made sparse so that making it costs nothing.
inline constexpr off_t kTooLargeFileSize = off_t(1) << 30;

inline const char* ObstructionName(Obstruction how)
{
    switch (how) {
    case Obstruction::NamedPipe: return "a named pipe";
    case Obstruction::Folder: return "a folder";
    case Obstruction::NoPermission: return "mode 000";
    case Obstruction::DanglingLink: return "a link to nowhere";
    case Obstruction::LinkToPipe: return "a link to a named pipe";
    case Obstruction::TooLarge: return "a file of a gigabyte";
    }
    return "";
}

// Where a link of DanglingLink or LinkToPipe points: a name beside the path.
inline QString ObstructionTarget(const QString& path)
{
    return path + QStringLiteral(".target");
}

// Removes what stands at the path (a folder too) and at its link's target.
inline void RemoveObstruction(const QString& path)
{
    for (const QString& p : {path, ObstructionTarget(path)}) {
        const QByteArray name = QFile::encodeName(p);
        if (::unlink(name.constData()) != 0)
            ::rmdir(name.constData());
    }
}

// Puts the obstruction at the path in place of whatever stood there; with NoPermission, a file of
// these bytes that nobody may read; with TooLarge, these bytes followed by zeros up to
// kTooLargeFileSize. False when it cannot be made.
inline bool Obstruct(Obstruction how, const QString& path, const QByteArray& bytes = {})
{
    RemoveObstruction(path);
    const QByteArray name = QFile::encodeName(path);
    const QByteArray target = QFile::encodeName(ObstructionTarget(path));
    switch (how) {
    case Obstruction::NamedPipe: return ::mkfifo(name.constData(), 0644) == 0;
    case Obstruction::Folder: return ::mkdir(name.constData(), 0755) == 0;
    case Obstruction::NoPermission: return writeFile(path, bytes) && ::chmod(name.constData(), 0) == 0;
    case Obstruction::DanglingLink: return ::symlink(target.constData(), name.constData()) == 0;
    case Obstruction::LinkToPipe:
        return ::mkfifo(target.constData(), 0644) == 0 && ::symlink(target.constData(), name.constData()) == 0;
    case Obstruction::TooLarge:
        return writeFile(path, bytes) && ::truncate(name.constData(), kTooLargeFileSize) == 0;
    }
    return false;
}

// Mends the obstruction as a user would: afterwards the path reads as a file of these bytes (the
// link's target made such a file, the permission given back, the long file cut to the bytes).
// False when it cannot be mended.
inline bool Mend(Obstruction how, const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    switch (how) {
    case Obstruction::NamedPipe: return ::unlink(name.constData()) == 0 && writeFile(path, bytes);
    case Obstruction::Folder: return ::rmdir(name.constData()) == 0 && writeFile(path, bytes);
    case Obstruction::NoPermission: return ::chmod(name.constData(), 0644) == 0;
    case Obstruction::DanglingLink: return writeFile(ObstructionTarget(path), bytes);
    case Obstruction::LinkToPipe:
        return ::unlink(QFile::encodeName(ObstructionTarget(path)).constData()) == 0
            && writeFile(ObstructionTarget(path), bytes);
    case Obstruction::TooLarge: return ::truncate(name.constData(), off_t(bytes.size())) == 0;
    }
    return false;
}

// What stands at a path, to compare before and after: its kind, mode, size, inode and the time
// it was last written (a file put in its place is another inode).
inline std::string WhatStands(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "nothing";
    const char* kind = S_ISFIFO(st.st_mode) ? "named pipe" : S_ISDIR(st.st_mode) ? "folder"
                     : S_ISREG(st.st_mode)  ? "file"        : S_ISLNK(st.st_mode) ? "link"
                                                            : "other";
    return std::string(kind) + " mode " + std::to_string(st.st_mode & 07777) + " size " + std::to_string(st.st_size)
        + " inode " + std::to_string(st.st_ino) + " written " + std::to_string(st.st_mtim.tv_sec) + "."
        + std::to_string(st.st_mtim.tv_nsec);
}

struct ReaderRun {
    bool inTime = false;  // ended without waiting on a named pipe (without being let go)
    std::string report;   // what the reader's body returned
};

// Runs the body, a reader of the file at path, on this thread and returns its report. A reader
// still waiting on the named pipe at the deadline is let go (the pipe is opened for writing and
// closed at once, so that its read ends) and the run is not in time. The open for writing finds a
// reader only when one holds the pipe open, so a reader that never opened it is never let go,
// however long it takes. Where the super-user would
// read through the obstruction (mode 000 as root), the folder is given to nobody and the body runs
// with nobody's effective ids, the super-user's given back after it.
inline ReaderRun RunReader(Obstruction how, const QString& path, const QString& folder,
                           const std::function<std::string()>& body,
                           std::chrono::milliseconds deadline = std::chrono::seconds(3))
{
    const bool asNobody = how == Obstruction::NoPermission && ::geteuid() == 0;
    if (asNobody)
        HandToNobody(folder);
    const QByteArray pipe = QFile::encodeName(path);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        while (!done) {
            if ((how == Obstruction::NamedPipe || how == Obstruction::LinkToPipe)
                && std::chrono::steady_clock::now() - start > deadline) {
                const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                    released = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    ReaderRun run;
    bool ids = !asNobody || (::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0);
    if (ids)
        run.report = body();
    if (asNobody)
        ids = ::seteuid(0) == 0 && ::setegid(0) == 0 && ids;
    done = true;
    watchdog.join();
    run.inTime = ids && !released;
    return run;
}
