/*
 * Plays the gateway's end of a serial protocol over the master side of a pseudo-terminal. Open
 * creates the pair, configures the slave and publishes its path. OnReadable gathers bytes into
 * m_in, drops anything before an FE, cuts whole requests by command-specific sizes and hands each
 * to handle. handle checks the sum and end byte, picks faults and data from the shared context,
 * and builds answers through reply or browse, which queue frames on the context instead of writing
 * them. Send later writes a queued frame, or closes the line when asked; hangUp cancels what is
 * queued for the master descriptor before closing both ends.
 */
#include "serial_line.h"

#include "secured_frames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace simgw {
namespace {

// Little-endian 16-bit read, used for the class, instance and attribute words of 0E and 10
// requests; bytes 34 12 give 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Size of the request that starts with FE cmd, from what is there (0: more bytes needed, -1: no
// request of the gateway's).
long requestSize(const Bytes& in)
{
    // The command byte decides the size, so nothing can be said before two bytes are in.
    if (in.size() < 2)
        return 0;
    switch (in[1]) {
    case 0x02:
    case 0x01: return 5;
    case 0x03:
    case 0x15: return 3;
    case 0x06:
    case 0x08: return 4;
    // FE, command, MAC, three 16-bit path words, sum and FD: 11 bytes with no data.
    case 0x0E: return 11;
    // The count byte at index 3 covers the output data; FE, command, MAC, count, sum and FD add 6,
    // so a count of 3 makes a 9-byte request.
    case 0x07: return in.size() < 4 ? 0 : long(in[3]) + 6;
    // The count byte at index 9 follows the MAC and the three path words; 10 header bytes plus sum
    // and FD add 12, so a count of 2 makes 14 bytes.
    case 0x10: return in.size() < 10 ? 0 : long(in[9]) + 12;
    // -1 makes the caller drop this FE and look for the next one.
    default: return -1;
    }
}

// The position of the sum in a request, or 0 for a request without one.
size_t sumPosition(uint8_t cmd, size_t size)
{
    // The sum covers the bytes from the command up to the one before it; 01, 03, 06, 08 and 15
    // carry none, and their sum check is skipped.
    switch (cmd) {
    // FE 02 p sum FD: the sum sits at index 3 of a 5-byte request.
    case 0x02: return 3;
    case 0x07:
    case 0x0E:
    case 0x10: return size - 2;
    default: return 0;
    }
}

}  // namespace

SerialLine::~SerialLine()
{
    // Same teardown as a line that has gone away, including cancelling queued frames.
    hangUp();
}

void SerialLine::hangUp()
{
    if (m_master >= 0)
        m_ctx.Cancel(m_master);  // nothing queued may reach another descriptor with its number
    // Both descriptors go back to -1, so calling hangUp a second time (after line-gone, then from
    // the destructor) does nothing.
    for (int* fd : {&m_master, &m_slave}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

bool SerialLine::Open(std::string* error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    // grantpt and unlockpt must succeed before the slave can be opened; ptsname_r gives its path.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
        *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    m_path = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The line settings are read and set on the slave end, which is the one the program under test
    // opens.
    termios t{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &t) != 0) {
        *error = "cannot open " + m_path + ": " + std::strerror(errno);
        return false;
    }
    // With ptyCooked the terminal's default processing is kept and only speed and framing are
    // forced below.
    if (!m_ctx.dn.ptyCooked)
        ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    // 8 data bits, no parity, one stop bit, receiver on and modem lines ignored, in raw and cooked
    // mode alike.
    t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD | CLOCAL;
    // The master must be non-blocking so OnReadable's read returns EAGAIN instead of stalling the
    // poll loop.
    if (::tcsetattr(m_slave, TCSANOW, &t) != 0 || ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0) {
        *error = "cannot set up " + m_path + ": " + std::strerror(errno);
        return false;
    }
    // The path appears whole: written beside the link file, then renamed over it.
    const std::string tmp = m_ctx.dn.ptyLink + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f || std::fprintf(f, "%s\n", m_path.c_str()) < 0 || std::fclose(f) != 0 || std::rename(tmp.c_str(), m_ctx.dn.ptyLink.c_str()) != 0) {
        *error = "cannot write " + m_ctx.dn.ptyLink;
        return false;
    }
    return true;
}

