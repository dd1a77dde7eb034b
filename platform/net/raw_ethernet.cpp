#include "raw_ethernet.h"

#include <pcap/pcap.h>

#include <cerrno>
#include <poll.h>

namespace plat {
namespace {

constexpr int kSnapLength = 65536;  // the longest frame handed to Send
// What a capture keeps of a frame: every Ethernet frame, tagged or not, whole. The capture ring
// holds buffer / slot frames, and a slot is sized by this length: with the full 65536 bytes a
// ring of a few megabytes had room for only about thirty answers, and a search that a hundred
// devices answer at once lost most of them.
constexpr int kCaptureLength = 4096;
constexpr int kCaptureBuffer = 4 * 1024 * 1024;
constexpr int kReadTimeoutMs = 1000;

struct DispatchContext {
    const FrameHandler* handler;
};

void onPacket(u_char* user, const pcap_pkthdr* header, const u_char* bytes)
{
    auto* ctx = reinterpret_cast<DispatchContext*>(user);
    // Only the bytes captured are handed on; a frame's wire length may be larger.
    (*ctx->handler)(bytes, header->caplen);
}

}  // namespace

bool RawLink::Open(const std::string& adapter, std::string* error)
{
    Close();
    char err[PCAP_ERRBUF_SIZE] = {};
    pcap_t* p = pcap_create(adapter.c_str(), err);
    if (!p) {
        if (error)
            *error = err;
        return false;
    }
    pcap_set_snaplen(p, kCaptureLength);
    pcap_set_buffer_size(p, kCaptureBuffer);
    pcap_set_promisc(p, 1);
    pcap_set_timeout(p, kReadTimeoutMs);
    pcap_set_immediate_mode(p, 1);
    if (pcap_activate(p) < 0) {
        if (error)
            *error = pcap_geterr(p);
        pcap_close(p);
        return false;
    }
    // Only what arrives: the link's own outgoing frames are of no interest to a reader.
    pcap_setdirection(p, PCAP_D_IN);
    if (pcap_datalink(p) != DLT_EN10MB) {
        if (error)
            *error = "not an Ethernet adapter";
        pcap_close(p);
        return false;
    }
    m_handle = p;
    m_adapter = adapter;
    return true;
}

bool RawLink::SetFilter(const char* filterText, std::string* error)
{
    if (!m_handle)
        return false;
    bpf_program program{};
    if (pcap_compile(m_handle, &program, filterText, 1, 0) != 0) {
        if (error)
            *error = pcap_geterr(m_handle);
        return false;
    }
    const bool ok = pcap_setfilter(m_handle, &program) == 0;
    if (!ok && error)
        *error = pcap_geterr(m_handle);
    pcap_freecode(&program);
    return ok;
}

bool RawLink::Send(const uint8_t* frame, size_t size)
{
    if (!m_handle || !frame || size == 0 || size > size_t(kSnapLength))
        return false;
    return pcap_sendpacket(m_handle, frame, int(size)) == 0;
}

int RawLink::Poll(int waitMs, const FrameHandler& onFrame)
{
    if (!m_handle)
        return -1;
    char err[PCAP_ERRBUF_SIZE] = {};
    if (pcap_getnonblock(m_handle, err) != 1 && pcap_setnonblock(m_handle, 1, err) != 0)
        return -1;
    const int fd = pcap_get_selectable_fd(m_handle);
    if (fd < 0)
        return -1;
    pollfd pfd{fd, POLLIN, 0};
    const int r = ::poll(&pfd, 1, waitMs);
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL)))
        return -1;
    // Also when poll saw nothing: a non-blocking dispatch returns at once.
    DispatchContext ctx{&onFrame};
    const int n = pcap_dispatch(m_handle, -1, onPacket, reinterpret_cast<u_char*>(&ctx));
    return n < 0 ? (n == PCAP_ERROR_BREAK ? 0 : -1) : n;
}

void RawLink::Close()
{
    if (m_handle) {
        pcap_close(m_handle);
        m_handle = nullptr;
    }
}

bool SendRawFrame(const std::string& adapter, const uint8_t* frame, size_t size)
{
    RawLink link;
    if (!link.Open(adapter))
        return false;
    return link.Send(frame, size);
}

CaptureWorker::~CaptureWorker()
{
    RequestStop();
    Join();
}

void CaptureWorker::Start(std::unique_ptr<RawLink> link, StopToken stop, FrameHandler onFrame)
{
    RequestStop();
    Join();
    m_link = std::move(link);
    m_stop = stop ? std::move(stop) : MakeStopToken();
    m_onFrame = std::move(onFrame);
    m_ownStop = false;
    m_finished = false;
    m_thread = std::thread([this] { run(); });
}

void CaptureWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
    m_link.reset();
}

void CaptureWorker::run()
{
    // The stop requests are only read here, never cleared: a stop set before this thread got to
    // run still ends it.
    while (!m_stop->load() && !m_ownStop.load() && m_link && m_link->IsOpen()) {
        if (m_link->Poll(kPollStepMs, [this](const uint8_t* d, size_t n) {
                if (!m_stop->load() && !m_ownStop.load())
                    m_onFrame(d, n);
            }) < 0)
            break;
    }
    if (m_link)
        m_link->Close();
    m_finished = true;
}

}  // namespace plat
