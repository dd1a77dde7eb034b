// The DeviceNet side of a configuration on the wire: the 11-byte DeviceNetParamBlock in its
// scanner form (read 17, write 1B) and adapter form (read 19, write 1C), built from and read into
// the settings of CONFIG, and the rewrite that switches the gateway's DeviceNet role.
#pragma once

#include "halvex/config/records.h"
#include "halvex/gateway/gateway_frame.h"

#include <array>
#include <optional>

namespace gw {

inline constexpr char kRoleScanner[] = "DeviceNet Scanner";
inline constexpr char kRoleAdapter[] = "DeviceNet Adapter";
inline constexpr uint8_t kModeScanner = 'M';
inline constexpr uint8_t kModeAdapter = 'S';
// Slave nodes a scanner block may report.
inline constexpr int kMaxScannerNodes = 63;

struct DeviceNetParamBlock {
    static constexpr size_t kSize = 11;
    std::array<uint8_t, kSize> bytes{};

    uint8_t command() const { return bytes[0]; }
    uint8_t modeByte() const { return bytes[7]; }
    Bytes frame() const { return Bytes(bytes.begin(), bytes.end()); }

    // Writer forms: numbers from the settings' texts, low byte; byte 10 the sum.
    static DeviceNetParamBlock BuildScanner(const ScannerSettings& s, int nodeCount);
    static DeviceNetParamBlock BuildAdapter(const AdapterSettings& a);
    // The form of the configuration's role: scanner for "DeviceNet Scanner", adapter otherwise.
    static DeviceNetParamBlock BuildForConfig(const CONFIG& config);

    // A reply taken as a block: exactly 11 bytes, the expected command, length 08 and a right sum.
    static std::optional<DeviceNetParamBlock> FromReply(const Bytes& reply, uint8_t expectedCommand);

    // The block that switches the role: a scanner block read with 17 goes back as 1B with mode
    // byte 'S', an adapter block read with 19 as 1C with 'M'; only the command, the mode byte and
    // the sum change. An empty result for a block of another command.
    std::optional<DeviceNetParamBlock> ModeSwitch() const;

    enum class ReadResult { Ok, NodeCountTooLarge, AddressTooLarge };
    // Reader forms. The scanner reader writes baud rate, timings and node address first, then
    // refuses a node count above 63; with the 100-series model flag a count above 1 is taken as 1.
    ReadResult ReadScanner(ScannerSettings* s, int deviceModel, int32_t* nodeCount) const;
    // The adapter reader writes baud rate, byte counts and address first, then refuses an
    // address above 63.
    ReadResult ReadAdapter(AdapterSettings* a) const;

    void UpdateSum();
};

}  // namespace gw
