// Druvon's side of the PROFINET discovery texts: the string-table ids of what the DCP steps report,
// the lines below a report that say how its Set requests went, the rules for the device name the
// assignment dialog sends, and Druvon's options of the steps. Plain code (no widget).
#pragma once

#include "druvon/texts.h"
#include "gateway/dcp_steps.h"

#include <QString>

namespace dcpui {

// Texts of Druvon's string table that its discovery dialogs show besides their own.
enum TextId : int {
    kNoFreeAddress = druvon::texts::kNoFreeIpAddress,       // the subnet holds no free address for the assignment
    kBadMaskOrGateway = druvon::texts::kBadMaskOrGateway,    // the mask or the default gateway of the assignment is no address
    kEthernetOutcome = druvon::texts::kEthernetOutcome,     // "Ethernet parameters: %1"
    kNameOutcome = druvon::texts::kNameOutcome,         // "Device name: %1"
    kSetRefused = druvon::texts::kSetRefused,          // "refused by the device (error %1)"
    kSetNotConfirmed = druvon::texts::kSetNotConfirmed,
    kSetNotSent = druvon::texts::kSetNotSent,
};

// The id of a step's message in Druvon's table; 0 for the messages of steps Druvon never runs
// (the IP restore, and the separate IP and name assignments of the other program).
int StepMessageId(gw::StepMessage message);
// The lines below the assignment's report: one per Set request that the device did not confirm,
// saying whether it was refused (with its error), unanswered or not sent; below the message of a
// temporary name, how its Set went. Empty when there is nothing to add.
QString StepMessageDetail(gw::StepMessage message, const gw::SetResult* set, const gw::SetResult* second);

// The device-name rules, in the order the dialog applies them: the id of the first one the name
// breaks, or 0. 65190 empty; 65191 longer than 20 characters; then, from the first character on,
// 65194 for a character other than A-Z, a-z, 0-9 and "-", 65192 when the first character is not a
// lower-case letter, 65193 when the name ends in "-".
int CheckDeviceName(const QString& name);

// Druvon's options of the steps: the base of a temporary name for a device whose own name cannot
// serve ("rqkvtw"), and the waits for a Set response and for the answers to an ARP probe.
gw::StepOptions StepOptions(int setWaitMs = 1000, int arpWaitMs = 1000);

}  // namespace dcpui
