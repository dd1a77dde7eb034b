#include "profinet_config.h"

#include "blocks/tree_drag.h"
#include "halvex/config/document_state.h"
#include "modbus_config_view.h"
#include "platform/prompt.h"
#include "platform/texts.h"

#include <algorithm>

std::vector<MappedCommand> MappedCommandsOf(const CONFIG& config)
{
    std::vector<MappedCommand> out;
    const int n = std::clamp(config.commandCount, 0, CONFIG::kMaxCommands);
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const INSTRUCTION& c = config.commands[size_t(i)];
        out.push_back({c.type, c.mappingAddress, c.byteCount});
    }
    return out;
}

void RunProfinetConfiguration(CModbusConfigView& view)
{
    LoadHalvexTexts();
    FIELDBUS& fieldbus = view.fieldbus();
    const ProfinetBlockBinding binding{&g_ProfinetBlocks, &fieldbus.inputBytes, &fieldbus.outputBytes};

    BlockDialogHooks hooks;
    hooks.refreshHost = [&view] {
        view.RebuildTree();
        view.repaint();
    };
    // Closing the program must not lose what the dialogs changed without asking.
    hooks.tableChanged = [] { g_bDocModified = true; };
    hooks.mappedCommands = [&view] { return MappedCommandsOf(view.config()); };

    {
        tree_drag dialog(HalvexBlockFlavour(g_nConfigVariant), binding, std::move(hooks));
        plat::ExecDialog(dialog);
    }

    g_nInputAreaLimit = plat::NumberOfText(fieldbus.inputBytes);
    g_nOutputAreaLimit = plat::NumberOfText(fieldbus.outputBytes);
    view.RebuildTree();
}
