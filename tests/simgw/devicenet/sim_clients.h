// The tests' side of the simulated gateway's DeviceNet services: a TCP connection to port 18801,
// the serial line's pseudo-terminal, UDP, and an independent AES-128-CBC to read enciphered
// replies and to seal malformed requests. Every read is bounded by a deadline.
#pragma once

#include "devicenet_frames.h"
#include "support/simgw_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace simtest {

using devicenet_golden::Frame;

struct Key {
    uint8_t key[16];
    uint8_t iv[16];
};
// The pair the gateway and the link library use by default.
const Key& DefaultKey();

// The plaintext (PL, command, parameters, padding) of an enciphered frame.
Frame Decipher(const Frame& frame, const Key& key = DefaultKey());
// An enciphered frame of plaintext (padded with zeros to whole blocks) for the dialect.
Frame Seal(const Frame& plain, int dialect, const Key& key = DefaultKey());
uint8_t Sum8(const uint8_t* p, size_t n);

// The tests' end of a byte stream: a TCP connection on loopback, or the serial line's
// pseudo-terminal slave (raw unless asked otherwise).
class TestLink {
public:
    ~TestLink();
    bool Connect(int port = 18801);
    bool OpenPty(const std::string& path, bool raw = true);
    bool Send(const Frame& bytes);
    // Up to n bytes, whatever arrived before the deadline.
    Frame Read(size_t n, int timeoutMs = 2000);
    // One enciphered frame by its header (empty when it does not come whole in time).
    Frame ReadSecured(int dialect, int timeoutMs = 2000);
    // Everything that arrives until nothing more has come for quietMs.
    Frame ReadQuiet(int quietMs);
    // The other end closed the connection or hung the line up (before the deadline).
    bool PeerGone(int timeoutMs = 2000);

private:
    int m_fd = -1;
    bool m_socket = true;
};
using TcpLink = TestLink;
using PtyLink = TestLink;

// A datagram exchange on loopback: sent from localPort, answers gathered for waitMs.
struct UdpReply {
    Frame bytes;
    int fromPort = 0;
};
std::vector<UdpReply> UdpExchange(const Frame& request, const char* to, int localPort, int waitMs = 500,
                                  bool broadcast = false, int listenPort = 0);

// A fixture that starts the simulated gateway with the golden network.
class SimFixture : public ::testing::Test {
protected:
    bool StartSim(std::vector<std::string> args, int dialect = 1);
    bool StartSimWithSerial(std::vector<std::string> args, std::string* pty);
    // The last log line holding every needle, after waiting (bounded) for one to appear.
    std::string LogLine(const std::vector<std::string>& needles, int timeoutMs = 1000);

    SimGatewayProcess sim;
};

}  // namespace simtest
