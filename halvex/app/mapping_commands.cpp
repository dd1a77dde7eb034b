/*
 * Binds Recalculate Mapped Address and Document Output to the frame. The recalculation runs
 * through a series of checks, and each one can stop it before the document changes. The tree is
 * rebuilt only once the addresses have been recalculated.
 */
#include "command_install.h"

#include "commands.h"
#include "halvex/texts.h"
#include "main_frame.h"
#include "modbus_config_doc.h"
#include "halvex/config/mapping.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/ui/prompt.h"

using halvex::CMainFrame;

void CMainFrame::OnRecalculateMappedAddress()
{
    CModbusConfigView* v = view();
    if (!v)
        return;
    // A non-zero result stops the command.
    if (v->CheckCosOnlyNodes() != 0)
        return;  // its message has been shown
    if (plat::MessageBoxId(halvex::texts::kRecalculateMappingQuestion, plat::Buttons::OkCancel) != plat::IDOK)
        return;
    if (HasUnsetByteCount(v->config())) {
        plat::MessageBoxId(halvex::texts::kRecalculateCommandBytesMissing);  // nothing is changed
        return;
    }
    // The tree is rebuilt whether or not every address was in range, because the document has been
    // recalculated either way.
    if (!document()->RecalculateMappedAddresses())
        plat::MessageBoxId(halvex::texts::kRecalculateMappingOutOfRange);  // the new addresses stay; the message only reports it
    v->RebuildTree();
}

void InstallMappingCommands(CMainFrame& frame)
{
    frame.setCommandHandler(
        cmd::RecalculateMappedAddress, [&frame] { frame.OnRecalculateMappedAddress(); },
        [&frame] { return frame.view() && frame.view()->OnUpdateRecalculate(); });
    // No enabling rule is given, so Document Output is enabled whenever its handler is bound.
    frame.setCommandHandler(cmd::DocumentOutput, [&frame] {
        if (CModbusConfigView* v = frame.view())
            v->OnDocumentOutput();
    });
}
