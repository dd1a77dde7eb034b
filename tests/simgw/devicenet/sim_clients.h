// The tests' side of the simulated gateway's DeviceNet services: a TCP connection to port 18801,
// the serial line's pseudo-terminal, UDP, and an independent AES-128-CBC to read enciphered
// replies and to seal malformed requests. Every read is bounded by a deadline.
#pragma once

#include "devicenet_frames.h"
#include "support/hang_guard.h"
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
//
// A read of what must come waits for it up to kHangGuardMs and ends once it is whole, whatever the
// gaps between its pieces; only ReadExpectingSilence ends at a short quiet window, for checks that
// nothing (more) comes.
class TestLink {
public:
    // The quiet window after an expected reply in which nothing more may come.
    static constexpr int kQuietAfterMs = 200;

    ~TestLink();
    bool Connect(int port = 18801);
    bool OpenPty(const std::string& path, bool raw = true);
    bool Send(const Frame& bytes);
    // Up to n bytes, whatever arrived before the deadline.
    Frame Read(size_t n, int timeoutMs = kHangGuardMs);
    // One enciphered frame by its header (empty when it does not come whole in time).
    Frame ReadSecured(int dialect, int timeoutMs = kHangGuardMs);
    // A reply of n bytes: read until they have all come (or the peer is gone, or kHangGuardMs has
    // passed), then whatever follows them until the line has been quiet for kQuietAfterMs, so that
    // a reply longer than expected shows.
    Frame ReadReply(size_t n);
    // The bytes of count enciphered frames, read frame by frame by their LEN until all have come
    // (or the peer is gone, or kHangGuardMs has passed), then whatever follows them until the line
    // has been quiet for kQuietAfterMs.
    Frame ReadSecuredFrames(int dialect, size_t count);
    // What arrives until the line has been quiet for windowMs: for a check that nothing (more)
    // comes. Never for bytes that must come: a slow peer would look silent.
    Frame ReadExpectingSilence(int windowMs);
    // The other end closed the connection or hung the line up (before the deadline).
    bool PeerGone(int timeoutMs = kHangGuardMs);

private:
    int m_fd = -1;
    bool m_socket = true;
};
using TcpLink = TestLink;
using PtyLink = TestLink;

// A datagram exchange on loopback, sent from localPort: answers gathered until the expected
// number has come (at most kHangGuardMs), then any more that come within a short quiet window, so
// that an answer too many shows. With none expected, only that window.
struct UdpReply {
    Frame bytes;
    int fromPort = 0;
};
std::vector<UdpReply> UdpExchange(const Frame& request, const char* to, int localPort, size_t expected = 1,
                                  bool broadcast = false, int listenPort = 0);

// A fixture that starts the simulated gateway with the golden network.
class SimFixture : public ::testing::Test {
protected:
    bool StartSim(std::vector<std::string> args, int dialect = 1);
    bool StartSimWithSerial(std::vector<std::string> args, std::string* pty);
    // The last log line holding every needle, after waiting (bounded) for one to appear.
    std::string LogLine(const std::vector<std::string>& needles, int timeoutMs = kHangGuardMs);

    SimGatewayProcess sim;
};

}  // namespace simtest
