#include "gateway_link.h"

void QuenloGatewayLink::CloseLink(const LinkSelection& selection)
{
    const LinkCalls::Closed closed = LinkCalls(selection, m_calls).Disconnect();
    if (closed.restoreStationName && restoreStationName)
        restoreStationName();
}

void QuenloGatewayLink::SaveScanList(const LinkSelection& selection)
{
    LinkCalls(selection, m_calls).SaveScanList();
}
