// Options of the simulated gateway's DeviceNet side: the dialect of TCP 18801, the enciphered
// frames' key and vector, the DeviceNet network it reports, the reply forms that a gateway may
// use where its frames leave a choice, and the fault switches.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simgw {

using Bytes = std::vector<uint8_t>;
using Block16 = std::array<uint8_t, 16>;

// The pair the link library uses unless told otherwise: the 16 letters "KelvarotekBrevan" and
// the vector 0F 1E 2D ... F0.
inline constexpr Block16 kDefaultAesKey = {'K', 'e', 'l', 'v', 'a', 'r', 'o', 't', 'e', 'k', 'B', 'r', 'e', 'v', 'a', 'n'};
inline constexpr Block16 kDefaultAesIv = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78,
                                          0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};

// Where a fault hits: a plain TCP frame of the DeviceNet side (the first dialect's run-mode query,
// every second-dialect frame), an enciphered frame, or a serial frame.
enum class DnMedium { Plain, Secured, Serial };

enum DnFaultKind : uint32_t {
    kFaultSilence = 1u << 0,    // no reply
    kFaultShort = 1u << 1,      // the first half of the reply only
    kFaultSplit = 1u << 2,      // the reply in pieces of two bytes, --split-gap apart
    kFaultLieLength = 1u << 3,  // a length field larger than what follows
    kFaultLiePl = 1u << 4,      // an enciphered reply whose PL exceeds its ciphertext
    kFaultLieCount = 1u << 5,   // a count larger than the data that follow
    kFaultBadSum = 1u << 6,     // the sum byte wrong
    kFaultBadCipher = 1u << 7,  // the first ciphertext block damaged (the sum still right)
    kFaultWrongCmd = 1u << 8,   // another command byte in the reply
    kFaultClose = 1u << 9,      // the connection (or the serial line) closed instead of the reply
    kFaultNoise = 1u << 10,     // three stray bytes (00 55 FD) before the reply
    kFaultTrickle = 1u << 11,   // the reply one byte at a time, --trickle-gap apart
};

// What a wrong sum (kFaultBadSum) of an enciphered frame holds: the right sum with its bits
// inverted, the right sum plus a number (mod 256: every wrong value, 00 included, for some
// frame), the sum over the ciphertext alone, or 00.
struct DnBadSum {
    enum class Form { Invert, Add, CipherOnly, Zero } form = Form::Invert;
    uint8_t add = 0;  // Add: 1..255
};

struct DnFault {
    uint32_t kind = 0;
    DnMedium medium = DnMedium::Secured;
    int command = -1;  // -1: every command
    int which = -1;    // -1: every time; else the Nth request of the command (node reports: the MAC id)
};

// One I/O connection of a scan-list entry as the browse reports it.
struct DnConnection {
    uint8_t mapped = 0;
    uint16_t start = 0;
    uint16_t bitOffset = 0;
    uint16_t length = 0;
    uint8_t table = 1;
};

enum DnConnectionIndex { kStrobeIn, kPollIn, kCosIn, kStrobeOut, kPollOut, kCosOut };

struct DnAttribute {
    Bytes value;
    bool error = false;
    uint8_t generalStatus = 0;
    uint8_t additionalCode = 0;
};

// A DeviceNet slave of the simulated network.
struct DnNode {
    int mac = -1;
    uint16_t vendor = 0x0001;
    uint16_t deviceType = 0x0007;
    uint16_t productCode = 0x0064;
    uint8_t major = 1;
    uint8_t minor = 1;
    std::string name;
    int owner = -1;  // scanner holding it in its scan list; -1 the gateway, 255 none
    std::array<DnConnection, 6> connections{};
    int strobeAllowed = -1;  // -1: allowed when one of its connections is mapped
    int pollAllowed = -1;
    int cosAllowed = -1;
    uint8_t strobeOutputBit = 0;
    uint8_t pollCycle = 0;
    uint8_t cosFlag = 1;  // 1 change of state, 0 cyclic
    uint8_t responseAllowed = 1;
    uint8_t byteExchange = 0;  // bits 7-6 poll in, 5-4 poll out, 3-2 COS in, 1-0 COS out
    uint8_t reportStatus = 0;  // the status byte of its node report (00: a device answered)
    uint16_t heartbeat = 250;
    uint16_t sendRate = 1000;
    uint16_t responseTimeout = 16;
    uint16_t inhibit = 1;
    std::optional<Bytes> pollInput;  // unset: MAC id, MAC id + 1, ... as long as the poll input
    std::optional<Bytes> cosInput;   // unset: no new change-of-state data
    uint8_t outputStatus = 0;
    int ioLength = -1;  // -1: the poll input's length
    std::map<uint64_t, DnAttribute> attributes;
};

