#include "rename_faults.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Armed {
    RenameFault fault;
    QByteArray target;
    int seen = 0;
};
std::vector<Armed>* g_faults = nullptr;
int g_met = 0;
bool g_noReplaceRefused = false;
bool g_noHardLinks = false;

}  // namespace

RenameFaults::RenameFaults(std::vector<RenameFault> faults)
{
    g_met = 0;
    g_faults = new std::vector<Armed>;
    for (RenameFault& f : faults) {
        if (f.kind == RenameFault::Kind::NoReplaceRefused)
            g_noReplaceRefused = true;
        else if (f.kind == RenameFault::Kind::NoHardLinks)
            g_noHardLinks = true;
        else
            g_faults->push_back({f, QFile::encodeName(f.target), 0});
    }
}

RenameFaults::~RenameFaults()
{
    delete g_faults;
    g_faults = nullptr;
    g_noReplaceRefused = g_noHardLinks = false;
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
            if ((!a.target.isEmpty() && a.target != to) || ++a.seen != a.fault.nth)
                continue;
            ++g_met;
            if (a.fault.kind == RenameFault::Kind::Error) {
                errno = a.fault.error;
                return -1;
            }
            if (a.fault.kind == RenameFault::Kind::Kill)
                ::kill(::getpid(), SIGKILL);
            ::unlink(to);
            ::mkdir(to, 0755);
        }
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    if (g_noReplaceRefused && (flags & RENAME_NOREPLACE) != 0) {
        ++g_met;
        errno = EINVAL;
        return -1;
    }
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
