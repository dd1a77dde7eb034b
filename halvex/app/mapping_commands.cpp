#include "command_install.h"

#include "main_frame.h"

void InstallMappingCommands(CMainFrame& frame)
{
    (void)frame;
}
