/*
 * Forwards each link call to the library export of the same name, mostly argument for argument.
 * The constructor registers a handler that turns the library's questions into message boxes, and
 * the destructor removes it. WriteParam adds a buffer and chooses the export by link family, and
 * EtherNeUpload hands the entries the library returns to owning slots. Browse, cancel and
 * disconnect calls pass 1 as their first argument, and the scan-list saves pass 0.
 */
#include "quenlo_link.h"

#include "platform/prompt.h"

namespace {

// The library's questions (the remote reset's) as the program's message boxes.
int AskThroughPrompt(void*, const char* text, int buttons)
{
    // Any buttons value other than OK/Cancel gets a lone OK box with an information icon. Only an
    // OK answer maps to QUENLO_ANSWER_OK, so any other result counts as cancel.
    const bool withCancel = buttons == QUENLO_PROMPT_OK_CANCEL;
    const int answer = plat::MessageBox(QString::fromLatin1(text), withCancel ? plat::Buttons::OkCancel : plat::Buttons::Ok,
                                        withCancel ? plat::Icon::Question : plat::Icon::Information);
    return answer == plat::IDOK ? QUENLO_ANSWER_OK : QUENLO_ANSWER_CANCEL;
}

}  // namespace

QuenloLink::QuenloLink()
{
    QuenloSetPromptHandler(&AskThroughPrompt, nullptr);
}

QuenloLink::~QuenloLink()
{
    QuenloSetPromptHandler(nullptr, nullptr);
}

int QuenloLink::EtherNetApply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagPROFIBUS* profinet, int count)
{
    return ::EtherNetApply(entries, deviceNet, profinet, count);
}

int QuenloLink::EtherNet2Apply(tagSCANNODEINFO** entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp, int count,
                               tagDeviceNetSlave* slave)
{
    return ::EtherNet2Apply(entries, deviceNet, modbusTcp, count, slave);
}

int QuenloLink::ViewModeModbus(tagDeviceNet* deviceNet, tagDeviceNetSlave* slave)
{
    return ::ViewModeModbus(deviceNet, slave);
}

int QuenloLink::ViewModeModbus2()
{
    return ::ViewModeModbus2();
}

int QuenloLink::SendEthernetSlavePack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    return ::SendEthernetSlavePack(modbusTcp, slave);
}

int QuenloLink::SendEthernetMasterPack(tagModbusTCP* modbusTcp, tagDeviceNetSlave* slave)
{
    return ::SendEthernetMasterPack(modbusTcp, slave);
}

int QuenloLink::RemoteReset()
{
    return ::RemoteReset();
}

int QuenloLink::EtherNetConnect2(const std::string& ip)
{
    return ::EtherNetConnect2(ip.c_str());
}

int QuenloLink::Disconnect()
{
    return ::Disconnect();
}

int QuenloLink::WriteParam(LinkFamily family, const AttributePath& path, const std::vector<uint8_t>& data,
                           std::vector<uint8_t>* reply)
{
    // The reply's data are at most 255 bytes (one length byte).
    std::vector<uint8_t> buffer(std::max<size_t>(data.size(), 255));
    // The buffer holds at least 255 bytes and is larger only when the data is; with 4 data bytes
    // it is 255 bytes long, the first 4 holding the data and the rest zero.
    std::copy(data.begin(), data.end(), buffer.begin());
    // The value carries the buffer's size, the written data's size and the buffer, and the reply's
    // length is read back from value.length.
    _DNetVal value{int(buffer.size()), int(data.size()), buffer.data()};
    const _DNetPath p{path.macId, path.classId, path.instance, path.attribute};
    // A family outside the three cases leaves r at -1 and calls nothing.
    int r = -1;
    switch (family) {
    case LinkFamily::Serial: r = ::WriteParam(p, &value); break;
    case LinkFamily::EtherNet: r = ::EtherNetWriteParam(p, &value); break;
    case LinkFamily::EtherNet2: r = ::EtherNetWriteParam2(p, &value); break;
    }
    // The reply is copied only on result 0, with its length clamped to the buffer: a length of 300
    // from a 255-byte buffer copies 255, and a negative length copies nothing.
    if (r == 0 && reply != nullptr)
        reply->assign(buffer.begin(), buffer.begin() + std::clamp(value.length, 0, int(buffer.size())));
    return r;
}

int QuenloLink::NetBrowse(const QuenloBrowseSink& sink, int comIndex, int scannerMac, int baudIndex, int model)
{
    // The same first argument, 1, goes to every browse, cancel and disconnect export in this file.
    return ::NetBrowse(1, &sink, comIndex, scannerMac, baudIndex, model);
}

int QuenloLink::EtherNetBrowse(const QuenloBrowseSink& sink, const std::string& gatewayIp, int scannerMac,
                               int baudIndex, int model)
{
    return ::EtherNetBrowse(1, &sink, gatewayIp.c_str(), scannerMac, baudIndex, model);
}

int QuenloLink::EtherNetBrowse2(const QuenloBrowseSink& sink, const std::string& gatewayIp, int scannerMac,
                                int baudIndex, int model)
{
    return ::EtherNetBrowse2(1, &sink, gatewayIp.c_str(), scannerMac, baudIndex, model);
}

int QuenloLink::CancelNetBrowse()
{
    return ::CancelNetBrowse(1);
}

int QuenloLink::NetDisconnect()
{
    return ::NetDisconnect(1);
}

int QuenloLink::EtherNetDisconnect()
{
    return ::EtherNetDisconnect(1);
}

int QuenloLink::EtherNetDisconnect2()
{
    return ::EtherNetDisconnect2(1);
}

int QuenloLink::SaveScanList()
{
    return ::SaveScanList(0);
}

int QuenloLink::EtherNetSaveScanList()
{
    return ::EtherNetSaveScanList(0);
}

int QuenloLink::EtherNeUpload(UploadedEntries& entries, tagDeviceNet* deviceNet, tagModbusTCP* modbusTcp,
                              tagDeviceNetSlave* slave, const std::string& gatewayIp)
{
    // Zeroed, so every slot the library leaves untouched resets its entry to empty.
    tagSCANNODEINFO* raw[kMacSlots] = {};
    const int r = ::EtherNeUpload(raw, deviceNet, modbusTcp, 0, slave, gatewayIp.c_str(), nullptr);
    // Whatever the result, every entry the library handed over is the caller's.
    for (int i = 0; i < kMacSlots; ++i)
        entries[size_t(i)].reset(raw[i]);
    return r;
}
