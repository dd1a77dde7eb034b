// Frames of the gateway service on TCP port 18801, first dialect: command byte, payload length
// (one byte in the short form, a big-endian word in the long form), payload, and an 8-bit sum of
// every byte before it. The Ethernet-parameters write frame is summed while its length word is
// still zero; every other frame is summed over its final bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw {

using Bytes = std::vector<uint8_t>;

inline constexpr uint16_t kServicePort = 18801;

enum Command : uint8_t {
    GWCMD_DEVICE_TYPE = 0x02,
    GWCMD_DEVICE_INFO = 0x05,
    GWCMD_RUN_MODE = 0x06,
    GWCMD_READ_ETHERNET = 0x14,
    GWCMD_READ_NODE_PAGE = 0x16,
    GWCMD_READ_SCANNER = 0x17,
    GWCMD_WRITE_ETHERNET = 0x18,
    GWCMD_READ_ADAPTER = 0x19,
    GWCMD_WRITE_NODE_PAGE = 0x1A,
    GWCMD_WRITE_SCANNER = 0x1B,
    GWCMD_WRITE_ADAPTER = 0x1C,
    GWCMD_RESET = 0x50,
};

enum class FrameForm {
    Short,  // command, 1-byte length n, n bytes, sum: n + 3 bytes
    Long,   // command, 2-byte length L, L bytes, sum: L + 4 bytes
};

enum class SumRule {
    AllBytes,       // the sum covers every byte before it
    LengthZeroed,   // the sum is taken with the length field still zero
};

uint8_t Sum8(const uint8_t* data, size_t size);

inline size_t HeaderSize(FrameForm form) { return form == FrameForm::Short ? 2 : 3; }
// Total frame size from the header bytes (command and length field).
size_t TotalFromHeader(FrameForm form, const uint8_t* header);

// The short query: command, 00, command.
Bytes BuildQuery(uint8_t command);
// A short frame; the payload must be at most 255 bytes.
Bytes BuildShortFrame(uint8_t command, const uint8_t* payload, size_t size);
// A long frame; the payload must be at most 65535 bytes.
Bytes BuildLongFrame(uint8_t command, const uint8_t* payload, size_t size, SumRule rule = SumRule::AllBytes);

// What one reply to a request may be: its command byte, its largest size, and whether its frame
// form is known. A reply is never judged by its sum: gateways differ in how they sum a reply.
struct ReplyRule {
    uint8_t command = 0;
    // Framed: the reply is a frame of this form and is read whole by its length field (the
    // Ethernet read-back, a node-table page, a DeviceNet block). Otherwise its form is open (the
    // device type and information, the acknowledgements): what arrives is taken, up to maxSize,
    // until the frame its first bytes announce is complete or nothing more comes for a while.
    bool framed = false;
    FrameForm form = FrameForm::Short;
    size_t maxSize = 3;
};
// The rule for the reply to a request; upload selects the larger buffers of the upload.
ReplyRule ReplyRuleFor(uint8_t requestCommand, bool upload = false);
// The request frames sent with do-not-route (the scanner and adapter reads only in the upload).
bool SentWithDontRoute(uint8_t requestCommand, bool upload = false);

// The device-type reply 02 01 code sum: the model code, or -1 when the reply is not one.
int ReadDeviceTypeReply(const Bytes& reply);
// The firmware level, byte 19 of the device-information reply; 0 when the reply is shorter.
int ReadDeviceInfoReply(const Bytes& reply);

}  // namespace gw
