// Command ids of Druvon's menus, tool bar, accelerators and context menus (with the framework's
// own, which platform/ui/frame_commands.h holds).
#pragma once

#include "platform/ui/frame_commands.h"

namespace cmd {
enum : int {
    // The frame's.
    ViewWorkspace = 32771,
    ViewOutput = 32772,
    EdsWizard = 32786,
    FindDevice = 32788,
    FindNext = 32807,
    ExpandAll = 32805,
    ContractAll = 32806,
    AddToDiagram = 32808,
    LogOutDevice = 32817,
    ChangeDeviceIcon = 32818,
    DeviceAddedToTest = 32804,
    OneClickSave = 32823,
    HelpContent = 32820,

    // The view's.
    Refresh = 32796,
    NodeProperty = 32784,
    PropertyTool = 32800,
    DeviceNetProperty = 32779,
    Network = 32782,
    Disconnect = 32811,
    UploadModbus = 32834,
    UploadNode = 32780,
    Download = 32781,
    DownloadNetwork = 32778,
    SendExplicitMessage = 32810,
    Configure = 32825,

    // The document's.
    EditDelete = 32793,
    SelectAll = 32795,
    ByTime = 32815,
    ByAddress = 32816,
    RegisterAgain = 32783,
};
}  // namespace cmd
