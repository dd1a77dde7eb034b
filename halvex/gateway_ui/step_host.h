// Halvex's host of the gateway steps: each message by its string-table id, with the outcome of its
// Set requests below it, and the question, through the prompt seam.
#pragma once

#include "gateway/dcp_steps.h"

class HalvexStepHost : public gw::StepHost {
public:
    void Tell(gw::StepMessage message, const gw::SetResult* set = nullptr, const gw::SetResult* second = nullptr) override;
    bool Ask(gw::StepMessage question) override;
};
