/*
 * Simulates a gateway for tests: a line logger, MAC and dotted-address parsers, an 8-bit additive
 * checksum, and a Service that answers framed TCP requests and builds a UDP datagram. The
 * constructor prebuilds the stored Ethernet frame, the two 11-byte blocks and any preset node
 * pages. Callers use RequestSize until a request is complete, then pass it to Handle, which logs
 * it, checks its sum and answers by command byte. Write commands replace that stored state, so
 * later reads return what was written. Role writes (0x1B/0x1C) only set a pending role; command
 * 0x50 applies it, and UdpReply reports the applied role.
 */
#include "simgw.h"

#include <cstdarg>
#include <algorithm>
#include <cstring>
#include <string>

namespace simgw {

void Log::Open(const std::string& path)
{
    // An empty path leaves m_file unset, so Line falls back to stdout; a failed fopen also yields
    // null.
    if (!path.empty())
        m_file = std::fopen(path.c_str(), "a");
}

Log::~Log()
{
    if (m_file)
        std::fclose(m_file);
}

void Log::Line(const char* fmt, ...)
{
    // vsnprintf truncates longer output to 2047 characters rather than overflowing.
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    FILE* f = m_file ? m_file : stdout;
    std::fprintf(f, "%s\n", buf);
    // Each line is flushed at once, so the log is complete even if the process stops abruptly.
    std::fflush(f);
}

std::string MacText(const Mac& m)
{
    // Six two-digit hex pairs and five dashes make 17 characters, plus the terminator.
    char buf[18];
    std::snprintf(buf, sizeof buf, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return buf;
}

bool ParseMacText(const std::string& s, Mac* m)
{
    unsigned v[6];
    char sep[5];
    // The separators are read but never checked, so any character between pairs is accepted, e.g.
    // "00:1A:2B:3C:4D:5E" parses like the dashed form.
    if (s.size() != 17
        || std::sscanf(s.c_str(), "%2x%c%2x%c%2x%c%2x%c%2x%c%2x", &v[0], &sep[0], &v[1], &sep[1], &v[2], &sep[2], &v[3],
                       &sep[3], &v[4], &sep[4], &v[5])
            != 11)
        return false;
    for (int i = 0; i < 6; ++i)
        (*m)[size_t(i)] = uint8_t(v[i]);
    return true;
}

bool ParseDotted(const std::string& s, std::array<uint8_t, 4>* a)
{
    unsigned v[4];
    char tail;
    if (std::sscanf(s.c_str(), "%u.%u.%u.%u%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        // Octets before an out-of-range one are already written into *a when this returns false.
        if (v[i] > 255)
            return false;
        (*a)[size_t(i)] = uint8_t(v[i]);
    }
    return true;
}

uint8_t Sum(const uint8_t* p, size_t n)
{
    // The result is the byte sum modulo 256; e.g. 0xFF and 0x02 give 0x01.
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i)
        s += p[i];
    return uint8_t(s);
}

namespace {

// Commands 0x18 and 0x1A carry a two-byte big-endian length after the command byte; every other
// request has a one-byte length.
bool longRequest(uint8_t cmd) { return cmd == 0x18 || cmd == 0x1A; }

// The last byte becomes the sum of all bytes before it, so f must not be empty.
void resum(Bytes& f) { f.back() = Sum(f.data(), f.size() - 1); }

// The Ethernet frame is summed with its length word still zero.
void resumEthernet(Bytes& f)
{
    // Subtracting the two length bytes gives the same sum as if they were zero.
    unsigned s = Sum(f.data(), f.size() - 1);
    s -= f[1];
    s -= f[2];
    f.back() = uint8_t(s);
}

}  // namespace

Service::Service(const Options& o, Log& log) : m_o(o), m_log(log), m_scanner(o.scannerMode), m_pendingScanner(o.scannerMode)
{
    // Stored Ethernet frame: the configured address, mask 255.255.255.0, gateway .1, no DNS.
    std::array<uint8_t, 4> ip{192, 168, 0, 10};
    // If ethIp does not parse, the default stays; an octet above 255 leaves earlier octets
    // overwritten.
    ParseDotted(o.ethIp, &ip);
    const size_t n = o.ethModules.size();
    // Layout: command, two length bytes, address at 3, mask at 7, gateway at 11, module count at
    // 34, then 8 bytes per module from 35, and the sum last.
    m_ethernet.assign(36 + 8 * n, 0);
    m_ethernet[0] = 0x18;
    std::memcpy(&m_ethernet[3], ip.data(), 4);
    const uint8_t mask[4] = {255, 255, 255, 0};
    std::memcpy(&m_ethernet[7], mask, 4);
    std::memcpy(&m_ethernet[11], ip.data(), 3);
    m_ethernet[14] = 1;
    m_ethernet[34] = uint8_t(n);
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) {
            // Each module is four 16-bit words stored big-endian.
            m_ethernet[35 + 8 * i + 2 * size_t(k)] = uint8_t(o.ethModules[i][size_t(k)] >> 8);
            m_ethernet[36 + 8 * i + 2 * size_t(k)] = uint8_t(o.ethModules[i][size_t(k)]);
        }
    }
    // The length word counts the bytes between it and the sum: 32 + 8n, e.g. 48 for two modules in
    // a 52-byte frame.
    m_ethernet[1] = uint8_t((32 + 8 * n) >> 8);
    m_ethernet[2] = uint8_t(32 + 8 * n);
    resumEthernet(m_ethernet);
    m_scannerBlock = {0x17, 0x08, 0x01, 0x0A, 0x0A, 0x0A, 0x00, 'M', 0x00, 0x03, 0};
    m_scannerBlock[10] = Sum(m_scannerBlock.data(), 10);
    m_adapterBlock = {0x19, 0x08, 0x03, 0x05, 0x08, 0x08, 0x00, 'S', 0x01, 0x00, 0};
    m_adapterBlock[10] = Sum(m_adapterBlock.data(), 10);

