/*
 * Runs the simulated gateway as a child process for one test and reads what it logs. Each launch
 * makes a fresh temporary folder, passes the program paths inside it for its log, its ready marker
 * and its optional terminal link, forks and execs it, then polls until the ready file appears.
 * Stop ends the child, and removeFiles deletes those known files and the folder; the destructor
 * does both, and each launch does both first, so one object runs at most one child at a time. The
 * log readers reopen the log file on every call, so they see whatever the child has written so
 * far.
 */
#include "simgw_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef SIMGW_PATH
#error "SIMGW_PATH must name the simulated gateway program"
#endif

std::string SimGatewayProcess::Env(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable reads as empty, which launch treats as a missing peer namespace.
    return v ? v : "";
}

SimGatewayProcess::~SimGatewayProcess()
{
    Stop();
    removeFiles();
}

void SimGatewayProcess::removeFiles()
{
    if (!m_dir.empty()) {
        for (const char* f : {"/log", "/ready", "/pty", "/pty.tmp"})
            unlink((m_dir + f).c_str());
        rmdir(m_dir.c_str());
    }
}

bool SimGatewayProcess::Start(const std::vector<std::string>& args, bool inPeer)
{
    return launch(args, inPeer, false);
}

bool SimGatewayProcess::StartWithSerial(const std::vector<std::string>& args, std::string* ptyPath)
{
    // Cleared first so a failed start leaves no stale path.
    ptyPath->clear();
    if (!launch(args, false, true))
        return false;
    // The link file is written before the program reports ready.
    std::ifstream f(m_dir + "/pty");
    // Only the first line of the file is the path.
    return static_cast<bool>(std::getline(f, *ptyPath)) && !ptyPath->empty();
}

bool SimGatewayProcess::launch(const std::vector<std::string>& args, bool inPeer, bool serial)
{
    Stop();
    removeFiles();
    // mkdtemp replaces the X's in place, so tmpl then holds the folder's name.
    char tmpl[] = "/tmp/simgw-test-XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    m_dir = tmpl;
    std::vector<std::string> argv;
    if (inPeer) {
        const std::string ns = Env("HX_NETNS_PEER");
        if (ns.empty())
            return false;
        // nsenter is run instead, and it runs the gateway inside the peer's network namespace.
        argv = {"nsenter", "--net=" + ns, "--"};
    }
    argv.push_back(SIMGW_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--log", m_dir + "/log", "--ready-file", m_dir + "/ready", "--max-seconds", "60"});
    if (serial)
        argv.insert(argv.end(), {"--pty-link", m_dir + "/pty"});
    // The pointers point into argv's strings, which stay alive until execvp has copied them.
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        execvp(cargv[0], cargv.data());
        // Reached only when exec failed; the parent then sees the child exit before it is ready.
        _exit(127);
    }
    m_pid = pid;
    const std::string ready = m_dir + "/ready";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (std::chrono::steady_clock::now() < end) {
        struct stat st;
        if (stat(ready.c_str(), &st) == 0)
            return true;
        int status = 0;
        // A child that exited before it was ready is reaped here, and m_pid is reset so Stop does
        // not signal a reused pid.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout m_pid stays set, so Stop or the destructor still ends the child.
    return false;
}

void SimGatewayProcess::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        bool gone = false;
        // Up to 200 checks 10 ms apart, about two seconds, before SIGKILL.
        for (int i = 0; i < 200 && !gone; ++i) {
            gone = waitpid(m_pid, &status, WNOHANG) == m_pid;
            if (!gone)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!gone) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
}

std::string SimGatewayProcess::Log() const
{
    std::ifstream f(m_dir + "/log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> SimGatewayProcess::LogLines(const std::vector<std::string>& needles) const
{
    std::vector<std::string> out;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
        // With no needles every line matches.
        bool all = true;
        for (const auto& n : needles)
            all = all && line.find(n) != std::string::npos;
        if (all)
            out.push_back(line);
    }
    return out;
}

bool SimGatewayProcess::WaitForLog(const std::vector<std::string>& needles, int timeoutMs) const
{
    return WaitForLogLines(needles, 1, timeoutMs) >= 1;
}

size_t SimGatewayProcess::WaitForLogLines(const std::vector<std::string>& needles, size_t n, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t count = LogLines(needles).size();
        // At the deadline the current count is returned even when it is below n.
        if (count >= n || std::chrono::steady_clock::now() >= end)
            return count;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
