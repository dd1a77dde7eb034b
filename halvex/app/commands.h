// Command ids of Halvex's menus, tool bar and context menu (with the framework's own, which
// platform/ui/frame_commands.h holds).
#pragma once

#include "platform/ui/frame_commands.h"

namespace cmd {
enum : int {
    AddNode = 32771,
    DeleteNode = 32772,
    IncreaseMapping = 32773,
    DeleteMapping = 32774,
    AssignEthernet = 32775,
    UploadConfiguration = 32776,
    DownloadConfiguration = 32777,
    RecalculateMappedAddress = 32779,
    DocumentOutput = 32780,
    AddNodeContext = 32781,
    DeleteNodeContext = 32782,
    IncreaseMappingContext = 32783,
    DeleteMappingContext = 32784,
    HelpContent = 32786,
    Monitor = 32787,
    CopyNode = 32788,
    PasteNode = 32789,
    ViewDeviceInfo = 32791,
};
}  // namespace cmd