    // Preset slave nodes, stored as the pages a download would have written.
    const int nodes = std::clamp(o.presetNodes, 0, 255);
    // Byte 8 holds the preset node count, so the sum is computed again.
    m_scannerBlock[8] = uint8_t(nodes);
    m_scannerBlock[10] = Sum(m_scannerBlock.data(), 10);
    // One page per 16 nodes: 20 nodes give page 1 with nodes 1–16 and page 2 with nodes 17–20.
    // Each page is command, length 0xE2, 0x04, page number, sixteen 14-byte entries from byte 5,
    // and the sum at 229.
    for (int page = 1; 16 * (page - 1) < nodes; ++page) {
        Bytes f(230, 0);
        f[0] = 0x1A;
        f[2] = 0xE2;
        f[3] = 0x04;
        f[4] = uint8_t(page);
        for (int i = 0; i < 16 && 16 * (page - 1) + i < nodes; ++i) {
            const int node = 16 * (page - 1) + i + 1;
            uint8_t* e = &f[5 + 14 * size_t(i)];
            e[0] = uint8_t(node);
            if (std::find(o.nodesWithoutCommands.begin(), o.nodesWithoutCommands.end(), node)
                != o.nodesWithoutCommands.end())
                continue;  // its address only
            e[1] = 2;                        // poll input, 2 bytes
            // Input offsets step by 2 and output offsets by 1, both big-endian: node 3 gets input
            // 4 and output 2.
            e[2] = uint8_t((2 * (node - 1)) >> 8);
            e[3] = uint8_t(2 * (node - 1));
            e[4] = 1;                        // poll output, 1 byte
            e[5] = uint8_t((node - 1) >> 8);
            e[6] = uint8_t(node - 1);
        }
        resum(f);
        m_pages[page] = f;
    }
}

// Returns how many more bytes are needed, or 0 once buf holds a full frame. Example: 0x02 0x00
// needs 3 bytes in total, so 1 more; 0x18 0x00 0x30 needs 48 + 4 = 52.
size_t Service::RequestSize(const Bytes& buf)
{
    if (buf.empty())
        return 1;
    const bool isLong = longRequest(buf[0]);
    const size_t header = isLong ? 3 : 2;
    if (buf.size() < header)
        return header - buf.size();
    const size_t total = isLong ? ((size_t(buf[1]) << 8 | buf[2]) + 4) : (size_t(buf[1]) + 3);
    return buf.size() >= total ? 0 : total - buf.size();
}

// The short form keeps only the low byte of the payload size, so it fits payloads up to 255 bytes.
Bytes Service::reply(uint8_t cmd, const Bytes& payload, bool longForm) const
{
    Bytes r;
    r.push_back(cmd);
    if (longForm) {
        r.push_back(uint8_t(payload.size() >> 8));
        r.push_back(uint8_t(payload.size()));
    } else {
        r.push_back(uint8_t(payload.size()));
    }
    r.insert(r.end(), payload.begin(), payload.end());
    r.push_back(0);
    resum(r);
    return r;
}

