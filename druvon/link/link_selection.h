// The link selection state: which gateway model heads the network and how it is reached, the
// gateways picked by the searches, and whether the scan list was saved in the gateway since the
// last browse. One instance, owned by the application and handed to the windows that read it;
// every call to the gateway link picks its family of link calls from it (export_rule.h).
#pragma once

#include <QByteArray>

// Gateway models by their index in the selection.
enum GatewayModel : int {
    kModelRq720Lx = 0,  // PROFIBUS-DP, 200 series
    kModelRq720Kv = 1,  // PROFINET, 200 series
    kModelRq710Kv = 2,  // PROFINET, 100 series
    kModelRq710Lx = 3,  // PROFIBUS-DP, 100 series
    kModelRq720Hb = 4,  // Modbus TCP
};

struct LinkSelection {
    int linkMedium = 0;       // 0 serial path, 1 Ethernet path
    int gatewayModel = 0;     // GatewayModel
    int comPortIndex = 0;     // serial port number minus 1
    int masterAddress = 0;    // DeviceNet node address of the scanning gateway, 0..63
    int baudIndex = 0;        // 0 125k, 1 250k, 2 500k
    int ethBaudIndex = 0;     // the baud index last confirmed for the Ethernet path
    QByteArray ethMasterAddressText = "0";  // the node address text last confirmed for it
    // The PROFINET gateway picked in the DCP search: the texts of its row ("Default" until one is
    // picked), and the capture adapter on which it answered, where its DCP requests go out.
    QByteArray profinetGatewayIp = "Default";
    QByteArray profinetGatewayMac = "Default";
    QByteArray profinetStationName = "Default";
    QByteArray profinetDefaultGateway = "Default";
    QByteArray profinetSubnetMask = "Default";
    QByteArray profinetGatewayAdapter;  // the capture adapter on which it answered
    // The Modbus TCP gateway picked in the UDP search.
    QByteArray modbusSerialNumber = "Default";
    QByteArray modbusDeviceName = "Default";
    QByteArray modbusGatewayIp = "Default";
    QByteArray modbusGatewayMac = "Default";
    QByteArray modbusFirmwareVersion = "Default";
    int isOnline = 0;          // the document's online flag as the property window reads it
    int oneClickSaveDone = 1;  // the scan list was saved in the gateway since the last browse

    static constexpr int kModbusTcpModel = kModelRq720Hb;
    // The text of a gateway address that no search has set.
    static constexpr const char* kNotPicked = "Default";
};
