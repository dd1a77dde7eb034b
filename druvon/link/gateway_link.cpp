#include "gateway_link.h"

void QuenloGatewayLink::CloseLink(const LinkSelection& selection, bool configureRule)
{
    const LinkCalls calls(selection, m_calls);
    const LinkCalls::Closed closed = configureRule ? calls.DisconnectForConfigure() : calls.Disconnect();
    if (closed.restoreStationName && restoreStationName)
        restoreStationName();
}

void QuenloGatewayLink::SaveScanList(const LinkSelection& selection)
{
    LinkCalls(selection, m_calls).SaveScanList();
}
