/*
 * Holds the DeviceNet side's shared state and entry points: per-command fault counters, the
 * context built from the options, and the frame splitter the main loop feeds. Take cuts one frame
 * from a connection's buffered bytes according to its first byte, then passes it to the secured or
 * plain handler. Handlers build replies and hand them to Queue, which turns fault bits into timed
 * entries on the shared schedule. A per-descriptor cursor keeps the frames for one connection
 * going out in order. Cancel and Forget drop a connection's pending entries. The serial line,
 * opened by Start when configured, claims only its own descriptor, and UDP search datagrams are
 * answered directly.
 */
#include "devicenet_side.h"

#include "secured_frames.h"
#include "serial_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace simgw {

// Counts per (medium, command) pair starting from 1: the first call for a pair returns 1, the next
// returns 2.
int DnFaults::Next(DnMedium m, int command)
{
    return ++m_counts[{int(m), command}];
}

uint32_t DnFaults::Lookup(DnMedium m, int command, int which) const
{
    uint32_t kinds = 0;
    for (const DnFault& f : m_faults) {
        // A negative command or which in a fault entry matches anything; the bits of every
        // matching entry are ORed together.
        if (f.medium == m && (f.command < 0 || f.command == command) && (f.which < 0 || f.which == which))
            kinds |= f.kind;
    }
    return kinds;
}

std::string DnFaults::Names(uint32_t kinds)
{
    static const std::pair<uint32_t, const char*> names[] = {
        {kFaultSilence, "silence"}, {kFaultShort, "short"}, {kFaultSplit, "split"},
        {kFaultLieLength, "lie-length"}, {kFaultLiePl, "lie-pl"}, {kFaultLieCount, "lie-count"},
        {kFaultBadSum, "bad-sum"}, {kFaultBadCipher, "bad-cipher"}, {kFaultWrongCmd, "wrong-cmd"},
        {kFaultClose, "close"}, {kFaultNoise, "noise"}};
    std::string s;
    // Names come out in the table's order and comma-joined, whatever order the bits were set in:
    // short plus close gives "short,close", and no listed bit gives "none".
    for (const auto& [bit, name] : names) {
        if (kinds & bit)
            s += (s.empty() ? "" : ",") + std::string(name);
    }
    return s.empty() ? "none" : s;
}

namespace {

// Returns fallback when the text does not parse as a dotted address.
std::array<uint8_t, 4> dotted(const std::string& text, std::array<uint8_t, 4> fallback)
{
    std::array<uint8_t, 4> a{};
    return ParseDotted(text, &a) ? a : fallback;
}

}  // namespace

DnContext::DnContext(const Options& opts, Log& lg, Service& first, std::deque<Scheduled>& queue)
    : o(opts), dn(opts.dn), log(lg), firstDialect(first), scheduled(queue), network(opts.dn), faults(opts.dn.faults),
      refuse(opts.dn.refuse)
{
    // The gateway's own node address, in both dialects' scanner settings.
    auto& block = firstDialect.ScannerBlock();
    // A configured gateway address overrides byte 6 of the first dialect's scanner block, and
    // Resum then runs over the changed block. Byte 6 is read back below either way, so both
    // dialects start from the same address.
    if (dn.gateway.address >= 0) {
        block[6] = uint8_t(dn.gateway.address);
        Resum(block.data(), block.size());
    }
    const int address = block[6];
    const std::vector<Bytes> entries = network.ScanListEntries(address);

    // The second dialect starts as slave unless scanner mode is set, with the pending role equal
    // to the current one.
    d2.slave = d2.pendingSlave = !o.scannerMode;
    // Index 7 holds the gateway address and index 9 the number of scan-list entries.
    d2.scanner = {0x17, 0x00, 0x09, 0x01, 0x0A, 0x0A, 0x0A, uint8_t(address), 0x00, uint8_t(entries.size()), 0x03, 0};
    Resum(d2.scanner.data(), d2.scanner.size());

    const auto ip = dotted(o.ethIp, {192, 168, 0, 10});
    auto& s = d2.settings;
    s[4] = 0;  // static address
    std::copy(ip.begin(), ip.end(), s.begin() + 5);
    const uint8_t mask[4] = {255, 255, 255, 0};
    std::copy(mask, mask + 4, s.begin() + 9);
    std::copy(ip.begin(), ip.begin() + 3, s.begin() + 13);
    s[16] = 1;
    s[28] = 1;  // 500 kbit/s
    s[29] = 0;
    s[30] = uint8_t(address);
    // Big-endian 0x01F6 is 502.
    s[34] = 0x01;  // port 502
    s[35] = 0xF6;
    s[37] = 8;  // polled input and output sizes
    s[39] = 8;

    // Each page holds up to 16 scan-list entries of 14 bytes from offset 5, with pages numbered
    // from 1. Twenty entries give page 1 with 16 and page 2 with 4, and no entries give no pages.
    // The length field 00 E3 (227) plus the three header bytes gives 230, the same rule Take
    // applies to 1A frames.
    for (size_t page = 0; 16 * page < entries.size(); ++page) {
        Bytes f(230, 0);
        f[0] = 0x1A;
        f[2] = 0xE3;
        f[3] = 0x04;
        f[4] = uint8_t(page + 1);
        for (size_t i = 0; i < 16 && 16 * page + i < entries.size(); ++i)
            std::copy(entries[16 * page + i].begin(), entries[16 * page + i].end(), f.begin() + long(5 + 14 * i));
        Resum(f.data(), f.size());
        d2.pages[int(page + 1)] = f;
    }
}

