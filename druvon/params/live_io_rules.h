// The rules of the live I/O dialogs: the poll output typed as hexadecimal tokens, the input shown
// as hexadecimal numbers, and the polled output length read from the gateway's answer.
#pragma once

#include "device_link.h"
#include "druvon/texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace live_io {

// Most bytes one poll output carries: its count travels as one byte.
inline constexpr int kMaxOutputBytes = 255;

// Message of a text with a character other than hex digits and white space (string-table id).
inline constexpr int kIllegalOutputText = druvon::texts::kOutputDataIllegal;

struct OutputBytes {
    int errorId = 0;          // kIllegalOutputText, or 0
    bool tooMany = false;     // more than kMaxOutputBytes tokens
    std::vector<uint8_t> bytes;
};
// The output text: hexadecimal numbers of any length separated by white space (spaces, tabs,
// line feeds); each number gives its low byte. An empty text gives no bytes and no error.
OutputBytes ParseOutputText(std::string_view text);

// The input as shown: the first count values, each in lower-case hex without leading zeros and
// followed by a space.
std::string InputText(const LiveInputData& data);

// The polled output length from the answer: on the Ethernet path the answer's length field; on
// the serial path the attribute's bytes as a little-endian number (at most four of them count).
// Nothing when the serial answer holds no bytes.
std::optional<long long> OutputLength(bool serialPath, const AttributeData& reply);

// The path of the polled output length: the node's connection object, instance 2, attribute 8.
inline AttributePath OutputLengthPath(int mac)
{
    return AttributePath{mac, 5, 2, 8};
}

}  // namespace live_io
