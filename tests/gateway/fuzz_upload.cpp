// libFuzzer target: the upload readers (Ethernet reply, its application to the records, the
// DeviceNet blocks and a node-table page) on any reply bytes.
#include "halvex/gateway/block_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A writable copy, so the first byte can be set to each command in turn and the readers'
    // command check passes; the rest of the input is fuzzed as it came.
    gw::Bytes reply(data, data + size);
    {
        gw::EthernetParamBlock image;
        // The image reader gets the input untouched, its first byte included.
        gw::UnpackEthernetImage(data, size, &image);
    }
    // An empty input has no first byte to overwrite, so only the image reader runs on it.
    if (!reply.empty()) {
        reply[0] = gw::GWCMD_READ_ETHERNET;
        gw::EthernetParamBlock block;
        if (gw::UnpackEthernetReply(reply, &block)) {
            FIELDBUS fb;
            ProfinetBlockTable t;
            // The apply step runs only on a block that the reply reader accepted.
            gw::ApplyEthernetParamBlock(block, {"1.2.3.4", "255.0.0.0", "1.2.3.1"}, &fb, &t);
        }
        reply[0] = gw::GWCMD_READ_NODE_PAGE;
        std::vector<gw::NodeTableEntry> entries;
        if (gw::ReadNodeTablePage(reply, &entries)) {
            for (const auto& e : entries)
                gw::CommandsOfEntry(e);
        }
        for (uint8_t cmd : {gw::GWCMD_READ_SCANNER, gw::GWCMD_READ_ADAPTER}) {
            reply[0] = cmd;
            if (auto b = gw::DeviceNetParamBlock::FromReply(reply, cmd)) {
                ScannerSettings s;
                AdapterSettings a;
                int32_t n = 0;
                gw::ReadScannerBlock(*b, &s, 1, &n);
                gw::ReadAdapterBlock(*b, &a);
                b->ModeSwitch();
            }
        }
    }
    return 0;
}
