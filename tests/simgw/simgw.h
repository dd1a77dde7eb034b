// The simulated gateway: the gateway's side of the TCP service (first dialect), of the UDP
// information service and of PROFINET DCP, with the gateway's state, a request log and fault
// switches. Written apart from the programs' codecs, from the frame layouts themselves.
#pragma once

#include "devicenet_options.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simgw {

using Bytes = std::vector<uint8_t>;
using Mac = std::array<uint8_t, 6>;
using Clock = std::chrono::steady_clock;

enum class TcpFault { None, NoReply, NoReplyOnce, Short, Split, LieLength, LieCount, BadSlot, BadSum, WrongCommand,
                      WrongOnce, ReverseModules };
enum class UdpFault { None, NoReply, OtherPortOnly, OtherPortFirst, Short, BadMarker, FromOtherPort, Long };
// How replies are summed: as the gateway is read (every byte before the sum; the Ethernet read-back
// with its length word zero), all of them over every byte, all of them with the length zero, or
// not at all (the sum byte left 00).
enum class ReplySum { AsRead, AllBytes, LengthZeroed, None };
// The replies whose form is open: frames (cmd, length, payload, sum), or bare: acknowledgements
// as the command byte alone, the node-page write answered 1A 00 1A, the device information as
// 100 bytes that are no frame.
enum class ReplyForm { Frame, Bare };

struct VirtualDevice {
    Mac mac{};
    std::string name;
    std::array<uint8_t, 4> ip{}, mask{}, gateway{};
    uint16_t vendorId = 0x0A3C;  // the programs' default vendor ID
    uint16_t deviceId = 0x0001;
    int delayMs = 0;
    bool tagged = false;
    // To DCP Set requests; SilentOnce leaves the first unanswered and accepts those after it.
    enum class SetAnswer { Accept, Refuse, Silent, SilentOnce } setAnswer = SetAnswer::Accept;
    bool setIgnored = false;  // a Set was left unanswered
};

struct Options {
    std::string bind = "127.0.0.1";
    int tcpPort = 18801;
    int udpPort = 18800;
    bool tcp = true;
    bool udp = true;
    std::string iface;
    std::optional<Mac> expectSource;
    std::vector<VirtualDevice> devices;
    std::string logPath;
    std::string readyFile;
    double maxSeconds = 30;

    uint8_t modelCode = 0x91;
    uint8_t firmwareLevel = 2;
    bool scannerMode = true;
    uint16_t udpFirmwareMajor = 2;
    uint16_t udpFirmwareMinor = 10;
    uint8_t canopenRole = 0;
    std::string udpIp;  // address in the UDP reply; the bind address when empty
    std::string ethIp = "192.168.0.10";
    std::vector<std::array<uint16_t, 4>> ethModules;  // slot, module id, input base, output base

    int presetNodes = 0;  // slave nodes the gateway holds from the start (addresses 1..N)
    std::vector<int> nodesWithoutCommands;  // preset nodes held with their address only
    ReplySum replySum = ReplySum::AsRead;
    ReplyForm replyForm = ReplyForm::Frame;

    std::map<uint8_t, TcpFault> faults;
    int dropAt = 0;  // drop the connection at this request (1-based), 0 never
    UdpFault udpFault = UdpFault::None;

    DnOptions dn;  // the DeviceNet side
};

// A frame to send later: to a TCP client or the serial line, or a DCP frame (fd -1); with close
// set, the connection or line is closed at that moment instead.
struct Scheduled {
    Scheduled(Clock::time_point when, int fd, Bytes bytes, bool close = false, std::string sentNote = {})
        : when(when), fd(fd), bytes(std::move(bytes)), close(close), sentNote(std::move(sentNote))
    {
    }
    Clock::time_point when;
    int fd = -1;
    Bytes bytes;
    bool close = false;
    std::string sentNote;  // logged once the bytes have gone out (TCP), when not empty
};

bool ParseOptions(int argc, char** argv, Options* o, std::string* error);

class Log {
public:
    void Open(const std::string& path);
    void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    ~Log();

private:
    FILE* m_file = nullptr;
};

std::string MacText(const Mac& m);
bool ParseMacText(const std::string& s, Mac* m);
bool ParseDotted(const std::string& s, std::array<uint8_t, 4>* a);
uint8_t Sum(const uint8_t* p, size_t n);
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
// Writes the 8-bit sum of a frame's other bytes into its last byte.
inline void Resum(uint8_t* f, size_t n) { f[n - 1] = Sum(f, n - 1); }

// First-dialect service and UDP information service state.
class Service {
public:
    Service(const Options& o, Log& log);
    // Handles one whole request frame; returns the reply (empty for none) and sets *drop when the
    // connection is to be closed instead.
    Bytes Handle(const Bytes& request, int requestNumber, bool* drop);
    Bytes UdpReply(bool decoy) const;
    // Bytes of a request frame still to come: 0 when buf holds a whole frame at its start.
    static size_t RequestSize(const Bytes& buf);
    // The stored Ethernet frame and scanner block, which the DeviceNet side reports in a browse.
    const Bytes& EthernetFrame() const { return m_ethernet; }
    std::array<uint8_t, 11>& ScannerBlock() { return m_scannerBlock; }

private:
    Bytes reply(uint8_t cmd, const Bytes& payload, bool longForm) const;
    Bytes applyFault(uint8_t cmd, Bytes r) const;

    const Options& m_o;
    Log& m_log;
    bool m_scanner;
    bool m_pendingScanner;
    Bytes m_ethernet;                 // last written Ethernet frame
    std::array<uint8_t, 11> m_scannerBlock{};
    std::array<uint8_t, 11> m_adapterBlock{};
    std::map<int, Bytes> m_pages;     // written node pages by number
};

}  // namespace simgw