int DnContext::GatewayAddress() const
{
    // Dialect 2 reads index 7 of its own scanner array; any other dialect reads byte 6 of the
    // first dialect's block.
    return dn.dialect == 2 ? d2.scanner[7] : firstDialect.ScannerBlock()[6];
}

GatewayReportData DnContext::ReportData() const
{
    GatewayReportData r;
    r.address = GatewayAddress();
    // Dialect 2 copies scanner bytes 3 to 10 and settings bytes 4 to 24. Otherwise it copies block
    // bytes 2 to 9 and, when the Ethernet frame is longer than four bytes, that frame without its
    // first three bytes and its last byte.
    if (dn.dialect == 2) {
        std::copy(d2.scanner.begin() + 3, d2.scanner.begin() + 11, r.scanner.begin());
        std::copy(d2.settings.begin() + 4, d2.settings.begin() + 25, r.modbus.begin());
    } else {
        const auto& block = firstDialect.ScannerBlock();
        std::copy(block.begin() + 2, block.begin() + 10, r.scanner.begin());
        const Bytes& eth = firstDialect.EthernetFrame();
        if (eth.size() > 4)
            r.ethernetImage.assign(eth.begin() + 3, eth.end() - 1);
    }
    return r;
}

void DnContext::Queue(int fd, Bytes frame, uint32_t kinds, int delayMs, bool behind, std::string sentNote)
{
    const auto now = Clock::now();
    auto& last = cursor[fd];
    // With behind set, the frame starts after the later of now and this descriptor's cursor, so
    // frames for one connection keep their order. A cursor 40 ms ahead with a 10 ms delay gives
    // now + 50 ms.
    auto at = (behind ? std::max(now, last) : now) + std::chrono::milliseconds(delayMs);
    // A close replaces the frame entirely and moves the cursor, so later frames queue behind the
    // close.
    if (kinds & kFaultClose) {
        scheduled.push_back({at, fd, {}, true});
        last = std::max(last, at);
        return;
    }
    // A silenced frame is dropped without moving the cursor.
    if (kinds & kFaultSilence)
        return;
    // Halving happens before noise is added, so it never cuts the three noise bytes: 36 bytes
    // become 18, then 21 with noise, and a one-byte frame stays one byte.
    if (kinds & kFaultShort)
        frame.resize(std::max<size_t>(1, frame.size() / 2));
    if (kinds & kFaultNoise)
        frame.insert(frame.begin(), {0x00, 0x55, 0xFD});
    // Split sends two-byte pieces and trickle one-byte pieces, each piece one gap after the
    // previous; trickle wins when both bits are set. A 36-byte frame that is split gives 18
    // pieces, the last one 17 gaps after the first.
    if (kinds & (kFaultSplit | kFaultTrickle)) {
        const bool trickle = kinds & kFaultTrickle;
        const size_t piece = trickle ? 1 : 2;
        const auto gap = std::chrono::milliseconds(trickle ? dn.trickleGapMs : dn.splitGapMs);
        for (size_t i = 0; i < frame.size(); i += piece) {
            if (i > 0)
                at += gap;
            scheduled.push_back(
                {at, fd, Bytes(frame.begin() + long(i), frame.begin() + long(std::min(i + piece, frame.size())))});
        }
        // The note goes on the last piece, so it is logged only after the whole frame has gone
        // out.
        scheduled.back().sentNote = std::move(sentNote);
    } else {
        scheduled.push_back({at, fd, std::move(frame), false, std::move(sentNote)});
    }
    last = std::max(last, at);
}