inline uint64_t AttributeKey(uint16_t cls, uint16_t instance, uint16_t attribute)
{
    return (uint64_t(cls) << 32) | (uint64_t(instance) << 16) | attribute;
}

// The gateway's own DeviceNet identity; unset fields keep the dialect's defaults.
struct DnGatewaySpec {
    int address = -1;  // -1: as its scanner settings hold it (0 at start)
    std::optional<uint16_t> vendor, deviceType, productCode;
    std::optional<uint8_t> major, minor;
};

enum class DnTail { Zero, Sum, None };

struct DnOptions {
    int dialect = 1;
    bool runMode = false;
    Block16 key = kDefaultAesKey;
    Block16 iv = kDefaultAesIv;
    bool customKey = false;

    DnGatewaySpec gateway;
    std::vector<DnNode> nodes;
    int browseDelayMs = 0;
    int splitGapMs = 10;
    int trickleGapMs = 450;
    DnBadSum badSum;
    int lieLengthTo = -1;  // -1: a lying length field says 20 more than the reply holds; else this value

    // Reply forms where the frames leave a choice.
    enum class SecSum { Full, Cipher, Zero } secSum = SecSum::Full;
    enum class SecLen { Auto, Cipher, CipherPlusOne } secLen = SecLen::Auto;
    bool fullReports = false;
    bool closeAfterEnd = false;
    bool repliesBetweenReports = false;  // a request during a browse answered at once, between its reports
    DnTail statusTail = DnTail::Zero;
    bool modeReplySum = true;
    enum class ModeHead { Length, Zero, Status } modeReplyHead = ModeHead::Length;
    bool settingsReplyLong = false;
    bool pollAbsentBare = false;
    uint8_t slaveRoleByte = 1;
    bool writeEcho = true;
    bool saveReply = true;
    bool goodbyeClose = false;
    DnTail serialTail = DnTail::Sum;
    bool serialPollFlagMac = false;

    std::string ptyLink;
    bool ptyCooked = false;

    int searchLength = 37;
    int searchReplyPort = 0;
    uint32_t searchSerial = 20240001;
    std::array<uint8_t, 6> searchMac = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    uint16_t searchFirmwareMajor = 1;
    uint16_t searchFirmwareMinor = 2;
    uint8_t searchByte1 = 0;
    bool searchSilent = false;
    bool searchBadMarker = false;

    std::vector<DnFault> faults;
    std::map<uint8_t, int> refuse;  // second-dialect command -> refusals left (0: always)
};

// Takes the option at argv[i] when it is one of the DeviceNet side's; returns the number of
// arguments used (0 when the option is not one of these). Throws std::runtime_error on a bad value.
int ParseDevicenetOption(int argc, char** argv, int i, DnOptions* o);
const char* DevicenetUsage();

// A node or gateway line: "KEY=VALUE,KEY=VALUE..." (the keys of the usage text).
void ParseNodeSpec(const std::string& spec, DnNode* node);
void ParseGatewaySpec(const std::string& spec, DnGatewaySpec* gateway);
// Adds a node; refuses a MAC id outside 0..63, a second node at one MAC id and a 64th node.
void AddNode(DnOptions* o, const DnNode& node);
// A network file: one "node SPEC" or "gateway SPEC" per line; '#' starts a comment.
void ReadNetworkFile(const std::string& path, DnOptions* o);

}  // namespace simgw
