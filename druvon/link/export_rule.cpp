/*
 * Turns a selection's link medium and gateway model, plus a close's result where asked, into a
 * call family and its consequences.
 */
#include "export_rule.h"

LinkFamily FamilyOf(const LinkSelection& s)
{
    if (s.linkMedium != 1)
        return LinkFamily::Serial;
    return s.gatewayModel == LinkSelection::kModbusTcpModel ? LinkFamily::EtherNet2 : LinkFamily::EtherNet;
}

bool RestoresStationName(const LinkSelection& s, int result)
{
    return result == 1 && s.linkMedium == 1 && s.gatewayModel != LinkSelection::kModbusTcpModel;
}

const QByteArray& BrowseAddress(const LinkSelection& s)
{
    return FamilyOf(s) == LinkFamily::EtherNet2 ? s.modbusGatewayIp : s.profinetGatewayIp;
}
