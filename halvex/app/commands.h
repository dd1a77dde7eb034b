// Command ids of Halvex's menus, tool bar and context menu.
#pragma once

namespace cmd {
enum : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrint = 57607,
    AppExit = 57665,
    AppAbout = 57664,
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
