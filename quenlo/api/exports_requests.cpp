// I/O data, attributes, the I/O length and the scan-list save, on the serial line and on the TCP
// link in both dialects, and the two explicit-message exports that do nothing.
#include "quenlo/api/export_support.h"
#include "quenlo/api/quenlo.h"
#include "quenlo/link/reply_readers.h"
#include "quenlo/link/serial_frame.h"

#include <cstring>

using namespace quenlo;

namespace {

// What the serial members read of the line at most (the replies are far shorter).
constexpr size_t kSerialReplyMax = 512;

enum class Op { PollInput, CosInput };

uint8_t inputCommand(Op op) { return op == Op::PollInput ? LINKCMD_POLL_INPUT : LINKCMD_COS_INPUT; }

void giveInput(const Bytes& data, int* values, unsigned* count)
{
    for (size_t i = 0; i < data.size(); ++i)
        values[i] = data[i];
    *count = unsigned(data.size());
}

int giveAttribute(const AttributeReply& a, _DNetVal* value)
{
    if (a.state != ReplyState::Ok)
        return -1;
    if (a.refused)
        return a.errorCode;
    if (a.data.size() > size_t(value->capacity < 0 ? 0 : value->capacity))
        return -1;
    if (!a.data.empty())
        std::memcpy(value->data, a.data.data(), a.data.size());
    value->length = int(a.data.size());
    return 0;
}

AttributePath pathOf(const _DNetPath& p)
{
    return {uint8_t(p.macId), uint16_t(p.classId), uint16_t(p.instance), uint16_t(p.attribute)};
}

bool valueUsable(const _DNetVal* value) { return value && (value->data || value->capacity <= 0); }

// The reader of a serial attribute reply for serialReply: the value given to the caller once the
// reply is whole.
auto attributeReader(_DNetVal* value)
{
    return [value](const uint8_t* p, size_t n, int* result) {
        const AttributeReply a = ReadAttributeReply(p, n);
        if (a.state != ReplyState::Ok)
            return false;
        *result = giveAttribute(a, value);
        return true;
    };
}

// ---- Serial ----

// The serial line of an export, once a cancelled browse has ended; nullptr when there is none (or a
// browse still holds it).
plat::SerialLink* serialLine(LinkState& st)
{
    return st.SettleBrowse() ? st.serial() : nullptr;
}

// Finds the reply to command among the bytes read and hands the bytes after "FE command" to read;
// while read says the reply is not whole, what follows on the line is taken too. -2 when the
// reply frame is not there, -1 when it stays short, else read's result.
template <typename Read>
int serialReply(plat::ByteLink& line, Bytes& got, uint8_t command, Read read)
{
    for (;;) {
        const auto at = FindSerialReply(got.data(), got.size(), command);
        if (!at) {
            if (ReadFollowing(line, &got, kSerialReplyMax))
                continue;
            return -2;
        }
        int result = 0;
        if (read(got.data() + *at, got.size() - *at, &result))
            return result;
        if (!ReadFollowing(line, &got, kSerialReplyMax))
            return -1;
    }
}

// Purges the queues and writes the request: 0, or 22 / 20.
int serialSend(plat::SerialLink& line, const Bytes& request)
{
    if (!line.Purge())
        return 22;
    return SendAll(line, request) ? 0 : 20;
}

int serialInput(Op op, unsigned char mac, int* values, unsigned* count)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(100, 1));
    if (!call.entered() || !values || !count)
        return -1;
    plat::SerialLink* line = serialLine(st);
    if (!line)
        return 22;
    const uint8_t cmd = inputCommand(op);
    if (const int e = serialSend(*line, SerialInputRequest(cmd, mac)))
        return e;
    Pause(100);
    Bytes got;
    if (!ReadQueued(*line, &got, kSerialReplyMax))
        return 0;
    return serialReply(*line, got, cmd, [&](const uint8_t* p, size_t n, int* result) {
        const InputReply r = ReadInputReply(p, n, true);
        if (r.state != ReplyState::Ok)
            return false;
        if (r.hasData)
            giveInput(r.data, values, count);
        *result = 0;
        return true;
    });
}

// ---- TCP ----

// What a browse leaves on the link once a request has taken it over: a node report, an empty
// address or the end. No request is answered with those.
bool isBrowseLeftover(const Bytes& body)
{
    return !body.empty() && (body[0] == LINKCMD_BROWSE || body[0] == LINKCMD_BROWSE_END);
}

