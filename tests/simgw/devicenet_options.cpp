/*
 * Turns the DeviceNet side's command-line options and network files into one DnOptions.
 * ParseDevicenetOption matches each argument and either sets a flag or reads the next argument
 * with the local number and hex helpers. Node and gateway specs are comma-separated KEY=VALUE
 * lists that ParseNodeSpec and ParseGatewaySpec apply onto a DnNode or onto the options'
 * DnGatewaySpec. Each node, whether from the command line or from a "node" line of a network file,
 * passes through AddNode, so both meet the same MAC id, duplicate and count checks in the order
 * they are given. Bad input ends in an exception, and network-file errors carry the path and line
 * number.
 */
#include "devicenet_options.h"

#include "simgw.h"

#include <fstream>
#include <stdexcept>

namespace simgw {
namespace {

// DevicenetUsage returns this text. The defaults it names in parentheses agree with the
// initialisers in DnOptions and DnNode, for example split gap 10, trickle gap 450 and search
// length 37.
const char kDnUsage[] =
    "DeviceNet side (TCP 18801 enciphered frames and second dialect, serial line, UDP search):\n"
    "  --dialect 1|2          TCP 18801 speaks the first (PROFINET models) or second (Modbus TCP model) dialect (1)\n"
    "  --run-mode             the run-mode query answers 1 (run mode)\n"
    "  --aes-key TEXT|hex:H   the 16-byte key: 16 characters, or 32 hex digits (the letters KelvarotekBrevan)\n"
    "  --aes-iv HEX           the 16-byte vector as 32 hex digits (0F1E2D3C4B5A69788796A5B4C3D2E1F0)\n"
    "  --dn-gateway SPEC      the gateway itself: address=N (its node address, 0), vendor=, type=, product=,\n"
    "                         major=, minor= (defaults 0x0A3C, 0x000C, 0x0310 (dialect 1) or 0x0320 (dialect 2), 1.1)\n"
    "  --dn-node SPEC         a slave (up to 63): mac=N (required), vendor=, type=, product=, major=, minor=, name=TEXT,\n"
    "                         owner=N|gateway|none (gateway), strobe-in=, poll-in=, cos-in=, strobe-out=, poll-out=,\n"
    "                         cos-out= (LEN@START[.BIT][/TABLE], mapped; table 1 unless given), strobe=, poll=, cos=\n"
    "                         (allowed 0|1; by default when a connection of the kind is given), out-bit=0|1, cycle=N,\n"
    "                         cos-mode=cos|cyclic, heartbeat=, send-rate=, response=0|1, timeout=, inhibit= (ms),\n"
    "                         swap=HEX (byte-exchange bits), report-status=HEX (the status byte of its node report;\n"
    "                         00), in=HEX (poll input data; MAC, MAC+1, ... by default),\n"
    "                         cos-data=HEX (change-of-state data; none by default), out-status=N (poll output status),\n"
    "                         iolen=N (I/O length; the poll input's by default), attr=C/I/A:HEX (an attribute value),\n"
    "                         attr-err=C/I/A:GS:AC (an attribute refused); class 1 instance 1 attributes 1-4 and 7\n"
    "                         answer the identity and name unless given\n"
    "  --dn-net FILE          a network file: lines \"node SPEC\" or \"gateway SPEC\"; '#' starts a comment\n"
    "  --browse-delay MS      slow browse: a pause before each node report (0)\n"
    "  --split-gap MS         pause between the pieces of a split reply (10)\n"
    "  --trickle-gap MS       pause between the bytes of a trickling reply (450)\n"
    "Reply forms where the frames leave a choice:\n"
    "  --sec-sum full|cipher|zero      sum of an enciphered reply: over header and ciphertext (full), over the\n"
    "                                  ciphertext only, or 0\n"
    "  --sec-len auto|cipher|cipher+1  LEN of an enciphered reply: the dialect's (auto: L, second dialect L + 1)\n"
    "  --report-form exact|full        an empty address or a node in no scan list reported in its own length\n"
    "                                  (exact) or padded with zeros to a full node report\n"
    "  --after-end stay|close          after the end-of-browse frame: keep the connection or close it (stay)\n"
    "  --browse-replies behind|between a request that comes while a browse's reports are still going out is\n"
    "                                  answered after the last of them (behind), or at once, between them\n"
    "  --status-tail zero|sum|none     second dialect command/length/status replies: a fifth byte 0 (zero; the\n"
    "                                  remote reset's reply stays 4 bytes), a fifth byte with the sum, or 4 bytes\n"
    "  --mode-reply-tail sum|zero      byte 62 of the 63-byte mode and Modbus TCP settings replies (sum)\n"
    "  --mode-reply-head length|zero|status   bytes 1-3 of those replies: 00 3C 00 (length), 00 00 00, or\n"
    "                                  00 02 00 as in the status replies\n"
    "  --settings-reply 5|16           the reply to the Modbus TCP settings frame: 5 bytes, or 16 (the status\n"
    "                                  reply, its length field unchanged, then zeros)\n"
    "  --poll-absent count|bare        a poll input for a MAC id without a node: MAC id and count 0 (count),\n"
    "                                  or MAC id FF and nothing after it (bare)\n"
    "  --slave-role-byte HEX           byte 31 of the mode reply for the slave role: 01 or FF (01)\n"
    "  --write-reply echo|empty        the attribute-write reply carries the data written, or none (echo)\n"
    "  --save-reply secured|none       the scan-list save is answered with an enciphered 15 00, or not at all\n"
    "  --goodbye keep|close            after a goodbye the gateway keeps the connection or closes it (keep)\n"
    "  --serial-tail sum|zero|none     the byte before FD in serial replies: the sum, 0, or none (node reports\n"
    "                                  keep the byte: 0 for none)\n"
    "  --serial-poll-flag one|mac      the flag byte of a serial poll reply with data: 1, or the MAC id (one)\n"
    "Serial line:\n"
    "  --pty-link FILE        open a pseudo-terminal and write its slave device's path into FILE\n"
    "  --pty-initial raw|cooked   the line settings the slave starts with (raw, 115200 8N1)\n"
    "UDP search (request 30 00 00 on the UDP port):\n"
    "  --search-len N         reply length (37); --search-reply-port N  reply to this port, not the sender's\n"
    "  --search-serial N --search-mac MAC --search-fw MAJOR.MINOR --search-byte1 HEX\n"
    "  --search-fault silent|bad-marker\n"
    "Faults:\n"
    "  --dn-fault KIND:TARGET[:N]   KIND silence, short, split, trickle, lie-length, lie-pl, lie-count, bad-sum,\n"
    "                         bad-cipher, wrong-cmd, close, noise (00 55 FD before the reply); TARGET plain-XX, sec-XX or ser-XX (XX the request's command in hex,\n"
    "                         or *; sec-01 and ser-01 are the node reports, sec-99 and ser-99 the end of the browse);\n"
    "                         N: only the Nth request of the command (for node reports: the report of MAC id N);\n"
    "                         trickle sends the reply one byte at a time, --trickle-gap apart\n"
    "  --bad-sum invert|+N|cipher|zero   what a wrong sum of an enciphered frame (bad-sum) holds: the right sum\n"
    "                         inverted (invert), the right sum plus N (1..255), the sum over the ciphertext\n"
    "                         alone, or 00 (when 00 is the right sum, the frame keeps it: the log says sum=right)\n"
    "  --lie-length-to HEX    a lying length field of a second-dialect plain reply (lie-length) says this\n"
    "                         (0..FFFF) instead of 20 more than the reply holds\n"
    "  --refuse HEX[:N]       answer this second-dialect command with status 0F (refused in the current mode), the\n"
    "                         first N times or always\n";

// Reads decimal, or hex after a 0x or 0X prefix, and accepts it only when every character is used
// and the value is at most max. For example, "0x1F" with max 63 becomes stoul("1F") with used 2,
// which equals 4 - 2, so it returns 31. "12ab" stops after 2 of 4 characters and throws. Text that
// starts with no digit makes std::stoul throw its own exception.
uint32_t parseNumber(const std::string& text, uint32_t max)
{
    if (text.empty())
        throw std::runtime_error("a number is missing");
    size_t used = 0;
    // The prefix counts only when digits follow it. "0x" alone is read as decimal: stoul uses 1 of
    // its 2 characters, so it is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long v = std::stoul(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
    if (used != text.size() - (hex ? 2 : 0) || v > max)
        throw std::runtime_error("bad number " + text);
    return uint32_t(v);
}

// Reads hex digits with no prefix and accepts them only when all are used and the value is at most
// max. For example, "0E" with max 0xFF gives 14.
uint32_t parseHexNumber(const std::string& text, uint32_t max)
{
    size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 16);
    if (used != text.size() || v > max)
        throw std::runtime_error("bad hex number " + text);
    return uint32_t(v);
}

// Reads pairs of hex digits into bytes. An odd length is refused before any parsing, and an empty
// string gives empty Bytes. For example, "0A1B" gives {0x0A, 0x1B}.
Bytes parseHexBytes(const std::string& text)
{
    if (text.size() % 2 != 0)
        throw std::runtime_error("odd hex data " + text);
    Bytes out;
    for (size_t i = 0; i < text.size(); i += 2)
        out.push_back(uint8_t(parseHexNumber(text.substr(i, 2), 0xFF)));
    return out;
}

// Needs exactly 32 hex digits, which fill the 16-byte key or vector.
Block16 parseBlock(const std::string& text)
{
    const Bytes b = parseHexBytes(text);
    if (b.size() != 16)
        throw std::runtime_error("16 bytes expected: " + text);
    Block16 out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// Always returns at least one piece and keeps empty pieces: "a,,b" gives {"a", "", "b"}, and ""
// gives {""}. Callers therefore see an empty spec as one empty item, not as no items.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (true) {
        const size_t at = text.find(sep, pos);
        out.push_back(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos)
            return out;
        pos = at + 1;
    }
}

