// Which family of the link library's calls talks to the gateway, by the link selection state at
// the moment of the call: the plain (serial) calls off the Ethernet path, the second dialect's
// (names ending in 2) for the Modbus TCP model, the first dialect's (names beginning "EtherNet")
// for every other model on the Ethernet path; with the few operations that leave the rule.
#pragma once

#include "druvon/link/link_selection.h"

enum class LinkFamily { Serial, EtherNet, EtherNet2 };

enum class LinkOperation {
    Browse,
    Disconnect,
    ReadAttribute,
    WriteAttribute,
    ReadIoLength,
    ReadPollInput,
    ReadCosInput,
    WritePollOutput,
    SaveScanList,
    CancelBrowse,
};

// The rule itself.
LinkFamily FamilyOf(const LinkSelection& selection);
// The name of the link call an operation uses (for messages and tests). The exceptions: the scan
// list is saved with the first dialect's call on both Ethernet models, the serial path reads an
// I/O length as an attribute, and one cancel serves all.
const char* ExportName(const LinkSelection& selection, LinkOperation operation);
// Configure closes an Ethernet link with the first dialect's call, whatever the model.
const char* ConfigureDisconnectName(const LinkSelection& selection);
// Whether the PROFINET gateway gets its station name back after a disconnect that returned
// result: only after the first dialect's call has closed an open link (result 1), and not in
// Configure for the Modbus TCP model.
bool RestoresStationName(const LinkSelection& selection, bool configure, int result);
// The gateway address a browse on the Ethernet path goes to: the Modbus TCP gateway's for that
// model, the PROFINET gateway's for the others.
const QByteArray& BrowseAddress(const LinkSelection& selection);
// Download on Apply chooses by the node: the first dialect's download on the Ethernet path unless
// the node's library product code is the Modbus TCP gateway's; the plain-TCP calls otherwise.
bool ApplyUsesFirstDialect(const LinkSelection& selection, int nodeProductCode);
