#include "command_install.h"

#include "commands.h"
#include "main_frame.h"
#include "modbus_config_doc.h"
#include "halvex/gateway_ui/select_device.h"
#include "halvex/gateway_ui/set_ip_name.h"
#include "platform/ui/prompt.h"

using halvex::CMainFrame;
using halvex::CSetIPName;

// ---- Assign Ethernet parameters and View device information ----

void CMainFrame::OnAssignEthernet()
{
    CSetIPName dialog(m_doc, m_selection);
    plat::ExecDialog(dialog);
}

void CMainFrame::OnViewDeviceInfo()
{
    // The selection opens the device information itself; its result is of no further use here.
    CSelectDevice dialog(m_selection);
    dialog.m_bReturnMode = true;
    dialog.m_bViewInfoMode = true;
    plat::ExecDialog(dialog);
}

namespace {

void InstallDeviceAssignmentCommands(CMainFrame& frame)
{
    frame.setCommandHandler(cmd::AssignEthernet, [&frame] { frame.OnAssignEthernet(); });
    frame.setCommandHandler(cmd::ViewDeviceInfo, [&frame] { frame.OnViewDeviceInfo(); });
}

}  // namespace

void InstallGatewayCommands(CMainFrame& frame)
{
    InstallDeviceAssignmentCommands(frame);
    InstallTransferCommands(frame);
}
