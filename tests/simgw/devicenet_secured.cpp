// Enciphered requests on TCP 18801: checked (LEN for the dialect, sum, cipher, parameter count),
// logged, and answered from the DeviceNet network.
#include "devicenet_side.h"

#include "secured_frames.h"

namespace simgw {
namespace {

// Whether PL (the command and its parameters) has the length the command needs.
const char* checkParams(const Bytes& body)
{
    const size_t pl = body.size();
    bool ok = false;
    // PL counts the command byte itself, so a command with no parameters needs PL 1; the caller
    // runs this only after deciphering succeeded, which guarantees at least one body byte. An
    // unlisted command yields "unknown" rather than "bad", and either one keeps the request from
    // being answered.
    switch (body[0]) {
    case 0x01: ok = pl == 3; break;  // scanner MAC id, baud index
    case 0x03:
    case 0x15: ok = pl == 1; break;
    case 0x06:
    case 0x08:
    case 0x11: ok = pl == 2; break;  // MAC id
    // Body byte 2 is the count n of data bytes that follow it; for n = 4 the PL must be 7
    // (command, MAC id, n and four bytes). Checking pl >= 3 first keeps body[2] inside the body.
    case 0x07: ok = pl >= 3 && pl == 3 + size_t(body[2]); break;  // MAC id, n, n bytes
    case 0x0E: ok = pl == 8; break;  // MAC id, class, instance, attribute
    // The command, MAC id and three 16-bit path words fill eight bytes, body byte 8 is the data
    // count, and the data follows; a count of 2 needs PL 11.
    case 0x10: ok = pl >= 9 && pl == 9 + size_t(body[8]); break;
    default: return "unknown";
    }
    return ok ? "ok" : "bad";
}

// Reads a little-endian 16-bit value: bytes 34 12 give 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Appends a count byte, then at most 255 data bytes. With lie set only the count changes: eight
// bytes of data are announced as 18, and the count is still capped at 255.
void appendCounted(Bytes& reply, const Bytes& data, bool lie)
{
    const size_t n = std::min<size_t>(data.size(), 255);
    reply.push_back(uint8_t(lie ? std::min<size_t>(n + 10, 255) : n));
    reply.insert(reply.end(), data.begin(), data.begin() + long(n));
}

// A failed attribute reply is FF followed by the general status and the additional code; a good
// one is the counted data.
void appendAttribute(Bytes& reply, const AttributeReply& a, bool lie)
{
    if (a.error)
        reply.insert(reply.end(), {0xFF, a.generalStatus, a.additionalCode});
    else
        appendCounted(reply, a.data, lie);
}

}  // namespace

// Deciphers and checks one secured request, logs every check, then answers it or not. number is
// the connection's request number; the per-command count from the fault counter selects which
// fault entries apply to this reply.
DnTake DeviceNetSide::handleSecured(int fd, const Bytes& frame, int number)
{
    DnContext& ctx = m_ctx;
    SecuredRequest r = ReadSecured(frame, ctx.dn.dialect, ctx.dn.key, ctx.dn.iv);
    // The Modbus TCP model takes the scan-list save and the goodbye in the first dialect's framing
    // as well: the save goes that way to both models, and so does the goodbye of Configure.
    if (ctx.dn.dialect == 2 && !r.lenOk && r.cipherOk && (r.body[0] == 0x15 || r.body[0] == 0x03))
        r.lenOk = r.lenField == frame.size() - 4;
    // The parameter check runs only on a deciphered body; otherwise "-" is logged, and the request
    // already counts as damaged.
    const char* params = r.cipherOk ? checkParams(r.body) : "-";
    ctx.log.Line("proto=sec dialect=%d n=%d cmd=%s len-field=%04X len=%s sum=%s cipher=%s%s pl=%zu params=%s plain=%s bytes=%s",
                 ctx.dn.dialect, number, r.cipherOk ? Hex(r.body.data(), 1).c_str() : "-", r.lenField,
                 r.lenOk ? "ok" : "bad", r.sumOk ? "ok" : "bad", r.cipherOk ? "ok" : "bad:", r.cipherError.c_str(),
                 r.body.size(), params, r.cipherOk ? Hex(r.body).c_str() : "-", Hex(frame).c_str());
    // The drop comes before the validity test, so even a damaged request with this number closes
    // the connection.
    if (ctx.o.dropAt > 0 && number == ctx.o.dropAt) {
        ctx.log.Line("proto=sec n=%d action=drop", number);
        return DnTake::Close;
    }
    if (!r.lenOk || !r.sumOk || !r.cipherOk || std::string(params) != "ok")
        return DnTake::Done;  // a damaged request gets no answer

    const Bytes& q = r.body;
    const uint8_t cmd = q[0];
    // Next counts this command on the secured medium from 1. That count, not the connection's
    // request number, keys the fault lookup, and for a browse it also keys the end marker's
    // faults.
    const int which = ctx.faults.Next(DnMedium::Secured, cmd);
    if (cmd == 0x01) {
        browse(fd, q, which);
        return DnTake::Done;
    }
    if (cmd == 0x03) {
        // Cancelling first discards browse reports still queued for this connection; the goodbye
        // itself is never answered.
        ctx.Cancel(fd);
        ctx.log.Line("proto=sec n=%d action=goodbye%s", number, ctx.dn.goodbyeClose ? " close=1" : "");
        return ctx.dn.goodbyeClose ? DnTake::Close : DnTake::Done;
    }
    const uint32_t kinds = ctx.faults.Lookup(DnMedium::Secured, cmd, which);
    const bool lie = kinds & kFaultLieCount;
    const int gw = ctx.GatewayAddress();
    // Save-scan-list has PL 1, so it reads MAC id 0, which its case never uses.
    const uint8_t mac = q.size() > 1 ? q[1] : 0;
    Bytes reply{cmd};
    switch (cmd) {
    case 0x06: {
        const auto data = ctx.network.PollInput(mac, gw);
        // An absent node normally still gets its MAC id and a count of zero; the bare form
        // replaces both with a single FF.
        if (!data && ctx.dn.pollAbsentBare) {
            reply.push_back(0xFF);  // no node there: another MAC id, nothing after it
        } else {
            reply.push_back(mac);
            appendCounted(reply, data.value_or(Bytes{}), lie);
        }
        ctx.log.Line("proto=sec n=%d action=poll-input mac=%d count=%zu", number, mac, data ? data->size() : 0);
        break;
    }
    case 0x08: {
        const auto data = ctx.network.CosInput(mac, gw);
        reply.push_back(data ? 0x01 : 0x00);
        appendCounted(reply, data.value_or(Bytes{}), lie);
        ctx.log.Line("proto=sec n=%d action=cos-input mac=%d flag=%d", number, mac, data ? 1 : 0);
        break;
    }
    case 0x07: {
        // Skips the command, MAC id and count, so out holds exactly the n data bytes checked
        // above.
        const Bytes out(q.begin() + 3, q.end());
        const uint8_t status = ctx.network.PollOutput(mac, gw, out);
        reply.push_back(status);
        ctx.log.Line("proto=sec n=%d action=poll-output mac=%d count=%zu status=%d data=%s", number, mac, out.size(),
                     status, Hex(out).c_str());
        break;
    }
    case 0x0E:
    case 0x10: {
        const uint16_t cls = le16(&q[2]), instance = le16(&q[4]), attribute = le16(&q[6]);
        AttributeReply a;
        if (cmd == 0x0E) {
            a = ctx.network.ReadAttribute(mac, gw, cls, instance, attribute);
        } else {
            // A write answer carries 0x90 instead of 0x10 in its first byte; a wrong-command fault
            // later flips it to 0x91.
            reply[0] = 0x90;
            a = ctx.network.WriteAttribute(mac, gw, cls, instance, attribute, Bytes(q.begin() + 9, q.end()));
        }
        appendAttribute(reply, a, lie);
        ctx.log.Line("proto=sec n=%d action=%s mac=%d path=%d/%d/%d result=%s", number,
                     cmd == 0x0E ? "read-attribute" : "write-attribute", mac, cls, instance, attribute,
                     a.error ? Hex(&reply[1], 3).c_str() : "ok");
        break;
    }
    case 0x11: {
        const int length = ctx.network.IoLength(mac, gw);
        // The length is cut to its low byte.
        reply.insert(reply.end(), {mac, uint8_t(length)});
        ctx.log.Line("proto=sec n=%d action=io-length mac=%d length=%d", number, mac, length);
        break;
    }
    case 0x15:
        ctx.log.Line("proto=sec n=%d action=save-scan-list", number);
        if (!ctx.dn.saveReply)
            return DnTake::Done;
        reply.push_back(0x00);
        break;
    default:
        return DnTake::Done;
    }
    // Flipping the low bit turns, say, 06 into 07, so the answer names a neighbouring command.
    if (kinds & kFaultWrongCmd)
        reply[0] ^= 0x01;
    if (kinds)
        ctx.log.Line("proto=sec n=%d reply=%02X fault=%s", number, reply[0], DnFaults::Names(kinds).c_str());
    // When replies between reports are allowed, the answer is scheduled at once and can land
    // between browse reports still queued on this connection; otherwise it waits behind them.
    ctx.Queue(fd, BuildSecured(reply, ctx.dn.key, ctx.dn.iv, {ctx.dn.dialect, ctx.dn.secLen, ctx.dn.secSum, ctx.dn.badSum}, kinds),
              kinds, 0, !ctx.dn.repliesBetweenReports);
    return DnTake::Done;
}

// Queues one report per MAC id from 0 to 63, each faulted by its MAC id and spaced by the browse
// delay. It then queues an end marker 99, whose faults are looked up by the browse's count from
// the fault counter.
void DeviceNetSide::browse(int fd, const Bytes& q, int number)
{
    DnContext& ctx = m_ctx;
    const GatewayReportData gw = ctx.ReportData();
    const SecuredForm form{ctx.dn.dialect, ctx.dn.secLen, ctx.dn.secSum, ctx.dn.badSum};
    if (const auto hidden = ctx.network.HiddenSlave(gw.address))
        ctx.log.Line("proto=sec action=browse hidden=%d (the gateway's own address)", *hidden);
    int nodes = 0;
    for (int mac = 0; mac < 64; ++mac) {
        const uint32_t kinds = ctx.faults.Lookup(DnMedium::Secured, 0x01, mac);
        Bytes report = ctx.network.BrowseReport(mac, gw, kinds & kFaultLieCount);
        // A report whose third byte is 00 counts as a node in the closing log line.
        nodes += report[2] == 0x00 ? 1 : 0;
        if (kinds & kFaultWrongCmd)
            report[0] ^= 0x01;
        bool sumRight = true;
        Bytes frame = BuildSecured(report, ctx.dn.key, ctx.dn.iv, form, kinds, &sumRight);
        if (kinds)
            ctx.log.Line("proto=sec report=%d fault=%s sum=%s", mac, DnFaults::Names(kinds).c_str(),
                         sumRight ? "right" : "wrong");
        ctx.Queue(fd, std::move(frame), kinds, ctx.dn.browseDelayMs);
        // A close fault made Queue schedule a close in place of this report, so the remaining
        // reports and the end marker are left out.
        if (kinds & kFaultClose) {
            ctx.log.Line("proto=sec action=browse scanner=%d baud=%d gateway=%d closed-at=%d", q[1], q[2], gw.address, mac);
            return;
        }
    }
    const uint32_t kinds = ctx.faults.Lookup(DnMedium::Secured, 0x99, number);
    Bytes end{0x99};
    if (kinds & kFaultWrongCmd)
        end[0] ^= 0x01;
    ctx.Queue(fd, BuildSecured(end, ctx.dn.key, ctx.dn.iv, form, kinds), kinds, 0, true, "proto=sec sent=browse-end");
    // An extra close is queued behind the end marker unless the marker was itself turned into a
    // close.
    if (ctx.dn.closeAfterEnd && !(kinds & kFaultClose))
        ctx.Queue(fd, {}, kFaultClose);
    ctx.log.Line("proto=sec action=browse scanner=%d baud=%d gateway=%d reports=64 nodes=%d end=%s", q[1], q[2],
                 gw.address, nodes, DnFaults::Names(kinds).c_str());
}

}  // namespace simgw
