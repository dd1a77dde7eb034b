// simgw: the simulated gateway. It binds only where it is told, logs a line per request, and ends
// by itself after --max-seconds.
#include "simgw.h"

#include "devicenet_side.h"

#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace simgw {
namespace {

// Set by the SIGTERM and SIGINT handlers in main; run's loop tests it before each pass.
volatile std::sig_atomic_t g_stop = 0;

const char kUsage[] =
    "usage: simgw [options]\n"
    "  --bind IP              address of the TCP and UDP services (127.0.0.1)\n"
    "  --tcp-port N --udp-port N   service ports (18801, 18800); --no-tcp, --no-udp\n"
    "  --iface NAME           answer DCP on this adapter\n"
    "  --device K=V,...       a virtual DCP device: mac, name, ip, mask, gw, vendor, device, delay (ms), tagged (0/1),\n"
    "                         set (accept, refuse, silent, silent-once); it answers DCP and ARP for its address\n"
    "  --expect-src MAC       every DCP frame must come from this address (logged as src-ok=0 otherwise)\n"
    "  --model HEX --firmware-level N   device-type code, device-information byte 19\n"
    "  --mode scanner|adapter --udp-fw MAJOR.MINOR --canopen N --udp-ip IP\n"
    "  --eth-ip IP --eth-module SLOT:ID:IN:OUT   the stored Ethernet frame\n"
    "  --nodes N              the scanner holds N slave nodes (addresses 1..N, a 2-byte poll input\n"
    "                         and a 1-byte poll output each)\n"
    "  --node-without-commands K   preset node K is held with its address and no command\n"
    "  --reply-sum as-read|all|length-zeroed|none   how the replies are summed\n"
    "  --reply-form frame|bare     bare: acknowledgements as their command byte, 1A 00 1A for a page\n"
    "                         written, the device information as 100 bytes that are no frame\n"
    "  --fault KIND:CMD       no-reply, no-reply-once (only the first request of CMD), short, split, lie-length,\n"
    "                         lie-count, bad-slot, bad-sum, wrong-cmd, wrong-once (only the first reply of CMD),\n"
    "                         reverse-modules (CMD hex)\n"
    "  --drop-at N            close the connection at the Nth request\n"
    "  --udp-fault KIND       no-reply, other-port-only, other-port-first, short, bad-marker (other-port: a\n"
    "                         misleading datagram), from-other-port (the reply sent from another port), long\n"
    "                         (the reply followed by 32 more bytes)\n"
    "  --log FILE --ready-file FILE --max-seconds S\n";

// Parses comma-separated key=value items into d; an item without '=' (an empty text included), an
// unknown key or a bad value fails with that item in the message. vendor and device accept any
// base std::stoul recognises, so 0x0A3C and 2620 are the same; number errors throw and are caught
// by ParseOptions. "name=a,delay=50" sets two fields.
bool parseDevice(const std::string& text, VirtualDevice* d, std::string* error)
{
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t comma = text.find(',', pos);
        const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const size_t eq = item.find('=');
        if (eq == std::string::npos) {
            *error = "bad device item " + item;
            return false;
        }
        const std::string k = item.substr(0, eq), v = item.substr(eq + 1);
        bool ok = true;
        if (k == "mac")
            ok = ParseMacText(v, &d->mac);
        else if (k == "name")
            d->name = v;
        else if (k == "ip")
            ok = ParseDotted(v, &d->ip);
        else if (k == "mask")
            ok = ParseDotted(v, &d->mask);
        else if (k == "gw")
            ok = ParseDotted(v, &d->gateway);
        else if (k == "vendor")
            d->vendorId = uint16_t(std::stoul(v, nullptr, 0));
        else if (k == "device")
            d->deviceId = uint16_t(std::stoul(v, nullptr, 0));
        else if (k == "delay")
            d->delayMs = std::stoi(v);
        else if (k == "tagged")
            d->tagged = v == "1";
        else if (k == "set" && (v == "accept" || v == "refuse" || v == "silent" || v == "silent-once"))
            d->setAnswer = v == "refuse"        ? VirtualDevice::SetAnswer::Refuse
                         : v == "silent"        ? VirtualDevice::SetAnswer::Silent
                         : v == "silent-once"   ? VirtualDevice::SetAnswer::SilentOnce
                                                : VirtualDevice::SetAnswer::Accept;
        else
            ok = false;
        if (!ok) {
            *error = "bad device item " + item;
            return false;
        }
        // The last item has no comma after it and ends the loop.
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return true;
}

// Unknown names give TcpFault::None, which ParseOptions rejects.
TcpFault tcpFaultOf(const std::string& s)
{
    static const std::map<std::string, TcpFault> m = {
        {"no-reply", TcpFault::NoReply}, {"no-reply-once", TcpFault::NoReplyOnce}, {"short", TcpFault::Short},
        {"split", TcpFault::Split}, {"lie-length", TcpFault::LieLength}, {"lie-count", TcpFault::LieCount}, {"bad-slot", TcpFault::BadSlot},
        {"bad-sum", TcpFault::BadSum}, {"wrong-cmd", TcpFault::WrongCommand}, {"wrong-once", TcpFault::WrongOnce},
        {"reverse-modules", TcpFault::ReverseModules}};
    const auto it = m.find(s);
    return it == m.end() ? TcpFault::None : it->second;
}

}  // namespace

