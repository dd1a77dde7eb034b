/*
 * Converts between parameter values and numbers or text. A data type code picks a value kind,
 * SetEdsValueNumber stores a parsed number under that kind with clamping, and EnumValueText turns
 * a value back into text, preferring the text of a matching enumerated entry. The local helpers
 * clamp floats, format into a fixed buffer and compare a value with an entry's value.
 */
#include "eds_value.h"

#include "eds_numbers.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

float ToFloat(double number)
{
    // A finite number beyond the float range clamps to the largest float instead of becoming an
    // infinity: 1e39 gives FLT_MAX, while an infinity passes through as it is.
    if (number > FLT_MAX && !std::isinf(number))
        return FLT_MAX;
    if (number < -FLT_MAX && !std::isinf(number))
        return -FLT_MAX;
    return float(number);
}

std::string Format(const char* format, auto value)
{
    // The widest double printed with "%f" takes 316 characters (309 digits, a point and six
    // decimals), so every formatted number fits, and snprintf cuts anything longer.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

bool SameValue(const EdsValue& a, const EdsValue& b)
{
    // Only the first value's kind picks the width that is compared, and kinds of the same width
    // share one comparison of their payloads.
    switch (a.kind) {
    case kEdsInt16: case kEdsBool: case kEdsUInt16:
        return a.As<uint16_t>() == b.As<uint16_t>();
    case kEdsInt32: case kEdsUInt32: case kEdsInt64: case kEdsUInt64:
        return a.As<uint32_t>() == b.As<uint32_t>();
    case kEdsInt8: case kEdsUInt8:
        return a.As<uint8_t>() == b.As<uint8_t>();
    case kEdsFloat:
        return a.As<float>() == b.As<float>();
    case kEdsDouble:
        return a.As<double>() == b.As<double>();
    default:
        return false;
    }
}

}  // namespace

uint16_t EdsValueKindOfDataType(int32_t dataType)
{
    switch (dataType) {
    case 1: case 2: case 0xC7: return kEdsUInt16;
    case 3: case 0xC3: return kEdsInt16;
    case 4: case 0xC1: return kEdsBool;
    case 5: case 0xC2: return kEdsInt8;
    case 6: case 0xC4: return kEdsInt32;
    case 7: case 0xC5: return kEdsInt64;
    case 8: case 0xC6: return kEdsUInt8;
    case 9: case 0xC8: return kEdsUInt32;
    case 10: case 0xC9: return kEdsUInt64;
    case 11: case 0xCA: return kEdsFloat;
    case 12: case 0xCB: return kEdsDouble;
    default: return kEdsInt32;
    }
}

void SetEdsValueNumber(EdsValue& value, uint16_t kind, double number)
{
    switch (kind) {
    case kEdsInt16: value.Set(kind, SaturateTo<int16_t>(number)); break;
    case kEdsUInt16: value.Set(kind, SaturateTo<uint16_t>(number)); break;
    case kEdsInt32: case kEdsInt64: value.Set(kind, SaturateTo<int32_t>(number)); break;
    case kEdsUInt32: case kEdsUInt64: value.Set(kind, SaturateTo<uint32_t>(number)); break;
    case kEdsFloat: value.Set(kind, ToFloat(number)); break;
    case kEdsDouble: value.Set(kind, number); break;
    // A boolean is whether the whole number is non-zero: 0.5 truncates to 0 and gives 0, while -2
    // gives 1.
    case kEdsBool: value.Set(kind, int16_t(SaturateTo<int64_t>(number) != 0)); break;
    case kEdsInt8: value.Set(kind, SaturateTo<int8_t>(number)); break;
    case kEdsUInt8: value.Set(kind, SaturateTo<uint8_t>(number)); break;
    // A kind with no payload leaves an empty value that keeps only its kind.
    default: value = EdsValue{}; value.kind = kind; break;
    }
}

void ParseParamValue(const EdsParam& param, std::string_view text, EdsValue& value)
{
    SetEdsValueNumber(value, EdsValueKindOfDataType(param.dataType), ParseEdsNumber(text));
}

std::string EnumValueText(const EdsValue& value, const std::vector<EdsEnumEntry>* entries)
{
    if (entries) {
        for (const EdsEnumEntry& e : *entries) {
            // The first matching entry wins, so a later entry with the same value is never shown.
            if (SameValue(value, e.value))
                return e.text;
        }
    }
    switch (value.kind) {
    case kEdsInt16: return Format("%d", int(value.As<int16_t>()));
    case kEdsInt32: case kEdsInt64: return Format("%d", int(value.As<int32_t>()));
    case kEdsUInt32: case kEdsUInt64: return Format("%u", unsigned(value.As<uint32_t>()));
    case kEdsFloat: return Format("%f", double(value.As<float>()));
    case kEdsDouble: return Format("%f", value.As<double>());
    case kEdsBool: return value.As<uint16_t>() != 0 ? "1" : "0";
    case kEdsInt8: return Format("%d", int(value.As<int8_t>()));
    case kEdsUInt8: return Format("%d", int(value.As<uint8_t>()));
    case kEdsUInt16: return Format("%d", int(value.As<uint16_t>()));
    default: return {};
    }
}

void SetEnumValue(EdsEnumEntry& entry, const EdsParam& param, int entryCount, int64_t number)
{
    if (entryCount < 1)
        return;
    // The payload takes the kind of the parameter's default, not the kind its data type selects.
    SetEdsValueNumber(entry.value, param.defaultValue.kind, double(number));
}
