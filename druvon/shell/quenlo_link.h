// The gateway link library itself behind the program's link calls: each virtual calls the export
// of its name in libquenlo.so. One object, owned by the application, serves the online commands,
// the scan dialog and the property window.
#pragma once

#include "druvon/properties/gateway_calls.h"
#include "online_link.h"

class QuenloLink : public GatewayCalls, public OnlineLink {
public:
    // The library asks the remote reset's questions through the prompt seam.
    QuenloLink();
    ~QuenloLink() override;

    // ---- GatewayCalls ----
    int EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagPROFIBUS* profinet, int count) override;
    int EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp, int count,
                       tagDeviceNetSlave* slave) override;
    int ViewModeModbus(tagDeviceNet* deviceNet, tagDeviceNetSlave* slave) override;
    int ViewModeModbus2() override;
    int SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) override;
    int SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave) override;
    int RemoteReset() override;
    int EtherNetConnect2(const std::string& ip) override;
    int Disconnect() override;
    int WriteParam(LinkFamily family, const AttributePath& path, const std::vector<uint8_t>& data,
                   std::vector<uint8_t>* reply) override;

    // ---- OnlineLink ----
    int NetBrowse(const QuenloBrowseSink& sink, int comIndex, int scannerMac, int baudIndex, int model) override;
    int EtherNetBrowse(const QuenloBrowseSink& sink, const std::string& gatewayIp, int scannerMac, int baudIndex,
                       int model) override;
    int EtherNetBrowse2(const QuenloBrowseSink& sink, const std::string& gatewayIp, int scannerMac, int baudIndex,
                        int model) override;
    int CancelNetBrowse() override;
    int NetDisconnect() override;
    int EtherNetDisconnect() override;
    int EtherNetDisconnect2() override;  // both interfaces
    int SaveScanList() override;
    int EtherNetSaveScanList() override;
    int EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                      tagDeviceNetSlave* slave, const std::string& gatewayIp) override;
};
