/*
 * Binds the gateway device steps to the gateway picked in "Select device". Each override passes
 * the shared selection, a HalvexStepHost for messages and the options to the gw function of the
 * same name. PickedTransferTarget copies the selection's strings into the byte arrays a transfer
 * takes.
 */
#include "select_device_steps.h"

#include "halvex/gateway/gateway_texts.h"
#include "platform/ui/prompt.h"

SelectDeviceSteps::SelectDeviceSteps(gw::DeviceSelection& selection)
    : options(gw::HalvexStepOptions()), m_selection(selection)
{
}

bool SelectDeviceSteps::AssignTemporaryStationName()
{
    return gw::AssignTemporaryStationName(m_selection, m_host, options);
}

bool SelectDeviceSteps::RestoreStationName()
{
    return gw::RestoreStationName(m_selection, m_host, options);
}

bool SelectDeviceSteps::RestoreIpParameters()
{
    return gw::RestoreIpParameters(m_selection, m_host, options);
}

gw::DeviceModeResult SelectDeviceSteps::QueryDeviceMode()
{
    const gw::DeviceModeResult r = gw::QueryPickedDevice(m_selection, queryOptions);
    // Only a status other than Ok is shown to the user, and the result goes back in every case so
    // the caller decides how the step ends.
    if (r.status != gw::QueryStatus::Ok)
        plat::MessageBoxId(gw::QueryStatusMessage(r.status));
    return r;
}

gw::TransferTarget PickedTransferTarget(const gw::DeviceSelection& s)
{
    gw::TransferTarget t;
    t.deviceIp = QByteArray::fromStdString(s.deviceIp);
    t.picked = {QByteArray::fromStdString(s.pickedIp), QByteArray::fromStdString(s.pickedMask),
                QByteArray::fromStdString(s.pickedGateway)};
    t.browsedMac = s.browsedMac;
    return t;
}
