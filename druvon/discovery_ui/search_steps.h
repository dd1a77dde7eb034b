// The steps on the PROFINET gateway picked in the DCP search, as the scan dialog, the view's
// commands and the main frame's close run them: a temporary station name before a network browse,
// the gateway's own name back afterwards, and the UDP query of its mode. No window: each step
// takes the program's device selection and link selection and reports through the prompt seam
// with Druvon's messages.
//
// The gateway addressed is the one the link selection holds (profinetGatewayMac on
// profinetGatewayAdapter): the temporary name is built from that gateway's own station name
// (profinetStationName) and sent to that same gateway, whatever another search listed since.
// The restore goes to the gateway of the last temporary naming, with the name it had then.
#pragma once

#include "gateway/dcp_steps.h"
#include "gateway/device_query.h"
#include "gateway/device_selection.h"
#include "druvon/link/link_selection.h"

#include <cstdint>
#include <memory>

// Druvon's host of the gateway steps: each message by its id in Druvon's table, with how its Set
// requests went below it, and the question with OK and Cancel.
class DruvonStepHost : public gw::StepHost {
public:
    void Tell(gw::StepMessage message, const gw::SetResult* set = nullptr, const gw::SetResult* second = nullptr) override;
    bool Ask(gw::StepMessage question) override;
};

// The picked PROFINET gateway as the DCP steps address it: its MAC, adapter and address texts.
// False while none is picked ("Default") or its texts do not name a device.
bool PickedProfinetGateway(const LinkSelection& link, gw::ListedDevice* device);

class SearchSteps {
public:
    SearchSteps(gw::DeviceSelection& selection, LinkSelection& link);

    // Gives the picked gateway a temporary station name (DCP Get, Identify, a pause of 1 s, Set
    // NameOfStation) and remembers its own name for the restore. Messages: 65185 no gateway picked,
    // 65179 its adapter is not this machine's any more, 65183 a request not sent, 65184 the name
    // not sent or refused by the gateway. True when the name went out and was not refused.
    bool AssignTemporaryStationName();
    // Gives the gateway of the last temporary naming the name it had before (Get, Identify, pause,
    // Set NameOfStation), with the same messages. Sends nothing, and returns true, when no
    // temporary name went out (or the user has named that gateway since).
    bool RestoreStationName();
    // Byte 9 of the picked gateway's reply on UDP port 18800 (one request, one reply within the
    // time-out), or 0 when none came or any step failed. No message.
    uint8_t QueryGatewayMode();

    gw::StepOptions options;
    gw::QueryOptions queryOptions;
    // Where the messages go: Druvon's message boxes, unless another host is put here.
    void setHost(gw::StepHost* host) { m_host = host; }

private:
    gw::StepHost& host() { return m_host ? *m_host : m_messageBoxes; }

    gw::DeviceSelection& m_selection;
    LinkSelection& m_link;
    DruvonStepHost m_messageBoxes;
    gw::StepHost* m_host = nullptr;
};
