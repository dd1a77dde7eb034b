// The DCP and UDP steps of a transfer on the device the user picked in "Select device": an
// unshown CSelectDevice does them, as the transfers expect of it.
#pragma once

#include "halvex/gateway/select_device.h"
#include "halvex/gateway/transfer_session.h"

#include <memory>

class SelectDeviceSteps : public gw::DeviceSteps {
public:
    SelectDeviceSteps();
    ~SelectDeviceSteps() override;

    void AssignTemporaryStationName() override;
    void RestoreStationName() override;
    void RestoreIpParameters() override;
    gw::DeviceModeResult QueryDeviceMode() override;

    // The instance that runs the steps (its query options can be set).
    CSelectDevice& selectDevice() { return *m_select; }

private:
    std::unique_ptr<CSelectDevice> m_select;
};

// The picked gateway as the device selection left it: its address, the addresses an upload keeps,
// and the MAC of the device last picked through Browse.
gw::TransferTarget PickedTransferTarget();
