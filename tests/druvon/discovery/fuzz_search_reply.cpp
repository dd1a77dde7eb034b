// libFuzzer target: a datagram that arrives on the UDP gateway search's socket. Whatever its
// length and bytes, reading it stays inside it, and what is accepted is a whole reply.
#include "druvon/discovery/gateway_search_reply.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto fields = ParseGatewaySearchReply(data, size);
    if (fields) {
        if (size < kSearchReplyMinLength || size > kSearchReplyMaxLength || data[0] != 0x30)
            std::abort();
        std::vector<SearchResultRecord> records(2);
        records[0].ipAddress = records[1].ipAddress = fields->ipAddress;
        records[0].macAddress = records[1].macAddress = fields->macAddress;
        if (!IsNewResult(records, 0) || IsNewResult(records, 1))
            std::abort();
    }
    return 0;
}
