// Halvex's steps on the device the user picked in "Select device": the temporary station name, its
// restores and the UDP mode query, as the transfers and the device-information dialog run them,
// with Halvex's messages.
#pragma once

#include "gateway/dcp_steps.h"
#include "gateway/device_selection.h"
#include "halvex/gateway_ui/step_host.h"
#include "halvex/transfer/transfer_session.h"

class SelectDeviceSteps : public gw::DeviceSteps {
public:
    explicit SelectDeviceSteps(gw::DeviceSelection& selection);

    bool AssignTemporaryStationName() override;
    bool RestoreStationName() override;
    bool RestoreIpParameters() override;
    // Shows the message of a failed query (61761..61764).
    gw::DeviceModeResult QueryDeviceMode() override;

    gw::StepOptions options;
    gw::QueryOptions queryOptions;

private:
    gw::DeviceSelection& m_selection;
    HalvexStepHost m_host;
};

// The picked gateway as the device selection left it: its address, the addresses an upload keeps,
// and the MAC of the device last picked through Browse.
gw::TransferTarget PickedTransferTarget(const gw::DeviceSelection& selection);