// C/I/A with decimal or 0x numbers.
uint64_t parsePath(const std::string& text)
{
    // Each of class, instance and attribute may be decimal or 0x hex up to 0xFFFF. AttributeKey
    // packs them as class << 32 | instance << 16 | attribute, so "1/1/7" becomes
    // 0x0000000100010007.
    const auto parts = split(text, '/');
    if (parts.size() != 3)
        throw std::runtime_error("bad attribute path " + text);
    return AttributeKey(uint16_t(parseNumber(parts[0], 0xFFFF)), uint16_t(parseNumber(parts[1], 0xFFFF)),
                        uint16_t(parseNumber(parts[2], 0xFFFF)));
}

// LEN@START[.BIT][/TABLE]
DnConnection parseConnection(const std::string& text)
{
    // Any connection given in a spec counts as mapped. The table keeps DnConnection's default of 1
    // unless "/TABLE" is given.
    DnConnection c;
    c.mapped = 1;
    const size_t at = text.find('@');
    if (at == std::string::npos)
        throw std::runtime_error("bad connection " + text + " (LEN@START)");
    c.length = uint16_t(parseNumber(text.substr(0, at), 0xFFFF));
    std::string rest = text.substr(at + 1);
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        c.table = uint8_t(parseNumber(rest.substr(slash + 1), 0xFF));
        rest.resize(slash);
    }
    const size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        c.bitOffset = uint16_t(parseNumber(rest.substr(dot + 1), 0xFFFF));
        rest.resize(dot);
    }
    c.start = uint16_t(parseNumber(rest, 0xFFFF));
    return c;
}

