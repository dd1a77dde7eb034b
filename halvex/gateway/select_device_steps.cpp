/*
 * Adapts a CSelectDevice that is never shown to the transfers' DeviceSteps interface: each step
 * forwards to the operation of the same name. The mode query also reads the status that operation
 * leaves in g_nDeviceQueryStatus. PickedTransferTarget copies the device-selection globals into
 * one transfer target.
 */
#include "select_device_steps.h"

#include "halvex/gateway/device_selection.h"

SelectDeviceSteps::SelectDeviceSteps() : m_select(std::make_unique<CSelectDevice>()) {}

SelectDeviceSteps::~SelectDeviceSteps() = default;

void SelectDeviceSteps::AssignTemporaryStationName()
{
    m_select->AssignTemporaryStationName();
}

void SelectDeviceSteps::RestoreStationName()
{
    m_select->RestoreStationName();
}

void SelectDeviceSteps::RestoreIpParameters()
{
    m_select->RestoreIpParameters();
}

gw::DeviceModeResult SelectDeviceSteps::QueryDeviceMode()
{
    // The query's value and its status come apart: a role byte of 80 is a reply like any other.
    const int value = m_select->QueryDeviceMode();
    gw::DeviceModeResult r;
    r.status = gw::g_nDeviceQueryStatus;
    // Only an Ok status makes the returned value a role byte. After a failure the operation
    // returns 80, and 0 is stored here instead.
    r.canopenRole = r.status == gw::QueryStatus::Ok ? uint8_t(value) : 0;
    return r;
}

gw::TransferTarget PickedTransferTarget()
{
    gw::TransferTarget t;
    t.deviceIp = gw::g_strDeviceIP;
    t.picked = {gw::g_strPickedIp, gw::g_strPickedMask, gw::g_strPickedGateway};
    // The target's array size sets the count, and each entry of g_anBrowsedMac is narrowed to
    // uint8_t.
    for (size_t i = 0; i < t.browsedMac.size(); ++i)
        t.browsedMac[i] = uint8_t(gw::g_anBrowsedMac[i]);
    return t;
}
