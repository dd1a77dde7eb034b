// The export rule where the commands leave the link a browse opened: which goodbye closes it, and
// where the gateway saves its scan list. After a first-dialect link was closed, the PROFINET
// gateway gets back the station name it had before the browse.
#pragma once

#include "druvon/properties/gateway_calls.h"
#include "link_selection.h"
#include "online_link.h"
#include "search_steps.h"

// Closes the browse link with the goodbye of the selection's family: NetDisconnect on the serial
// path, EtherNetDisconnect2 for the Modbus TCP model, else EtherNetDisconnect, which, when it
// closed a link, is followed by the restore of the gateway's station name. Returns the goodbye's
// status.
int CloseBrowseLink(OnlineLink& link, ProfinetSteps& steps, const LinkSelection& selection);

// The gateway saves its scan list: SaveScanList on the serial path, EtherNetSaveScanList on the
// Ethernet path (both models).
int SaveScanListInGateway(OnlineLink& link, const LinkSelection& selection);

// The shell's link hooks (frame close, a new network, One-Click Save, Configure) over the link.
class BrowseLinkCloser : public GatewayLink {
public:
    BrowseLinkCloser(OnlineLink& link, ProfinetSteps& steps) : m_link(link), m_steps(steps) {}
    // Every command closes by the same rule, Configure too: a Modbus TCP link with its own
    // dialect's goodbye.
    void CloseLink(const LinkSelection& selection) override;
    void SaveScanList(const LinkSelection& selection) override;

private:
    OnlineLink& m_link;
    ProfinetSteps& m_steps;
};

// The program's steps on the picked PROFINET gateway (its DCP search's) behind the online commands.
class SearchStepsOnline : public ProfinetSteps {
public:
    explicit SearchStepsOnline(SearchSteps& steps) : m_steps(steps) {}
    bool AssignTemporaryStationName() override { return m_steps.AssignTemporaryStationName(); }
    bool RestoreStationName() override { return m_steps.RestoreStationName(); }
    uint8_t QueryGatewayMode() override { return m_steps.QueryGatewayMode(); }

private:
    SearchSteps& m_steps;
};
