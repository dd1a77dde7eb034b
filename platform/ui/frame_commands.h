// The command ids the application framework keeps for its own menu items, tool bar buttons and
// accelerators; both programs' menus use them as they stand.
#pragma once

namespace cmd {
enum : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrintSetup = 57606,
    FilePrint = 57607,
    FilePrintDirect = 57608,
    FilePrintPreview = 57609,
    FileMru1 = 57616,  // the recent files, 57616..57619
    AppAbout = 57664,
    AppExit = 57665,
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    NextPane = 57680,
    PrevPane = 57681,
    ViewToolBar = 59392,
    ViewStatusBar = 59393,
};
}  // namespace cmd
