// Halvex's texts for what the gateway exchanges report: the string-table ids of their messages.
#pragma once

#include "gateway/device_query.h"

namespace gw {

// The string-table id of the message for a failed information query; 0 for Ok.
int QueryStatusMessage(QueryStatus status);

}  // namespace gw
