// What comes back to the configuration transfer and the mode queries: status replies, the mode
// and settings replies, the scanner settings and node-table pages of an upload, and the
// gateway's Ethernet parameter image inside its browse report.
#include "quenlo/link/browse_report.h"
#include "quenlo/link/config_frames.h"

using namespace quenlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes reply(data, data + size);
    for (uint8_t cmd : {uint8_t(0x28), uint8_t(0x34), uint8_t(0x33), uint8_t(0x24)}) {
        ReadStatusReply(reply, cmd);
        ReadModeReply(reply, cmd);
    }
    ReadModeRole(reply);
    ReadUploadedScanner(reply);
    // A page read as the upload reads it: entries while they lie inside the reply.
    for (size_t at = 5; at + 14 <= reply.size() && at < 5 + 14 * 8; at += 14) {
        tagSCANNODEINFO e;
        FillUploadedEntry(&e, reply.data() + at);
    }
    BrowseNodeRecord r;
    if (ParseGatewayImage(&r, data, size)) {
        const ProfinetBlockTable& t = r.profinet.blocks;
        if (t.nInputBlockCount > ProfinetBlockTable::kEntries || t.nOutputBlockCount > ProfinetBlockTable::kEntries)
            __builtin_trap();
    }
    return 0;
}
