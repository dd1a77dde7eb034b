/*
 * Pure data checks for a transfer: the first failing download check, the mode decision from
 * firmware and role, and the 1-based address list through which uploaded commands find their node.
 */
#include "transfer_rules.h"

#include "halvex/config/chg_file.h"
#include "halvex/texts.h"
#include "platform/core/texts.h"

#include <algorithm>

namespace gw {

bool IsScannerRole(const Text& role)
{
    return role == kRoleScanner;
}

DownloadCheck CheckDownloadConfiguration(const CONFIG& c, int32_t deviceModel,
                                         const std::function<bool()>& recalculate)
{
    // The clamped counts bound only the loops; check 1 reads the raw nodeCount.
    const int nodes = std::clamp<int>(c.nodeCount, 0, CONFIG::kMaxNodes);
    const int commands = std::clamp<int>(c.commandCount, 0, CONFIG::kMaxCommands);
    if (deviceModel == 1 && c.nodeCount > 1)
        return {1, halvex::texts::kDownloadOneSlaveNodeOnly, {}, false};
    // An empty recalculate skips check 2.
    if (recalculate && !recalculate())
        return {2, halvex::texts::kDownloadMappingOutOfRange, {}, true};
    for (int j = 0; j < commands; ++j) {
        const INSTRUCTION& cmd = c.commands[size_t(j)];
        const int count = plat::NumberOfText(cmd.byteCount);
        if (count < 1 || count > kMaxCommandBytes) {
            const QString text = plat::Text(halvex::texts::kDownloadNodePrefix) + plat::FromRaw(cmd.nodeAddress) + plat::Text(halvex::texts::kDownloadCommandBytesEmpty);
            return {3, halvex::texts::kDownloadCommandBytesEmpty, text, true};
        }
    }
    if (c.scanner.nodeAddress.isEmpty())
        return {4, halvex::texts::kDownloadGatewayAddressEmpty, {}, true};
    for (int k = 0; k < nodes; ++k) {
        const Text& a = c.nodes[size_t(k)].address;
        // An address of "-1" counts as empty.
        if (a.isEmpty() || a == "-1")
            return {5, halvex::texts::kDownloadNodeAddressEmpty, {}, true};
    }
    return {};
}

ModeDecision DecideDeviceNetMode(int udpFirmwareMajor, int firmwareLevel, bool scannerRole, bool gatewayScannerMode)
{
    // Refused only when both firmware numbers are below 2 and the adapter role is asked for.
    if (udpFirmwareMajor < 2 && firmwareLevel < 2 && !scannerRole)
        return ModeDecision::Refuse;
    if (firmwareLevel < 2)
        return ModeDecision::Proceed;
    // From level 2 on, a role that differs from the gateway's mode offers a switch.
    return scannerRole == gatewayScannerMode ? ModeDecision::Proceed : ModeDecision::OfferSwitch;
}

int FindOrAddNodeAddress(std::vector<int>& addresses, int address)
{
    const auto it = std::find(addresses.begin(), addresses.end(), address);
    if (it != addresses.end())
        return int(it - addresses.begin()) + 1;
    addresses.push_back(address);
    return int(addresses.size());
}

}  // namespace gw