// Maps the text to DnNode::owner: "gateway" becomes -1 and "none" becomes 255. A plain number up
// to 255 is taken as it is, so a numeric 255 also means none.
int parseOwner(const std::string& v)
{
    if (v == "gateway")
        return -1;
    if (v == "none")
        return 255;
    return int(parseNumber(v, 255));
}

// Applies one KEY=VALUE of a node spec onto the node. The six connection keys are looked up first
// and go to their slot of the connections array. A repeated key overwrites the earlier value, so
// the last one wins. The allowed flags accept only 0 or 1 and replace the -1 "decide from
// mappings" default. A cos-mode other than cos or cyclic falls through to the final else and is
// refused.
void setNodeKey(DnNode* n, const std::string& k, const std::string& v)
{
    static const std::map<std::string, DnConnectionIndex> connections = {
        {"strobe-in", kStrobeIn}, {"poll-in", kPollIn}, {"cos-in", kCosIn},
        {"strobe-out", kStrobeOut}, {"poll-out", kPollOut}, {"cos-out", kCosOut}};
    if (const auto c = connections.find(k); c != connections.end()) {
        n->connections[c->second] = parseConnection(v);
    } else if (k == "mac") n->mac = int(parseNumber(v, 63));
    else if (k == "vendor") n->vendor = uint16_t(parseNumber(v, 0xFFFF));
    else if (k == "type") n->deviceType = uint16_t(parseNumber(v, 0xFFFF));
    else if (k == "product") n->productCode = uint16_t(parseNumber(v, 0xFFFF));
    else if (k == "major") n->major = uint8_t(parseNumber(v, 0xFF));
    else if (k == "minor") n->minor = uint8_t(parseNumber(v, 0xFF));
    else if (k == "name") n->name = v;
    else if (k == "owner") n->owner = parseOwner(v);
    else if (k == "strobe") n->strobeAllowed = int(parseNumber(v, 1));
    else if (k == "poll") n->pollAllowed = int(parseNumber(v, 1));
    else if (k == "cos") n->cosAllowed = int(parseNumber(v, 1));
    else if (k == "out-bit") n->strobeOutputBit = uint8_t(parseNumber(v, 1));
    else if (k == "cycle") n->pollCycle = uint8_t(parseNumber(v, 0xFF));
    else if (k == "cos-mode" && (v == "cos" || v == "cyclic")) n->cosFlag = v == "cos" ? 1 : 0;
    else if (k == "heartbeat") n->heartbeat = uint16_t(parseNumber(v, 0xFFFF));
    else if (k == "send-rate") n->sendRate = uint16_t(parseNumber(v, 0xFFFF));
    else if (k == "response") n->responseAllowed = uint8_t(parseNumber(v, 1));
    else if (k == "timeout") n->responseTimeout = uint16_t(parseNumber(v, 0xFFFF));
    else if (k == "inhibit") n->inhibit = uint16_t(parseNumber(v, 0xFFFF));
    else if (k == "swap") n->byteExchange = uint8_t(parseHexNumber(v, 0xFF));
    else if (k == "report-status") n->reportStatus = uint8_t(parseHexNumber(v, 0xFF));
    else if (k == "in") n->pollInput = parseHexBytes(v);
    else if (k == "cos-data") n->cosInput = parseHexBytes(v);
    else if (k == "out-status") n->outputStatus = uint8_t(parseNumber(v, 0xFF));
    else if (k == "iolen") n->ioLength = int(parseNumber(v, 0xFF));
    else if (k == "attr") {
        // The path ends at the first colon and the hex value follows it. A value over 255 bytes is
        // refused.
        const size_t colon = v.find(':');
        if (colon == std::string::npos)
            throw std::runtime_error("bad attr " + v + " (C/I/A:HEX)");
        DnAttribute a;
        a.value = parseHexBytes(v.substr(colon + 1));
        if (a.value.size() > 255)
            throw std::runtime_error("attribute value longer than 255 bytes");
        // An attr or attr-err for a path already given replaces the earlier entry, whether it was
        // a value or an error.
        n->attributes[parsePath(v.substr(0, colon))] = a;
    } else if (k == "attr-err") {
        // Expects exactly three colon-separated parts. The general status and additional code are
        // hex with no prefix, so "1/1/5:14:00" refuses attribute 5 of class 1, instance 1 with
        // status 0x14 and additional code 0.
        const auto parts = split(v, ':');
        if (parts.size() != 3)
            throw std::runtime_error("bad attr-err " + v + " (C/I/A:GS:AC)");
        DnAttribute a;
        a.error = true;
        a.generalStatus = uint8_t(parseHexNumber(parts[1], 0xFF));
        a.additionalCode = uint8_t(parseHexNumber(parts[2], 0xFF));
        n->attributes[parsePath(parts[0])] = a;
    } else
        throw std::runtime_error("bad node item " + k + "=" + v);
}

