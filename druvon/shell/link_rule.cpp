/*
 * Picks the link library call that closes a browse link, and the one that saves the scan list,
 * from the selection state. Wraps both for the shell's GatewayLink hooks.
 */
#include "link_rule.h"

int CloseBrowseLink(OnlineLink& link, ProfinetSteps& steps, const LinkSelection& selection)
{
    switch (FamilyOf(selection)) {
    case LinkFamily::Serial: return link.NetDisconnect();
    case LinkFamily::EtherNet2: return link.EtherNetDisconnect2();
    case LinkFamily::EtherNet: break;
    }
    const int closed = link.EtherNetDisconnect();
    // The station name is restored only when the goodbye returned 1. Any other status is returned
    // as it stands and the gateway's name is left alone.
    if (closed == 1)
        steps.RestoreStationName();
    return closed;
}

int SaveScanListInGateway(OnlineLink& link, const LinkSelection& selection)
{
    // A linkMedium of 1 takes the Ethernet call. Any other value takes the serial one.
    return selection.linkMedium == 1 ? link.EtherNetSaveScanList() : link.SaveScanList();
}

void BrowseLinkCloser::CloseLink(const LinkSelection& selection)
{
    // The goodbye's status is dropped, because the hook returns nothing.
    CloseBrowseLink(m_link, m_steps, selection);
}

void BrowseLinkCloser::SaveScanList(const LinkSelection& selection)
{
    SaveScanListInGateway(m_link, selection);
}