// Read back from the slave on each request, so the log shows the settings as the program under
// test may have changed them, e.g. "tty=raw speed=115200 frame=8N1"; raw only when every listed
// flag is clear, speed 0 for rates not listed.
std::string SerialLine::lineSettings() const
{
    termios t{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &t) != 0)
        return "tty=?";
    const bool raw = !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST)
        && !(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK));
    const speed_t s = ::cfgetospeed(&t);
    const int speed = s == B115200 ? 115200 : s == B57600 ? 57600 : s == B38400 ? 38400 : s == B19200 ? 19200 : s == B9600 ? 9600 : 0;
    const tcflag_t size = t.c_cflag & CSIZE;
    const int bits = size == CS8 ? 8 : size == CS7 ? 7 : size == CS6 ? 6 : 5;
    const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    char buf[96];
    std::snprintf(buf, sizeof buf, "tty=%s speed=%d frame=%d%c%d", raw ? "raw" : "cooked", speed, bits, parity,
                  (t.c_cflag & CSTOPB) ? 2 : 1);
    return buf;
}

void SerialLine::OnReadable()
{
    uint8_t buf[4096];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    // End of file or a hard error ends the line; EAGAIN and EINTR just wait for the next readable
    // event.
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        m_ctx.log.Line("proto=serial action=line-gone");
        hangUp();
        return;
    }
    m_in.insert(m_in.end(), buf, buf + n);
    // The m_master check stops parsing once the line has been hung up.
    while (!m_in.empty() && m_master >= 0) {
        // Everything before the next FE is logged and dropped, all of m_in when there is none; 00
        // 11 FE 02 ... logs skipped=2.
        if (m_in[0] != 0xFE) {
            const auto start = std::find(m_in.begin(), m_in.end(), uint8_t(0xFE));
            m_ctx.log.Line("proto=serial skipped=%zu bytes=%s", size_t(start - m_in.begin()),
                           Hex(m_in.data(), size_t(start - m_in.begin())).c_str());
            m_in.erase(m_in.begin(), start);
            continue;
        }
        const long size = requestSize(m_in);
        if (size < 0) {
            m_ctx.log.Line("proto=serial unknown=%02X", m_in[1]);
            // Only the FE goes, so a later FE in the same bytes can still start a frame.
            m_in.erase(m_in.begin());
            continue;
        }
        // A partial request stays in m_in until more bytes arrive.
        if (size == 0 || m_in.size() < size_t(size))
            return;
        const Bytes frame(m_in.begin(), m_in.begin() + size);
        m_in.erase(m_in.begin(), m_in.begin() + size);
        handle(frame);
    }
}

// Writes the whole frame in a loop over partial writes; when a write fails the rest is dropped and
// logged.
void SerialLine::Send(const Scheduled& s)
{
    if (m_master < 0)
        return;
    if (s.close) {
        m_ctx.log.Line("proto=serial action=hang-up");
        hangUp();
        return;
    }
    size_t done = 0;
    while (done < s.bytes.size()) {
        const ssize_t n = ::write(m_master, s.bytes.data() + done, s.bytes.size() - done);
        if (n <= 0) {
            m_ctx.log.Line("proto=serial error=write-failed left=%zu", s.bytes.size() - done);
            return;
        }
        done += size_t(n);
    }
}

