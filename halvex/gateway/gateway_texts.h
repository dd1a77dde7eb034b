// Halvex's texts for what the gateway exchanges report (the string-table ids of their messages
// and the texts composed from them), and Halvex's rules for the names it gives a gateway.
#pragma once

#include "gateway/dcp_steps.h"
#include "gateway/device_query.h"
#include "gateway/ethernet_param_block.h"
#include "halvex/texts.h"

#include <QString>

namespace gw {

// The string-table id of the message for a failed information query; 0 for Ok.
int QueryStatusMessage(QueryStatus status);

// How a Set that was not confirmed went, for the detail of a message: "not sent", "refused by the
// device (error N)" or "not confirmed by the device"; empty for a confirmed one.
QString SetOutcomeText(const SetResult& result);

// Why the PROFINET modules of an uploaded configuration cannot be taken (modules counted from 1).
QString SlotProblemText(const SlotProblem& problem);

// The station-name rules of the assignment dialog, in their order: the string-table id of the
// first rule the name breaks (61675 empty, 61676 longer than 20, illegalId for a character other
// than A-Z a-z 0-9 "-", 61688 ending in "-"), or 0 for a valid name.
int CheckStationName(const QString& name, int illegalId = halvex::texts::kNameIllegalCharacterOnAssign);

// The string-table id of a gateway step's message (see StepMessage).
int StepMessageId(StepMessage message);
// The lines below a step's message that say how its Set requests went: for the messages about
// one Set request the text of its outcome, for the assignment's report one line per request that
// was not confirmed; empty without a Set result.
QString StepMessageDetail(StepMessage message, const SetResult* set, const SetResult* second);

// Halvex's options of the gateway steps: its base of a temporary station name, and the waits.
StepOptions HalvexStepOptions(int setWaitMs = 1000, int arpWaitMs = 1000);

}  // namespace gw