// Items are split on commas and each is split at its first '='. A value may therefore contain '='
// but never a comma, which also holds for name=TEXT. An empty spec yields the single item "",
// which has no '=' and throws.
template <typename Set>
void forEachItem(const std::string& spec, Set set)
{
    for (const std::string& item : split(spec, ',')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("bad item " + item + " (KEY=VALUE)");
        set(item.substr(0, eq), item.substr(eq + 1));
    }
}

// Maps the three tail words of --status-tail and --serial-tail to DnTail, and refuses any other
// word.
DnTail parseTail(const std::string& v)
{
    if (v == "zero") return DnTail::Zero;
    if (v == "sum") return DnTail::Sum;
    if (v == "none") return DnTail::None;
    throw std::runtime_error("bad tail " + v + " (zero, sum, none)");
}

// Returns true for the yes word and false for the no word, and throws on anything else. Callers
// pass as yes the word that turns their flag on, for example "close" for closeAfterEnd.
bool parseChoice(const std::string& v, const char* yes, const char* no)
{
    if (v == yes)
        return true;
    if (v == no)
        return false;
    throw std::runtime_error("bad value " + v + " (" + yes + " or " + no + ")");
}

// Reads KIND:TARGET[:N] into one DnFault. Its kind is a single DnFaultKind bit, and each
// --dn-fault adds a separate entry. For example, "bad-sum:sec-01:5" gives kind kFaultBadSum,
// medium Secured, command 1 and which 5.
DnFault parseFault(const std::string& text)
{
    static const std::map<std::string, uint32_t> kinds = {
        {"silence", kFaultSilence}, {"short", kFaultShort}, {"split", kFaultSplit},
        {"lie-length", kFaultLieLength}, {"lie-pl", kFaultLiePl}, {"lie-count", kFaultLieCount},
        {"bad-sum", kFaultBadSum}, {"bad-cipher", kFaultBadCipher}, {"wrong-cmd", kFaultWrongCmd},
        {"close", kFaultClose}, {"noise", kFaultNoise}, {"trickle", kFaultTrickle}};
    const auto parts = split(text, ':');
    if (parts.size() < 2 || parts.size() > 3 || !kinds.count(parts[0]))
        throw std::runtime_error("bad fault " + text + " (KIND:TARGET[:N])");
    DnFault f;
    f.kind = kinds.at(parts[0]);
    const std::string& target = parts[1];
    const size_t dash = target.find('-');
    // With no dash, substr(0, npos) gives the whole target. That case is still refused by the dash
    // check on the next line.
    const std::string medium = target.substr(0, dash);
    if (dash == std::string::npos || (medium != "plain" && medium != "sec" && medium != "ser"))
        throw std::runtime_error("bad fault target " + target + " (plain-XX, sec-XX, ser-XX)");
    f.medium = medium == "plain" ? DnMedium::Plain : medium == "sec" ? DnMedium::Secured : DnMedium::Serial;
    const std::string cmd = target.substr(dash + 1);
    // The command is hex with no prefix, or "*" for every command, stored as -1. N may be decimal
    // or 0x, up to 1000000, and stays -1 when it is not given.
    f.command = cmd == "*" ? -1 : int(parseHexNumber(cmd, 0xFF));
    if (parts.size() == 3)
        f.which = int(parseNumber(parts[2], 1000000));
    return f;
}

}  // namespace