// Walks argv once, filling o; every throw, including those from std::stoi and friends, becomes
// *error followed by the usage. --help also returns false, with the usage as the message, so main
// exits with 2 either way.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error)
{
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // Takes the option's value and advances i past it; a missing value throws with the
            // option's name.
            auto next = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::runtime_error("missing value for " + a);
                return argv[++i];
            };
            if (a == "--bind") o->bind = next();
            else if (a == "--tcp-port") o->tcpPort = std::stoi(next());
            else if (a == "--udp-port") o->udpPort = std::stoi(next());
            else if (a == "--no-tcp") o->tcp = false;
            else if (a == "--no-udp") o->udp = false;
            else if (a == "--iface") o->iface = next();
            else if (a == "--device") {
                // A bad device item returns its own message, without the usage appended.
                VirtualDevice d;
                if (!parseDevice(next(), &d, error))
                    return false;
                o->devices.push_back(d);
            } else if (a == "--expect-src") {
                Mac m{};
                if (!ParseMacText(next(), &m))
                    throw std::runtime_error("bad MAC");
                o->expectSource = m;
            } else if (a == "--model") o->modelCode = uint8_t(std::stoul(next(), nullptr, 16));
            else if (a == "--firmware-level") o->firmwareLevel = uint8_t(std::stoi(next()));
            else if (a == "--mode") o->scannerMode = next() == "scanner";
            else if (a == "--udp-fw") {
                const std::string v = next();
                const size_t dot = v.find('.');
                // "2.10" gives major 2 and minor 10; "3" gives minor 0.
                o->udpFirmwareMajor = uint16_t(std::stoi(v.substr(0, dot)));
                o->udpFirmwareMinor = dot == std::string::npos ? 0 : uint16_t(std::stoi(v.substr(dot + 1)));
            } else if (a == "--canopen") o->canopenRole = uint8_t(std::stoi(next()));
            else if (a == "--udp-ip") o->udpIp = next();
            else if (a == "--eth-ip") o->ethIp = next();
            else if (a == "--eth-module") {
                unsigned v[4];
                if (std::sscanf(next().c_str(), "%u:%u:%u:%u", &v[0], &v[1], &v[2], &v[3]) != 4)
                    throw std::runtime_error("bad module");
                o->ethModules.push_back({uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3])});
            } else if (a == "--fault") {
                const std::string v = next();
                const size_t colon = v.find(':');
                const TcpFault f = tcpFaultOf(v.substr(0, colon));
                if (colon == std::string::npos || f == TcpFault::None)
                    throw std::runtime_error("bad fault " + v);
                // Keyed by the command byte in hex, so "short:1A" sets faults[0x1A]; a second
                // fault for the same command replaces the first.
                o->faults[uint8_t(std::stoul(v.substr(colon + 1), nullptr, 16))] = f;
            } else if (a == "--drop-at") o->dropAt = std::stoi(next());
            else if (a == "--nodes") o->presetNodes = std::stoi(next());
            else if (a == "--node-without-commands") o->nodesWithoutCommands.push_back(std::stoi(next()));
            else if (a == "--reply-sum") {
                static const std::map<std::string, ReplySum> m = {{"as-read", ReplySum::AsRead},
                    {"all", ReplySum::AllBytes}, {"length-zeroed", ReplySum::LengthZeroed}, {"none", ReplySum::None}};
                const std::string v = next();
                if (!m.count(v))
                    throw std::runtime_error("bad reply sum " + v);
                o->replySum = m.at(v);
            } else if (a == "--reply-form") {
                const std::string v = next();
                if (v != "frame" && v != "bare")
                    throw std::runtime_error("bad reply form " + v);
                o->replyForm = v == "bare" ? ReplyForm::Bare : ReplyForm::Frame;
            }
            else if (a == "--udp-fault") {
                const std::string v = next();
                static const std::map<std::string, UdpFault> m = {
                    {"no-reply", UdpFault::NoReply}, {"other-port-only", UdpFault::OtherPortOnly},
                    {"other-port-first", UdpFault::OtherPortFirst}, {"short", UdpFault::Short},
                    {"bad-marker", UdpFault::BadMarker}, {"from-other-port", UdpFault::FromOtherPort},
                    {"long", UdpFault::Long}};
                if (!m.count(v))
                    throw std::runtime_error("bad udp fault " + v);
                o->udpFault = m.at(v);
            } else if (a == "--log") o->logPath = next();
            else if (a == "--ready-file") o->readyFile = next();
            else if (a == "--max-seconds") o->maxSeconds = std::stod(next());
            else if (a == "--help") {
                *error = std::string(kUsage) + DevicenetUsage();
                return false;
            } else if (const int used = ParseDevicenetOption(argc, argv, i, &o->dn)) {
                i += used - 1;
            } else
                throw std::runtime_error("unknown option " + a);
        }
    } catch (const std::exception& e) {
        *error = std::string(e.what()) + "\n" + kUsage + DevicenetUsage();
        return false;
    }
    return true;
}

