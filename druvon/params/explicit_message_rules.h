// The rules of the explicit message dialog's hexadecimal fields: the service chosen in the list,
// the class, instance and attribute ids, the value bytes of a Set_Attribute_Single request and
// the reply as shown. Every field holds pairs of hex digits separated by single spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "druvon/texts.h"

namespace explicit_msg {

// Most value bytes one request carries.
inline constexpr int kMaxValueBytes = 8;

// The service field's text for the service list's entry: "0E" (Get) or "10" (Set).
const char* ServiceText(int listIndex);

// Texts of the messages a bad value text shows (string-table ids).
inline constexpr int kIllegalCharacter = druvon::texts::kHexIllegalCharacter;  // a character that is neither a hex digit nor a space
inline constexpr int kBadFormat = druvon::texts::kHexBadFormat;         // pairs not separated by single spaces, or half a byte
inline constexpr int kTooManyBytes = druvon::texts::kHexTooManyBytes;      // more than kMaxValueBytes bytes

// Two hex digits as one byte; nothing when either is not a hex digit.
std::optional<int> HexPair(char high, char low);

// The class or instance field: one pair ("1f") or two pairs ("01 02" = 0x0102), each optionally
// followed by one space. Nothing when the text is anything else.
std::optional<int> ParseIdField(std::string_view text);
// The attribute field: exactly one pair.
std::optional<int> ParseAttributeField(std::string_view text);

struct ValueBytes {
    int errorId = 0;  // 0: the bytes are good, else the message to show
    std::vector<uint8_t> bytes;
};
// The value field of a Set request: hex pairs separated by single spaces, at most eight.
ValueBytes ParseValueField(std::string_view text);

// The reply field's text: each byte as two lower-case hex digits and a space.
std::string ReplyText(const uint8_t* data, int length);

}  // namespace explicit_msg
