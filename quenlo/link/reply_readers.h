// Readers of the gateway's replies to the I/O data and attribute requests: the bytes after the
// reply's command, as the serial line and the enciphered frames carry them alike. Each reader
// takes only what lies inside the bytes given; a reply that claims more than it holds is Short.
#pragma once

#include "quenlo/link/secured_frame.h"

namespace quenlo {

enum class ReplyState {
    Ok,
    Short,  // a field or the data it announces lies past the bytes given
};

// Input data: a tag byte, a count, the data. The tag is the MAC id in a TCP poll input reply and a
// flag otherwise; a flag 0 says that no data follow (and nothing after it is read).
struct InputReply {
    ReplyState state = ReplyState::Short;
    uint8_t tag = 0;
    bool hasData = false;
    Bytes data;
};
InputReply ReadInputReply(const uint8_t* p, size_t size, bool tagIsFlag);

// An attribute read or write: FF, general status, additional code when refused; else a count
// and the data.
struct AttributeReply {
    ReplyState state = ReplyState::Short;
    bool refused = false;
    int errorCode = 0;  // 0xFF | general status << 8 | additional code << 16 when refused
    Bytes data;
};
AttributeReply ReadAttributeReply(const uint8_t* p, size_t size);

// The attribute-error result: 0xFF in bits 0-7, the general status in 8-15, the additional code
// in 16-23.
inline int AttributeErrorCode(uint8_t generalStatus, uint8_t additionalCode)
{
    return 0xFF | (int(generalStatus) << 8) | (int(additionalCode) << 16);
}

}  // namespace quenlo
