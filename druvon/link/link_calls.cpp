/*
 * Fills the table of library functions once and routes each LinkCalls operation to the serial,
 * first-dialect or second-dialect export that FamilyOf names for the selection. The family is
 * worked out again on every call, so a change to the selection between two calls changes which
 * export the second one reaches. The library's questions reach the application through one
 * file-level function pointer and a C callback that converts the text and buttons both ways.
 */
#include "link_calls.h"

const QuenloCalls& LinkedQuenloCalls()
{
    // A function-local static, filled on first use and returned as the same object afterwards;
    // each member holds the export of its own name.
    static const QuenloCalls calls = {
        .NetBrowse = ::NetBrowse,
        .EtherNetBrowse = ::EtherNetBrowse,
        .EtherNetBrowse2 = ::EtherNetBrowse2,
        .CancelNetBrowse = ::CancelNetBrowse,
        .NetDisconnect = ::NetDisconnect,
        .EtherNetDisconnect = ::EtherNetDisconnect,
        .EtherNetDisconnect2 = ::EtherNetDisconnect2,
        .ReadParam = ::ReadParam,
        .EtherNetReadParam = ::EtherNetReadParam,
        .EtherNetReadParam2 = ::EtherNetReadParam2,
        .EtherNetReadLen = ::EtherNetReadLen,
        .EtherNetReadLen2 = ::EtherNetReadLen2,
        .WriteParam = ::WriteParam,
        .EtherNetWriteParam = ::EtherNetWriteParam,
        .EtherNetWriteParam2 = ::EtherNetWriteParam2,
        .GetPollInput = ::GetPollInput,
        .EtherNetGetPollInput = ::EtherNetGetPollInput,
        .EtherNetGetPollInput2 = ::EtherNetGetPollInput2,
        .GetCosInput = ::GetCosInput,
        .EtherNetGetCosInput = ::EtherNetGetCosInput,
        .EtherNetGetCosInput2 = ::EtherNetGetCosInput2,
        .SetPollOutput = ::SetPollOutput,
        .EtherNetSetPollOutput = ::EtherNetSetPollOutput,
        .EtherNetSetPollOutput2 = ::EtherNetSetPollOutput2,
        .SaveScanList = ::SaveScanList,
        .EtherNetSaveScanList = ::EtherNetSaveScanList,
        .EtherNetConnect2 = ::EtherNetConnect2,
        .Disconnect = ::Disconnect,
        .EtherNetApply = ::EtherNetApply,
        .EtherNet2Apply = ::EtherNet2Apply,
        .ViewModeModbus = ::ViewModeModbus,
        .ViewModeModbus2 = ::ViewModeModbus2,
        .SendEthernetSlavePack = ::SendEthernetSlavePack,
        .SendEthernetMasterPack = ::SendEthernetMasterPack,
        .RemoteReset = ::RemoteReset,
        .EtherNeUpload = ::EtherNeUpload,
        .QuenloSetPromptHandler = ::QuenloSetPromptHandler,
        .QuenloAbandonWait = ::QuenloAbandonWait,
        .QuenloSerialPortName = ::QuenloSerialPortName,
        .QuenloSettingsError = ::QuenloSettingsError,
    };
    return calls;
}

namespace {

// Read by askQuestion on the library's thread; SetLinkQuestions stores it before registering the
// callback, so the callback never finds a stale handler.
LinkQuestion g_ask = nullptr;

// With no handler or no text, the library gets Cancel and nobody is asked.
int askQuestion(void*, const char* text, int buttons)
{
    if (g_ask == nullptr || text == nullptr)
        return QUENLO_ANSWER_CANCEL;
    // Only QUENLO_PROMPT_OK_CANCEL offers two buttons; any other value shows OK alone.
    const plat::Buttons offered = buttons == QUENLO_PROMPT_OK_CANCEL ? plat::Buttons::OkCancel : plat::Buttons::Ok;
    // Any answer but plat::IDOK goes back as QUENLO_ANSWER_CANCEL.
    return g_ask(QString::fromLatin1(text), offered) == plat::IDOK ? QUENLO_ANSWER_OK : QUENLO_ANSWER_CANCEL;
}

}  // namespace

void SetLinkQuestions(const QuenloCalls& calls, LinkQuestion ask)
{
    g_ask = ask;
    // A null ask registers a null callback, so the library stops calling askQuestion; askQuestion
    // ignores its context argument, so null is passed.
    calls.QuenloSetPromptHandler(ask ? &askQuestion : nullptr, nullptr);
}