// Applies the spec's items in order onto the node. The missing-mac check relies on the caller
// passing a node whose mac still has the DnNode default of -1.
void ParseNodeSpec(const std::string& spec, DnNode* node)
{
    forEachItem(spec, [node](const std::string& k, const std::string& v) { setNodeKey(node, k, v); });
    if (node->mac < 0)
        throw std::runtime_error("node without mac=: " + spec);
}

// Each call overwrites only the keys it names. Several --dn-gateway options or gateway lines
// therefore add up, with later keys winning, and keys never named stay unset so the dialect's
// defaults apply.
void ParseGatewaySpec(const std::string& spec, DnGatewaySpec* g)
{
    forEachItem(spec, [g](const std::string& k, const std::string& v) {
        if (k == "address") g->address = int(parseNumber(v, 63));
        else if (k == "vendor") g->vendor = uint16_t(parseNumber(v, 0xFFFF));
        else if (k == "type") g->deviceType = uint16_t(parseNumber(v, 0xFFFF));
        else if (k == "product") g->productCode = uint16_t(parseNumber(v, 0xFFFF));
        else if (k == "major") g->major = uint8_t(parseNumber(v, 0xFF));
        else if (k == "minor") g->minor = uint8_t(parseNumber(v, 0xFF));
        else throw std::runtime_error("bad gateway item " + k + "=" + v);
    });
}