// Sends the enciphered request on the TCP link and reads its reply: 0 with the reply's body (from
// its command, which is checked), 20 when the request cannot be sent, -1 when no fitting reply
// comes within the receive time-out. Reports of a cancelled browse that come before the reply
// are passed over.
int securedExchange(Dialect dialect, const Bytes& request, int waitMs, uint8_t replyCommand, Bytes* reply)
{
    LinkState& st = LinkState::Instance();
    if (!st.SettleBrowse())
        return -1;
    plat::ByteLink* link = st.link(LinkKind::Tcp);
    if (!link)
        return 20;
    DropPending(*link);
    if (!SendAll(*link, BuildSecuredFrame(dialect, *st.cipher(), request)))
        return 20;
    Pause(waitMs);
    const plat::Deadline by = plat::DeadlineIn(kReceiveTimeoutMs);
    for (;;) {
        const SecuredRead r = ReadSecuredFrame(*link, by, kReplyStrayBytes, st.bound());
        if (r.end != ReadEnd::Ok || !r.headerValid || OpenSecuredFrame(*st.cipher(), r.frame, reply) != SecuredError::None)
            return -1;
        if (!isBrowseLeftover(*reply))
            return reply->front() == replyCommand ? 0 : -1;
    }
}

int etherInput(Dialect dialect, Op op, unsigned char mac, int* values, unsigned* count)
{
    LinkState::Call call(LinkState::Instance(), CallBudgetMs(100, 1));
    if (!call.entered() || !values || !count)
        return -1;
    const uint8_t cmd = inputCommand(op);
    Bytes reply;
    if (const int e = securedExchange(dialect, {cmd, mac}, 100, cmd, &reply))
        return e;
    // A poll reply for another MAC id carries nothing for this one, whatever follows its MAC id.
    if (op == Op::PollInput && reply.size() >= 2 && reply[1] != mac)
        return 0;
    const InputReply r = ReadInputReply(reply.data() + 1, reply.size() - 1, op == Op::CosInput);
    if (r.state != ReplyState::Ok)
        return -1;
    if (r.hasData)
        giveInput(r.data, values, count);
    return 0;
}

int etherOutput(Dialect dialect, unsigned char mac, const int* values, int count)
{
    LinkState::Call call(LinkState::Instance(), CallBudgetMs(100, 1));
    if (!call.entered() || count < 0 || count > 255 || (count > 0 && !values))
        return -1;
    Bytes request{LINKCMD_POLL_OUTPUT, mac, uint8_t(count)};
    for (int i = 0; i < count; ++i)
        request.push_back(uint8_t(values[i]));
    Bytes reply;
    if (const int e = securedExchange(dialect, request, 100, LINKCMD_POLL_OUTPUT, &reply))
        return e;
    return reply.size() >= 2 ? reply[1] : -1;
}

int etherAttribute(Dialect dialect, bool write, const _DNetPath& path, _DNetVal* value)
{
    LinkState::Call call(LinkState::Instance(), CallBudgetMs(write ? 500 : 0, 1));
    if (!call.entered() || !valueUsable(value))
        return -1;
    Bytes request{write ? uint8_t(LINKCMD_WRITE_ATTRIBUTE) : uint8_t(LINKCMD_READ_ATTRIBUTE)};
    AppendAttributePath(request, pathOf(path));
    if (write) {
        if (value->length < 0 || value->length > 255 || (value->length > 0 && !value->data))
            return -1;
        request.push_back(uint8_t(value->length));
        request.insert(request.end(), value->data, value->data + value->length);
    }
    Bytes reply;
    if (const int e = securedExchange(dialect, request, write ? 500 : 0,
                                      write ? kWriteAttributeReply : uint8_t(LINKCMD_READ_ATTRIBUTE), &reply))
        return e;
    return giveAttribute(ReadAttributeReply(reply.data() + 1, reply.size() - 1), value);
}

int etherReadLength(Dialect dialect, const _DNetPath& path, _DNetVal* value)
{
    LinkState::Call call(LinkState::Instance(), CallBudgetMs(0, 1));
    if (!call.entered() || !value)
        return -1;
    Bytes reply;
    if (const int e = securedExchange(dialect, {LINKCMD_IO_LENGTH, uint8_t(path.macId)}, 0, LINKCMD_IO_LENGTH, &reply))
        return e;
    if (reply.size() < 3)
        return -1;
    value->length = reply[2];
    return 0;
}

// The scan-list save: not beside a running browse (its link is the worker's), nothing on a link
// that is not open.
template <typename Save>
int saveScanList(Save save)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(0, 1));
    if (!call.entered())
        return -1;
    return st.SettleBrowse() ? save(st) : 20;
}

int etherSaveScanList(LinkState& st)
{
    plat::ByteLink* link = st.link(LinkKind::Tcp);
    if (!link)
        return 0;  // nothing sent, nothing to read
    DropPending(*link);
    // One export serves both TCP models, in the first dialect's framing (LEN 0x10) whichever
    // dialect the browse that opened the link spoke: that is the frame both gateways take.
    if (!SendAll(*link, BuildSecuredFrame(Dialect::First, *st.cipher(), Bytes{LINKCMD_SAVE_SCAN_LIST})))
        return 20;
    Bytes reply;
    ReadSecuredReply(*link, &reply, st.bound());  // taken off the link, not interpreted
    return 0;
}

}  // namespace

