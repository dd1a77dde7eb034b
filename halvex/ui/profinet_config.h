// The PROFINET data-block dialog as Halvex opens it from the Ethernet page's "PROFINET Config"
// row: on the program's one block table and the FIELDBUS byte totals.
#pragma once

class CModbusConfigView;

void RunProfinetConfiguration(CModbusConfigView& view);
