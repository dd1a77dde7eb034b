// libFuzzer target: the UDP information reply reader on any datagram.
#include "gateway/device_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gw::ParseDeviceQueryReply(data, size);
    return 0;
}
