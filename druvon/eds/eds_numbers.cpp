/*
 * Holds the text helpers the EDS readers share: a number parser that takes any character, a
 * hex-to-bytes filler aligned to the end, keyword look-up and ASCII lower-casing, all built on the
 * digit helpers below.
 */
#include "eds_numbers.h"

namespace {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The digit value of a character in a base, or 0 for a character that is no digit of it.
int DigitValue(char c, int base)
{
    if (base == 16) {
        c = LowerAscii(c);
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
    }
    if (c >= '0' && c < char('0' + (base < 10 ? base : 10)))
        return c - '0';
    return 0;
}

int HexNibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

double ParseEdsNumber(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // A base prefix needs a '0' and one more character; after "0" any other character keeps base
    // 10 and the '0' as a digit.
    if (i + 1 < text.size() && text[i] == '0') {
        switch (text[i + 1]) {
        case 'b': case 'B': base = 2; break;
        case 'o': case 'O': base = 8; break;
        case 'x': case 'X': base = 16; break;
        case 'd': case 'D': base = 10; break;
        default: base = 0; break;
        }
        if (base != 0)
            i += 2;
        else
            base = 10;
    }
    const std::string_view digits = text.substr(i);
    // The last '.' splits whole from fraction, so "1.2.3" reads "1.2" as digits (the inner '.'
    // counting as 0, giving 102) plus fraction .3: 102.3.
    const size_t dot = digits.rfind('.');
    const std::string_view whole = digits.substr(0, dot);
    double value = 0;
    for (char c : whole)
        value = value * base + DigitValue(c, base);
    if (dot != std::string_view::npos) {
        // Each fraction digit weighs one base power less: "0x1.8" gives 1 + 8/16 = 1.5.
        double scale = 1;
        for (char c : digits.substr(dot + 1)) {
            scale /= base;
            value += DigitValue(c, base) * scale;
        }
    }
    return negative ? -value : value;
}

std::vector<uint8_t> HexTextToBytes(std::string_view text, int32_t size)
{
    if (size <= 0)
        return {};
    std::vector<uint8_t> bytes(size_t(size), 0);
    // Walk backwards: skip what is not a hex digit, then a low and a high nibble make one byte.
    size_t i = text.size();
    size_t b = bytes.size();
    while (b > 0) {
        while (i > 0 && HexNibble(text[i - 1]) < 0)
            --i;
        if (i == 0)
            break;
        int value = HexNibble(text[--i]);
        if (i > 0) {
            // A non-hex high character is still consumed, so "1 2" gives 0x01, 0x02, not 0x12.
            const int high = HexNibble(text[--i]);
            if (high >= 0)
                value |= high << 4;
        }
        bytes[--b] = uint8_t(value);
    }
    return bytes;
}

int FindKeyword(const char* const* keywords, int count, std::string_view text)
{
    for (int k = 0; k < count; ++k) {
        if (text == keywords[k])
            return k;
    }
    return -1;
}

std::string LowerCopy(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = LowerAscii(c);
    return s;
}
