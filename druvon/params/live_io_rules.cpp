/*
 * Turns the typed poll output into bytes, and the gateway's input data and length answer into what
 * the dialogs show.
 */
#include "live_io_rules.h"

#include "platform/core/hex_digits.h"

#include <algorithm>
#include <cstdio>

namespace live_io {
namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

OutputBytes ParseOutputText(std::string_view text)
{
    OutputBytes out;
    // The whole text is checked before any byte is made, so an illegal character returns no bytes.
    for (char c : text) {
        if (!IsSpace(c) && HexDigitValue(c) < 0) {
            out.errorId = kIllegalOutputText;
            return out;
        }
    }
    size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
            continue;
        }
        // A number of any length: only its last two digits reach the low byte.
        unsigned low = 0;
        // Only the low byte survives: "1234" gives 0x34, "abc" gives 0xbc.
        for (; i < text.size() && !IsSpace(text[i]); ++i)
            low = (low * 16 + unsigned(HexDigitValue(text[i]))) & 0xFF;
        // Reaching a 256th token clears the bytes and sets tooMany; exactly 255 tokens pass.
        if (out.bytes.size() == size_t(kMaxOutputBytes)) {
            out.tooMany = true;
            out.bytes.clear();
            return out;
        }
        out.bytes.push_back(uint8_t(low));
    }
    return out;
}

std::string InputText(const LiveInputData& data)
{
    std::string text;
    char number[16];
    // A count above 256 is held to the array's size.
    const unsigned count = std::min<unsigned>(data.count, unsigned(data.values.size()));
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, "%x ", unsigned(data.values[i]));
        text += number;
    }
    return text;
}

std::optional<long long> OutputLength(bool serialPath, const AttributeData& reply)
{
    if (!serialPath)
        return reply.length;
    // Serial bytes 0x10 0x02 give 0x0210 = 528; a zero or negative length gives nothing.
    const int n = std::clamp(reply.length, 0, 4);
    if (n == 0)
        return std::nullopt;
    long long value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = value * 256 + reply.bytes[size_t(i)];
    return value;
}

}  // namespace live_io
