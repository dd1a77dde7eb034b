/*
 * Builds the gateway's command frames and decides, per request command, how its reply is read and
 * whether the request goes out with do-not-route. Each builder appends a Sum8 byte.
 * TotalFromHeader turns a reply header's length field into the whole frame size the link reads.
 * ReplyRuleFor and SentWithDontRoute are asked together for every request, and the two reply
 * readers pick single bytes out of open-form replies.
 */
#include "gateway_frame.h"

namespace gw {

uint8_t Sum8(const uint8_t* data, size_t size)
{
    // Summed in an unsigned int and cut to 8 bits on return, so the sum wraps modulo 256: bytes FF
    // and 02 give 0x101, returned as 01.
    unsigned s = 0;
    for (size_t i = 0; i < size; ++i)
        s += data[i];
    return uint8_t(s);
}

size_t TotalFromHeader(FrameForm form, const uint8_t* header)
{
    // Short form: n + 3, so a length byte of 2 gives 5 bytes. Long form: the big-endian word in
    // bytes 1-2 plus 4, so 01 00 gives 260.
    if (form == FrameForm::Short)
        return size_t(header[1]) + 3;
    return ((size_t(header[1]) << 8) | header[2]) + 4;
}

Bytes BuildQuery(uint8_t command)
{
    // The length is zero, so the sum of the command and 00 is the command itself.
    return {command, 0x00, command};
}

Bytes BuildShortFrame(uint8_t command, const uint8_t* payload, size_t size)
{
    // An oversized payload yields an empty frame, which GatewayLink::Send refuses with SendFailed.
    if (size > 255)
        return {};
    Bytes f;
    f.reserve(size + 3);
    f.push_back(command);
    f.push_back(uint8_t(size));
    f.insert(f.end(), payload, payload + size);
    f.push_back(Sum8(f.data(), f.size()));
    return f;
}

Bytes BuildLongFrame(uint8_t command, const uint8_t* payload, size_t size, SumRule rule)
{
    if (size > 0xFFFF)
        return {};
    Bytes f;
    f.reserve(size + 4);
    f.push_back(command);
    f.push_back(0);
    f.push_back(0);
    f.insert(f.end(), payload, payload + size);
    // With LengthZeroed the sum is taken while bytes 1-2 are still zero and the length is written
    // only afterwards, so the sum covers the command and payload alone.
    if (rule == SumRule::AllBytes) {
        f[1] = uint8_t(size >> 8);
        f[2] = uint8_t(size);
        f.push_back(Sum8(f.data(), f.size()));
    } else {
        f.push_back(Sum8(f.data(), f.size()));
        f[1] = uint8_t(size >> 8);
        f[2] = uint8_t(size);
    }
    return f;
}

ReplyRule ReplyRuleFor(uint8_t requestCommand, bool upload)
{
    ReplyRule r;
    r.command = requestCommand;
    r.form = FrameForm::Short;
    switch (requestCommand) {
    case GWCMD_DEVICE_TYPE: r.maxSize = 4; break;
    case GWCMD_DEVICE_INFO: r.maxSize = 100; break;
    case GWCMD_READ_ETHERNET:
        r.framed = true;
        r.form = FrameForm::Long;
        r.maxSize = 1276;
        break;
    case GWCMD_READ_NODE_PAGE:
        r.framed = true;
        r.form = FrameForm::Long;
        r.maxSize = 1200;
        break;
    case GWCMD_READ_SCANNER:
    case GWCMD_READ_ADAPTER:
        r.framed = true;
        // Outside the upload the reply may be at most 11 bytes; a longer length field makes
        // ReadReply fail with TooLong.
        r.maxSize = upload ? 1024 : 11;
        break;
    case GWCMD_WRITE_NODE_PAGE: r.maxSize = 5; break;
    // Every other command, the remaining writes and the run-mode and reset commands among them,
    // may get at most 3 bytes back.
    default: r.maxSize = 3; break;
    }
    return r;
}

bool SentWithDontRoute(uint8_t requestCommand, bool upload)
{
    switch (requestCommand) {
    case GWCMD_READ_SCANNER:
    case GWCMD_READ_ADAPTER:
        // These reads go out with do-not-route only in the upload.
        return upload;
    case GWCMD_READ_ETHERNET:
    case GWCMD_READ_NODE_PAGE:
    case GWCMD_WRITE_ETHERNET:
    case GWCMD_RESET:
        return true;
    default:
        return false;
    }
}

int ReadDeviceTypeReply(const Bytes& reply)
{
    // Only the command, the length byte 01 and the code are checked; the sum byte may be missing.
    if (reply.size() < 3 || reply[0] != GWCMD_DEVICE_TYPE || reply[1] != 0x01)
        return -1;
    return reply[2];
}

int ReadDeviceInfoReply(const Bytes& reply)
{
    // Byte 19 exists only from 20 bytes on.
    return reply.size() > 19 ? reply[19] : 0;
}

}  // namespace gw
