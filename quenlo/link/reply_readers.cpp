/*
 * Reads the two kinds of reply body into their records. The state stays Short unless every byte a
 * field or count announces lies within size, and data are copied only from the given range.
 */
#include "reply_readers.h"

namespace quenlo {

InputReply ReadInputReply(const uint8_t* p, size_t size, bool tagIsFlag)
{
    InputReply r;
    if (size < 1)
        return r;
    r.tag = p[0];
    // A flag of 0 ends the reply at one byte. For example, bytes 00 give Ok with hasData false and
    // empty data.
    if (tagIsFlag && r.tag == 0) {
        r.state = ReplyState::Ok;
        return r;
    }
    // The count is at p[1]. For example, size 4 with a count of 3 needs 5 bytes, so the reply
    // stays Short.
    if (size < 2 || 2 + size_t(p[1]) > size)
        return r;
    r.data.assign(p + 2, p + 2 + p[1]);
    r.hasData = true;
    r.state = ReplyState::Ok;
    return r;
}

AttributeReply ReadAttributeReply(const uint8_t* p, size_t size)
{
    AttributeReply r;
    if (size < 1)
        return r;
    // FF marks a refusal and needs three bytes. There is then no count and no data.
    if (p[0] == 0xFF) {
        if (size < 3)
            return r;
        r.refused = true;
        r.errorCode = AttributeErrorCode(p[1], p[2]);
        r.state = ReplyState::Ok;
        return r;
    }
    const size_t n = p[0];
    if (1 + n > size)
        return r;
    r.data.assign(p + 1, p + 1 + n);
    r.state = ReplyState::Ok;
    return r;
}

}  // namespace quenlo
