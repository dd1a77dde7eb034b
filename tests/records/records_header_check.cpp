// The shared records need nothing but the standard library: this file sees only the records
// library's include path, so a Qt header (or any other library's) in a record header fails here.
#include "records/browse_node_record.h"
#include "records/gateway_settings.h"
#include "records/node_identity.h"
#include "records/profinet_block_table.h"
#include "records/scan_list_records.h"
