#include "export_rule.h"

#include "quenlo/api/quenlo_records.h"

namespace {

// The three names of an operation, by family.
struct Names {
    const char* serial;
    const char* first;
    const char* second;
};

Names namesOf(LinkOperation operation)
{
    switch (operation) {
    case LinkOperation::Browse: return {"NetBrowse", "EtherNetBrowse", "EtherNetBrowse2"};
    case LinkOperation::Disconnect: return {"NetDisconnect", "EtherNetDisconnect", "EtherNetDisconnect2"};
    case LinkOperation::ReadAttribute: return {"ReadParam", "EtherNetReadParam", "EtherNetReadParam2"};
    case LinkOperation::WriteAttribute: return {"WriteParam", "EtherNetWriteParam", "EtherNetWriteParam2"};
    case LinkOperation::ReadIoLength: return {"ReadParam", "EtherNetReadLen", "EtherNetReadLen2"};
    case LinkOperation::ReadPollInput: return {"GetPollInput", "EtherNetGetPollInput", "EtherNetGetPollInput2"};
    case LinkOperation::ReadCosInput: return {"GetCosInput", "EtherNetGetCosInput", "EtherNetGetCosInput2"};
    case LinkOperation::WritePollOutput: return {"SetPollOutput", "EtherNetSetPollOutput", "EtherNetSetPollOutput2"};
    case LinkOperation::SaveScanList: return {"SaveScanList", "EtherNetSaveScanList", "EtherNetSaveScanList"};
    case LinkOperation::CancelBrowse: return {"CancelNetBrowse", "CancelNetBrowse", "CancelNetBrowse"};
    }
    return {"", "", ""};
}

}  // namespace

LinkFamily FamilyOf(const LinkSelection& s)
{
    if (s.linkMedium != 1)
        return LinkFamily::Serial;
    return s.gatewayModel == LinkSelection::kModbusTcpModel ? LinkFamily::EtherNet2 : LinkFamily::EtherNet;
}

const char* ExportName(const LinkSelection& s, LinkOperation operation)
{
    const Names n = namesOf(operation);
    switch (FamilyOf(s)) {
    case LinkFamily::Serial: return n.serial;
    case LinkFamily::EtherNet: return n.first;
    case LinkFamily::EtherNet2: return n.second;
    }
    return n.serial;
}

const char* ConfigureDisconnectName(const LinkSelection& s)
{
    return s.linkMedium == 1 ? "EtherNetDisconnect" : "NetDisconnect";
}

bool RestoresStationName(const LinkSelection& s, bool configure, int result)
{
    if (result != 1 || s.linkMedium != 1)
        return false;
    if (configure)
        return s.gatewayModel != LinkSelection::kModbusTcpModel;
    return FamilyOf(s) == LinkFamily::EtherNet;
}

const QByteArray& BrowseAddress(const LinkSelection& s)
{
    return FamilyOf(s) == LinkFamily::EtherNet2 ? s.modbusGatewayIp : s.profinetGatewayIp;
}

bool ApplyUsesFirstDialect(const LinkSelection& s, int nodeProductCode)
{
    using M = MakerDeviceNetIdentity;
    return s.linkMedium == 1 && nodeProductCode != M::kModbusTcpProductCode
        && nodeProductCode != M::kModbusTcpSecondProductCode;
}
