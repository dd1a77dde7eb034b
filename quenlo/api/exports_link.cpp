// The browse starts, the cancel, the goodbyes and the library's own exports.
#include "quenlo/api/export_support.h"
#include "quenlo/api/quenlo.h"
#include "quenlo/api/quenlo_records.h"
#include "quenlo/link/config_frames.h"
#include "quenlo/link/serial_frame.h"

#include "gateway/gateway_frame.h"

#include <cstring>

using namespace quenlo;

namespace {

// A link open before a browse start is closed by it, so a browse always starts on a fresh link.
constexpr int kModelProfinet100 = 2;
constexpr int kModelProfibus100 = 3;

// Three bytes: the browse command, then the low bytes of the scanner MAC id and the baud index, so
// a scannerMac of 0x1FF travels as 0xFF.
Bytes browseBody(int scannerMac, int baudIndex) { return {LINKCMD_BROWSE, uint8_t(scannerMac), uint8_t(baudIndex)}; }

// Connects, pauses, checks the gateway's type and mode, sends the enciphered browse request and
// hands the link to the browse worker: -1 on any failed step, -2 when the device type does not
// match the model, -3 in run mode, else 0.
int etherBrowse(Dialect dialect, const QuenloBrowseSink* sink, const char* ip, int scannerMac, int baudIndex, int model)
{
    LinkState& st = LinkState::Instance();
    // A connect, a second's pause, and the device-type and run-mode replies (the second dialect
    // has no device-type query).
    LinkState::Call call(st, CallBudgetMs(1000, dialect == Dialect::First ? 2 : 1, true));
    if (!call.entered() || !st.ConnectTcp(ip))
        return -1;
    Pause(1000);
    plat::ByteLink& link = *st.link(LinkKind::Tcp);
    Bytes r;
    if (dialect == Dialect::First) {
        if (!SendAll(link, gw::BuildQuery(GWCMD_DEVICE_TYPE))
            || !ReadPlainReply(link, PlainForm::Short, 4, &r, 0, st.bound()))
            return -1;
        const int type = gw::ReadDeviceTypeReply(r);
        if (type < 0)
            return -1;
        st.deviceType = type;
        // Fails when exactly one side names the PROFINET pairing: type kDeviceType100Profinet with
        // model 3 gives true != false and -2, as does model 2 with any other type.
        if ((type == kDeviceType100Profinet) != (model == kModelProfinet100))
            return -2;
        // The reply must echo the run-mode command followed by 0x01; its third byte then holds the
        // mode, and 1 refuses the browse.
        if (!SendAll(link, gw::BuildQuery(GWCMD_RUN_MODE)) || !ReadPlainReply(link, PlainForm::Short, 4, &r, 0, st.bound())
            || r.size() < 3 || r[0] != GWCMD_RUN_MODE || r[1] != 0x01)
            return -1;
        if (r[2] == 1)
            return -3;
    } else {
        // The run-mode query goes out with a fourth byte, 0.
        const Bytes query{GWCMD_RUN_MODE, 0x00, GWCMD_RUN_MODE, 0x00};
        // In this dialect the mode flag sits one byte later, after the 0x02 in the third byte.
        if (!SendAll(link, query) || !ReadPlainReply(link, PlainForm::Dialect2, 5, &r, 0, st.bound()) || r.size() < 4
            || r[0] != GWCMD_RUN_MODE || r[2] != 0x02)
            return -1;
        if (r[3] == 1)
            return -3;
    }
    // The key is held by value and captured below, so the worker keeps using the key read here.
    const CipherKey key = *st.cipher();
    if (!SendAll(link, BuildSecuredFrame(dialect, key, browseBody(scannerMac, baudIndex))))
        return -1;
    // Only the first dialect sets deviceType above, so the second passes on whatever value the
    // state already held.
    const int type = st.deviceType;
    // The worker runs on after this returns 0; its results reach the caller only through the sink.
    st.StartBrowse(sink, [dialect, key, type](plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s,
                                              plat::ByteLink& l) { RunTcpBrowse(work, s, l, dialect, key, type); });
    return 0;
}

// 0 when no TCP link is open, 20 when the goodbye cannot be sent, and 1 once it has been sent and
// the link closed after a half-second pause.
int etherGoodbye(Dialect dialect)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(500, 0));
    if (!call.entered())
        return -1;
    plat::ByteLink* link = st.link(LinkKind::Tcp);
    if (!link)
        return 0;
    // The browse is stopped before the goodbye frame is written on the link.
    st.StopBrowse();
    if (!SendAll(*link, BuildSecuredFrame(dialect, *st.cipher(), Bytes{LINKCMD_GOODBYE})))
        return 20;
    Pause(500);
    st.Close();
    return 1;
}

