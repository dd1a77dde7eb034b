/*
 * Carries out the Modbus TCP gateway's upload for the online commands. QuenloUpload calls the link
 * library's table and takes over every scan-list entry it returns. WaitingUpload runs another
 * UploadCall inside a plat::ModalWait, and the wait's Cancel calls that upload's AbandonWait.
 */
#include "online_link.h"

#include "druvon/forms/gateway_wait.h"

int QuenloUpload::EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                                tagDeviceNetSlave* slave, const std::string& gatewayIp)
{
    // Zero-initialised so that slots the library leaves unfilled reset to null below.
    tagSCANNODEINFO* raw[kMacSlots] = {};
    const int r = m_calls.EtherNeUpload(raw, deviceNet, modbusTcp, 0, slave, gatewayIp.c_str(), nullptr);
    // Whatever the result, every entry the library handed over is the caller's.
    for (int i = 0; i < kMacSlots; ++i)
        entries[size_t(i)].reset(raw[i]);
    return r;
}

WaitingUpload::WaitingUpload(UploadCall& upload, QWidget* window)
    : m_upload(upload), m_wait(window, GatewayWaitText(), [&upload] { upload.AbandonWait(); })
{
}

int WaitingUpload::EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                                 tagDeviceNetSlave* slave, const std::string& gatewayIp)
{
    // The wrapped upload runs inside the wait, and its result is returned unchanged.
    return m_wait.Call([&] { return m_upload.EtherNeUpload(entries, deviceNet, modbusTcp, slave, gatewayIp); });
}
