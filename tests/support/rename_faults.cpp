#include "rename_faults.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Armed {
    RenameFault fault;
    QByteArray target;
    int seen = 0;
};
std::vector<Armed>* g_faults = nullptr;
int g_met = 0;

}  // namespace

RenameFaults::RenameFaults(std::vector<RenameFault> faults)
{
    g_met = 0;
    g_faults = new std::vector<Armed>;
    for (RenameFault& f : faults)
        g_faults->push_back({f, QFile::encodeName(f.target), 0});
}

RenameFaults::~RenameFaults()
{
    delete g_faults;
    g_faults = nullptr;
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
