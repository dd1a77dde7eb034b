/*
 * Converts between an EDS parameter's stored value and what the parameter page shows and accepts,
 * and decodes the parameter's link path into an attribute address. Shown values go raw number,
 * then scaling, then decimal precision, then text; typed values go back through the same steps in
 * reverse order, are cut to a whole number for whole kinds, checked against the kind's and the
 * file's limits, and stored. Reply bytes fill the current value, and download bytes are cut from
 * it to the parameter's data size.
 */
#include "param_values.h"

#include "druvon/eds/eds_numbers.h"
#include "druvon/eds/eds_value.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// 10 to the decimal precision; a precision outside 0..15 counts as its nearest end (beyond 15
// digits a double has nothing left to show).
double PrecisionFactor(int decimalPrecision)
{
    // Precision 2 gives 100, 20 gives 1e15 and -3 gives 1.
    return std::pow(10.0, std::clamp(decimalPrecision, 0, 15));
}

// The three scaling factors as the file gives them: unsigned 32-bit numbers.
double Factor(int32_t field)
{
    // A negative field reads as a large unsigned factor: -1 gives 4294967295.
    return double(uint32_t(field));
}

double ScaleProduct(const EdsParam& p)
{
    return Factor(p.scalingBase) * Factor(p.scalingMultiplier);
}

bool IsWholeKind(uint16_t kind)
{
    // Every kind that is neither float nor double counts as whole, bool and unknown kinds
    // included.
    return kind != kEdsFloat && kind != kEdsDouble;
}

// The limits of what a kind can hold; the 64-bit kinds keep 32 bits.
std::pair<double, double> KindLimits(uint16_t kind)
{
    switch (kind) {
    case kEdsInt16: return {INT16_MIN, INT16_MAX};
    case kEdsUInt16: return {0, UINT16_MAX};
    case kEdsInt8: return {INT8_MIN, INT8_MAX};
    case kEdsUInt8: return {0, UINT8_MAX};
    case kEdsUInt32: case kEdsUInt64: return {0, UINT32_MAX};
    case kEdsFloat: return {-FLT_MAX, FLT_MAX};
    case kEdsDouble: return {-DBL_MAX, DBL_MAX};
    default: return {INT32_MIN, INT32_MAX};
    }
}

// A number that lies within a hair of a whole number is that number: 12.35 x 100 must store 1235,
// not the 1234 that cutting 1234.9999999999998 would give.
double SnapToWhole(double v)
{
    const double r = std::round(v);
    // The tolerance grows with the number, at least 1e-9: 1234.9999999999998 gives 1235, 1234.5
    // stays.
    return std::fabs(v - r) <= 1e-9 * std::max(1.0, std::fabs(v)) ? r : v;
}

}  // namespace

bool ScalingOn(const EdsParam& param)
{
    // Scaling needs low nibble 4 and a non-zero divisor and product, so a zero factor turns
    // scaling off instead of dividing by zero.
    return (param.descriptor & 0x0F) == 0x04 && param.scalingDivisor != 0 && ScaleProduct(param) != 0;
}

bool DecimalPrecisionOn(const EdsParam& param)
{
    const int high = param.descriptor & 0xF0;
    return high == 0x40 || high == 0x50;
}

std::optional<AttributePath> DecodeLinkPath(const std::vector<uint8_t>& path, int mac)
{
    // An empty path or one starting with 0 means the parameter has no link.
    if (path.empty() || path[0] == 0)
        return std::nullopt;
    size_t i = 0;
    const auto take = [&](int bytes) -> std::optional<int> {
        if (i + size_t(bytes) > path.size())
            return std::nullopt;
        // Two-byte values are little-endian: 0x34 0x12 gives 0x1234.
        int v = path[i];
        if (bytes == 2)
            v += 256 * path[i + 1];
        i += size_t(bytes);
        return v;
    };
    // Each segment is an 8-bit form (its own type byte) or a 16-bit form (any other type byte).
    const auto segment = [&](uint8_t eightBitType) -> std::optional<int> {
        if (i >= path.size())
            return std::nullopt;
        const bool eightBit = path[i] == eightBitType;
        ++i;
        return take(eightBit ? 1 : 2);
    };
    AttributePath out;
    out.mac = mac;
    // Bytes 20 05 24 02 30 08 give class 5, instance 2, attribute 8; any bytes after the attribute
    // are ignored.
    const auto cls = segment(0x20);
    if (!cls)
        return std::nullopt;
    const auto instance = segment(0x24);
    if (!instance)
        return std::nullopt;
    const auto attribute = segment(0x30);
    if (!attribute)
        return std::nullopt;
    out.cls = *cls;
    out.instance = *instance;
    out.attribute = *attribute;
    return out;
}

