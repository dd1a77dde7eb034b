// Upload Configuration and Download Configuration: the device selection in its return mode, then
// the transfer dialog on the picked gateway.
#include "command_install.h"

#include "commands.h"
#include "main_frame.h"
#include "halvex/gateway/ethernet_transfer_dialogs.h"
#include "halvex/gateway/select_device.h"
#include "halvex/gateway/select_device_steps.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/prompt.h"

namespace {

// A transfer's pauses let timers and sockets run: a command must not start a second one meanwhile.
bool g_bTransferCommandRunning = false;

class TransferCommandGuard {
public:
    TransferCommandGuard() : m_entered(!g_bTransferCommandRunning) { g_bTransferCommandRunning = true; }
    ~TransferCommandGuard()
    {
        if (m_entered)
            g_bTransferCommandRunning = false;
    }
    bool entered() const { return m_entered; }

private:
    bool m_entered;
};

// The gateway picked in the device selection, or false when the selection was cancelled.
bool PickGateway()
{
    CSelectDevice selection;
    selection.m_bReturnMode = true;
    return plat::ExecDialog(selection) == QDialog::Accepted;
}

gw::TransferOptions WithModelCode(gw::TransferOptions options)
{
    options.modelCode100 = gw::GatewayIdentity::Load().modelCode100;
    return options;
}

}  // namespace

void CMainFrame::OnUploadConfiguration()
{
    TransferCommandGuard guard;
    CModbusConfigView* v = view();
    if (!guard.entered() || !v || !PickGateway())
        return;
    CEthernetUpload dialog(v, std::make_unique<SelectDeviceSteps>(), PickedTransferTarget(),
                           WithModelCode(gw::ConfigurationUpload::uploadOptions()));
    plat::ExecDialog(dialog);
}

void CMainFrame::OnDownloadConfiguration()
{
    TransferCommandGuard guard;
    CModbusConfigView* v = view();
    if (!guard.entered() || !v)
        return;
    if (v->CheckCosOnlyNodes() != 0)
        return;  // its message has been shown
    if (!PickGateway())
        return;
    CEthernetDownload dialog(v, std::make_unique<SelectDeviceSteps>(), PickedTransferTarget(),
                             WithModelCode(gw::TransferOptions{}));
    plat::ExecDialog(dialog);
}

void InstallTransferCommands(CMainFrame& frame)
{
    frame.setCommandHandler(cmd::UploadConfiguration, [&frame] { frame.OnUploadConfiguration(); });
    frame.setCommandHandler(cmd::DownloadConfiguration, [&frame] { frame.OnDownloadConfiguration(); });
}
