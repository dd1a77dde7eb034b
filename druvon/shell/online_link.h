// The calls into the gateway link library that the online commands make besides those of the
// property window (druvon/properties/gateway_calls.h): the browse starts and their cancel, the
// goodbyes that close a browse link, the scan-list save and the configuration upload. One virtual
// per export, with the export's name and status codes; the program gives the real library
// (quenlo_link.h), tests give a scripted stand-in.
#pragma once

#include "druvon/model/config_manager.h"
#include "quenlo/api/quenlo.h"

#include <string>

class OnlineLink {
public:
    virtual ~OnlineLink() = default;

    // Browse starts: 0 started (the sink's members are then called on this thread until done, a
    // cancel or a close), else the export's failure code. model: the link selection's model index.
    virtual int NetBrowse(const QuenloBrowseSink& sink, int comIndex, int scannerMac, int baudIndex, int model) = 0;
    virtual int EtherNetBrowse(const QuenloBrowseSink& sink, const std::string& gatewayIp, int scannerMac,
                               int baudIndex, int model) = 0;
    virtual int EtherNetBrowse2(const QuenloBrowseSink& sink, const std::string& gatewayIp, int scannerMac,
                                int baudIndex, int model) = 0;
    // No sink member is called after it returns.
    virtual int CancelNetBrowse() = 0;

    // Goodbye and close of the browse link: serial (0), first dialect and second dialect (1 when a
    // link was open and is closed now, 0 when none was open, 20 when the goodbye could not go out).
    virtual int NetDisconnect() = 0;
    virtual int EtherNetDisconnect() = 0;
    virtual int EtherNetDisconnect2() = 0;

    // The gateway saves its scan list: on the serial line, on the TCP link.
    virtual int SaveScanList() = 0;
    virtual int EtherNetSaveScanList() = 0;

    // The Modbus TCP gateway's settings and scan list over a connection of its own, which stays
    // open: the number of scan-list entries read (0..8), or -1. The entries are the caller's
    // whatever the result.
    virtual int EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                              tagDeviceNetSlave* slave, const std::string& gatewayIp) = 0;
};

// The steps on the picked PROFINET gateway around a browse of its network: the temporary station
// name before it, its own name back afterwards, and the UDP query of its mode. They report their
// failures to the user themselves.
class ProfinetSteps {
public:
    virtual ~ProfinetSteps() = default;
    virtual bool AssignTemporaryStationName() = 0;
    // Sends nothing when no temporary name went out.
    virtual bool RestoreStationName() = 0;
    // Byte 9 of the gateway's UDP reply, or 0.
    virtual uint8_t QueryGatewayMode() = 0;
};
