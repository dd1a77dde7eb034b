#include "online_link.h"

#include "quenlo/api/quenlo.h"

int QuenloUpload::EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                                tagDeviceNetSlave* slave, const std::string& gatewayIp)
{
    tagSCANNODEINFO* raw[kMacSlots] = {};
    const int r = ::EtherNeUpload(raw, deviceNet, modbusTcp, 0, slave, gatewayIp.c_str(), nullptr);
    // Whatever the result, every entry the library handed over is the caller's.
    for (int i = 0; i < kMacSlots; ++i)
        entries[size_t(i)].reset(raw[i]);
    return r;
}
