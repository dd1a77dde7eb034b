// The shell reads the link selection state and closes the link through the gateway link; both
// live with the rule that picks the link library's calls.
#pragma once

#include "druvon/link/gateway_link.h"
#include "druvon/link/link_selection.h"