namespace {

// in holds received bytes not yet taken as requests; requests counts requests on this connection
// from 1, matching --drop-at.
struct Client {
    int fd = -1;
    Bytes in;
    int requests = 0;
};

// Returns a bound socket (listening for SOCK_STREAM), or -1 with the socket closed; the address
// must be numeric IPv4 for inet_pton, and port 0 lets the system choose one.
int bindSocket(int type, const std::string& ip, int port)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    // SO_REUSEADDR lets a new run bind the same port while old connections are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    if (inet_pton(AF_INET, ip.c_str(), &sa.sin_addr) != 1 || ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0
        || (type == SOCK_STREAM && ::listen(fd, 4) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void closeClient(Client& c)
{
    // fd -1 marks the client for removal at the end of the loop pass.
    if (c.fd >= 0) {
        ::shutdown(c.fd, SHUT_RDWR);
        ::close(c.fd);
        c.fd = -1;
    }
}

// ---- DCP ----

void appendBlock(Bytes& f, uint8_t opt, uint8_t sub, const Bytes& value)
{
    // A DCP block: option, suboption, big-endian length of the value, the value, and a 00 pad
    // after an odd length that the length does not count; a 5-byte value takes 4 + 5 + 1 = 10
    // bytes.
    f.push_back(opt);
    f.push_back(sub);
    f.push_back(uint8_t(value.size() >> 8));
    f.push_back(uint8_t(value.size()));
    f.insert(f.end(), value.begin(), value.end());
    if (value.size() & 1)
        f.push_back(0);
}

// Ethernet header with the device's MAC as source, an optional 802.1Q tag with TCI 0, ethertype
// 8892, frame ID FE xx, service ID, service type 01 (response), the request's xid, then reserved
// and data-length words left 0 for finishDcp.
Bytes dcpHeader(const Mac& dst, const VirtualDevice& d, uint8_t frameIdLow, uint8_t service, const uint8_t* xid)
{
    Bytes f(dst.begin(), dst.end());
    f.insert(f.end(), d.mac.begin(), d.mac.end());
    if (d.tagged)
        f.insert(f.end(), {0x81, 0x00, 0x00, 0x00});
    f.insert(f.end(), {0x88, 0x92, 0xFE, frameIdLow, service, 0x01});
    f.insert(f.end(), xid, xid + 4);
    f.insert(f.end(), {0x00, 0x00, 0x00, 0x00});  // reserved, data length
    return f;
}

void finishDcp(Bytes& f, size_t blocksAt)
{
    // The data length counts every byte after the header; the two bytes just before blocksAt hold
    // it big-endian.
    const size_t n = f.size() - blocksAt;
    f[blocksAt - 2] = uint8_t(n >> 8);
    f[blocksAt - 1] = uint8_t(n);
}

Bytes ipValue(const VirtualDevice& d)
{
    // The 14-byte IP value: a 2-byte block info 00 01, then address, mask and gateway, the same
    // size a Set's IP block must have.
    Bytes v{0x00, 0x01};
    v.insert(v.end(), d.ip.begin(), d.ip.end());
    v.insert(v.end(), d.mask.begin(), d.mask.end());
    v.insert(v.end(), d.gateway.begin(), d.gateway.end());
    return v;
}

Bytes identifyResponse(const Mac& dst, const VirtualDevice& d, const uint8_t* xid)
{
    // Identify response, frame ID FEFF, service 5; each string block starts with two zero bytes of
    // block info.
    Bytes f = dcpHeader(dst, d, 0xFF, 0x05, xid);
    const size_t at = f.size();
    appendBlock(f, 0x02, 0x05, {0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x02, 0x01, 0x02, 0x02, 0x02, 0x03, 0x02, 0x04,
                                0x02, 0x05, 0x05, 0x01, 0x05, 0x02, 0x05, 0x03, 0x05, 0x04});
    const std::string type = "RQ710-KV-TW";
    Bytes tv{0x00, 0x00};
    tv.insert(tv.end(), type.begin(), type.end());
    appendBlock(f, 0x02, 0x01, tv);
    Bytes nv{0x00, 0x00};
    nv.insert(nv.end(), d.name.begin(), d.name.end());
    appendBlock(f, 0x02, 0x02, nv);
    appendBlock(f, 0x02, 0x03, {0x00, 0x00, uint8_t(d.vendorId >> 8), uint8_t(d.vendorId), uint8_t(d.deviceId >> 8),
                                uint8_t(d.deviceId)});
    appendBlock(f, 0x02, 0x04, {0x00, 0x00, 0x01, 0x00});
    appendBlock(f, 0x01, 0x02, ipValue(d));
    finishDcp(f, at);
    return f;
}

// Captures on one adapter with libpcap and answers DCP Identify, Get and Set and ARP as the
// virtual devices in o.devices. Answers go into the shared queue with fd -1, and run's loop sends
// them through Send when due. Set requests change the devices' addresses and names in place, and
// later Identify, Get and ARP answers report the new values.
class Dcp {
public:
    Dcp(Options& o, Log& log, std::deque<Scheduled>& out) : m_o(o), m_log(log), m_out(out) {}

    bool Open(std::string* error)
    {
        char err[PCAP_ERRBUF_SIZE] = {};
        // Options set between pcap_create and pcap_activate take effect at activation.
        m_pcap = pcap_create(m_o.iface.c_str(), err);
        if (!m_pcap) {
            *error = err;
            return false;
        }
        pcap_set_snaplen(m_pcap, 65536);
        pcap_set_promisc(m_pcap, 1);
        // Immediate mode hands each frame over as it arrives; with the 100 ms timeout as a bound
        // otherwise.
        pcap_set_immediate_mode(m_pcap, 1);
        pcap_set_timeout(m_pcap, 100);
        if (pcap_activate(m_pcap) < 0) {
            *error = pcap_geterr(m_pcap);
            return false;
        }
        // Only incoming frames are taken, so the simulator does not read its own answers back.
        pcap_setdirection(m_pcap, PCAP_D_IN);
        bpf_program prog{};
        // DCP untagged (ethertype at 12) or behind a VLAN tag (at 16), plus ARP.
        if (pcap_compile(m_pcap, &prog, "ether[12:2] == 0x8892 || ether[16:2] == 0x8892 || arp", 1, 0) != 0
            || pcap_setfilter(m_pcap, &prog) != 0) {
            *error = pcap_geterr(m_pcap);
            return false;
        }
        pcap_freecode(&prog);
        // Non-blocking so ReadAll returns as soon as the buffer is empty instead of waiting on the
        // capture.
        if (pcap_setnonblock(m_pcap, 1, err) != 0) {
            *error = err;
            return false;
        }
        return true;
    }
    ~Dcp()
    {
        if (m_pcap)
            pcap_close(m_pcap);
    }
    // The descriptor run polls; readable means frames are waiting for ReadAll.
    int fd() const { return m_pcap ? pcap_get_selectable_fd(m_pcap) : -1; }

    void ReadAll()
    {
        // A count of -1 processes every buffered frame; this is passed through as the user pointer
        // because the callback cannot capture.
        pcap_dispatch(m_pcap, -1, [](u_char* u, const pcap_pkthdr* h, const u_char* b) {
            reinterpret_cast<Dcp*>(u)->frame(b, h->caplen);
        }, reinterpret_cast<u_char*>(this));
    }

    bool Send(const Bytes& f) { return pcap_sendpacket(m_pcap, f.data(), int(f.size())) == 0; }

private:
    void frame(const uint8_t* d, size_t n)
    {
        // ARP needs at least 14 bytes of Ethernet header and 28 of ARP payload.
        if (n >= 42 && Be16(d + 12) == 0x0806) {
            arp(d, n);
            return;
        }
        if (n < 26)
            return;
        // A VLAN tag moves every later DCP field by 4 bytes.
        size_t tag = 0;
        if (Be16(d + 12) == 0x8100)
            tag = 4;
        if (n < 26 + tag || Be16(d + 12 + tag) != 0x8892)
            return;
        Mac dst{}, src{};
        std::memcpy(dst.data(), d, 6);
        std::memcpy(src.data(), d + 6, 6);
        const uint16_t frameId = Be16(d + 14 + tag);
        const uint8_t service = d[16 + tag], type = d[17 + tag];
        const uint8_t* xid = d + 18 + tag;
        const size_t dataLen = Be16(d + 24 + tag);
        // Header offsets from the frame ID: 14 frame ID, 16 service ID, 17 service type, 18 xid,
        // 22 reserved, 24 data length, 26 first block.
        const size_t blocks = 26 + tag;
        // Only logged: a frame from an unexpected source is still answered.
        const bool srcOk = !m_o.expectSource || *m_o.expectSource == src;
        const char* name = service == 5 ? "identify" : service == 3 ? "get" : service == 4 ? "set" : "other";
        m_log.Line("proto=dcp service=%s type=%d frame-id=%04X src=%s dst=%s tagged=%d len=%zu data-len=%zu src-ok=%d",
                   name, type, frameId, MacText(src).c_str(), MacText(dst).c_str(), tag ? 1 : 0, n, dataLen, srcOk ? 1 : 0);
        if (type != 0)
            return;  // only requests are answered
        // Blocks are read only up to the captured bytes even when the data length claims more.
        const size_t end = std::min(n, blocks + dataLen);
        if (blocks + dataLen > n)
            m_log.Line("proto=dcp error=data-length-beyond-frame");
        static const Mac multicast{0x01, 0x0E, 0xCF, 0x00, 0x00, 0x00};
        // Identify to FEFE: each device answers when the destination is the DCP multicast address
        // or its own MAC and when the selector is All or names it; each answer waits for that
        // device's delayMs. Without a readable selector, all stays false and wanted stays empty,
        // so only a device with an empty name answers.
        if (frameId == 0xFEFE && service == 5) {
            // Selector: All, or a NameOfStation that must match.
            std::string wanted;
            bool all = false;
            if (blocks + 4 <= end) {
                const size_t l = Be16(d + blocks + 2);
                if (d[blocks] == 0xFF && d[blocks + 1] == 0xFF)
                    all = true;
                else if (d[blocks] == 2 && d[blocks + 1] == 2 && blocks + 4 + l <= end)
                    wanted.assign(reinterpret_cast<const char*>(d + blocks + 4), l);
            }
            for (const VirtualDevice& dev : m_o.devices) {
                if (dst != multicast && dst != dev.mac)
                    continue;
                if (!all && wanted != dev.name)
                    continue;
                m_out.push_back({Clock::now() + std::chrono::milliseconds(dev.delayMs), -1, identifyResponse(src, dev, xid)});
            }
            return;
        }
        // Get and Set use FEFD and are answered only by the device whose MAC is the destination.
        if (frameId != 0xFEFD)
            return;
        for (VirtualDevice& dev : m_o.devices) {
            if (dst != dev.mac)
                continue;
            const bool silentOnce = dev.setAnswer == VirtualDevice::SetAnswer::SilentOnce;
            // Refuse and Silent turn away every Set; SilentOnce turns away the first and, with
            // setIgnored then set, lets the later ones through. Get is never turned away.
            if (service == 4 && dev.setAnswer != VirtualDevice::SetAnswer::Accept && !(silentOnce && dev.setIgnored)) {
                dev.setIgnored = true;
                // Refused with "not possible for local reasons", or not answered; nothing changes.
                const bool refuse = dev.setAnswer == VirtualDevice::SetAnswer::Refuse;
                m_log.Line("proto=dcp action=%s mac=%s", refuse ? "set-refused" : "set-ignored", MacText(dev.mac).c_str());
                if (refuse) {
                    Bytes f = dcpHeader(src, dev, 0xFD, 0x04, xid);
                    const size_t at = f.size();
                    // The refusal echoes the first block's option and suboption, 0 and 0 when the
                    // request has no block.
                    const uint8_t opt = blocks + 2 <= end ? d[blocks] : 0, sub = blocks + 2 <= end ? d[blocks + 1] : 0;
                    f.insert(f.end(), {0x05, 0x04, 0x00, 0x03, opt, sub, 0x05, 0x00});
                    finishDcp(f, at);
                    m_out.push_back({Clock::now(), -1, f});
                }
                continue;
            }
            // Get answers with the IP block whatever block was asked for.
            if (service == 3) {
                Bytes f = dcpHeader(src, dev, 0xFD, 0x03, xid);
                const size_t at = f.size();
                appendBlock(f, 0x01, 0x02, ipValue(dev));
                finishDcp(f, at);
                m_out.push_back({Clock::now(), -1, f});
            } else if (service == 4) {
                Bytes acks;
                // Each Set block is applied or refused on its own and gets an 8-byte
                // acknowledgement 05 04 00 03 opt sub result 00; a block that runs past the data
                // ends the walk, and earlier blocks keep their effect.
                size_t at = blocks;
                while (at + 4 <= end) {
                    const uint8_t opt = d[at], sub = d[at + 1];
                    const size_t l = Be16(d + at + 2);
                    if (at + 4 + l > end) {
                        m_log.Line("proto=dcp error=block-beyond-data");
                        break;
                    }
                    const uint8_t* v = d + at + 4;
                    uint8_t result = 0;
                    // Only a 14-byte IP value is taken, address, mask and gateway after its 2-byte
                    // qualifier; other lengths get result 2.
                    if (opt == 1 && sub == 2 && l == 14) {
                        std::memcpy(dev.ip.data(), v + 2, 4);
                        std::memcpy(dev.mask.data(), v + 6, 4);
                        std::memcpy(dev.gateway.data(), v + 10, 4);
                        m_log.Line("proto=dcp action=set-ip mac=%s ip=%d.%d.%d.%d mask=%d.%d.%d.%d gw=%d.%d.%d.%d qualifier=%d",
                                   MacText(dev.mac).c_str(), v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                   v[12], v[13], Be16(v));
                    } else if (opt == 2 && sub == 2 && l >= 2) {
                        // The name is what follows the 2-byte qualifier; a block of length 2 sets
                        // it empty.
                        dev.name.assign(reinterpret_cast<const char*>(v + 2), l - 2);
                        m_log.Line("proto=dcp action=set-name mac=%s name=%s qualifier=%d", MacText(dev.mac).c_str(),
                                   dev.name.c_str(), Be16(v));
                    } else if (opt == 5 && sub == 2) {
                        m_log.Line("proto=dcp action=end-of-transaction mac=%s", MacText(dev.mac).c_str());
                    } else {
                        result = 2;  // suboption not supported
                    }
                    acks.insert(acks.end(), {0x05, 0x04, 0x00, 0x03, opt, sub, result, 0x00});
                    // The programs put no pad byte after a name of odd length: the control block
                    // follows at once. Take a pad only where one stands.
                    size_t next = at + 4 + l;
                    // A 5-byte name block followed at once by 05 02 finds 05 at next, so no pad is
                    // taken and the control block is read from there.
                    if ((l & 1) && next < end && d[next] == 0x00) {
                        ++next;
                        m_log.Line("proto=dcp block=%d/%d pad=1", opt, sub);
                    } else if (l & 1) {
                        m_log.Line("proto=dcp block=%d/%d pad=0", opt, sub);
                    }
                    at = next;
                }
                // One response carries every acknowledgement; a Set without blocks gets a response
                // with data length 0.
                Bytes f = dcpHeader(src, dev, 0xFD, 0x04, xid);
                const size_t bat = f.size();
                f.insert(f.end(), acks.begin(), acks.end());
                finishDcp(f, bat);
                m_out.push_back({Clock::now(), -1, f});
            }
        }
    }

    // ARP: a request for a virtual device's current address is answered from that device.
    void arp(const uint8_t* d, size_t n)
    {
        // Only Ethernet/IPv4 requests pass: hardware type 1, protocol 0800, sizes 6 and 4,
        // operation 1.
        const uint8_t* a = d + 14;
        if (n < 42 || Be16(a) != 1 || Be16(a + 2) != 0x0800 || a[4] != 6 || a[5] != 4 || Be16(a + 6) != 1)
            return;
        Mac sha{};
        std::memcpy(sha.data(), a + 8, 6);
        char who[16];
        std::snprintf(who, sizeof who, "%d.%d.%d.%d", a[24], a[25], a[26], a[27]);
        // The target address (ARP bytes 24..27) is compared with each device's current IP; every
        // matching device answers.
        for (const VirtualDevice& dev : m_o.devices) {
            if (std::memcmp(dev.ip.data(), a + 24, 4) != 0)
                continue;
            Bytes f(sha.begin(), sha.end());
            f.insert(f.end(), dev.mac.begin(), dev.mac.end());
            // ARP reply header: operation 2, sender is the device's MAC and IP, target the
            // requester's MAC and IP (ARP bytes 14..17).
            f.insert(f.end(), {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x02});
            f.insert(f.end(), dev.mac.begin(), dev.mac.end());
            f.insert(f.end(), dev.ip.begin(), dev.ip.end());
            f.insert(f.end(), sha.begin(), sha.end());
            f.insert(f.end(), a + 14, a + 18);
            // Padded to 60 bytes, the shortest Ethernet frame without its checksum.
            f.resize(60, 0);
            m_log.Line("proto=arp who-has=%s src=%s answer=%s", who, MacText(sha).c_str(), MacText(dev.mac).c_str());
            m_out.push_back({Clock::now(), -1, f});
        }
    }

    Options& m_o;
    Log& m_log;
    std::deque<Scheduled>& m_out;
    pcap_t* m_pcap = nullptr;
};

// One send per call with MSG_NOSIGNAL, so a peer that has gone returns an error instead of raising
// SIGPIPE; empty replies send nothing.
void sendTcp(int fd, const Bytes& b)
{
    if (fd >= 0 && !b.empty())
        ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
}

// Sets up the services, then loops until a stop signal or --max-seconds: sends what is due, polls
// every descriptor for at most 50 ms or until the next due send, and dispatches what became
// readable. Setup failures print to stderr and return 2; a normal end returns 0.
int run(Options& o)
{
    Log log;
    log.Open(o.logPath);
    std::deque<Scheduled> scheduled;
    Service service(o, log);
    int listenFd = -1, udpFd = -1, decoyFd = -1;
    if (o.tcp && (listenFd = bindSocket(SOCK_STREAM, o.bind, o.tcpPort)) < 0) {
        std::fprintf(stderr, "simgw: cannot listen on %s:%d: %s\n", o.bind.c_str(), o.tcpPort, std::strerror(errno));
        return 2;
    }
    if (o.udp) {
        udpFd = bindSocket(SOCK_DGRAM, o.bind, o.udpPort);
        // A second UDP socket on a port the system picks; the UDP faults use it to answer from
        // another port.
        decoyFd = bindSocket(SOCK_DGRAM, o.bind, 0);
        if (udpFd < 0 || decoyFd < 0) {
            std::fprintf(stderr, "simgw: cannot bind UDP on %s:%d\n", o.bind.c_str(), o.udpPort);
            return 2;
        }
    }
    std::unique_ptr<Dcp> dcp;
    if (!o.iface.empty()) {
        dcp = std::make_unique<Dcp>(o, log, scheduled);
        std::string err;
        if (!dcp->Open(&err)) {
            std::fprintf(stderr, "simgw: cannot open %s: %s\n", o.iface.c_str(), err.c_str());
            return 2;
        }
    }
    // The DeviceNet side shares the log, the service state and the send queue, and gets the first
    // look at UDP datagrams, readable descriptors, TCP bytes and due sends below.
    DeviceNetSide devicenet(o, log, service, scheduled);
    if (std::string err; !devicenet.Start(&err)) {
        std::fprintf(stderr, "simgw: %s\n", err.c_str());
        return 2;
    }
    std::vector<Client> clients;
    // Closing a connection also drops what was queued for it (its descriptor number comes back).
    auto dropClient = [&](Client& c) {
        const int fd = c.fd;
        closeClient(c);
        // Forget gets the number just closed, before accept can hand it out again.
        devicenet.Forget(fd);
    };
    // Counted over all connections for the whole run, so no-reply-once and wrong-once hit only the
    // first request of their command.
    std::map<uint8_t, int> requestsOfCommand;  // for the faults that hit only the first request
    log.Line("ready tcp=%d udp=%d dcp=%s devices=%zu", o.tcp ? o.tcpPort : 0, o.udp ? o.udpPort : 0,
             o.iface.empty() ? "-" : o.iface.c_str(), o.devices.size());
    // Written empty only after every socket and the capture are set up, so a test can wait for the
    // file and then connect.
    if (!o.readyFile.empty()) {
        if (FILE* f = std::fopen(o.readyFile.c_str(), "w"))
            std::fclose(f);
    }
    // --max-seconds 30 gives a deadline 30000 ms after this point.
    const auto end = Clock::now() + std::chrono::milliseconds(int64_t(o.maxSeconds * 1000));
    while (!g_stop && Clock::now() < end) {
        // Due sends first.
        const auto now = Clock::now();
        std::vector<Scheduled> due;
        // Due items leave the queue, in order, before any of them is acted on.
        for (auto it = scheduled.begin(); it != scheduled.end();) {
            if (it->when > now) {
                ++it;
                continue;
            }
            due.push_back(std::move(*it));
            it = scheduled.erase(it);
        }
        for (const Scheduled& s : due) {
            // fd -1 marks a DCP frame; without an adapter it is dropped.
            if (s.fd == -1) {
                if (dcp && !dcp->Send(s.bytes))
                    log.Line("proto=dcp error=send-failed");
            } else if (!devicenet.SendScheduled(s)) {
                for (Client& c : clients) {
                    if (c.fd != s.fd)
                        continue;
                    if (s.close) {
                        log.Line("proto=tcp action=close");
                        dropClient(c);
                    } else {
                        sendTcp(c.fd, s.bytes);
                        if (!s.sentNote.empty())
                            log.Line("%s", s.sentNote.c_str());
                    }
                }
            }
        }
        std::vector<pollfd> fds;
        if (listenFd >= 0)
            fds.push_back(pollfd{listenFd, POLLIN, 0});
        if (udpFd >= 0)
            fds.push_back(pollfd{udpFd, POLLIN, 0});
        if (dcp)
            fds.push_back(pollfd{dcp->fd(), POLLIN, 0});
        devicenet.AddPollFds(fds);
        for (const Client& c : clients)
            fds.push_back(pollfd{c.fd, POLLIN, 0});
        // 50 ms at most, shortened to the earliest due item, 0 when one is overdue: an item due in
        // 12 ms gives 12.
        int wait = 50;
        for (const Scheduled& s : scheduled) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.when - Clock::now()).count();
            wait = std::max(0, std::min<int>(wait, int(ms)));
        }
        // A signal interrupts poll with EINTR; the loop then rechecks g_stop.
        if (::poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR)
            break;
        for (const pollfd& p : fds) {
            // Hang-up and error are dispatched too, so a closed peer reads 0 and is dropped.
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (p.fd == listenFd) {
                const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    int one = 1;
                    // TCP_NODELAY sends small replies and the 2-byte pieces of the split fault at
                    // once.
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    clients.push_back({c, {}, 0});
                    log.Line("proto=tcp action=accept");
                }
            } else if (p.fd == udpFd) {
                uint8_t buf[2048];
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                const ssize_t n = ::recvfrom(udpFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
                if (n < 0)
                    continue;
                // A query is exactly 8 bytes with 3 at index 3; every datagram is logged, queries
                // or not.
                const bool isQuery = n == 8 && buf[3] == 3;
                log.Line("proto=udp len=%zd from-port=%d query=%d", n, ntohs(from.sin_port), isQuery ? 1 : 0);
                if (devicenet.UdpRequest(udpFd, buf, size_t(n), from))
                    continue;
                if (!isQuery || o.udpFault == UdpFault::NoReply)
                    continue;
                Bytes r = service.UdpReply(false);
                const Bytes decoy = service.UdpReply(true);
                auto to = reinterpret_cast<sockaddr*>(&from);
                // other-port-only sends just the decoy from decoyFd; other-port-first sends the
                // decoy and then the real reply; from-other-port sends the real reply from
                // decoyFd; long pads the reply to 100 bytes with EE; short cuts it to 40;
                // bad-marker sets byte 3 to 4.
                switch (o.udpFault) {
                case UdpFault::OtherPortOnly:
                    ::sendto(decoyFd, decoy.data(), decoy.size(), 0, to, fl);
                    continue;
                case UdpFault::OtherPortFirst:
                    ::sendto(decoyFd, decoy.data(), decoy.size(), 0, to, fl);
                    break;
                case UdpFault::FromOtherPort:
                    ::sendto(decoyFd, r.data(), r.size(), 0, to, fl);
                    continue;
                case UdpFault::Long: r.resize(100, 0xEE); break;
                case UdpFault::Short: r.resize(40); break;
                case UdpFault::BadMarker: r[3] = 4; break;
                default: break;
                }
                ::sendto(udpFd, r.data(), r.size(), 0, to, fl);
            } else if (dcp && p.fd == dcp->fd()) {
                dcp->ReadAll();
            } else if (devicenet.OnReadable(p.fd)) {
            } else {
                for (Client& c : clients) {
                    if (c.fd != p.fd)
                        continue;
                    uint8_t buf[4096];
                    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                    if (n <= 0) {
                        log.Line("proto=tcp action=peer-closed");
                        dropClient(c);
                        break;
                    }
                    c.in.insert(c.in.end(), buf, buf + n);
                    // Takes as many whole requests as the buffer holds: the DeviceNet side looks
                    // first; Close drops the client, Done means it took a frame, NotMine passes it
                    // to the first-dialect service once Service::RequestSize reports a whole
                    // frame; anything else waits for more bytes.
                    while (c.fd >= 0 && !c.in.empty()) {
                        const DnTake take = devicenet.Take(c.fd, c.in, c.requests);
                        if (take == DnTake::Close)
                            dropClient(c);
                        if (take == DnTake::Done)
                            continue;
                        if (take != DnTake::NotMine || Service::RequestSize(c.in) != 0)
                            break;
                        const size_t total = c.in.size() - 0;
                        const bool isLong = c.in[0] == 0x18 || c.in[0] == 0x1A;
                        // Long forms 18 and 1A have a big-endian 16-bit length and 4 framing bytes
                        // (1A 00 05 ... is 9 bytes); the rest have an 8-bit length and 3 framing
                        // bytes.
                        const size_t need = isLong ? ((size_t(c.in[1]) << 8 | c.in[2]) + 4) : (size_t(c.in[1]) + 3);
                        (void)total;
                        const Bytes q(c.in.begin(), c.in.begin() + long(need));
                        c.in.erase(c.in.begin(), c.in.begin() + long(need));
                        bool drop = false;
                        // The count rises before Handle, so the first request is 1, as --drop-at
                        // counts.
                        const Bytes r = service.Handle(q, ++c.requests, &drop);
                        if (drop) {
                            dropClient(c);
                            break;
                        }
                        const auto f = o.faults.find(q[0]);
                        const TcpFault fault = f == o.faults.end() ? TcpFault::None : f->second;
                        // Every handled request of the command is counted, whether or not it is
                        // answered.
                        const bool first = requestsOfCommand[q[0]]++ == 0;
                        // An empty reply from Handle sends nothing; no-reply is logged only when a
                        // fault held back a reply that existed.
                        if (r.empty() || fault == TcpFault::NoReply || (fault == TcpFault::NoReplyOnce && first)) {
                            if (fault != TcpFault::None && !r.empty())
                                log.Line("proto=tcp n=%d action=no-reply", c.requests);
                            continue;
                        }
                        if (fault == TcpFault::WrongOnce && first) {
                            // A wrong answer first: another command byte, the frame otherwise whole.
                            Bytes wrong = r;
                            wrong[0] ^= 0x01;
                            log.Line("proto=tcp n=%d action=wrong-answer", c.requests);
                            sendTcp(c.fd, wrong);
                        } else if (fault == TcpFault::Short) {
                            // Half the reply, at least one byte: a 9-byte reply sends 4.
                            sendTcp(c.fd, Bytes(r.begin(), r.begin() + long(std::max<size_t>(1, r.size() / 2))));
                        } else if (fault == TcpFault::Split) {
                            // The reply goes in 2-byte pieces 20 ms apart through the queue: 5
                            // bytes leave as 2, 2 and 1 at 0, 20 and 40 ms.
                            auto t = Clock::now();
                            for (size_t at = 0; at < r.size(); at += 2) {
                                scheduled.push_back({t, c.fd, Bytes(r.begin() + long(at), r.begin() + long(std::min(at + 2, r.size())))});
                                t += std::chrono::milliseconds(20);
                            }
                        } else {
                            sendTcp(c.fd, r);
                        }
                    }
                    // A descriptor belongs to one client; the search stops after it.
                    break;
                }
            }
        }
        // Closed clients are removed only here, so the loops above never erase from the vector
        // they walk.
        std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
    }
    for (Client& c : clients)
        closeClient(c);
    for (int fd : {listenFd, udpFd, decoyFd}) {
        if (fd >= 0)
            ::close(fd);
    }
    log.Line("end");
    return 0;
}

}  // namespace
}  // namespace simgw

int main(int argc, char** argv)
{
    // A write to a closed socket or line returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Capture-less lambdas convert to plain function pointers; they only set the flag that run
    // checks.
    std::signal(SIGTERM, [](int) { simgw::g_stop = 1; });
    std::signal(SIGINT, [](int) { simgw::g_stop = 1; });
    simgw::Options o;
    std::string error;
    // Bad options and --help both print the message to stderr and exit with 2.
    if (!simgw::ParseOptions(argc, argv, &o, &error)) {
        std::fprintf(stderr, "%s", error.c_str());
        return 2;
    }
    return simgw::run(o);
}
