// Numbers and hex bytes as EDS files write them, and the saturating conversions every reader
// uses, so that no value from a file can overflow a field.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The number a text stands for: an optional sign, an optional base prefix (0b, 0o, 0x, 0d), the
// digits and an optional fraction after the last '.'. A character that is not a digit of the base
// counts as the digit 0; an empty text is 0.
double ParseEdsNumber(std::string_view text);

// Truncation toward zero into a field of type T, clamped to its range (NaN gives 0).
template <typename T>
T SaturateTo(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t <= double(std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    if (t >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(t);
}
inline int32_t SaturateToInt32(double value) { return SaturateTo<int32_t>(value); }
inline uint16_t SaturateToUInt16(double value) { return SaturateTo<uint16_t>(value); }

// The bytes of a hex text such as "20 04 24 01", filled from the last byte backwards: pairs of hex
// digits separated by anything else; missing leading bytes stay 0, surplus leading pairs are
// dropped. A size of 0 or less gives no bytes.
std::vector<uint8_t> HexTextToBytes(std::string_view text, int32_t size);

// Index of the first keyword equal to the text, -1 when none.
int FindKeyword(const char* const* keywords, int count, std::string_view text);

// An ASCII lower-case copy (bytes of 0x80 and above stay as they are).
std::string LowerCopy(std::string_view text);
