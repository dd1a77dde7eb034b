/*
 * Runs the PROFINET gateway steps on the gateway that the link selection holds. DruvonStepHost
 * turns each step message into a message box, looked up by its id. PickedProfinetGateway turns the
 * link selection's texts into a ListedDevice. SearchSteps hands that device, the device selection
 * and its options to the gw step functions, and sends their messages to the host set with setHost,
 * or to its own message boxes.
 */
#include "search_steps.h"

#include "druvon/discovery/dcp_texts.h"
#include "platform/ui/prompt.h"

void DruvonStepHost::Tell(gw::StepMessage message, const gw::SetResult* set, const gw::SetResult* second)
{
    const int id = dcpui::StepMessageId(message);
    // An id of 0 means the message has no entry in the table, so nothing is shown.
    if (id != 0)
        plat::MessageBoxId(id, plat::Buttons::Ok, plat::Icon::None, dcpui::StepMessageDetail(message, set, second));
}

bool DruvonStepHost::Ask(gw::StepMessage question)
{
    return plat::MessageBoxId(dcpui::StepMessageId(question), plat::Buttons::OkCancel) == plat::IDOK;
}

bool PickedProfinetGateway(const LinkSelection& link, gw::ListedDevice* device)
{
    gw::ListedDevice d;
    // Both an adapter and a parseable MAC are needed; on false, *device is left as it was.
    if (link.profinetGatewayAdapter.isEmpty() || !plat::ParseMac(link.profinetGatewayMac.toStdString(), &d.mac))
        return false;
    d.adapter = link.profinetGatewayAdapter.toStdString();
    d.ip = link.profinetGatewayIp.toStdString();
    d.mask = link.profinetSubnetMask.toStdString();
    d.gateway = link.profinetDefaultGateway.toStdString();
    *device = d;
    return true;
}

SearchSteps::SearchSteps(gw::DeviceSelection& selection, LinkSelection& link)
    : options(dcpui::StepOptions()), m_selection(selection), m_link(link)
{
    // One request with a 1000 ms receive time-out, so a silent gateway costs about one second.
    queryOptions.tries = 1;
    queryOptions.receiveTimeoutMs = 1000;
}

bool SearchSteps::AssignTemporaryStationName()
{
    gw::ListedDevice gateway;
    if (!PickedProfinetGateway(m_link, &gateway)) {
        host().Tell(gw::StepMessage::NoDeviceSelected);
        return false;
    }
    return gw::AssignTemporaryStationName(m_selection, host(), gateway, m_link.profinetStationName.toStdString(), options);
}

bool SearchSteps::RestoreStationName()
{
    return gw::RestoreStationName(m_selection, host(), options);
}

uint8_t SearchSteps::QueryGatewayMode()
{
    const gw::DeviceModeResult r = gw::QueryDeviceMode(m_link.profinetGatewayIp.toStdString(), queryOptions);
    // The selection takes the query result whatever its status; only an Ok reply yields the role
    // byte, and anything else gives 0.
    m_selection.TakeQuery(r);
    return r.status == gw::QueryStatus::Ok ? r.canopenRole : 0;
}
