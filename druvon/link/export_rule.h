// Which family of the link library's calls talks to the gateway, by the link selection state at
// the moment of the call: the plain (serial) calls off the Ethernet path, the second dialect's
// (names ending in 2) for the Modbus TCP model, the first dialect's (names beginning "EtherNet")
// for every other model on the Ethernet path. The few operations that leave the rule (the scan
// list saved with the first dialect's call on both Ethernet models, Configure closing every
// Ethernet link with the first dialect's call, the serial path reading an I/O length as an
// attribute, one cancel for all) are in link_calls.cpp.
#pragma once

#include "druvon/link/link_selection.h"

enum class LinkFamily { Serial, EtherNet, EtherNet2 };

// The rule itself.
LinkFamily FamilyOf(const LinkSelection& selection);
// Whether the PROFINET gateway gets its station name back after a disconnect that returned
// result: only after the first dialect's call has closed an open link (result 1) to a gateway
// that is not the Modbus TCP model (which Configure closes with that call too).
bool RestoresStationName(const LinkSelection& selection, int result);
// The gateway address a browse on the Ethernet path goes to: the Modbus TCP gateway's for that
// model, the PROFINET gateway's for the others.
const QByteArray& BrowseAddress(const LinkSelection& selection);