// The checks run in order: range, then duplicate, then count. MAC ids 0..63 allow 64 distinct
// nodes, so the count check is what refuses the 64th.
void AddNode(DnOptions* o, const DnNode& node)
{
    if (node.mac < 0 || node.mac > 63)
        throw std::runtime_error("a node's MAC id must lie in 0..63");
    for (const DnNode& n : o->nodes) {
        if (n.mac == node.mac)
            throw std::runtime_error("two nodes at MAC id " + std::to_string(node.mac));
    }
    if (o->nodes.size() >= 63)
        throw std::runtime_error("more than 63 nodes");
    o->nodes.push_back(node);
}

// Nodes are added as their lines are read. When a later line throws, the nodes from earlier lines
// stay in o.
void ReadNetworkFile(const std::string& path, DnOptions* o)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Everything from the first '#' on is dropped. When there is no '#', find returns npos and
        // the whole line is kept.
        line = line.substr(0, line.find('#'));
        // Trailing blanks and the '\r' of CRLF line ends are removed, so a line holding only a
        // comment or blanks becomes empty and is skipped.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line = line.substr(first);
        const size_t space = line.find_first_of(" \t");
        const std::string word = line.substr(0, space);
        // The spec starts at the first non-blank after the word. So "  node mac=3,in=0102  # io"
        // gives word "node" and spec "mac=3,in=0102". A bare "node" gives an empty spec, which
        // forEachItem refuses.
        const std::string spec = space == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", space));
        try {
            if (word == "node") {
                DnNode n;
                ParseNodeSpec(spec, &n);
                AddNode(o, n);
            } else if (word == "gateway") {
                ParseGatewaySpec(spec, &o->gateway);
            } else {
                throw std::runtime_error("a line must begin with node or gateway");
            }
        } catch (const std::exception& e) {
            // Rethrows any error from the line as "path:line: message" with the 1-based line
            // number.
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
}

const char* DevicenetUsage() { return kDnUsage; }