Bytes Service::applyFault(uint8_t cmd, Bytes r) const
{
    const auto it = m_o.faults.find(cmd);
    if (it == m_o.faults.end() || r.empty())
        return r;
    switch (it->second) {
    case TcpFault::None:
    case TcpFault::Short:
    case TcpFault::Split:
    case TcpFault::NoReply:
    case TcpFault::NoReplyOnce:
        return r;  // handled when sending
    case TcpFault::LieLength:
        // Replies to 0x14 and 0x16 carry a two-byte length; the others have one byte, which is
        // capped at 255.
        if (cmd == 0x14 || cmd == 0x16) {
            const size_t l = ((size_t(r[1]) << 8) | r[2]) + 20;
            r[1] = uint8_t(l >> 8);
            r[2] = uint8_t(l);
        } else {
            r[1] = uint8_t(std::min(255, r[1] + 20));
        }
        resum(r);
        return r;
    case TcpFault::LieCount:
        if (cmd == 0x14 && r.size() > 35) {
            // Raises the module count by 5 without adding entries, so the count exceeds the
            // entries sent.
            r[34] = uint8_t(r[34] + 5);
            resumEthernet(r);
        }
        return r;
    case TcpFault::BadSlot:
        if (cmd == 0x14 && r.size() > 43 && r[34] > 0) {
            r[35] = 0;
            // The first module's first word gets count + 1: with two modules it becomes 3.
            r[36] = uint8_t(r[34] + 1);  // slot N + 1
            resumEthernet(r);
        }
        return r;
    case TcpFault::ReverseModules:
        if (cmd == 0x14 && r.size() > 35) {
            // n is limited both by the count byte and by the 8-byte entries that actually fit,
            // then entries are swapped end to end.
            const size_t n = std::min<size_t>(r[34], (r.size() - 36) / 8);
            for (size_t i = 0; i < n / 2; ++i)
                std::swap_ranges(r.begin() + long(35 + 8 * i), r.begin() + long(43 + 8 * i),
                                 r.begin() + long(35 + 8 * (n - 1 - i)));
            resumEthernet(r);
        }
        return r;
    case TcpFault::WrongOnce:
        return r;  // handled when sending
    case TcpFault::BadSum:
        // The sum is flipped without resumming; Handle then skips its reply-sum step for this
        // fault.
        r.back() ^= 0xFF;
        return r;
    case TcpFault::WrongCommand:
        // Toggles the low bit, e.g. 0x14 becomes 0x15.
        r[0] ^= 0x01;
        resum(r);
        return r;
    }
    return r;
}

