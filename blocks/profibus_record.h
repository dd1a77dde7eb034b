// Where Druvon binds the data-block dialog: the PROFINET record of a gateway node. Only the fields
// the dialog and the node's PROFINET property page touch are here, in the order they stand in the
// node's record: the initialised mark, the two byte totals, then the block table.
#pragma once

#include "profinet_block_table.h"

#include <QByteArray>

#include <cstdint>

struct tagPROFIBUS {
    // The record's first 32-bit integer: 0 until the property page has initialised the record
    // (the page's default IP settings follow it in the full record).
    int32_t nInitialised = 0;
    QByteArray strInputBytes;   // input byte total, decimal text
    QByteArray strOutputBytes;  // output byte total, decimal text
    ProfinetBlockTable blocks;  // edited in place by the dialogs
};

// What the property page does the first time it is shown for a node: a record not yet
// initialised gets the mark 1, totals "0" and an empty block table (no blocks, no has-blocks
// flag, both edit indexes 0). Returns true when it initialised the record; an initialised record
// is left as it is.
bool InitialiseProfibusRecord(tagPROFIBUS& record);

// The dialogs' view of the record.
inline ProfinetBlockBinding BindingOf(tagPROFIBUS& record)
{
    return {&record.blocks, &record.strInputBytes, &record.strOutputBytes};
}