// Returns 0 for an argument that is not a DeviceNet option, 1 for --run-mode and 2 for every
// option that takes a value. The value lambda throws when argv ends before the value.
int ParseDevicenetOption(int argc, char** argv, int i, DnOptions* o)
{
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
        if (i + 1 >= argc)
            throw std::runtime_error("missing value for " + a);
        return argv[i + 1];
    };
    if (a == "--run-mode") {
        o->runMode = true;
        return 1;
    }
    // The name is matched against this list before the value is read. An unknown argument
    // therefore returns 0 without touching argv[i + 1]. A name added here needs its own branch
    // below, or its value is consumed and dropped.
    static const char* const withValue[] = {
        "--dialect", "--aes-key", "--aes-iv", "--dn-gateway", "--dn-node", "--dn-net", "--browse-delay",
        "--split-gap", "--trickle-gap", "--bad-sum", "--lie-length-to", "--sec-sum", "--sec-len", "--report-form", "--after-end", "--browse-replies", "--status-tail",
        "--mode-reply-tail", "--mode-reply-head", "--settings-reply", "--poll-absent", "--slave-role-byte", "--write-reply", "--save-reply", "--goodbye", "--serial-tail",
        "--serial-poll-flag", "--pty-link", "--pty-initial", "--search-len", "--search-reply-port",
        "--search-serial", "--search-mac", "--search-fw", "--search-byte1", "--search-fault", "--dn-fault",
        "--refuse"};
    bool known = false;
    for (const char* w : withValue)
        known = known || a == w;
    if (!known)
        return 0;
    const std::string v = value();
    if (a == "--dialect") {
        if (v != "1" && v != "2")
            throw std::runtime_error("--dialect takes 1 or 2");
        o->dialect = v == "2" ? 2 : 1;
    } else if (a == "--aes-key") {
        // "hex:" followed by 32 hex digits gives the key as bytes. Otherwise the text must be
        // exactly 16 characters, which are copied as bytes.
        if (v.rfind("hex:", 0) == 0)
            o->key = parseBlock(v.substr(4));
        else if (v.size() == 16)
            std::copy(v.begin(), v.end(), o->key.begin());
        else
            throw std::runtime_error("the key takes 16 characters or hex: and 32 hex digits");
        // customKey becomes true when the key differs from kDefaultAesKey.
        o->customKey = o->key != kDefaultAesKey;
    } else if (a == "--aes-iv") {
        o->iv = parseBlock(v);
        // The vector only ORs into customKey, so a key marked custom by an earlier --aes-key stays
        // marked.
        o->customKey = o->customKey || o->iv != kDefaultAesIv;
    } else if (a == "--dn-gateway") ParseGatewaySpec(v, &o->gateway);
    else if (a == "--dn-node") {
        DnNode n;
        ParseNodeSpec(v, &n);
        AddNode(o, n);
    } else if (a == "--dn-net") ReadNetworkFile(v, o);
    else if (a == "--browse-delay") o->browseDelayMs = int(parseNumber(v, 60000));
    else if (a == "--split-gap") o->splitGapMs = int(parseNumber(v, 10000));
    else if (a == "--trickle-gap") o->trickleGapMs = int(parseNumber(v, 10000));
    else if (a == "--bad-sum") {
        // A +N form with N of 0 is refused because adding 0 would leave the sum right. "+" alone
        // fails the size check and is refused below.
        if (v == "invert") o->badSum = {DnBadSum::Form::Invert, 0};
        else if (v == "cipher") o->badSum = {DnBadSum::Form::CipherOnly, 0};
        else if (v == "zero") o->badSum = {DnBadSum::Form::Zero, 0};
        else if (v.size() > 1 && v[0] == '+') {
            const uint32_t n = parseNumber(v.substr(1), 255);
            if (n == 0)
                throw std::runtime_error("--bad-sum +N takes 1..255");
            o->badSum = {DnBadSum::Form::Add, uint8_t(n)};
        } else throw std::runtime_error("bad --bad-sum " + v + " (invert, +N, cipher, zero)");
    } else if (a == "--lie-length-to") o->lieLengthTo = int(parseHexNumber(v, 0xFFFF));
    else if (a == "--sec-sum") {
        if (v == "full") o->secSum = DnOptions::SecSum::Full;
        else if (v == "cipher") o->secSum = DnOptions::SecSum::Cipher;
        else if (v == "zero") o->secSum = DnOptions::SecSum::Zero;
        else throw std::runtime_error("bad --sec-sum " + v);
    } else if (a == "--sec-len") {
        if (v == "auto") o->secLen = DnOptions::SecLen::Auto;
        else if (v == "cipher") o->secLen = DnOptions::SecLen::Cipher;
        else if (v == "cipher+1") o->secLen = DnOptions::SecLen::CipherPlusOne;
        else throw std::runtime_error("bad --sec-len " + v);
    } else if (a == "--report-form") o->fullReports = parseChoice(v, "full", "exact");
    else if (a == "--after-end") o->closeAfterEnd = parseChoice(v, "close", "stay");
    else if (a == "--browse-replies") o->repliesBetweenReports = parseChoice(v, "between", "behind");
    else if (a == "--status-tail") o->statusTail = parseTail(v);
    else if (a == "--mode-reply-tail") o->modeReplySum = parseChoice(v, "sum", "zero");
    else if (a == "--mode-reply-head") {
        if (v == "length") o->modeReplyHead = DnOptions::ModeHead::Length;
        else if (v == "zero") o->modeReplyHead = DnOptions::ModeHead::Zero;
        else if (v == "status") o->modeReplyHead = DnOptions::ModeHead::Status;
        else throw std::runtime_error("bad --mode-reply-head " + v);
    } else if (a == "--settings-reply") o->settingsReplyLong = parseChoice(v, "16", "5");
    else if (a == "--poll-absent") o->pollAbsentBare = parseChoice(v, "bare", "count");
    else if (a == "--slave-role-byte") {
        // The byte is hex with no prefix, and only 01 and FF are accepted after parsing.
        o->slaveRoleByte = uint8_t(parseHexNumber(v, 0xFF));
        if (o->slaveRoleByte != 0x01 && o->slaveRoleByte != 0xFF)
            throw std::runtime_error("--slave-role-byte takes 01 or FF");
    } else if (a == "--write-reply") o->writeEcho = parseChoice(v, "echo", "empty");
    else if (a == "--save-reply") o->saveReply = parseChoice(v, "secured", "none");
    else if (a == "--goodbye") o->goodbyeClose = parseChoice(v, "close", "keep");
    else if (a == "--serial-tail") o->serialTail = parseTail(v);
    else if (a == "--serial-poll-flag") o->serialPollFlagMac = parseChoice(v, "mac", "one");
    else if (a == "--pty-link") o->ptyLink = v;
    else if (a == "--pty-initial") o->ptyCooked = parseChoice(v, "cooked", "raw");
    else if (a == "--search-len") o->searchLength = int(parseNumber(v, 68));
    else if (a == "--search-reply-port") o->searchReplyPort = int(parseNumber(v, 65535));
    else if (a == "--search-serial") o->searchSerial = parseNumber(v, 0xFFFFFFFFu);
    else if (a == "--search-mac") {
        // The MAC is stored only when ParseMacText reports that it could read the text.
        Mac m{};
        if (!ParseMacText(v, &m))
            throw std::runtime_error("bad MAC " + v);
        o->searchMac = m;
    } else if (a == "--search-fw") {
        // Needs exactly MAJOR.MINOR. Each part may be decimal or 0x, up to 0xFFFF.
        const auto parts = split(v, '.');
        if (parts.size() != 2)
            throw std::runtime_error("bad --search-fw " + v + " (MAJOR.MINOR)");
        o->searchFirmwareMajor = uint16_t(parseNumber(parts[0], 0xFFFF));
        o->searchFirmwareMinor = uint16_t(parseNumber(parts[1], 0xFFFF));
    } else if (a == "--search-byte1") o->searchByte1 = uint8_t(parseHexNumber(v, 0xFF));
    else if (a == "--search-fault") {
        // Each word sets its own flag, so giving the option twice can set both flags.
        if (v == "silent") o->searchSilent = true;
        else if (v == "bad-marker") o->searchBadMarker = true;
        else throw std::runtime_error("bad --search-fault " + v);
    } else if (a == "--dn-fault") o->faults.push_back(parseFault(v));
    else if (a == "--refuse") {
        // The command is hex with no prefix and the optional count may be decimal or 0x. For
        // example, "2A:3" sets refuse[0x2A] to 3. A missing count, or a count of 0, stores 0,
        // which means always. A repeat for the same command replaces the earlier count.
        const auto parts = split(v, ':');
        if (parts.size() > 2)
            throw std::runtime_error("bad --refuse " + v + " (HEX[:N])");
        o->refuse[uint8_t(parseHexNumber(parts[0], 0xFF))] = parts.size() == 2 ? int(parseNumber(parts[1], 1000000)) : 0;
    }
    // Every option that takes a value uses two arguments: its name and its value.
    return 2;
}

}  // namespace simgw
