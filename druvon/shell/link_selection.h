// The link selection state: which gateway model heads the network and how it is reached, and
// whether the scan list was saved in the gateway since the last browse. Every command that talks to
// the gateway reads it to pick the right family of link calls. One instance, owned by the
// application and handed to the windows that read it.
#pragma once

#include <QByteArray>

struct LinkSelection {
    int linkMedium = 0;       // 0 serial path, 1 Ethernet path
    int gatewayModel = 0;     // 0 RQ720-LX-TW, 1 RQ720-KV-TW, 2 RQ710-KV-TW, 3 RQ710-LX-TW, 4 RQ720-HB-TE
    int comPortIndex = 0;     // serial port number minus 1
    int masterAddress = 0;    // DeviceNet node address of the scanning gateway
    int baudIndex = 0;        // 0 125k, 1 250k, 2 500k
    int ethBaudIndex = 0;
    QByteArray ethMasterAddressText = "0";
    // The PROFINET gateway picked in the DCP search: the texts of its row ("Default" until one is
    // picked), and the capture adapter on which it answered, where its DCP requests go out.
    QByteArray profinetGatewayIp = "Default";
    QByteArray profinetGatewayMac = "Default";
    QByteArray profinetStationName = "Default";
    QByteArray profinetDefaultGateway = "Default";
    QByteArray profinetSubnetMask = "Default";
    QByteArray profinetGatewayAdapter;
    QByteArray modbusGatewayIp = "Default";
    int isOnline = 0;         // the document's online flag as the property window reads it
    int oneClickSaveDone = 1; // the scan list was saved in the gateway since the last browse

    static constexpr int kModbusTcpModel = 4;
};

// What the shell asks of the gateway link. The link library joins the program with the online
// commands; until then no link is ever open, and each call returns at once, as the library itself
// does when no link is open.
class GatewayLink {
public:
    virtual ~GatewayLink() = default;
    // Closes the link by the rule of the selection state (serial, first or second Ethernet
    // dialect) and, after a first-dialect link was closed, gives the PROFINET gateway back its
    // station name. configureRule: Configure's form, which closes every Ethernet link with the
    // first-dialect call and restores no station name for the Modbus TCP model.
    virtual void CloseLink(const LinkSelection& selection, bool configureRule) {}
    // Saves the scan list in the gateway (One-Click Save, Configure's offer).
    virtual void SaveScanList(const LinkSelection& selection) {}
};
