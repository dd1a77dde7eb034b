// A piece of a test run in a child process of its own: a start that may hang, be stopped or be
// killed, or that must run as an ordinary user where the test runs as the super-user (who reads
// through any mode). Plain POSIX and Qt Core; the callers assert on what it returns.
#pragma once

#include "support/nobody.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// What the child returned, and how it ended (as waitpid tells it; -1 when it could not start).
struct ChildResult {
    std::string output;
    int status = -1;
    bool exitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs body in a child process and returns what it returned (a few kilobytes at most: the pipe
// it comes through is read once the child has ended). With asNobody, where the test runs
// as the super-user, the child runs as the user nobody, to whom the given folders (and all they
// hold) are handed first. While the child runs, poke(child) is called about every millisecond;
// after 20 s the child is killed.
inline ChildResult InChildProcess(const std::function<std::string()>& body, bool asNobody = false,
                                  const QStringList& nobodysFolders = {},
                                  const std::function<void(pid_t)>& poke = {})
{
    const bool drop = asNobody && ::geteuid() == 0;
    if (drop)
        for (const QString& folder : nobodysFolders)
            HandToNobody(folder);
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    if (pid == 0) {
        ::close(out[0]);
        if (drop && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        const std::string report = body();
        for (size_t done = 0; done < report.size();) {
            const ssize_t n = ::write(out[1], report.data() + done, report.size() - done);
            if (n <= 0)
                ::_exit(4);
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    ChildResult r;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(pid, &r.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &r.status, 0);
            break;
        }
        if (poke)
            poke(pid);
        ::usleep(1000);
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        r.output.append(buffer, size_t(n));
    ::close(out[0]);
    return r;
}
