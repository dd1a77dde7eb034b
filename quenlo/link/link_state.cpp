#include "link_state.h"

#include "gateway/gateway_frame.h"
#include "quenlo/link/link_io.h"


namespace quenlo {
namespace {

constexpr int kSerialBaud = 115200;

}  // namespace

LinkState& LinkState::Instance()
{
    static LinkState state;
    return state;
}

LinkState::~LinkState()
{
    StopBrowse();
    if (m_link)
        m_link->Close();
}

bool LinkState::OpenSerial(int index)
{
    Close();
    const LinkSettings settings = LinkSettings::Load();
    const auto device = settings.SerialPort(index);
    if (!device)
        return false;
    auto serial = std::make_unique<plat::SerialLink>();
    if (serial->Open(*device, kSerialBaud) != plat::SerialLink::OpenStatus::Ok)
        return false;
    m_serial = serial.get();
    m_link = std::move(serial);
    m_kind = LinkKind::Serial;
    return true;
}

bool LinkState::ConnectTcp(const char* ip)
{
    Close();
    const LinkSettings settings = LinkSettings::Load();
    if (!settings.cipher())
        return false;
    plat::Ipv4 address;
    if (ip == nullptr || !plat::ParseIpv4(ip, &address))
        return false;
    auto tcp = std::make_unique<plat::TcpLink>();
    // A wait given up (QuenloAbandonWait) ends the connect too.
    if (tcp->Connect(address, gw::kServicePort, kConnectTimeoutMs, &m_abandon) != plat::NetStatus::Ok)
        return false;
    m_cipher = settings.cipher();
    m_link = std::move(tcp);
    m_kind = LinkKind::Tcp;
    return true;
}

void LinkState::Close()
{
    StopBrowse();
    if (m_link)
        m_link->Close();
    m_link.reset();
    m_serial = nullptr;
    m_kind = LinkKind::None;
    m_cipher.reset();
}

void LinkState::StartBrowse(const QuenloBrowseSink* sink, BrowseBody body)
{
    StopBrowse();
    m_session = std::make_shared<BrowseSession>(sink ? *sink : QuenloBrowseSink{});
    m_worker = std::make_unique<plat::Worker>();
    plat::ByteLink* link = m_link.get();
    m_worker->Start([session = m_session, link, body = std::move(body)](plat::Worker::Context& work) {
        body(work, session, *link);
    });
}

void LinkState::CancelBrowse()
{
    if (!m_session)
        return;
    m_session->cancelled = true;
    m_session->Detach();
}

void LinkState::StopBrowse()
{
    if (m_session) {
        m_session->Detach();
        m_session->stop = true;
    }
    // Results still queued are dropped with the worker (their records released).
    m_worker.reset();
    m_session.reset();
}

bool LinkState::SettleBrowse()
{
    if (!m_worker || !m_worker->Running())
        return true;  // what it posted is still delivered
    // A worker whose end has been delivered is returning; a cancelled one would only read on to
    // the gateway's last report, delivering nothing. Neither keeps the request waiting.
    if (!m_session->Detached())
        return false;
    // The worker and its queue stay (this may run inside one of the worker's own deliveries): what
    // it posted meanwhile is dropped by the detached session when it comes.
    m_session->stop = true;
    m_worker->Join();
    return true;
}

void LinkState::SetPrompt(QuenloPromptHandler handler, void* context)
{
    m_prompt = handler;
    m_promptContext = context;
}

int LinkState::Ask(const char* text, int buttons) const
{
    return m_prompt ? m_prompt(m_promptContext, text, buttons) : QUENLO_ANSWER_CANCEL;
}

}  // namespace quenlo
