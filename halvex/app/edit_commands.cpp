#include "command_install.h"

#include "main_frame.h"

void InstallEditCommands(CMainFrame& frame)
{
    (void)frame;
}