void DnContext::Cancel(int fd)
{
    // Every pending entry for fd is removed, scheduled closes included, and the cursor is reset so
    // the next frame starts from now.
    std::erase_if(scheduled, [fd](const Scheduled& s) { return s.fd == fd; });
    cursor.erase(fd);
}

DeviceNetSide::DeviceNetSide(const Options& o, Log& log, Service& firstDialect, std::deque<Scheduled>& scheduled)
    : m_ctx(o, log, firstDialect, scheduled)
{
}

DeviceNetSide::~DeviceNetSide() = default;

bool DeviceNetSide::Start(std::string* error)
{
    const int address = m_ctx.GatewayAddress();
    // A node configured at the gateway's own address stops start-up with an error.
    if (m_ctx.network.HiddenSlave(address)) {
        *error = "a node sits at the gateway's own address " + std::to_string(address);
        return false;
    }
    // The serial line opens only when a pseudo-terminal link is configured; a failed open fails
    // Start with the error it set.
    if (!m_ctx.dn.ptyLink.empty()) {
        m_serial = std::make_unique<SerialLine>(m_ctx);
        if (!m_serial->Open(error))
            return false;
    }
    m_ctx.log.Line("proto=devicenet ready dialect=%d gateway=%d nodes=%zu key=%s pty=%s", m_ctx.dn.dialect, address,
                   m_ctx.dn.nodes.size(), m_ctx.dn.customKey ? "custom" : "default",
                   m_serial ? m_serial->Path().c_str() : "-");
    return true;
}

DnTake DeviceNetSide::Take(int fd, Bytes& in, int& requests)
{
    // Expects at least one buffered byte; the first byte selects the framing.
    const uint8_t cmd = in[0];
    long size = 0;
    if (cmd == 0x0D) {
        size = SecuredRequestSize(in);
        // A negative size is a LEN that no framing allows, so no frame boundary can be found and
        // the whole buffer is dropped. Size 0, fewer than three bytes, falls through to Wait.
        if (size < 0) {
            m_ctx.log.Line("proto=sec n=%d error=bad-len len-field=%s dropped=%zu", requests + 1,
                           Hex(in.data() + 1, 2).c_str(), in.size());
            in.clear();
            return DnTake::Done;
        }
    } else if (m_ctx.dn.dialect == 1) {
        // In the first dialect only the 3-byte run-mode query belongs here; any other first byte
        // leaves the buffer untouched for the configuration service.
        if (cmd != 0x06)
            return DnTake::NotMine;
        size = 3;  // the run-mode query
    } else {
        switch (cmd) {
        case 0x06:
        case 0x33:
            // Three bytes and, where the sender adds one, a fourth that arrived with them.
            size = in.size() >= 4 ? 4 : 3;
            break;
        case 0x17:
        case 0x24: size = 3; break;
        case 0x35: size = 4; break;
        case 0x16: size = 5; break;
        case 0x1A:
        case 0x1B:
        case 0x28:
        case 0x34:
            // The size is the big-endian length in bytes 1 and 2 plus the three header bytes, so
            // 00 E3 gives 230. With fewer than three bytes buffered the size stays 0 and the frame
            // waits.
            size = in.size() < 3 ? 0 : long(((size_t(in[1]) << 8) | in[2]) + 3);
            if (size > 1400) {
                m_ctx.log.Line("proto=tcp dialect=2 n=%d cmd=%02X error=bad-length dropped=%zu", requests + 1, cmd,
                               in.size());
                in.clear();
                return DnTake::Done;
            }
            break;
        default:
            m_ctx.log.Line("proto=tcp dialect=2 n=%d unknown=%02X dropped=%zu bytes=%s", requests + 1, cmd, in.size(),
                           Hex(in).c_str());
            in.clear();
            return DnTake::Done;
        }
    }
    if (size == 0 || in.size() < size_t(size))
        return DnTake::Wait;
    const Bytes frame(in.begin(), in.begin() + size);
    in.erase(in.begin(), in.begin() + size);
    // Request numbers rise only when a whole frame is taken, so a partial frame uses no number.
    const int number = ++requests;
    return cmd == 0x0D ? handleSecured(fd, frame, number) : handlePlain(fd, frame, number);
}

