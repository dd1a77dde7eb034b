// libFuzzer target: the DCP Identify and Set response readers on any captured bytes.
#include "gateway/dcp_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dcp::IdentifyResponse r;
    if (dcp::ReadIdentifyResponse(data, size, &r)) {
        dcp::AcceptedByHalvex(r, gw::GatewayIdentity{});
        dcp::AcceptedByDruvon(r, gw::GatewayIdentity{});
    }
    dcp::SetResponse s;
    dcp::ReadSetResponse(data, size, &s);
    return 0;
}
