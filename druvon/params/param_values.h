// The values of a device's EDS parameters as the Parameter page and its editors handle them: the
// attribute a parameter's link path names, the bytes a value travels as, the display value with
// scaling and decimal precision, the range check and the storing of a typed or chosen value.
#pragma once

#include "device_link.h"

#include "druvon/eds/eds_records.h"
#include "druvon/texts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Descriptor bits: the scaling bit 0x04 alone among the low four bits turns on scaling (and only
// with a non-zero divisor, base and multiplier, so that the display never divides by zero); the
// extended-precision bit 0x40 with or without the read-only bit 0x10, but not 0x20 or 0x80, turns
// on decimal precision.
bool ScalingOn(const EdsParam& param);
bool DecimalPrecisionOn(const EdsParam& param);

// The attribute a parameter's link path (a packed logical path: class, instance, attribute, each of
// 8 or 16 bits) names on the node. Nothing when the path is empty, starts with 0 or ends before its
// attribute: such a parameter is not read or written.
std::optional<AttributePath> DecodeLinkPath(const std::vector<uint8_t>& path, int mac);

// Bytes a value of the kind travels as: 1 for booleans and 8-bit kinds, 2 for 16-bit, 4 for
// 32-bit and float, 8 for double and the 64-bit kinds; 0 for any other kind.
int ValueByteCount(uint16_t kind);
// The kind of the parameter's values: its current value's, or its data type's while it has none.
uint16_t ParamValueKind(const EdsParam& param);

// Takes an attribute reply as the parameter's current value (payload in reply order, little
// endian). False, and the value unchanged, when the reply holds fewer bytes than the kind needs.
bool StoreReplyBytes(EdsParam& param, const AttributeData& reply);

// What a download writes: the current value's bytes, zero-padded or cut to the parameter's data
// size. The 64-bit kinds keep only the low 32 bits of their number, so their high half is the
// sign (or zero) extension of it. Nothing when the data size lies outside 1..8 or the kind has no
// bytes.
struct DownloadBytes {
    int length = 0;
    std::array<uint8_t, 8> bytes{};
};
std::optional<DownloadBytes> ParamDownloadBytes(const EdsParam& param);

// A value as a number by its kind: whole kinds as their integer, floats with their fraction.
double ValueNumber(const EdsValue& value);
// Whether two values are equal, compared by the first one's kind: 16 bits for kinds 2, 11 and 18,
// 8 bits for 16 and 17, a float for 4, a double for 5, 32 bits for any other kind.
bool EdsValueEquals(const EdsValue& a, const EdsValue& b);

// The display value: the current value, scaled ((base x multiplier) x (value + offset) / divisor)
// when scaling is on, then divided by 10 to the decimal precision when that is on.
double DisplayValue(const EdsParam& param);
double ApplyDecimalPrecision(double number, int decimalPrecision);
// Rounded to count decimals, halves away from zero.
double RoundToDecimals(double number, int count);
double UndoDecimalPrecision(double number, int decimalPrecision);

// A number as the editors and the list show it: every digit it has (up to 15 significant digits,
// 7 for a float), never an exponent for the sizes parameters have, so that the text reads back as
// the same number.
std::string NumberText(double number, bool singlePrecision = false);
// The row's value text: the current value's text (its enumerated string where one matches),
// followed by two spaces and the units when there are units.
std::string RowValueText(const EdsParam& param);
// The row after a numeric edit: the display value, then two spaces and the units.
std::string DisplayRowText(const EdsParam& param);
// The numeric editor's value field: the display value.
std::string DisplayValueText(const EdsParam& param);

// Messages of the numeric editor (string-table ids).
inline constexpr int kBelowMinimum = druvon::texts::kParamBelowMinimum;
inline constexpr int kAboveMaximum = druvon::texts::kParamAboveMaximum;
// The number the value of the kind would store, checked against the kind's own limits and the
// parameter's minimum and maximum (the minimum first); 0 when it lies within them, else
// kBelowMinimum or kAboveMaximum. A boolean always passes.
int CheckParamRange(const EdsParam& param, double number);

enum class EnteredValue { Stored, NotANumber, BelowMinimum, AboveMaximum };
// The numeric editor's OK: the typed number, the decimal precision and the scaling undone, is
// stored as the current value with the kind of the parameter's data type (whole kinds cut toward
// zero). The current value stays as it was unless the result is Stored.
EnteredValue StoreEnteredValue(EdsParam& param, std::string_view text);

// The enumerated editor: the entry shown for the current value (the last equal one, else the
// first), and OK on the entry at index: it becomes the current value, and the enumerated download
// value becomes the minimum as a whole number plus the index.
int EnumEntryIndexOfCurrent(const EdsParam& param);
void ChooseEnumEntry(EdsParam& param, int index);
