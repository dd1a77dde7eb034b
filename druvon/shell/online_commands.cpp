/*
 * Runs the online sequences with the program's windows and link. Each public command goes through
 * Run, which refuses to start while another command runs. Run wraps the application's gateway
 * calls and upload in waits over the main frame, then passes an OnlineContext whose host is this
 * object. The sequence then calls back the private OnlineHost members for the dialogs, the save,
 * redraws, output messages and Halvex.
 */
#include "online_commands.h"

#include "access_path_dlg.h"
#include "druvon/document/tesvik_doc.h"
#include "druvon/forms/gateway_wait.h"
#include "druvon/discovery_ui/search_modbus_gateway.h"
#include "main_frame.h"
#include "node_unmatch_dlg.h"
#include "platform/core/pause.h"
#include "platform/ui/prompt.h"
#include "scan_dlg.h"
#include "tesvik_app.h"

DruvonOnlineCommands::DruvonOnlineCommands(CTesvikApp& app, CTesvikView& view) : m_app(app), m_view(view) {}

void DruvonOnlineCommands::Run(void (*command)(OnlineContext&))
{
    // The guard sets m_running while this command runs; a command started meanwhile finds it set
    // and returns at once.
    const plat::ReentryGuard guard(m_running);
    if (!guard.entered())
        return;
    // The upload and the configuration calls wait for the gateway over the main window, which
    // keeps painting; Cancel gives a call up as if the gateway had not answered.
    WaitingGatewayCalls calls(m_app.gatewayCalls(), m_app.mainFrame());
    WaitingUpload upload(m_app.uploadCall(), m_app.mainFrame());
    // The context refers to waits that exist only for this call, so a sequence must not keep it
    // after returning.
    OnlineContext c{m_view.document(), m_app.linkSelection(), calls, upload, m_app.shellLink(), *this};
    command(c);
}

void DruvonOnlineCommands::Network()
{
    Run(&NetworkCommand);
}

void DruvonOnlineCommands::Disconnect()
{
    Run(&DisconnectCommand);
}

void DruvonOnlineCommands::Upload()
{
    Run(&UploadCommand);
}

void DruvonOnlineCommands::Download()
{
    Run(&DownloadCommand);
}

bool DruvonOnlineCommands::GatewayCondition() const
{
    return ModbusGatewaySelected(m_view.document());
}

void DruvonOnlineCommands::ResolveNodeMismatch(CConfigNode& node)
{
    const LinkSelection& s = m_app.linkSelection();
    // The link is built from the selection's Ethernet baud index and master address text as they
    // stand when the dialog opens.
    CNodeUnmatch dialog(m_view.document(), m_app.library(), {s.ethBaudIndex, s.ethMasterAddressText.toStdString()},
                        m_app.mainFrame());
    dialog.m_pNode = &node;
    plat::ExecDialog(dialog);
}

bool DruvonOnlineCommands::SaveDocument()
{
    return m_view.OnFileSave();
}

bool DruvonOnlineCommands::RunPathDialog(int& pathRadio, int& interfaceRow)
{
    CNetPathSel dialog(m_app.linkSelection(), m_app.accessPathDialogs(), m_app.mainFrame());
    dialog.m_nPathRadio = pathRadio;
    dialog.m_nInterfaceRow = interfaceRow;
    // The caller's path and interface row change only when the dialog ends with OK.
    if (plat::ExecDialog(dialog) != plat::IDOK)
        return false;
    pathRadio = dialog.m_nPathRadio;
    interfaceRow = dialog.m_nInterfaceRow;
    return true;
}

ScanSession::State DruvonOnlineCommands::RunScanDialog()
{
    CScanningNetWork dialog(m_view.document(), m_app.linkSelection(), m_app.quenloCalls(), m_app.profinetSteps(),
                            m_app.mainFrame());
    plat::ExecDialog(dialog);
    return dialog.outcome();
}

bool DruvonOnlineCommands::RunModbusSearch()
{
    const auto& search = m_app.accessPathDialogs().modbusSearch;
    // Without an installed search function, the search counts as failed.
    return search && search(m_app.mainFrame(), false);
}

void DruvonOnlineCommands::Redraw()
{
    m_view.Redraw();
}

void DruvonOnlineCommands::PostOutput(int kind, const QString& text)
{
    m_app.PostOutputMessage({kind, text});
}

void DruvonOnlineCommands::RunHalvex()
{
    m_view.RunHalvex();
}
