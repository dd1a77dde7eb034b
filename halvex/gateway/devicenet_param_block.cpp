/*
 * Builds and parses the 11-byte DeviceNet parameter block. The scanner and adapter builders pack
 * settings texts into bytes 2 to 9, put the command in byte 0, 08 in byte 1 and the mode byte in
 * byte 7, then call UpdateSum to fill byte 10. FromReply accepts a reply only when its size,
 * command, length byte and frame sum all match. The Read methods turn the bytes back into settings
 * texts. ModeSwitch rewrites a read block as a write block that carries the other role's mode
 * byte.
 */
#include "devicenet_param_block.h"

#include "platform/texts.h"

namespace gw {
namespace {

// Only the low 8 bits survive the cast, so a text of "300" is stored as 44 (300 - 256).
uint8_t low(const QByteArray& text) { return uint8_t(plat::NumberOfText(text)); }

QByteArray dec(int v) { return QByteArray::number(v); }

}  // namespace

void DeviceNetParamBlock::UpdateSum()
{
    // Byte 10 is the Sum8 of bytes 0 to 9, so every builder or edit must call this after its last
    // byte change.
    bytes[10] = Sum8(bytes.data(), 10);
}

DeviceNetParamBlock DeviceNetParamBlock::BuildScanner(const ScannerSettings& s, int nodeCount)
{
    DeviceNetParamBlock b;
    b.bytes[0] = GWCMD_WRITE_SCANNER;
    b.bytes[1] = 0x08;
    // Any text other than 125K or 250K, an empty one included, is encoded as 2.
    b.bytes[2] = s.baudRate == "125K" ? 0 : s.baudRate == "250K" ? 1 : 2;
    b.bytes[3] = low(s.scanPeriod);
    b.bytes[4] = low(s.explicitTimeout);
    b.bytes[5] = low(s.inputTimeoutClear);
    b.bytes[6] = low(s.nodeAddress);
    b.bytes[7] = kModeScanner;
    b.bytes[8] = uint8_t(nodeCount);
    // Hold stores 0 in byte 9 and drops the resend count. ReadScanner reads a 0 back as Hold, so a
    // Clear with a resend of "0" also reads back as Hold.
    b.bytes[9] = s.clearHold == "Hold" ? 0 : low(s.commandResend);
    b.UpdateSum();
    return b;
}

DeviceNetParamBlock DeviceNetParamBlock::BuildAdapter(const AdapterSettings& a)
{
    DeviceNetParamBlock b;
    b.bytes[0] = GWCMD_WRITE_ADAPTER;
    b.bytes[1] = 0x08;
    // The adapter codes differ from the scanner's: 500K is 1, 250K is 2 and any other text is 3.
    b.bytes[2] = a.baudRate == "500K" ? 1 : a.baudRate == "250K" ? 2 : 3;
    b.bytes[3] = low(a.address);
    b.bytes[4] = low(a.inputBytes);
    b.bytes[5] = low(a.outputBytes);
    b.bytes[6] = a.byteSwap == "Two-byte swap" ? 1 : a.byteSwap == "Four-byte swap" ? 2 : 0;
    b.bytes[7] = kModeAdapter;
    b.bytes[8] = a.clearHold == "Clear" ? 1 : 0;
    b.bytes[9] = 0;
    b.UpdateSum();
    return b;
}

DeviceNetParamBlock DeviceNetParamBlock::BuildForConfig(const CONFIG& c)
{
    // Any role text other than the scanner's, an empty one included, gives the adapter form.
    if (c.role == kRoleScanner)
        return BuildScanner(c.scanner, c.nodeCount);
    return BuildAdapter(c.adapter);
}

std::optional<DeviceNetParamBlock> DeviceNetParamBlock::FromReply(const Bytes& reply, uint8_t expectedCommand)
{
    if (reply.size() != kSize || reply[0] != expectedCommand || reply[1] != 0x08
        || !FrameIsWhole(reply, FrameForm::Short, SumRule::AllBytes))
        return std::nullopt;
    DeviceNetParamBlock b;
    // The size was already checked to equal kSize, so the copy fills the array exactly.
    std::copy(reply.begin(), reply.end(), b.bytes.begin());
    return b;
}

std::optional<DeviceNetParamBlock> DeviceNetParamBlock::ModeSwitch() const
{
    DeviceNetParamBlock b = *this;
    if (bytes[0] == GWCMD_READ_SCANNER) {
        b.bytes[0] = GWCMD_WRITE_SCANNER;
        b.bytes[7] = kModeAdapter;
    } else if (bytes[0] == GWCMD_READ_ADAPTER) {
        b.bytes[0] = GWCMD_WRITE_ADAPTER;
        b.bytes[7] = kModeScanner;
    } else {
        return std::nullopt;
    }
    b.UpdateSum();
    return b;
}

DeviceNetParamBlock::ReadResult DeviceNetParamBlock::ReadScanner(ScannerSettings* s, int deviceModel,
                                                                 int32_t* nodeCount) const
{
    // Any code above 1 reads as 500K, matching the builder's encoding of every text other than
    // 125K and 250K.
    s->baudRate = bytes[2] == 0 ? "125K" : bytes[2] == 1 ? "250K" : "500K";
    s->scanPeriod = dec(bytes[3]);
    s->explicitTimeout = dec(bytes[4]);
    s->inputTimeoutClear = dec(bytes[5]);
    s->nodeAddress = dec(bytes[6]);
    // On this refusal *nodeCount is left as it was, while the settings above are already
    // overwritten.
    if (bytes[8] > kMaxScannerNodes)
        return ReadResult::NodeCountTooLarge;
    *nodeCount = (deviceModel == 1 && bytes[8] > 1) ? 1 : bytes[8];
    if (bytes[9] == 0) {
        s->clearHold = "Hold";
        s->commandResend = "0";
    } else {
        s->clearHold = "Clear";
        s->commandResend = dec(bytes[9]);
    }
    return ReadResult::Ok;
}

DeviceNetParamBlock::ReadResult DeviceNetParamBlock::ReadAdapter(AdapterSettings* a) const
{
    a->baudRate = bytes[2] == 1 ? "500K" : bytes[2] == 2 ? "250K" : "125K";
    a->inputBytes = dec(bytes[4]);
    a->outputBytes = dec(bytes[5]);
    a->address = dec(bytes[3]);
    // A refused block still leaves a text such as "70" in a->address, while byteSwap and clearHold
    // keep their earlier values.
    if (bytes[3] > 63)
        return ReadResult::AddressTooLarge;
    a->byteSwap = bytes[6] == 0 ? "No swap" : bytes[6] == 1 ? "Two-byte swap" : "Four-byte swap";
    a->clearHold = bytes[8] == 0 ? "Hold" : "Clear";
    return ReadResult::Ok;
}

}  // namespace gw
