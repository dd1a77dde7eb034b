// The shell reads the link selection state and closes the link through the shell link; both
// live with the rule that picks the link library's calls.
#pragma once

#include "druvon/link/shell_link.h"
#include "druvon/link/link_selection.h"
