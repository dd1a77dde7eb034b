// What the online commands ask of the link beside the export rule's calls (druvon/link) and the
// configuration calls (druvon/property_rules/gateway_calls.h): the Modbus TCP gateway's
// configuration upload, and the steps on the picked PROFINET gateway around a browse of its
// network.
#pragma once

#include "druvon/link/link_calls.h"
#include "druvon/model/config_manager.h"
#include "platform/ui/modal_wait.h"
#include "druvon/discovery_ui/search_steps.h"

#include <string>

class UploadCall {
public:
    virtual ~UploadCall() = default;
    // EtherNeUpload: the gateway's settings and scan list over a connection of its own, which stays
    // open: the number of scan-list entries read (0..8), or -1. The entries are the caller's
    // whatever the result.
    virtual int EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                              tagDeviceNetSlave* slave, const std::string& gatewayIp) = 0;
    // The upload, running on a worker while its window waits, stops waiting for the gateway and
    // fails. From the window's thread; nothing when no upload runs.
    virtual void AbandonWait() {}
};

// The upload through the link library's table.
class QuenloUpload : public UploadCall {
public:
    explicit QuenloUpload(const QuenloCalls& calls = LinkedQuenloCalls()) : m_calls(calls) {}
    int EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                      tagDeviceNetSlave* slave, const std::string& gatewayIp) override;
    void AbandonWait() override { m_calls.QuenloAbandonWait(); }

private:
    const QuenloCalls& m_calls;
};

// The upload waited for over a window (plat::ModalWait): it keeps painting, says that it waits,
// and its Cancel gives the upload up, which then fails.
class WaitingUpload : public UploadCall {
public:
    WaitingUpload(UploadCall& upload, QWidget* window);
    int EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                      tagDeviceNetSlave* slave, const std::string& gatewayIp) override;
    void AbandonWait() override { m_wait.Cancel(); }

private:
    UploadCall& m_upload;
    plat::ModalWait m_wait;
};

// The steps on the picked PROFINET gateway: the temporary station name before a browse, its own
// name back afterwards, and the UDP query of its mode. They report their failures to the user
// themselves.
class ProfinetSteps {
public:
    virtual ~ProfinetSteps() = default;
    virtual bool AssignTemporaryStationName() = 0;
    // Sends nothing when no temporary name went out.
    virtual bool RestoreStationName() = 0;
    // Byte 9 of the gateway's UDP reply, or 0.
    virtual uint8_t QueryGatewayMode() = 0;
};

// The program's steps (its DCP search's) behind the online commands.
class SearchStepsOnline : public ProfinetSteps {
public:
    explicit SearchStepsOnline(SearchSteps& steps) : m_steps(steps) {}
    bool AssignTemporaryStationName() override { return m_steps.AssignTemporaryStationName(); }
    bool RestoreStationName() override { return m_steps.RestoreStationName(); }
    uint8_t QueryGatewayMode() override { return m_steps.QueryGatewayMode(); }

private:
    SearchSteps& m_steps;
};