// Returns the full text length whatever fits. For "abcdef" with capacity 4, "abc" and a NUL are
// written and 6 is returned; with a null out or a capacity of 0 or less, nothing is written.
int copyText(const std::string& text, char* out, int capacity)
{
    if (out && capacity > 0) {
        const size_t n = std::min(text.size(), size_t(capacity - 1));
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return int(text.size());
}

}  // namespace

extern "C" {

// Serial counterpart of etherBrowse: it opens the port, purges, asks for the device type, waits
// two seconds and reads up to 64 queued bytes to decide the type before the browse request goes
// out.
int NetBrowse(int, const QuenloBrowseSink* sink, int comIndex, int scannerMac, int baudIndex, int model)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(2000, 0));
    if (!call.entered() || !st.OpenSerial(comIndex))
        return -1;
    plat::SerialLink& line = *st.serial();
    if (!line.Purge())
        return 22;
    if (!SendAll(line, SerialDeviceTypeQuery()))
        return 20;
    Pause(2000);
    Bytes queued;
    ReadQueued(line, &queued, 64);
    st.deviceType = SerialDeviceTypeOf(queued.data(), queued.size());
    // Same pairing rule as the TCP browse, with the PROFIBUS type and model 3.
    if ((st.deviceType == kDeviceType100Profibus) != (model == kModelProfibus100))
        return -2;
    // The queues are cleared again so the browse reply is not read after bytes left over from the
    // type query.
    line.Purge();
    if (!SendAll(line, SerialBrowseRequest(uint8_t(scannerMac), uint8_t(baudIndex))))
        return 20;
    const int type = st.deviceType;
    st.StartBrowse(sink, [type](plat::Worker::Context& work, const std::shared_ptr<BrowseSession>& s, plat::ByteLink& l) {
        RunSerialBrowse(work, s, l, type);
    });
    return 0;
}

int EtherNetBrowse(int, const QuenloBrowseSink* sink, const char* gatewayIp, int scannerMac, int baudIndex, int model)
{
    return etherBrowse(Dialect::First, sink, gatewayIp, scannerMac, baudIndex, model);
}

int EtherNetBrowse2(int, const QuenloBrowseSink* sink, const char* gatewayIp, int scannerMac, int baudIndex, int model)
{
    return etherBrowse(Dialect::Second, sink, gatewayIp, scannerMac, baudIndex, model);
}

int CancelNetBrowse(int)
{
    LinkState::Instance().CancelBrowse();
    return 0;
}

// These three do nothing and report success.
int LinkBrowse(const QuenloBrowseSink*) { return 0; }
int CancelLinkBrowse(void) { return 0; }
int SetCurrentLink(int) { return 0; }

// Unlike etherGoodbye, a completed goodbye returns 0, the same as when no serial line is open.
int NetDisconnect(int)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(500, 0));
    if (!call.entered())
        return -1;
    plat::SerialLink* line = st.serial();
    if (!line)
        return 0;
    st.StopBrowse();
    if (!SendAll(*line, SerialGoodbye()))
        return 20;
    Pause(500);
    st.Close();
    return 0;
}

int EtherNetDisconnect(int) { return etherGoodbye(Dialect::First); }
int EtherNetDisconnect2(int) { return etherGoodbye(Dialect::Second); }

void QuenloSetPromptHandler(QuenloPromptHandler handler, void* context)
{
    LinkState::Instance().SetPrompt(handler, context);
}

void QuenloAbandonWait(void)
{
    LinkState::Instance().AbandonWait();
}

// One scale covers both the library's own pauses and those of the browse worker.
void QuenloSetPauseScale(double scale)
{
    plat::SetPauseScale(scale);
    SetWorkerPauseScale(scale);
}

// -1 when the settings give no usable device for the index, otherwise the name's length as
// copyText returns it.
int QuenloSerialPortName(int index, char* name, int capacity)
{
    const auto device = LinkSettings::Load().SerialPort(index);
    return device ? copyText(*device, name, capacity) : -1;
}

int QuenloSettingsError(char* text, int capacity)
{
    return copyText(LinkSettings::Load().error(), text, capacity);
}

void QuenloFreeBrowseNode(BrowseNodeRecord* record) { delete record; }
void QuenloFreeScanEntry(tagSCANNODEINFO* entry) { delete entry; }

}  // extern "C"
