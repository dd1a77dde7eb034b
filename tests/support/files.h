// Files for the tests: whole writes and reads, a limit on the size of the files this process may
// write, as a full disk would set, and folders' permissions held as for a user. Plain Qt Core, for GoogleTest and Qt Test alike: the
// callers assert on what these return.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Writes the bytes as the whole file; false when the file cannot be written whole.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Limits the size of files this process may write, as a full disk would; restores the limit when
// gone. Writing past it raises SIGXFSZ, which ends the process unless the signal is ignored, as each
// program ignores it at its start (plat::LetWritesPastTheSizeLimitFail): a test of code that runs
// without a program's start ignores it itself.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit l = m_old;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
};

// While it lives, the calling thread meets files' permissions as a user who is not root does:
// root's CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH leave the thread's effective set (a user has none
// to leave), so that a folder without write permission keeps its names, one without search
// permission hides them, and a file without read permission stays unread. Only this thread: the
// code under test runs on it.
class PermissionsHold {
public:
    PermissionsHold() { m_dropped = change(kBits, false); }
    ~PermissionsHold()
    {
        if (m_dropped)
            change(m_dropped, true);
    }
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

private:
    static constexpr __u32 kBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    // Puts the capabilities into the effective set or takes them out; which of them it took out (or
    // put in), none where that failed.
    static __u32 change(__u32 bits, bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return 0;
        if (!on)
            bits &= data[0].effective;
        if (bits == 0)
            return 0;
        data[0].effective = on ? data[0].effective | bits : data[0].effective & ~bits;
        return ::syscall(SYS_capset, &header, data) == 0 ? bits : 0;
    }
    __u32 m_dropped = 0;
};