int ValueByteCount(uint16_t kind)
{
    switch (kind) {
    case kEdsBool: case kEdsInt8: case kEdsUInt8: return 1;
    case kEdsInt16: case kEdsUInt16: return 2;
    case kEdsInt32: case kEdsFloat: case kEdsUInt32: return 4;
    case kEdsDouble: case kEdsInt64: case kEdsUInt64: return 8;
    // Zero marks a kind with no fixed size, which both callers refuse.
    default: return 0;
    }
}

uint16_t ParamValueKind(const EdsParam& param)
{
    // The current value's own kind wins; the data type's kind is used only while the value is
    // empty.
    return param.currentValue.kind != kEdsEmpty ? param.currentValue.kind : EdsValueKindOfDataType(param.dataType);
}

bool StoreReplyBytes(EdsParam& param, const AttributeData& reply)
{
    const uint16_t kind = ParamValueKind(param);
    const int n = ValueByteCount(kind);
    // A reply shorter than the kind's size is refused; extra bytes are ignored.
    if (n == 0 || reply.length < n)
        return false;
    EdsValue value;
    value.kind = kind;
    std::memcpy(value.payload, reply.bytes.data(), size_t(n));
    param.currentValue = value;
    return true;
}

std::optional<DownloadBytes> ParamDownloadBytes(const EdsParam& param)
{
    const uint16_t kind = ParamValueKind(param);
    const int n = ValueByteCount(kind);
    if (n == 0 || param.dataSize < 1 || param.dataSize > 8)
        return std::nullopt;
    std::array<uint8_t, 8> value{};
    std::memcpy(value.data(), param.currentValue.payload, size_t(n));
    // 64-bit kinds keep 32 bits, so the upper four bytes come from the sign: Int64 -5 gives FB FF
    // FF FF FF FF FF FF, and UInt64 gets zeros.
    if (kind == kEdsInt64 || kind == kEdsUInt64) {
        const bool negative = kind == kEdsInt64 && param.currentValue.As<int32_t>() < 0;
        std::fill(value.begin() + 4, value.end(), uint8_t(negative ? 0xFF : 0x00));
    }
    DownloadBytes out;
    out.length = param.dataSize;
    // A data size above the kind's size pads with zeros; a smaller one sends only the low bytes,
    // so Int16 with data size 1 sends one byte.
    std::copy_n(value.begin(), std::min(n, out.length), out.bytes.begin());
    return out;
}

double ValueNumber(const EdsValue& value)
{
    switch (value.kind) {
    case kEdsInt16: return value.As<int16_t>();
    case kEdsUInt16: return value.As<uint16_t>();
    case kEdsInt8: return value.As<int8_t>();
    case kEdsUInt8: return value.As<uint8_t>();
    // Bool is held in 16 bits; any non-zero value counts as 1.
    case kEdsBool: return value.As<uint16_t>() != 0 ? 1 : 0;
    case kEdsUInt32: case kEdsUInt64: return value.As<uint32_t>();
    case kEdsInt32: case kEdsInt64: return value.As<int32_t>();
    case kEdsFloat: return value.As<float>();
    case kEdsDouble: return value.As<double>();
    default: return 0;
    }
}

bool EdsValueEquals(const EdsValue& a, const EdsValue& b)
{
    // The comparison follows a's kind; Int16 and Bool compare as 16 bits, and the default covers
    // the 32- and 64-bit whole kinds by their low 32 bits.
    switch (a.kind) {
    case kEdsInt16: case kEdsBool: case kEdsUInt16: return a.As<uint16_t>() == b.As<uint16_t>();
    case kEdsInt8: case kEdsUInt8: return a.As<uint8_t>() == b.As<uint8_t>();
    case kEdsFloat: return a.As<float>() == b.As<float>();
    case kEdsDouble: return a.As<double>() == b.As<double>();
    default: return a.As<uint32_t>() == b.As<uint32_t>();
    }
}

double RoundToDecimals(double number, int count)
{
    const double factor = PrecisionFactor(count);
    // 1.23456 to 2 decimals: 123.456 rounds to 123, giving 1.23.
    return std::round(number * factor) / factor;
}

double ApplyDecimalPrecision(double number, int decimalPrecision)
{
    // A stored 1235 with precision 2 shows as 12.35.
    return RoundToDecimals(number / PrecisionFactor(decimalPrecision), decimalPrecision);
}

double UndoDecimalPrecision(double number, int decimalPrecision)
{
    return number * PrecisionFactor(decimalPrecision);
}

double DisplayValue(const EdsParam& param)
{
    double r = ValueNumber(param.currentValue);
    if (ScalingOn(param))
        r = ScaleProduct(param) * (r + double(param.scalingOffset)) / Factor(param.scalingDivisor);
    if (DecimalPrecisionOn(param))
        r = ApplyDecimalPrecision(r, param.decimalPrecision);
    return r;
}

