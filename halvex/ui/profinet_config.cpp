#include "profinet_config.h"

#include "modbus_config_view.h"

void RunProfinetConfiguration(CModbusConfigView& view)
{
    (void)view;
}
