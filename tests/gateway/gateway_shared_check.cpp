// A shared library that takes in the gateway library, as libquenlo.so does: it builds only when
// the gateway library and what it links are position independent.
#include "gateway/dcp_frames.h"
#include "gateway/device_query.h"
#include "gateway/gateway_link.h"

extern "C" __attribute__((visibility("default"))) int GatewaySharedCheck()
{
    gw::GatewayLink link;
    const auto query = gw::BuildQuery(gw::GWCMD_DEVICE_TYPE);
    const auto request = dcp::BuildIdentifyAll(dcp::kIdentifyMulticast, {});
    return int(query.size() + request.size()) + (link.IsConnected() ? 1 : 0)
        + (gw::QueryDeviceInfo("0.0.0.0.0") ? 1 : 0);
}
