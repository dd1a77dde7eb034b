#include "profibus_record.h"

bool InitialiseProfibusRecord(tagPROFIBUS& record)
{
    if (record.nInitialised != 0)
        return false;
    record.nInitialised = 1;
    record.strInputBytes = "0";
    record.strOutputBytes = "0";
    record.blocks.Reset();
    record.blocks.bHasBlocks = 0;
    record.blocks.nEditInputBlock = 0;
    record.blocks.nEditOutputBlock = 0;
    return true;
}