namespace {

// Picks the member of a family's three.
template <typename F>
F pick(LinkFamily family, F serial, F first, F second)
{
    // Example: EtherNet gives first, EtherNet2 second. All three arguments must have one type,
    // since F is deduced from each.
    return family == LinkFamily::Serial ? serial : family == LinkFamily::EtherNet ? first : second;
}

}  // namespace

// The serial export takes the port index where the Ethernet ones take the gateway address text;
// master address, baud index and model follow in all three.
int LinkCalls::Browse(const QuenloBrowseSink* sink) const
{
    const LinkSelection& s = m_selection;
    switch (family()) {
    case LinkFamily::Serial:
        return m_calls.NetBrowse(1, sink, s.comPortIndex, s.masterAddress, s.baudIndex, s.gatewayModel);
    case LinkFamily::EtherNet:
        // BrowseAddress returns a reference into the selection, so the pointer stays valid while
        // that text is unchanged; until a search picks a gateway it is "Default".
        return m_calls.EtherNetBrowse(1, sink, BrowseAddress(s).constData(), s.masterAddress, s.baudIndex, s.gatewayModel);
    case LinkFamily::EtherNet2:
        return m_calls.EtherNetBrowse2(1, sink, BrowseAddress(s).constData(), s.masterAddress, s.baudIndex, s.gatewayModel);
    }
    // Reached only by a value outside the three enumerators.
    return -1;
}

int LinkCalls::CancelBrowse() const
{
    return m_calls.CancelNetBrowse(1);
}

LinkCalls::Closed LinkCalls::Disconnect() const
{
    Closed c;
    c.status = pick(family(), m_calls.NetDisconnect, m_calls.EtherNetDisconnect, m_calls.EtherNetDisconnect2)(1);
    c.restoreStationName = RestoresStationName(m_selection, c.status);
    return c;
}

LinkCalls::Closed LinkCalls::DisconnectForConfigure() const
{
    Closed c;
    // Unlike Disconnect, a Modbus TCP link also closes with EtherNetDisconnect;
    // RestoresStationName still excludes that model, so no restore follows.
    c.status = family() == LinkFamily::Serial ? m_calls.NetDisconnect(1) : m_calls.EtherNetDisconnect(1);
    c.restoreStationName = RestoresStationName(m_selection, c.status);
    return c;
}

int LinkCalls::ReadAttribute(_DNetPath path, _DNetVal* value) const
{
    return pick(family(), m_calls.ReadParam, m_calls.EtherNetReadParam, m_calls.EtherNetReadParam2)(path, value);
}

int LinkCalls::WriteAttribute(_DNetPath path, _DNetVal* value) const
{
    return pick(family(), m_calls.WriteParam, m_calls.EtherNetWriteParam, m_calls.EtherNetWriteParam2)(path, value);
}

int LinkCalls::ReadIoLength(_DNetPath path, _DNetVal* value) const
{
    // The serial path has no length export and reads the length with ReadParam, as an attribute.
    return pick(family(), m_calls.ReadParam, m_calls.EtherNetReadLen, m_calls.EtherNetReadLen2)(path, value);
}

int LinkCalls::ReadPollInput(unsigned char mac, int* values, unsigned* count) const
{
    return pick(family(), m_calls.GetPollInput, m_calls.EtherNetGetPollInput, m_calls.EtherNetGetPollInput2)(1, mac, values,
                                                                                                            count);
}

int LinkCalls::ReadCosInput(unsigned char mac, int* values, unsigned* count) const
{
    return pick(family(), m_calls.GetCosInput, m_calls.EtherNetGetCosInput, m_calls.EtherNetGetCosInput2)(1, mac, values,
                                                                                                         count);
}

int LinkCalls::WritePollOutput(unsigned char mac, int* values, int count) const
{
    return pick(family(), m_calls.SetPollOutput, m_calls.EtherNetSetPollOutput, m_calls.EtherNetSetPollOutput2)(
        1, mac, values, count);
}

int LinkCalls::SaveScanList() const
{
    // No second-dialect call: both Ethernet models save with the first dialect's.
    return family() == LinkFamily::Serial ? m_calls.SaveScanList(1) : m_calls.EtherNetSaveScanList(1);
}
