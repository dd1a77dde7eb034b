#include "command_install.h"

#include "main_frame.h"

void InstallGatewayCommands(CMainFrame& frame)
{
    (void)frame;
}