void DeviceNetSide::Forget(int fd)
{
    m_ctx.Cancel(fd);
}

void DeviceNetSide::AddPollFds(std::vector<pollfd>& fds) const
{
    if (m_serial && m_serial->Fd() >= 0)
        fds.push_back(pollfd{m_serial->Fd(), POLLIN, 0});
}

bool DeviceNetSide::OnReadable(int fd)
{
    // Only the serial line's own descriptor is claimed; everything else is left to the caller.
    if (!m_serial || fd != m_serial->Fd() || fd < 0)
        return false;
    m_serial->OnReadable();
    return true;
}

bool DeviceNetSide::SendScheduled(const Scheduled& s)
{
    if (!m_serial || s.fd < 0 || s.fd != m_serial->Fd())
        return false;
    m_serial->Send(s);
    return true;
}

bool DeviceNetSide::UdpRequest(int udpFd, const uint8_t* data, size_t n, const sockaddr_in& from)
{
    // The search is exactly three bytes beginning with 30; anything else is not claimed.
    if (n != 3 || data[0] != 0x30)
        return false;
    const DnOptions& dn = m_ctx.dn;
    // A search whose last two bytes are not both zero is still claimed and logged as bad, but it
    // gets no reply.
    const bool ok = data[1] == 0 && data[2] == 0;
    sockaddr_in to = from;
    // A configured reply port replaces the sender's port; the address stays the sender's.
    if (dn.searchReplyPort > 0)
        to.sin_port = htons(uint16_t(dn.searchReplyPort));
    m_ctx.log.Line("proto=udp search=%s from-port=%d reply-port=%d reply-len=%d", ok ? "ok" : "bad", ntohs(from.sin_port),
                   ntohs(to.sin_port), ok && !dn.searchSilent ? dn.searchLength : 0);
    if (!ok || dn.searchSilent)
        return true;
    Bytes r(68, 0);
    r[0] = 0x30;
    r[1] = dn.searchByte1;
    r[2] = dn.searchBadMarker ? 0x22 : 0x21;
    r[3] = 0x31;
    r[4] = 0x03;
    // The serial goes big-endian into bytes 7 to 10, the firmware major and minor go as big-endian
    // 16-bit values into bytes 19 to 22, the MAC starts at byte 23, and the IP fills bytes 31 to
    // 34.
    for (int i = 0; i < 4; ++i)
        r[size_t(7 + i)] = uint8_t(dn.searchSerial >> (24 - 8 * i));
    r[19] = uint8_t(dn.searchFirmwareMajor >> 8);
    r[20] = uint8_t(dn.searchFirmwareMajor);
    r[21] = uint8_t(dn.searchFirmwareMinor >> 8);
    r[22] = uint8_t(dn.searchFirmwareMinor);
    std::copy(dn.searchMac.begin(), dn.searchMac.end(), r.begin() + 23);
    const auto ip = dotted(m_ctx.o.udpIp.empty() ? m_ctx.o.bind : m_ctx.o.udpIp, {0, 0, 0, 0});
    std::copy(ip.begin(), ip.end(), r.begin() + 31);
    // The 68-byte image is cut or zero-padded to the configured length, so a short length can
    // leave out the MAC or IP.
    r.resize(size_t(dn.searchLength));
    ::sendto(udpFd, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return true;
}

}  // namespace simgw
