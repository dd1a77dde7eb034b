/*
 * Each operation builds a LinkCalls over the given selection and makes one library call on the
 * caller's thread; a close restores the station name only when the rule asks and the hook is set.
 */
#include "gateway_link.h"

void QuenloGatewayLink::CloseLink(const LinkSelection& selection)
{
    restoreAfter(LinkCalls(selection, m_calls).Disconnect());
}

void QuenloGatewayLink::CloseLinkForConfigure(const LinkSelection& selection)
{
    restoreAfter(LinkCalls(selection, m_calls).DisconnectForConfigure());
}

void QuenloGatewayLink::restoreAfter(const LinkCalls::Closed& closed)
{
    if (closed.restoreStationName && restoreStationName)
        restoreStationName();
}

void QuenloGatewayLink::SaveScanList(const LinkSelection& selection)
{
    LinkCalls(selection, m_calls).SaveScanList();
}