std::string NumberText(double number, bool singlePrecision)
{
    // NaN and infinities show as "0".
    if (!std::isfinite(number))
        return "0";
    char buffer[400];
    std::to_chars_result end;
    if (singlePrecision) {
        end = std::to_chars(buffer, buffer + sizeof buffer, float(number), std::chars_format::fixed);
    } else {
        // Fifteen significant digits hide what the scaling's arithmetic adds below them.
        char rounded[40];
        // 0.1 + 0.2 prints as 0.3 after this rounding; magnitudes from 1e15 use general format so
        // they get an exponent instead of long digit runs.
        std::snprintf(rounded, sizeof rounded, "%.15g", number);
        const double r = std::strtod(rounded, nullptr);
        const auto format = std::fabs(r) >= 1e15 ? std::chars_format::general : std::chars_format::fixed;
        end = std::to_chars(buffer, buffer + sizeof buffer, r, format);
    }
    if (end.ec != std::errc())
        return "0";
    std::string text(buffer, end.ptr);
    // A negative zero from rounding shows as "0".
    return text == "-0" ? "0" : text;
}

namespace {

std::string WithUnits(std::string text, const EdsParam& param)
{
    if (!param.units.empty())
        text += "  " + param.units;
    return text;
}

}  // namespace

std::string RowValueText(const EdsParam& param)
{
    // The row shows the enum text of the stored value, without scaling or decimal precision.
    return WithUnits(EnumValueText(param.currentValue, &param.enumEntries), param);
}

std::string DisplayValueText(const EdsParam& param)
{
    // Shortest float text only for an unscaled float without precision; every other value goes
    // through the fifteen-digit path.
    const bool single = ParamValueKind(param) == kEdsFloat && !ScalingOn(param) && !DecimalPrecisionOn(param);
    return NumberText(DisplayValue(param), single);
}

std::string DisplayRowText(const EdsParam& param)
{
    return WithUnits(DisplayValueText(param), param);
}

int CheckParamRange(const EdsParam& param, double number)
{
    // The data type's kind decides the limits, not the current value's kind; bool is never out of
    // range.
    const uint16_t kind = EdsValueKindOfDataType(param.dataType);
    if (kind == kEdsBool)
        return 0;
    const auto [lowest, highest] = KindLimits(kind);
    if (number < lowest)
        return kBelowMinimum;
    if (number > highest)
        return kAboveMaximum;
    // A bound the file left empty bounds nothing.
    if (param.minimum.kind != kEdsEmpty && number < ValueNumber(param.minimum))
        return kBelowMinimum;
    if (param.maximum.kind != kEdsEmpty && number > ValueNumber(param.maximum))
        return kAboveMaximum;
    return 0;
}

EnteredValue StoreEnteredValue(EdsParam& param, std::string_view text)
{
    std::string typed(text);
    const size_t first = typed.find_first_not_of(" \t");
    const size_t last = typed.find_last_not_of(" \t");
    // An empty or all-blank text is not a number.
    if (first == std::string::npos)
        return EnteredValue::NotANumber;
    typed = typed.substr(first, last - first + 1);
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(typed.c_str(), &end);
    // Trailing characters, infinities, NaN, and overflow or underflow reported by strtod all count
    // as not a number.
    if (end != typed.c_str() + typed.size() || !std::isfinite(v) || errno == ERANGE)
        return EnteredValue::NotANumber;
    if (DecimalPrecisionOn(param))
        v = UndoDecimalPrecision(v, param.decimalPrecision);
    if (ScalingOn(param))
        v = v * Factor(param.scalingDivisor) / ScaleProduct(param) - double(param.scalingOffset);
    const uint16_t kind = EdsValueKindOfDataType(param.dataType);
    if (IsWholeKind(kind))
        v = std::trunc(SnapToWhole(v));
    switch (CheckParamRange(param, v)) {
    case kBelowMinimum: return EnteredValue::BelowMinimum;
    case kAboveMaximum: return EnteredValue::AboveMaximum;
    default: break;
    }
    // The value is stored under the data type's kind, replacing whatever kind it had.
    SetEdsValueNumber(param.currentValue, kind, v);
    return EnteredValue::Stored;
}

int EnumEntryIndexOfCurrent(const EdsParam& param)
{
    int shown = 0;
    // The last matching entry wins; with no match the first entry is shown.
    for (size_t i = 0; i < param.enumEntries.size(); ++i)
        if (EdsValueEquals(param.currentValue, param.enumEntries[i].value))
            shown = int(i);
    return shown;
}

void ChooseEnumEntry(EdsParam& param, int index)
{
    // An index outside the entries changes nothing.
    if (index < 0 || size_t(index) >= param.enumEntries.size())
        return;
    param.currentValue = param.enumEntries[size_t(index)].value;
    // The enum default counts from the truncated minimum: minimum 1 and index 2 give 3, held
    // within int32; an empty minimum counts as 0.
    param.enumDefault = SaturateToInt32(std::trunc(ValueNumber(param.minimum)) + index);
}
