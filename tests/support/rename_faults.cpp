/*
 * Makes renames, no-replace renames, hard links and file creation fail on demand inside this
 * process, by defining rename, renameat2, link and open so that they take the place of the C
 * library's versions. A RenameFaults object fills the file-scope state below when it is built and
 * empties it when it is destroyed; the replacement functions read that state on each call and
 * otherwise pass straight to the kernel or to the *at form of the call. g_met counts every call
 * that met a fault, and met() reports it.
 */
#include "rename_faults.h"

#include <QFile>

#include <cstdarg>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A fault that waits for its nth rename over target; seen counts only the renames over a matching
// target.
struct Armed {
    RenameFault fault;
    QByteArray target;
    int seen = 0;
};
std::vector<Armed>* g_faults = nullptr;
int g_met = 0;
bool g_noReplaceRefused = false;
bool g_noHardLinks = false;
int g_noReplaceError = 0;  // every rename that may replace nothing fails with it
std::vector<std::pair<QByteArray, int>>* g_newFilesFail = nullptr;  // path prefix, error

}  // namespace

// Whole-file-system kinds only set flags; a later NoReplaceFails overwrites an earlier one's
// error, while NewFilesFail prefixes accumulate.
RenameFaults::RenameFaults(std::vector<RenameFault> faults)
{
    g_met = 0;
    g_faults = new std::vector<Armed>;
    for (RenameFault& f : faults) {
        if (f.kind == RenameFault::Kind::NoReplaceRefused)
            g_noReplaceRefused = true;
        else if (f.kind == RenameFault::Kind::NoHardLinks)
            g_noHardLinks = true;
        else if (f.kind == RenameFault::Kind::NoReplaceFails)
            g_noReplaceError = f.error;
        else if (f.kind == RenameFault::Kind::NewFilesFail) {
            if (!g_newFilesFail)
                g_newFilesFail = new std::vector<std::pair<QByteArray, int>>;
            g_newFilesFail->emplace_back(QFile::encodeName(f.target), f.error);
        } else
            g_faults->push_back({f, QFile::encodeName(f.target), 0});
    }
}

RenameFaults::~RenameFaults()
{
    delete g_faults;
    g_faults = nullptr;
    delete g_newFilesFail;
    g_newFilesFail = nullptr;
    g_noReplaceRefused = g_noHardLinks = false;
    g_noReplaceError = 0;
}

int RenameFaults::met() const
{
    return g_met;
}

// Every rename of the process comes here (the program's and the libraries' calls of rename(3));
// renameat is the system's own.
extern "C" int rename(const char* from, const char* to) noexcept
{
    if (g_faults) {
        for (Armed& a : *g_faults) {
            // An empty target matches every path, so with nth 2 the second rename of any file
            // meets the fault.
            if ((!a.target.isEmpty() && a.target != to) || ++a.seen != a.fault.nth)
                continue;
            ++g_met;
            if (a.fault.kind == RenameFault::Kind::Error) {
                errno = a.fault.error;
                return -1;
            }
            // SIGKILL cannot be caught, so the call never returns.
            if (a.fault.kind == RenameFault::Kind::Kill)
                ::kill(::getpid(), SIGKILL);
            ::unlink(to);
            ::mkdir(to, 0755);
        }
    }
    // renameat rather than rename, which would call this function again.
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    // Only calls asking for RENAME_NOREPLACE are refused; NoReplaceFails' error takes precedence
    // over EINVAL.
    if ((g_noReplaceRefused || g_noReplaceError != 0) && (flags & RENAME_NOREPLACE) != 0) {
        ++g_met;
        errno = g_noReplaceError != 0 ? g_noReplaceError : EINVAL;
        return -1;
    }
    // Through the system call directly, because calling renameat2 would come back here.
    return int(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int link(const char* from, const char* to) noexcept
{
    if (g_noHardLinks) {
        ++g_met;
        errno = EPERM;
        return -1;
    }
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

// Every open of the process comes here; only one that makes a file may meet a fault.
extern "C" int open(const char* path, int flags, ...)
{
    int mode = 0;
    // The mode argument exists only when O_CREAT or O_TMPFILE is given; O_TMPFILE is compared
    // whole because it shares bits with O_DIRECTORY.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, int);
        va_end(args);
    }
    // Only opens with O_CREAT can fail here; an open of an existing file without it passes
    // through.
    if (g_newFilesFail && (flags & O_CREAT) != 0) {
        for (const auto& [prefix, error] : *g_newFilesFail) {
            if (std::strncmp(path, prefix.constData(), size_t(prefix.size())) == 0) {
                ++g_met;
                errno = error;
                return -1;
            }
        }
    }
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
