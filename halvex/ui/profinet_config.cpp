/*
 * Opens the PROFINET data-block dialog on the document's block table and byte totals, and hands
 * the base-address check the configuration's commands. While the dialog runs, its hooks call back
 * into the document. Once it closes, the area limits are worked out again and every view is
 * redrawn.
 */
#include "profinet_config.h"

#include "blocks_ui/tree_drag.h"
#include "halvex/config/config_document.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <algorithm>

std::vector<MappedCommand> MappedCommandsOf(const CONFIG& config)
{
    std::vector<MappedCommand> out;
    // Only the first commandsInUse() entries are copied, each as its type, mapping address and
    // byte count.
    const int n = config.commandsInUse();
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const INSTRUCTION& c = config.commands[size_t(i)];
        out.push_back({c.type, c.mappingAddress, c.byteCount});
    }
    return out;
}

void RunProfinetConfiguration(ConfigDocument& doc)
{
    LoadHalvexTexts();
    FIELDBUS& fieldbus = doc.fieldbus();
    // The binding holds pointers into the document, not copies of the table and totals.
    const ProfinetBlockBinding binding{&doc.ProfinetBlocks(), &fieldbus.inputBytes, &fieldbus.outputBytes};

    BlockDialogHooks hooks;
    hooks.refreshHost = [&doc] { doc.UpdateAllViews(); };
    // Closing the program must not lose what the dialogs changed without asking.
    hooks.tableChanged = [&doc] { doc.SetModifiedFlag(); };
    hooks.mappedCommands = [&doc] { return MappedCommandsOf(doc.config()); };

    {
        // The block scope destroys the dialog before the limits and views are updated below.
        tree_drag dialog(HalvexBlockFlavour(plat::ProgramTexts(), doc.configVariant()), binding, std::move(hooks));
        plat::ExecDialog(dialog);
    }

    doc.UpdateAreaLimits();
    doc.UpdateAllViews();
}