// Frame FE cmd params [tail] FD. kFaultWrongCmd flips the low bit (02 becomes 03); the tail is the
// sum of command and parameters, 00 for other tails, absent for None. For 02 with parameter 91 the
// sum is 93, and with kFaultBadSum it is 6C.
void SerialLine::reply(uint8_t cmd, Bytes params, uint32_t kinds, int delayMs)
{
    Bytes f{0xFE, uint8_t((kinds & kFaultWrongCmd) ? cmd ^ 0x01 : cmd)};
    f.insert(f.end(), params.begin(), params.end());
    const DnTail tail = m_ctx.dn.serialTail;
    if (tail != DnTail::None) {
        const uint8_t sum = tail == DnTail::Sum ? Sum(f.data() + 1, f.size() - 1) : 0;
        f.push_back((kinds & kFaultBadSum) ? uint8_t(sum ^ 0xFF) : sum);
    }
    f.push_back(0xFD);
    if (kinds)
        m_ctx.log.Line("proto=serial reply=%02X fault=%s", cmd, DnFaults::Names(kinds).c_str());
    // The frame is not written here: the context holds it with its fault kinds and delay until it
    // is due.
    m_ctx.Queue(m_master, std::move(f), kinds, delayMs);
}

void SerialLine::handle(const Bytes& q)
{
    DnContext& ctx = m_ctx;
    const uint8_t cmd = q[1];
    // Every complete request is counted, including ones rejected below.
    const int number = ++m_requests;
    const size_t sumAt = sumPosition(cmd, q.size());
    // A request without a sum position passes; otherwise the sum of bytes 1..sumAt-1 must equal
    // the byte at sumAt.
    const bool sumOk = sumAt == 0 || q[sumAt] == Sum(q.data() + 1, sumAt - 1);
    const bool endOk = q.back() == 0xFD;
    ctx.log.Line("proto=serial n=%d cmd=%02X len=%zu sum=%s end=%s %s bytes=%s", number, cmd, q.size(),
                 sumAt == 0 ? "-" : sumOk ? "ok" : "bad", endOk ? "ok" : "bad", lineSettings().c_str(), Hex(q).c_str());
    // Bad sum, bad end byte, or 02 with a nonzero parameter: logged above, never answered.
    if (!sumOk || !endOk || (cmd == 0x02 && q[2] != 0x00))
        return;
    // The fault selector for this request; browse takes it as the end frame's number, the other
    // commands pass it to Lookup.
    const int which = ctx.faults.Next(DnMedium::Serial, cmd);
    if (cmd == 0x01) {
        browse(q, which);
        return;
    }
    if (cmd == 0x03) {
        // 03 drops the replies still queued for this line and gets no answer itself.
        ctx.Cancel(m_master);
        ctx.log.Line("proto=serial n=%d action=goodbye", number);
        return;
    }
    if (cmd == 0x15) {
        ctx.log.Line("proto=serial n=%d action=save-scan-list", number);
        return;
    }
    const uint32_t kinds = ctx.faults.Lookup(DnMedium::Serial, cmd, which);
    // With kFaultLieCount the count byte overstates the data by 10, capped at 255: 2 data bytes
    // are announced as 12.
    const bool lie = kinds & kFaultLieCount;
    const int gw = ctx.GatewayAddress();
    const uint8_t mac = q[2];
    auto counted = [lie](Bytes& p, const Bytes& data) {
        p.push_back(uint8_t(lie ? std::min<size_t>(data.size() + 10, 255) : data.size()));
        p.insert(p.end(), data.begin(), data.end());
    };
    switch (cmd) {
    case 0x02:
        reply(0x02, {ctx.o.modelCode}, kinds);
        break;
    case 0x06:
    case 0x08: {
        const auto data = cmd == 0x06 ? ctx.network.PollInput(mac, gw) : ctx.network.CosInput(mac, gw);
        // First parameter: 0 when the network has no data, the MAC for 06 when serialPollFlagMac
        // is set, otherwise 1.
        Bytes p{uint8_t(!data ? 0 : (cmd == 0x06 && ctx.dn.serialPollFlagMac) ? mac : 1)};
        counted(p, data.value_or(Bytes{}));
        ctx.log.Line("proto=serial n=%d action=%s mac=%d count=%zu", number, cmd == 0x06 ? "poll-input" : "cos-input",
                     mac, data ? data->size() : 0);
        reply(cmd, p, kinds);
        break;
    }
    case 0x07: {
        // The output data lie between the count byte and the sum.
        const Bytes out(q.begin() + 4, q.end() - 2);
        const uint8_t status = ctx.network.PollOutput(mac, gw, out);
        ctx.log.Line("proto=serial n=%d action=poll-output mac=%d count=%zu status=%d data=%s", number, mac, out.size(),
                     status, Hex(out).c_str());
        reply(0x07, {status}, kinds);
        break;
    }
    case 0x0E:
    case 0x10: {
        // Path words at bytes 3-4, 5-6, 7-8; for 10 the data run from byte 10 to the byte before
        // the sum.
        const uint16_t cls = le16(&q[3]), instance = le16(&q[5]), attribute = le16(&q[7]);
        const AttributeReply a = cmd == 0x0E
            ? ctx.network.ReadAttribute(mac, gw, cls, instance, attribute)
            : ctx.network.WriteAttribute(mac, gw, cls, instance, attribute, Bytes(q.begin() + 10, q.end() - 2));
        Bytes p;
        // An error answer is FF, general status, additional code, in place of count and data.
        if (a.error)
            p = {0xFF, a.generalStatus, a.additionalCode};
        else
            counted(p, a.data);
        ctx.log.Line("proto=serial n=%d action=%s mac=%d path=%d/%d/%d result=%s", number,
                     cmd == 0x0E ? "read-attribute" : "write-attribute", mac, cls, instance, attribute,
                     a.error ? Hex(p).c_str() : "ok");
        // Attribute replies carry 8E for a read and 90 for a write, not the request's own command.
        reply(cmd == 0x0E ? 0x8E : 0x90, p, kinds);
        break;
    }
    default:
        break;
    }
}

