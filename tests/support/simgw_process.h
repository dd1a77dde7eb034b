// Starts the simulated gateway for a test (in this namespace, or in the peer namespace of the
// veth harness), waits until it is ready, reads its request log, and ends it.
#pragma once

#include "support/hang_guard.h"

#include <string>
#include <vector>

class SimGatewayProcess {
public:
    SimGatewayProcess() = default;
    ~SimGatewayProcess();
    SimGatewayProcess(const SimGatewayProcess&) = delete;
    SimGatewayProcess& operator=(const SimGatewayProcess&) = delete;

    // Starts simgw with these options (plus --log, --ready-file and --max-seconds); in the peer
    // namespace ($HX_NETNS_PEER) when inPeer. Waits until it is ready (at most kHangGuardMs).
    bool Start(const std::vector<std::string>& args, bool inPeer = false);
    // Starts simgw with its serial line (--pty-link) and gives the path of the pseudo-terminal's
    // slave end, which the program under test opens as its serial port.
    bool StartWithSerial(const std::vector<std::string>& args, std::string* ptyPath);
    // SIGTERM, then a bounded wait, then SIGKILL.
    void Stop();

    std::string Log() const;
    // Lines of the log that hold every one of the needles.
    std::vector<std::string> LogLines(const std::vector<std::string>& needles) const;
    // Waits (bounded) until such a line appears.
    bool WaitForLog(const std::vector<std::string>& needles, int timeoutMs = kHangGuardMs) const;
    // Waits (bounded) until at least n such lines are there; how many there are then.
    size_t WaitForLogLines(const std::vector<std::string>& needles, size_t n, int timeoutMs = kHangGuardMs) const;

    static std::string Env(const char* name);

private:
    bool launch(const std::vector<std::string>& args, bool inPeer, bool serial);
    void removeFiles();

    int m_pid = -1;
    std::string m_dir;
};