extern "C" {

int GetPollInput(int, unsigned char mac, int* values, unsigned* count) { return serialInput(Op::PollInput, mac, values, count); }
int GetCosInput(int, unsigned char mac, int* values, unsigned* count) { return serialInput(Op::CosInput, mac, values, count); }
int EtherNetGetPollInput(int, unsigned char mac, int* values, unsigned* count)
{
    return etherInput(Dialect::First, Op::PollInput, mac, values, count);
}
int EtherNetGetPollInput2(int, unsigned char mac, int* values, unsigned* count)
{
    return etherInput(Dialect::Second, Op::PollInput, mac, values, count);
}
int EtherNetGetCosInput(int, unsigned char mac, int* values, unsigned* count)
{
    return etherInput(Dialect::First, Op::CosInput, mac, values, count);
}
int EtherNetGetCosInput2(int, unsigned char mac, int* values, unsigned* count)
{
    return etherInput(Dialect::Second, Op::CosInput, mac, values, count);
}

int SetPollOutput(int, unsigned char mac, int* values, int count)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(100, 1));
    if (!call.entered() || count < 0 || count > 255 || (count > 0 && !values))
        return -1;
    plat::SerialLink* line = serialLine(st);
    if (!line)
        return 22;
    Bytes data;
    for (int i = 0; i < count; ++i)
        data.push_back(uint8_t(values[i]));
    if (const int e = serialSend(*line, SerialPollOutputRequest(mac, data.data(), data.size())))
        return e;
    Pause(100);
    Bytes got;
    if (!ReadQueued(*line, &got, kSerialReplyMax))
        return -1;
    return serialReply(*line, got, LINKCMD_POLL_OUTPUT, [](const uint8_t* p, size_t n, int* result) {
        if (n < 1)
            return false;
        *result = p[0];
        return true;
    });
}

int EtherNetSetPollOutput(int, unsigned char mac, int* values, int count)
{
    return etherOutput(Dialect::First, mac, values, count);
}
int EtherNetSetPollOutput2(int, unsigned char mac, int* values, int count)
{
    return etherOutput(Dialect::Second, mac, values, count);
}

int ReadParam(_DNetPath path, _DNetVal* value)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(2000, 1));
    if (!call.entered() || !valueUsable(value))
        return -1;
    plat::SerialLink* line = serialLine(st);
    if (!line)
        return 22;
    const Bytes request = SerialReadAttributeRequest(pathOf(path));
    if (const int e = serialSend(*line, request))
        return e;
    // No wait at first; then twice a second's wait and, when still nothing came, the request again.
    Bytes got;
    bool any = ReadQueued(*line, &got, kSerialReplyMax);
    for (int repeat = 0; repeat < 2 && !any; ++repeat) {
        Pause(1000);
        any = ReadQueued(*line, &got, kSerialReplyMax);
        if (!any && !SendAll(*line, request))
            return 20;
    }
    if (!any)
        return -1;
    return serialReply(*line, got, kSerialReadAttributeReply, attributeReader(value));
}

int WriteParam(_DNetPath path, _DNetVal* value)
{
    LinkState& st = LinkState::Instance();
    LinkState::Call call(st, CallBudgetMs(1000, 1));
    if (!call.entered() || !valueUsable(value) || value->length < 0 || value->length > 255
        || (value->length > 0 && !value->data))
        return -1;
    plat::SerialLink* line = serialLine(st);
    if (!line)
        return 22;
    if (const int e = serialSend(*line, SerialWriteAttributeRequest(pathOf(path), value->data, size_t(value->length))))
        return e;
    Pause(500);
    Bytes got;
    if (!ReadQueued(*line, &got, kSerialReplyMax)) {
        Pause(500);
        // A device that never answered has not confirmed the write.
        if (!ReadQueued(*line, &got, kSerialReplyMax))
            return -1;
    }
    return serialReply(*line, got, kWriteAttributeReply, attributeReader(value));
}

int EtherNetReadParam(_DNetPath path, _DNetVal* value) { return etherAttribute(Dialect::First, false, path, value); }
int EtherNetReadParam2(_DNetPath path, _DNetVal* value) { return etherAttribute(Dialect::Second, false, path, value); }
int EtherNetWriteParam(_DNetPath path, _DNetVal* value) { return etherAttribute(Dialect::First, true, path, value); }
int EtherNetWriteParam2(_DNetPath path, _DNetVal* value) { return etherAttribute(Dialect::Second, true, path, value); }
int EtherNetReadLen(_DNetPath path, _DNetVal* value) { return etherReadLength(Dialect::First, path, value); }
int EtherNetReadLen2(_DNetPath path, _DNetVal* value) { return etherReadLength(Dialect::Second, path, value); }

int SaveScanList(int)
{
    return saveScanList([](LinkState& st) {
        plat::SerialLink* line = st.serial();
        return line && !SendAll(*line, SerialSaveScanList()) ? 20 : 0;
    });
}

int EtherNetSaveScanList(int)
{
    return saveScanList([](LinkState& st) { return etherSaveScanList(st); });
}

int SendExpMsg(int, unsigned, _DNetPath, _DNetVal, _DNetVal, unsigned) { return 0; }
int PostExpMsg(int, unsigned, _DNetPath, _DNetVal) { return 0; }

}  // extern "C"
