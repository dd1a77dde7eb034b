// The DeviceNet side of a gateway's configuration on the wire: the 11-byte DeviceNetParamBlock in
// its scanner form (read 17, write 1B) and adapter form (read 19, write 1C), its fields as typed
// structures in both directions, and the rewrite that switches the gateway's DeviceNet role.
// What a program keeps in its records is mapped to and from these fields by the program itself.
#pragma once

#include "gateway/gateway_frame.h"

#include <array>
#include <optional>

namespace gw {

inline constexpr uint8_t kModeScanner = 'M';
inline constexpr uint8_t kModeAdapter = 'S';
// Slave nodes a scanner block may report.
inline constexpr int kMaxScannerNodes = 63;

// Bytes 2-9 of the scanner form.
struct ScannerParams {
    uint8_t baudRate = 0;           // 2: 0 125K, 1 250K, 2 500K
    uint8_t scanPeriod = 0;         // 3: I/O scan period
    uint8_t explicitTimeout = 0;    // 4: explicit packet timeout
    uint8_t inputTimeoutClear = 0;  // 5: network input timeout clear time
    uint8_t nodeAddress = 0;        // 6: the gateway's own node address
    uint8_t mode = kModeScanner;    // 7: mode byte
    uint8_t nodeCount = 0;          // 8: slave nodes in the node table
    uint8_t commandResend = 0;      // 9: command resends, 0 for input hold
    bool operator==(const ScannerParams&) const = default;
};

// Bytes 2-9 of the adapter form.
struct AdapterParams {
    uint8_t baudRate = 0;         // 2: 1 500K, 2 250K, 3 125K
    uint8_t address = 0;          // 3: DeviceNet address
    uint8_t inputBytes = 0;       // 4
    uint8_t outputBytes = 0;      // 5
    uint8_t byteSwap = 0;         // 6: 0 none, 1 two-byte, 2 four-byte
    uint8_t mode = kModeAdapter;  // 7: mode byte
    uint8_t clearHold = 0;        // 8: 1 clear, 0 hold
    uint8_t reserved = 0;         // 9
    bool operator==(const AdapterParams&) const = default;
};

struct DeviceNetParamBlock {
    static constexpr size_t kSize = 11;
    std::array<uint8_t, kSize> bytes{};

    uint8_t command() const { return bytes[0]; }
    Bytes frame() const { return Bytes(bytes.begin(), bytes.end()); }

    // The write forms (1B, 1C): command, length 08, the fields, the sum.
    static DeviceNetParamBlock Scanner(const ScannerParams& params);
    static DeviceNetParamBlock Adapter(const AdapterParams& params);
    // The fields of either form, whatever its command.
    ScannerParams scanner() const;
    AdapterParams adapter() const;

    // A reply taken as a block: the expected command and bytes 0 to 9 at least; neither its length
    // byte nor its sum is judged.
    static std::optional<DeviceNetParamBlock> FromReply(const Bytes& reply, uint8_t expectedCommand);

    // The block that switches the role: a scanner block read with 17 goes back as 1B with mode
    // byte 'S', an adapter block read with 19 as 1C with 'M'; only the command, the mode byte and
    // the sum change (and the length byte reads 08, the frame's own). An empty result for a block
    // of another command.
    std::optional<DeviceNetParamBlock> ModeSwitch() const;

    void UpdateSum();
};

}  // namespace gw
