// The decisions of a configuration transfer that depend only on data: the checks a configuration
// must pass before a download may begin, what the gateway's firmware level and DeviceNet mode
// allow, and the node-address list through which uploaded commands find their node.
#pragma once

#include "halvex/config/records.h"

#include <QString>

#include <functional>
#include <vector>

namespace gw {

// True for the scanner role; every other role text counts as the adapter role, as the DeviceNet
// block builder treats it.
bool IsScannerRole(const Text& role);

// The first check a configuration fails before a download, in the order they run:
//   1 more than one slave node for the 100-series model (61518; the Download button stays usable)
//   2 the mapped addresses do not fit their PROFINET areas (61519)
//   3 a command's byte count outside 1..128 ("Node-" + its node address + 61521)
//   4 the gateway's own DeviceNet node address is empty (61522)
//   5 a slave node without an address (61523)
// Checks 2 to 5 disable the Download button. Check 0 means every check passed.
struct DownloadCheck {
    int check = 0;
    int messageId = 0;
    // For check 3 the message is composed: the text to show instead of messageId's.
    QString text;
    bool disablesButton = false;
};

// Runs the checks. recalculate rewrites the mapped addresses (check 2) and says whether they fit;
// it runs only when check 1 has passed.
DownloadCheck CheckDownloadConfiguration(const CONFIG& config, int32_t deviceModel,
                                         const std::function<bool()>& recalculate);

// What the gateway's firmware and DeviceNet mode allow a download to do.
enum class ModeDecision {
    Proceed,      // write the configuration
    Refuse,       // the firmware cannot run the adapter role (61769)
    OfferSwitch,  // the gateway runs the other role: offer to switch it (51745)
};
// udpFirmwareMajor: the firmware major number of the UDP information reply; firmwareLevel: byte
// 19 of the device-information reply. Below level 2 the mode is not compared.
ModeDecision DecideDeviceNetMode(int udpFirmwareMajor, int firmwareLevel, bool scannerRole, bool gatewayScannerMode);

// 1-based position of the address in the list; an address not yet listed is appended.
int FindOrAddNodeAddress(std::vector<int>& addresses, int address);

// Largest byte count of one command.
inline constexpr int kMaxCommandBytes = 128;

}  // namespace gw
