/*
 * Turns step messages into message boxes by their string-table id. Tell adds the Set results as
 * detail, and Ask is true only when OK is pressed.
 */
#include "step_host.h"

#include "halvex/gateway/gateway_texts.h"
#include "platform/ui/prompt.h"

void HalvexStepHost::Tell(gw::StepMessage message, const gw::SetResult* set, const gw::SetResult* second)
{
    plat::MessageBoxId(gw::StepMessageId(message), plat::Buttons::Ok, plat::Icon::None,
                       gw::StepMessageDetail(message, set, second));
}

bool HalvexStepHost::Ask(gw::StepMessage question)
{
    return plat::MessageBoxId(gw::StepMessageId(question), plat::Buttons::OkCancel) == plat::IDOK;
}
