/*
 * Parses and formats the hexadecimal fields of the explicit message dialog. Every parser first
 * checks the characters and that every third position is a space, and only then pairs the digits,
 * so a bad text gives nothing or an error id rather than part of a result.
 */
#include "explicit_message_rules.h"

#include "platform/core/hex_digits.h"

#include <cstdio>

namespace explicit_msg {
namespace {

bool HexOrSpace(std::string_view text)
{
    // An empty text passes, leaving the length checks to the callers.
    for (char c : text)
        if (c != ' ' && HexDigitValue(c) < 0)
            return false;
    return true;
}

// Positions 2, 5, 8, ... separate the pairs: each must be a space.
bool SeparatorsAreSpaces(std::string_view text)
{
    // "01 02" passes with a space at index 2; "0102" fails on the '0' there.
    for (size_t i = 2; i < text.size(); i += 3)
        if (text[i] != ' ')
            return false;
    return true;
}

}  // namespace

const char* ServiceText(int listIndex)
{
    // Any index other than 1 gives "0E".
    return listIndex == 1 ? "10" : "0E";
}

std::optional<int> HexPair(char high, char low)
{
    const int h = HexDigitValue(high);
    const int l = HexDigitValue(low);
    if (h < 0 || l < 0)
        return std::nullopt;
    // '1' and 'f' give 1 x 16 + 15 = 31.
    return h * 16 + l;
}

std::optional<int> ParseIdField(std::string_view text)
{
    if (!HexOrSpace(text) || !SeparatorsAreSpaces(text))
        return std::nullopt;
    // A trailing space is allowed, hence 3 and 6; "01 02" gives 1 x 256 + 2 = 258, while a length
    // of 4 such as "01 0" falls to default.
    switch (text.size()) {
    case 2:
    case 3:
        return HexPair(text[0], text[1]);
    case 5:
    case 6: {
        const auto high = HexPair(text[0], text[1]);
        const auto low = HexPair(text[3], text[4]);
        if (!high || !low)
            return std::nullopt;
        return *high * 256 + *low;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int> ParseAttributeField(std::string_view text)
{
    // No trailing space is accepted here, unlike the id fields.
    if (text.size() != 2)
        return std::nullopt;
    return HexPair(text[0], text[1]);
}

ValueBytes ParseValueField(std::string_view text)
{
    ValueBytes out;
    if (!HexOrSpace(text)) {
        out.errorId = kIllegalCharacter;
        return out;
    }
    if (!SeparatorsAreSpaces(text)) {
        out.errorId = kBadFormat;
        return out;
    }
    size_t i = 0;
    // Steps of three cover each pair and its separator: "01 02" reads at 0 and 3, then ends at 6.
    for (; i + 1 < text.size(); i += 3) {
        const auto byte = HexPair(text[i], text[i + 1]);
        // "0  1" passes the separator check but pairs '0' with a space.
        if (!byte) {  // a space where a digit belongs
            out.errorId = kBadFormat;
            out.bytes.clear();
            return out;
        }
        out.bytes.push_back(uint8_t(*byte));
    }
    // "01 0" leaves index 3 unread after the loop.
    if (i < text.size()) {  // one digit left over: half a byte
        out.errorId = kBadFormat;
        out.bytes.clear();
        return out;
    }
    // Nine bytes give kTooManyBytes with no bytes; an empty text gives no bytes and no error.
    if (out.bytes.size() > size_t(kMaxValueBytes)) {
        out.errorId = kTooManyBytes;
        out.bytes.clear();
    }
    return out;
}

std::string ReplyText(const uint8_t* data, int length)
{
    std::string text;
    char digits[4];
    for (int i = 0; i < length; ++i) {
        // Four characters hold two digits, the space and the terminator; a length of zero or less
        // gives an empty text.
        std::snprintf(digits, sizeof digits, "%02x ", data[i]);
        text += digits;
    }
    return text;
}

}  // namespace explicit_msg
