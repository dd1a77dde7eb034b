// Typed parameter values: from text by a parameter's data type, to the text shown for them, and
// the numbering of enumerated values.
#pragma once

#include "eds_records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The value kind a parameter data type code selects (DeviceNet codes 1 to 12 and the CIP
// elementary type codes 0xC1 to 0xCB; any other code is a 32-bit signed value).
uint16_t EdsValueKindOfDataType(int32_t dataType);

// Stores a number in a value of the given kind: whole-number kinds truncate toward zero and clamp
// to their range, a boolean is 1 for a non-zero whole number; a kind without a payload keeps none.
void SetEdsValueNumber(EdsValue& value, uint16_t kind, double number);

// The text read as a number and stored with the kind the parameter's data type selects.
void ParseParamValue(const EdsParam& param, std::string_view text, EdsValue& value);

// The text shown for a value: the text of the first enumerated value equal to it, else the value
// formatted by its kind (unsigned kinds as unsigned); an empty text for a kind without a payload.
std::string EnumValueText(const EdsValue& value, const std::vector<EdsEnumEntry>* entries);

// Gives an enumerated value the kind of the parameter's default and the number as its payload;
// nothing when the entry count is below 1.
void SetEnumValue(EdsEnumEntry& entry, const EdsParam& param, int entryCount, int64_t number);