// Answers a browse with one report per MAC 0..63, each with its own fault lookup and queued with
// browseDelayMs, then an end frame FE 99 FD looked up with 0x99 and the request's selector; a
// report with kFaultClose stops the browse there, with no further reports and no end frame.
void SerialLine::browse(const Bytes& q, int number)
{
    DnContext& ctx = m_ctx;
    const int gw = ctx.GatewayAddress();
    // A node report keeps the byte before FD whatever the tail: 14 and 6 bytes are its sizes.
    for (int mac = 0; mac < 64; ++mac) {
        const uint32_t kinds = ctx.faults.Lookup(DnMedium::Serial, 0x01, mac);
        // Reports carry 81, or 80 under kFaultWrongCmd.
        Bytes f{0xFE, uint8_t((kinds & kFaultWrongCmd) ? 0x80 : 0x81)};
        const Bytes p = ctx.network.SerialReport(mac, gw);
        f.insert(f.end(), p.begin(), p.end());
        // Unlike reply, DnTail::None still gets a byte here, 00.
        const uint8_t x = ctx.dn.serialTail == DnTail::Sum ? Sum(f.data() + 1, f.size() - 1) : 0;
        f.push_back((kinds & kFaultBadSum) ? uint8_t(x ^ 0xFF) : x);
        f.push_back(0xFD);
        if (kinds)
            ctx.log.Line("proto=serial report=%d fault=%s", mac, DnFaults::Names(kinds).c_str());
        ctx.Queue(m_master, std::move(f), kinds, ctx.dn.browseDelayMs);
        if (kinds & kFaultClose)
            return;
    }
    const uint32_t kinds = ctx.faults.Lookup(DnMedium::Serial, 0x99, number);
    ctx.Queue(m_master, {0xFE, uint8_t((kinds & kFaultWrongCmd) ? 0x98 : 0x99), 0xFD}, kinds);
    // Bytes 2 and 3 of the browse request are logged as scanner and baud.
    ctx.log.Line("proto=serial action=browse scanner=%d baud=%d gateway=%d reports=64 end=%s", q[2], q[3], gw,
                 DnFaults::Names(kinds).c_str());
}

}  // namespace simgw