Bytes Service::Handle(const Bytes& q, int number, bool* drop)
{
    *drop = false;
    // q must hold at least the command and sum bytes, since q[0] and q.back() are read unchecked.
    const uint8_t cmd = q[0];
    bool sumOk;
    // For 0x18 the length bytes are left out of the sum, as resumEthernet does.
    if (cmd == 0x18) {
        unsigned s = Sum(q.data(), q.size() - 1);
        s -= q[1];
        s -= q[2];
        sumOk = uint8_t(s) == q.back();
    } else {
        sumOk = Sum(q.data(), q.size() - 1) == q.back();
    }
    std::string hex;
    for (uint8_t b : q) {
        char h[3];
        std::snprintf(h, sizeof h, "%02X", b);
        hex += h;
    }
    m_log.Line("proto=tcp n=%d cmd=%02X len=%zu sum=%s bytes=%s", number, cmd, q.size(), sumOk ? "ok" : "bad",
               hex.c_str());
    // A bad sum gets no reply but does not set *drop.
    if (!sumOk)
        return {};
    if (m_o.dropAt > 0 && number == m_o.dropAt) {
        m_log.Line("proto=tcp n=%d action=drop", number);
        *drop = true;
        return {};
    }
    Bytes r;
    switch (cmd) {
    case 0x02: r = reply(0x02, {m_o.modelCode}, false); break;
    case 0x05: {
        Bytes p(97, 0);
        p[17] = m_o.firmwareLevel;  // frame byte 19
        r = reply(0x05, p, false);
        break;
    }
    case 0x14:
        r = m_ethernet;
        r[0] = 0x14;
        resumEthernet(r);
        break;
    case 0x16: {
        // A page read takes its page number from byte 3, while a page write (0x1A) stores under
        // byte 4.
        const int page = q.size() >= 5 ? q[3] : 0;
        const auto it = m_pages.find(page);
        if (it != m_pages.end()) {
            r = it->second;
            r[0] = 0x16;
            resum(r);
        } else {
            // Unknown pages answer with a zero-filled 226-byte payload carrying 0x04 and the page
            // number.
            Bytes p(226, 0);
            p[0] = 0x04;
            p[1] = uint8_t(page);
            r = reply(0x16, p, true);
        }
        break;
    }
    case 0x17: r.assign(m_scannerBlock.begin(), m_scannerBlock.end()); break;
    case 0x19: r.assign(m_adapterBlock.begin(), m_adapterBlock.end()); break;
    case 0x18:
        // The whole request replaces the stored frame, so the next 0x14 returns it with only the
        // command byte and sum changed.
        m_ethernet = q;
        m_log.Line("proto=tcp n=%d store=ethernet modules=%d", number, q.size() > 34 ? q[34] : 0);
        r = reply(0x18, {}, false);
        break;
    case 0x1A:
        if (q.size() >= 5) {
            m_pages[q[4]] = q;
            m_log.Line("proto=tcp n=%d store=page page=%d", number, q[4]);
        }
        r = reply(0x1A, {0x04, q.size() >= 5 ? q[4] : uint8_t(0)}, false);
        break;
    case 0x1B:
    case 0x1C:
        // Only 11-byte writes are stored; other sizes are still acknowledged.
        if (q.size() == 11) {
            auto& block = cmd == 0x1B ? m_scannerBlock : m_adapterBlock;
            std::copy(q.begin(), q.end(), block.begin());
            // The stored command byte is set to the read command so 0x17/0x19 return the block as
            // written.
            block[0] = cmd == 0x1B ? 0x17 : 0x19;
            block[10] = Sum(block.data(), 10);
            // 'M' asks for the scanner role, 'S' for the adapter role; the link library writes its
            // scanner settings with 0 there, which leaves the role as it is.
            if (q[7] == 'M' || q[7] == 'S')
                m_pendingScanner = q[7] == 'M';
            m_log.Line("proto=tcp n=%d store=%s mode-byte=%c pending=%s", number, cmd == 0x1B ? "scanner" : "adapter",
                       q[7] >= 32 && q[7] < 127 ? q[7] : '?', m_pendingScanner ? "scanner" : "adapter");
        }
        r = reply(cmd, {}, false);
        break;
    case 0x50:
        // The pending role becomes the reported role only here, so UdpReply changes only after
        // this reset.
        m_scanner = m_pendingScanner;
        m_log.Line("proto=tcp n=%d action=reset mode=%s", number, m_scanner ? "scanner" : "adapter");
        r = reply(0x50, {}, false);
        break;
    default:
        m_log.Line("proto=tcp n=%d unknown=%02X", number, cmd);
        // Unknown commands get no reply and no drop.
        return {};
    }
    // The bare form answers writes with shorter frames and 0x05 with a 100-byte frame, and these
    // bypass the reply-sum step below.
    if (m_o.replyForm == ReplyForm::Bare) {
        if (cmd == 0x18 || cmd == 0x1B || cmd == 0x1C || cmd == 0x50)
            return applyFault(cmd, Bytes{cmd});
        if (cmd == 0x1A)
            return applyFault(cmd, Bytes{0x1A, 0x00, 0x1A});
        if (cmd == 0x05) {
            Bytes info(100, 0);
            info[0] = 0x05;
            info[19] = m_o.firmwareLevel;
            return applyFault(cmd, info);
        }
    }
    r = applyFault(cmd, std::move(r));
    const auto fault = m_o.faults.find(cmd);
    // The reply-sum mode is applied after any fault, except BadSum, so the flipped sum survives.
    if (!r.empty() && (fault == m_o.faults.end() || fault->second != TcpFault::BadSum)) {
        const size_t lengthBytes = (cmd == 0x14 || cmd == 0x16) ? 2 : 1;
        switch (m_o.replySum) {
        case ReplySum::AsRead: break;
        case ReplySum::AllBytes: resum(r); break;
        case ReplySum::LengthZeroed:
            resum(r);
            // Subtracting the length byte(s) gives the sum with the length zeroed; 0x14 and 0x16
            // have two.
            for (size_t i = 1; i <= lengthBytes && i + 1 < r.size(); ++i)
                r.back() = uint8_t(r.back() - r[i]);
            break;
        case ReplySum::None: r.back() = 0; break;
        }
    }
    return r;
}

Bytes Service::UdpReply(bool decoy) const
{
    Bytes r(68, 0);
    r[3] = 0x03;
    r[8] = 0x10;
    r[9] = m_o.canopenRole;
    r[10] = 0x00;
    r[11] = 0x2A;
    uint16_t major = m_o.udpFirmwareMajor, minor = m_o.udpFirmwareMinor;
    bool scanner = m_scanner;
    // A decoy reports firmware 99.99 and the opposite role.
    if (decoy) {  // a datagram meant to mislead: other mode, other firmware
        major = 99;
        minor = 99;
        scanner = !scanner;
    }
    r[24] = uint8_t(major >> 8);
    r[25] = uint8_t(major);
    r[26] = uint8_t(minor >> 8);
    r[27] = uint8_t(minor);
    std::array<uint8_t, 4> ip{};
    // The address comes from udpIp, or from bind when udpIp is empty; an unparsable one leaves
    // zeros.
    ParseDotted(m_o.udpIp.empty() ? m_o.bind : m_o.udpIp, &ip);
    std::memcpy(&r[36], ip.data(), 4);
    // Byte 64 is 0 for the scanner role and 1 for the adapter role.
    r[64] = scanner ? 0 : 1;
    return r;
}

}  // namespace simgw
