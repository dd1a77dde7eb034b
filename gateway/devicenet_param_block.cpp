/*
 * Builds and reads the 11-byte DeviceNet block. blockOf lays down the command, the length 08, the
 * eight field bytes and, through UpdateSum, the sum at byte 10; fieldsOf reads bytes 2 to 9 back.
 * The scanner() and adapter() accessors map those bytes onto their structures in declaration
 * order. FromReply copies a reply into a block, and ModeSwitch rewrites a read block into the
 * write block of the other role.
 */
#include "devicenet_param_block.h"

#include <algorithm>

namespace gw {
namespace {

// Bytes 2-9, in the order of both forms.
std::array<uint8_t, 8> fieldsOf(const DeviceNetParamBlock& b)
{
    std::array<uint8_t, 8> f{};
    std::copy(b.bytes.begin() + 2, b.bytes.begin() + 10, f.begin());
    return f;
}

DeviceNetParamBlock blockOf(uint8_t command, const std::array<uint8_t, 8>& fields)
{
    DeviceNetParamBlock b;
    b.bytes[0] = command;
    b.bytes[1] = 0x08;
    std::copy(fields.begin(), fields.end(), b.bytes.begin() + 2);
    b.UpdateSum();
    return b;
}

}  // namespace

void DeviceNetParamBlock::UpdateSum()
{
    // The sum covers bytes 0 to 9, so any change to those bytes must be followed by this call;
    // blockOf and ModeSwitch both make it.
    bytes[10] = Sum8(bytes.data(), 10);
}

DeviceNetParamBlock DeviceNetParamBlock::Scanner(const ScannerParams& p)
{
    // The order inside the braces is the wire order of bytes 2 to 9, so reordering it changes the
    // frame.
    return blockOf(GWCMD_WRITE_SCANNER, {p.baudRate, p.scanPeriod, p.explicitTimeout, p.inputTimeoutClear,
                                         p.nodeAddress, p.mode, p.nodeCount, p.commandResend});
}

DeviceNetParamBlock DeviceNetParamBlock::Adapter(const AdapterParams& p)
{
    return blockOf(GWCMD_WRITE_ADAPTER, {p.baudRate, p.address, p.inputBytes, p.outputBytes, p.byteSwap, p.mode,
                                         p.clearHold, p.reserved});
}

ScannerParams DeviceNetParamBlock::scanner() const
{
    const auto f = fieldsOf(*this);
    // The braced order must match the field order of ScannerParams, f[5] being the mode byte at
    // byte 7.
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

AdapterParams DeviceNetParamBlock::adapter() const
{
    const auto f = fieldsOf(*this);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

std::optional<DeviceNetParamBlock> DeviceNetParamBlock::FromReply(const Bytes& reply, uint8_t expectedCommand)
{
    // Bytes 0 to 9 are what is read; how the gateway sizes and sums its reply is its own affair.
    if (reply.size() < kSize - 1 || reply[0] != expectedCommand)
        return std::nullopt;
    DeviceNetParamBlock b;
    std::copy(reply.begin(), reply.begin() + (kSize - 1), b.bytes.begin());
    // A 10-byte reply gets 0 as its sum. The copied sum is never recomputed, so the block keeps
    // the gateway's byte.
    b.bytes[kSize - 1] = reply.size() >= kSize ? reply[kSize - 1] : 0;
    return b;
}

std::optional<DeviceNetParamBlock> DeviceNetParamBlock::ModeSwitch() const
{
    DeviceNetParamBlock b = *this;
    if (bytes[0] == GWCMD_READ_SCANNER) {
        b.bytes[0] = GWCMD_WRITE_SCANNER;
        // Byte 7 is the mode byte: a scanner read becomes a scanner-form write that asks for the
        // adapter role.
        b.bytes[7] = kModeAdapter;
    } else if (bytes[0] == GWCMD_READ_ADAPTER) {
        b.bytes[0] = GWCMD_WRITE_ADAPTER;
        b.bytes[7] = kModeScanner;
    } else {
        return std::nullopt;
    }
    b.bytes[1] = 0x08;  // the frame written has eight payload bytes, whatever the reply said
    b.UpdateSum();
    return b;
}

}  // namespace gw
