// The records Druvon and the link library share by pointer (records/), for the library's C++ callers.
#include "records/browse_node_record.h"
