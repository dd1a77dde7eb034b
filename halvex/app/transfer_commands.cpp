// Upload Configuration and Download Configuration: the device selection in its return mode, then
// the transfer dialog on the picked gateway.
#include "command_install.h"

#include "commands.h"
#include "main_frame.h"
#include "modbus_config_doc.h"
#include "halvex/transfer_ui/ethernet_transfer_dialogs.h"
#include "halvex/gateway_ui/select_device.h"
#include "halvex/gateway_ui/select_device_steps.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/core/pause.h"
#include "platform/ui/prompt.h"

using halvex::CMainFrame;

namespace {

// The gateway picked in the device selection, or false when the selection was cancelled.
bool PickGateway(gw::DeviceSelection& selection)
{
    CSelectDevice dialog(selection);
    dialog.m_bReturnMode = true;
    return plat::ExecDialog(dialog) == QDialog::Accepted;
}

gw::TransferOptions WithModelCode(gw::TransferOptions options)
{
    options.modelCode100 = gw::GatewayIdentity::Load().modelCode100;
    return options;
}

}  // namespace

void CMainFrame::OnUploadConfiguration()
{
    const plat::ReentryGuard guard(m_bTransferCommandRunning);
    CModbusConfigView* v = view();
    if (!guard.entered() || !v || !PickGateway(m_selection))
        return;
    CEthernetUpload dialog(*m_doc, std::make_unique<SelectDeviceSteps>(m_selection), PickedTransferTarget(m_selection),
                           WithModelCode(gw::ConfigurationUpload::uploadOptions()));
    plat::ExecDialog(dialog);
}

void CMainFrame::OnDownloadConfiguration()
{
    const plat::ReentryGuard guard(m_bTransferCommandRunning);
    CModbusConfigView* v = view();
    if (!guard.entered() || !v)
        return;
    if (v->CheckCosOnlyNodes() != 0)
        return;  // its message has been shown
    if (!PickGateway(m_selection))
        return;
    CEthernetDownload dialog(*m_doc, std::make_unique<SelectDeviceSteps>(m_selection), PickedTransferTarget(m_selection),
                             WithModelCode(gw::TransferOptions{}));
    plat::ExecDialog(dialog);
}

void InstallTransferCommands(CMainFrame& frame)
{
    frame.setCommandHandler(cmd::UploadConfiguration, [&frame] { frame.OnUploadConfiguration(); });
    frame.setCommandHandler(cmd::DownloadConfiguration, [&frame] { frame.OnDownloadConfiguration(); });
}
