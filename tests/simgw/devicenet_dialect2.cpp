// Plain frames of the DeviceNet side: the first dialect's run-mode query, and every plain frame of
// the second dialect (Modbus TCP model): its settings, the scanner settings and node-table pages,
// the mode query, the slave-mode frame, the remote reset. The second dialect's replies are
// command, length (2 bytes) and status, 0F meaning refused in the gateway's current mode.
#include "devicenet_side.h"

#include "secured_frames.h"

namespace simgw {
namespace {

// How a request is laid out: its size, where its sum stands (-1: none) and what the length field
// must say (-1: the fixed queries, whose bytes are given whole).
struct Layout {
    // Total bytes of the request, command included.
    size_t size;
    // Index of the sum byte, which covers every byte before it.
    int sumAt;
    // For the summed frames this is size minus 3: the 54-byte 0x28 frame must say 0x0033 = 51.
    int lengthField;
    Bytes fixed;  // the fixed queries' bytes
};

// Unknown commands get size 0 and no fixed bytes, so the size check fails; they are logged as
// form=bad and get no reply.
Layout layoutOf(uint8_t cmd)
{
    switch (cmd) {
    case 0x28: return {54, 52, 0x0033, {}};
    case 0x34: return {64, 62, 0x003D, {}};
    case 0x1B: return {12, 11, 0x0009, {}};
    case 0x1A: return {230, 229, 0x00E3, {}};
    // 0x16 carries no length value: its byte 1 must be 0x02 instead, checked in handlePlain.
    case 0x16: return {5, 4, -1, {}};
    case 0x33: return {3, -1, -1, {0x33, 0x00, 0x00}};
    case 0x24: return {3, -1, -1, {0x24, 0x00, 0x24}};
    case 0x17: return {3, -1, -1, {0x17, 0x00, 0x17}};
    case 0x06: return {3, -1, -1, {0x06, 0x00, 0x06}};
    case 0x35: return {4, -1, -1, {0x35, 0x02, 0x01, 0x38}};
    default: return {0, -1, -1, {}};
    }
}

}  // namespace

Bytes DeviceNetSide::statusReply(uint8_t cmd, uint8_t status) const
{
    // Command, length 0x0002 and status, then a tail chosen by option: 0x28 with status 0 and
    // DnTail::Sum gives 28 00 02 00 2A.
    Bytes r{cmd, 0x00, 0x02, status};
    switch (m_ctx.dn.statusTail) {
    case DnTail::Zero:
        // With the zero tail, the reset reply 0x35 alone stays four bytes.
        if (cmd != 0x35)
            r.push_back(0x00);
        break;
    case DnTail::Sum: r.push_back(Sum(r.data(), r.size())); break;
    case DnTail::None: break;
    }
    return r;
}

bool DeviceNetSide::refused(uint8_t cmd)
{
    const auto it = m_ctx.refuse.find(cmd);
    if (it == m_ctx.refuse.end())
        return false;
    // A positive count refuses that many times and then drops the entry: with 2, two requests are
    // refused and the third is served. Zero or a negative count refuses every time.
    if (it->second > 0 && --it->second == 0)
        m_ctx.refuse.erase(it);
    return true;
}

DnTake DeviceNetSide::handlePlain(int fd, const Bytes& q, int number)
{
    DnContext& ctx = m_ctx;
    const uint8_t cmd = q[0];
    const int dialect = ctx.dn.dialect;
    // Checks: the first dialect's run-mode query is 06 00 06; the second dialect's frames as laid out.
    const Layout layout = dialect == 1 ? Layout{3, -1, -1, {0x06, 0x00, 0x06}} : layoutOf(cmd);
    bool formOk = true;
    const char* sum = "-";
    if (!layout.fixed.empty()) {
        formOk = std::equal(layout.fixed.begin(), layout.fixed.end(), q.begin());
    } else {
        // Frames without fixed bytes need the exact size and either the big-endian length from the
        // layout or, for 0x16, 0x02 in byte 1.
        formOk = q.size() == layout.size && (layout.lengthField < 0 ? q[1] == 0x02 : Be16(&q[1]) == layout.lengthField);
        if (formOk && layout.sumAt >= 0) {
            const uint8_t want = Sum(q.data(), size_t(layout.sumAt));
            // The Modbus TCP settings frame written by a download carries 0 where the sum would stand.
            sum = q[size_t(layout.sumAt)] == want ? "ok" : (cmd == 0x28 && q[52] == 0) ? "zero" : "bad";
        }
    }
    // For a fixed query longer than its layout, the first surplus byte is logged.
    const std::string extra = q.size() > layout.size && !layout.fixed.empty() ? " extra=" + Hex(&q[layout.size], 1) : "";
    ctx.log.Line("proto=tcp dialect=%d n=%d cmd=%02X len=%zu form=%s sum=%s%s bytes=%s", dialect, number, cmd, q.size(),
                 formOk ? "ok" : "bad", sum, extra.c_str(), Hex(q).c_str());
    // The drop option closes the connection on the numbered request after logging it, whatever its
    // form.
    if (ctx.o.dropAt > 0 && number == ctx.o.dropAt) {
        ctx.log.Line("proto=tcp n=%d action=drop", number);
        return DnTake::Close;
    }
    // A malformed frame or a wrong sum gets no reply but keeps the connection open; a zero sum on
    // 0x28 is still served.
    if (!formOk || std::string(sum) == "bad")
        return DnTake::Done;

    // Next advances a per-command counter, so a fault can be aimed at a given occurrence of a
    // command.
    const uint32_t kinds = ctx.faults.Lookup(DnMedium::Plain, cmd, ctx.faults.Next(DnMedium::Plain, cmd));
    Bytes r;
    if (dialect == 1) {
        // First-dialect reply: 06 01, the run mode, then a sum recomputed over the bytes before
        // it.
        r = {0x06, 0x01, uint8_t(ctx.dn.runMode ? 1 : 0), 0};
        Resum(r.data(), r.size());
        if (kinds & kFaultLieLength) {
            // The length lie claims 21 bytes but still sends four, and is resummed so that only
            // the length is wrong.
            r[1] = 21;
            Resum(r.data(), r.size());
        }
        ctx.log.Line("proto=tcp n=%d action=run-mode mode=%d", number, ctx.dn.runMode ? 1 : 0);
    } else {
        r = dialect2Reply(q, kinds);
        // An empty reply means the command has no second-dialect answer, and nothing is queued.
        if (r.empty())
            return DnTake::Done;
        ctx.log.Line("proto=tcp dialect=2 n=%d reply=%s", number, Hex(r.data(), std::min<size_t>(r.size(), 5)).c_str());
    }
    // The wrong-command fault flips the low bit (0x06 becomes 0x07); the bad-sum fault inverts the
    // last byte. Both are applied after every resum, so nothing repairs them.
    if (kinds & kFaultWrongCmd)
        r[0] ^= 0x01;
    if (kinds & kFaultBadSum)
        r.back() ^= 0xFF;
    if (kinds)
        ctx.log.Line("proto=tcp n=%d reply=%02X fault=%s", number, r[0], DnFaults::Names(kinds).c_str());
    ctx.Queue(fd, std::move(r), kinds);
    return DnTake::Done;
}

Bytes DeviceNetSide::dialect2Reply(const Bytes& q, uint32_t kinds)
{
    DnContext& ctx = m_ctx;
    Dialect2State& d2 = ctx.d2;
    const uint8_t cmd = q[0];
    const bool lieLength = kinds & kFaultLieLength;
    Bytes r;
    switch (cmd) {
    case 0x06:
        ctx.log.Line("proto=tcp dialect=2 action=run-mode mode=%d", ctx.dn.runMode ? 1 : 0);
        r = statusReply(0x06, ctx.dn.runMode ? 1 : 0);
        break;
    case 0x28:
    case 0x34:
    case 0x1B:
    case 0x1A:
    case 0x35:
        if (refused(cmd)) {
            ctx.log.Line("proto=tcp dialect=2 action=refused cmd=%02X", cmd);
            r = statusReply(cmd, 0x0F);
            break;
        }
        if (cmd == 0x28) {
            // Only bytes 4 to 24, 34 and 35 of the settings frame are kept; the role in byte 31
            // stays pending until the reset 0x35 applies it.
            std::copy(q.begin() + 4, q.begin() + 25, d2.settings.begin() + 4);
            d2.settings[34] = q[34];
            d2.settings[35] = q[35];
            d2.pendingSlave = q[31] != 0;
            ctx.log.Line("proto=tcp dialect=2 store=modbus-tcp role=%d ip=%d.%d.%d.%d", q[31], q[5], q[6], q[7], q[8]);
        } else if (cmd == 0x34) {
            std::copy(q.begin() + 4, q.begin() + 17, d2.settings.begin() + 4);
            std::copy(q.begin() + 28, q.begin() + 31, d2.settings.begin() + 28);
            std::copy(q.begin() + 36, q.begin() + 40, d2.settings.begin() + 36);
            d2.pendingSlave = q[31] != 0;
            ctx.log.Line("proto=tcp dialect=2 store=slave-mode role=%d baud=%d address=%d in=%d out=%d tail=%02X", q[31],
                         q[28], Be16(&q[29]), Be16(&q[36]), Be16(&q[38]), q[63]);
        } else if (cmd == 0x1B) {
            // Scanner settings are stored as the answer to a later 0x17 query: the command is
            // rewritten to 0x17 and the sum recomputed.
            std::copy(q.begin(), q.end(), d2.scanner.begin());
            d2.scanner[0] = 0x17;
            Resum(d2.scanner.data(), d2.scanner.size());
            ctx.log.Line("proto=tcp dialect=2 store=scanner address=%d mode-byte=%02X count=%d", q[7], q[8], q[9]);
        } else if (cmd == 0x1A) {
            // Pages are keyed by the page number in byte 4, replacing any earlier copy.
            d2.pages[q[4]] = q;
            ctx.log.Line("proto=tcp dialect=2 store=page page=%d", q[4]);
        } else {
            d2.slave = d2.pendingSlave;
            ctx.log.Line("proto=tcp dialect=2 action=reset role=%s", d2.slave ? "slave" : "scanner");
        }
        r = statusReply(cmd, 0x00);
        if (cmd == 0x28 && ctx.dn.settingsReplyLong)
            r.resize(16, 0x00);
        break;
    case 0x33:
    case 0x24:
        // The reply is the stored settings with a new head: bytes 1 to 3 follow the mode-head
        // option, and byte 31 reports the applied role.
        r.assign(d2.settings.begin(), d2.settings.end());
        r[0] = cmd;
        switch (ctx.dn.modeReplyHead) {
        case DnOptions::ModeHead::Length: r[1] = 0x00, r[2] = 0x3C, r[3] = 0x00; break;
        case DnOptions::ModeHead::Zero: r[1] = 0x00, r[2] = 0x00, r[3] = 0x00; break;
        case DnOptions::ModeHead::Status: r[1] = 0x00, r[2] = 0x02, r[3] = 0x00; break;
        }
        r[31] = d2.slave ? ctx.dn.slaveRoleByte : 0x00;
        // Byte 62 is the sum of bytes 0 to 61, or zero when the option is off.
        r[62] = ctx.dn.modeReplySum ? Sum(r.data(), 62) : 0;
        ctx.log.Line("proto=tcp dialect=2 action=%s role=%s", cmd == 0x33 ? "mode-query" : "read-modbus-tcp",
                     d2.slave ? "slave" : "scanner");
        break;
    case 0x17:
        r.assign(d2.scanner.begin(), d2.scanner.end());
        if (kinds & kFaultLieCount) {
            // The count lie adds 10 to byte 9 (modulo 256) and resums, so the sum still matches
            // and only the count is wrong.
            r[9] = uint8_t(r[9] + 10);
            Resum(r.data(), r.size());
        }
        break;
    case 0x16: {
        // A page request names the page in byte 3; an unstored page reads as 230 zero bytes with
        // length 0x00E3, 0x04 in byte 3 and the page number in byte 4.
        const auto it = d2.pages.find(q[3]);
        if (it != d2.pages.end()) {
            r = it->second;
        } else {
            r.assign(230, 0);
            r[2] = 0xE3;
            r[3] = 0x04;
            r[4] = q[3];
        }
        r[0] = 0x16;
        Resum(r.data(), r.size());
        ctx.log.Line("proto=tcp dialect=2 action=read-page page=%d of=%d stored=%d", q[3], q[2], it != d2.pages.end() ? 1 : 0);
        break;
    }
    default:
        return r;
    }
    // The lie writes lieLengthTo or, when that is negative, the true length plus 20 (0x0002
    // becomes 0x0016); the sum is redone only if the last byte was a valid sum, so unsummed
    // replies stay unsummed.
    if (lieLength && r.size() >= 3) {
        const bool summed = r.size() > 3 && r.back() == Sum(r.data(), r.size() - 1);
        const uint16_t l = ctx.dn.lieLengthTo >= 0 ? uint16_t(ctx.dn.lieLengthTo) : uint16_t(Be16(&r[1]) + 20);
        r[1] = uint8_t(l >> 8);
        r[2] = uint8_t(l);
        if (summed)
            Resum(r.data(), r.size());
    }
    return r;
}

}  // namespace simgw
