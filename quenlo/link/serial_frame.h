// The frames of the serial line to the gateway: FE, command, parameters, for some commands an
// 8-bit sum of the command and parameters, FD. Bytes go as they are (no escaping of FE or FD
// inside a frame). Multi-byte fields are big-endian in the node report and low byte first for an
// attribute's class, instance and attribute.
#pragma once

#include "quenlo/link/secured_frame.h"

#include <optional>

namespace quenlo {

inline constexpr uint8_t kSerialStart = 0xFE;
inline constexpr uint8_t kSerialEnd = 0xFD;
inline constexpr uint8_t kSerialDeviceType = 0x02;

// An attribute's address on the DeviceNet network.
struct AttributePath {
    uint8_t mac = 0;
    uint16_t cls = 0;
    uint16_t instance = 0;
    uint16_t attribute = 0;
};
// Appends MAC id, class, instance and attribute (each low byte first), as the serial line and the
// enciphered frames carry them alike.
void AppendAttributePath(Bytes& bytes, const AttributePath& path);

Bytes SerialDeviceTypeQuery();                                  // FE 02 00 02 FD
Bytes SerialBrowseRequest(uint8_t scannerMac, uint8_t baudIndex);  // FE 01 mac baud FD
Bytes SerialGoodbye();                                          // FE 03 FD
Bytes SerialSaveScanList();                                     // FE 15 FD
Bytes SerialInputRequest(uint8_t command, uint8_t mac);         // FE 06|08 mac FD
// The two with data refuse more than 255 data bytes (the count is one byte): empty then.
Bytes SerialPollOutputRequest(uint8_t mac, const uint8_t* data, size_t size);
Bytes SerialReadAttributeRequest(const AttributePath& path);
Bytes SerialWriteAttributeRequest(const AttributePath& path, const uint8_t* data, size_t size);

// Where the reply to a command starts among the bytes read: the index of the byte after "FE
// command" (the first such pair), or nullopt.
std::optional<size_t> FindSerialReply(const uint8_t* data, size_t size, uint8_t command);

// The device-type byte of a device-type reply (FE 02 type ...) among the bytes read; 0 when none.
uint8_t SerialDeviceTypeOf(const uint8_t* data, size_t size);

// One report of the serial browse stream.
struct SerialReport {
    enum Kind { Node, Empty, End } kind = End;
    int mac = 0;
    uint16_t vendorId = 0;
    uint16_t deviceType = 0;
    uint16_t productCode = 0;
    uint8_t major = 0;
    uint8_t minor = 0;
};

// The bytes of the serial browse as they arrive, cut into reports. A report that has begun is
// kept until its rest arrives; bytes that start no report are skipped up to the next FE.
class SerialReportStream {
public:
    static constexpr size_t kCapacity = 1024;
    // Takes as many bytes as there is room for; returns how many.
    size_t Append(const uint8_t* data, size_t size);
    // The next whole report, or nullopt when more bytes are needed for it.
    std::optional<SerialReport> Next();
    size_t buffered() const { return m_buffer.size(); }

private:
    Bytes m_buffer;
};

}  // namespace quenlo
