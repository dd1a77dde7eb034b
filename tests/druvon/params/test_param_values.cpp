// The values of EDS parameters as the Parameter page and its editors handle them, as tables: the
// attribute a link path names, the display value, what a typed value stores (or the message it
// shows), the bytes an upload takes and a download sends.
#include "druvon/eds/eds_value.h"
#include "druvon/params/param_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// A parameter of a data type with its bounds and current value given as the file writes them.
struct ParamSpec {
    // The default data type, paired with a data size of 2, is what the tables call "16-bit"; a
    // case that changes the type usually also sets dataSize to match.
    int dataType = 0xC7;
    int descriptor = 0;
    // Bounds and the current value are text in the form the file gives them, stored raw and
    // unscaled. A null bound is not parsed at all, so the parameter keeps EdsParam's own default
    // bound.
    const char* minimum = "0";
    const char* maximum = "65535";
    const char* current = "0";
    // Each case uses designated initializers, which must follow this field order, so reordering
    // these fields breaks every table below.
    int multiplier = 0, divisor = 0, base = 0, offset = 0;  // scaling, as positions 12 to 15 give them
    int decimalPrecision = 0;
    int dataSize = 2;
};

// Builds the parameter the way the page holds it after reading the file: bounds and the default
// are parsed as raw values, and the current value starts as a copy of the default.
EdsParam MakeParam(const ParamSpec& s)
{
    EdsParam p;
    // ParamParseValue is handed p, so its type, descriptor and size are filled in before any text
    // is parsed.
    p.dataType = s.dataType;
    p.descriptor = s.descriptor;
    p.dataSize = s.dataSize;
    if (s.minimum)
        ParseParamValue(p, s.minimum, p.minimum);
    if (s.maximum)
        ParseParamValue(p, s.maximum, p.maximum);
    // The current text is always parsed, so a spec must never leave current null.
    ParseParamValue(p, s.current, p.defaultValue);
    // The reset button restores the default, and the upload tests compare against this copy.
    p.currentValue = p.defaultValue;
    // Scaling and precision are set only after parsing, so they never alter the parsed bytes; they
    // matter only for display and entry.
    p.scalingMultiplier = s.multiplier;
    p.scalingDivisor = s.divisor;
    p.scalingBase = s.base;
    p.scalingOffset = s.offset;
    p.decimalPrecision = s.decimalPrecision;
    return p;
}

// The first n payload bytes as "2c 01".
std::string Hex(const uint8_t* bytes, int n)
{
    std::string out;
    // Room for a space, two hex digits and the terminator; one byte needs no more.
    char b[4];
    for (int i = 0; i < n; ++i) {
        // Only the first byte has no leading space, so 0x2C, 0x01 prints as "2c 01", and n of 0
        // gives "".
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
        out += b;
    }
    return out;
}

std::string ValueBytes(const EdsValue& v)
{
    // The count comes from the value's kind, not from the parameter's dataSize, so this shows
    // exactly the bytes the value holds.
    return Hex(v.payload, ValueByteCount(v.kind));
}

// ---- link paths ----

struct PathCase {
    std::vector<uint8_t> path;
    std::optional<AttributePath> attribute;
};

class LinkPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(LinkPath, NamesTheAttribute)
{
    // The second argument comes back as the first member of every decoded path. Segment bytes
    // 0x20/0x21 carry the class, 0x24/0x25 the instance and 0x30/0x31 the attribute, each as an
    // 8-bit or little-endian 16-bit number, so 2C 01 is 300.
    EXPECT_EQ(DecodeLinkPath(GetParam().path, 9), GetParam().attribute);
}

// Any path that is empty, starts with the wrong byte or stops before the attribute's number is
// complete decodes to nullopt rather than to a partial path.
INSTANTIATE_TEST_SUITE_P(Table, LinkPath, ::testing::Values(
    // class 8-bit 0F, instance 8-bit 05, attribute 8-bit 01
    PathCase{{0x20, 0x0F, 0x24, 0x05, 0x30, 0x01}, AttributePath{9, 15, 5, 1}},
    // class 16-bit 012C, instance 8-bit 01, attribute 16-bit 0010
    PathCase{{0x21, 0x2C, 0x01, 0x24, 0x01, 0x31, 0x10, 0x00}, AttributePath{9, 300, 1, 16}},
    // class 8-bit 01, instance 16-bit 0100, attribute 8-bit 03
    PathCase{{0x20, 0x01, 0x25, 0x00, 0x01, 0x30, 0x03}, AttributePath{9, 1, 256, 3}},
    PathCase{{}, std::nullopt},                                   // no link path
    PathCase{{0x00, 0x0F, 0x24, 0x05, 0x30, 0x01}, std::nullopt}, // first byte 0
    PathCase{{0x20, 0x01, 0x24, 0x01}, std::nullopt},             // ends before the attribute
    PathCase{{0x20, 0x01, 0x24, 0x01, 0x30}, std::nullopt},       // attribute byte missing
    PathCase{{0x20, 0x0F, 0x24, 0x05, 0x31, 0x01}, std::nullopt}, // 16-bit attribute cut short
    PathCase{{0x21, 0x2C}, std::nullopt}));

// ---- display values ----

struct DisplayCase {
    const char* what;
    ParamSpec spec;
    const char* shown;
};

class Display : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(Display, ValueAsTheEditorShowsIt)
{
    // `what` names the case in a failure message, since parameterised rows are otherwise reported
    // only by index.
    EXPECT_EQ(DisplayValueText(MakeParam(GetParam().spec)), GetParam().shown) << GetParam().what;
}

// Worked numbers: with descriptor bit 0x04, 250 × 1 / 10 is 25. An offset of -40 turns 100 into
// 60. Bit 0x40 with precision 2 turns 1234 into 12.34. Bit 0x10 leaves that alone, but 0x20 or
// 0x01 turns the matching feature off, as does a multiplier or divisor of 0.
INSTANTIATE_TEST_SUITE_P(Table, Display, ::testing::Values(
    DisplayCase{"scaled by 1/10", {.descriptor = 0x04, .current = "250", .multiplier = 1, .divisor = 10, .base = 1}, "25"},
    DisplayCase{"offset -40", {.dataType = 0xC3, .descriptor = 0x04, .minimum = "-100", .maximum = "100",
                               .current = "100", .multiplier = 1, .divisor = 1, .base = 1, .offset = -40}, "60"},
    DisplayCase{"decimal precision 2", {.dataType = 0xC3, .descriptor = 0x40, .maximum = "30000", .current = "1234",
                                        .decimalPrecision = 2}, "12.34"},
    DisplayCase{"precision with read-only bit", {.dataType = 0xC3, .descriptor = 0x50, .current = "1234",
                                                 .decimalPrecision = 2}, "12.34"},
    DisplayCase{"precision bit with 0x20: off", {.dataType = 0xC3, .descriptor = 0x60, .current = "1234",
                                                 .decimalPrecision = 2}, "1234"},
    DisplayCase{"scaling bit with 0x01: off", {.descriptor = 0x05, .current = "250", .multiplier = 1, .divisor = 10,
                                               .base = 1}, "250"},
    DisplayCase{"divisor 0: scaling off", {.descriptor = 0x04, .current = "250", .multiplier = 1, .base = 1}, "250"},
    DisplayCase{"multiplier 0: scaling off", {.descriptor = 0x04, .current = "250", .divisor = 10, .base = 1}, "250"},
    DisplayCase{"a million", {.dataType = 0xC8, .maximum = "4000000000", .current = "1000000", .dataSize = 4}, "1000000"},
    DisplayCase{"seven digits", {.dataType = 0xC8, .current = "1234567", .dataSize = 4}, "1234567"},
    DisplayCase{"whole 32-bit range", {.dataType = 0xC8, .current = "4294967295", .dataSize = 4}, "4294967295"},
    DisplayCase{"float fraction", {.dataType = 0xCA, .minimum = "-10", .maximum = "10", .current = "2.5", .dataSize = 4}, "2.5"},
    DisplayCase{"float tenth", {.dataType = 0xCA, .current = "0.1", .dataSize = 4}, "0.1"},
    DisplayCase{"negative hundredths", {.dataType = 0xC4, .descriptor = 0x40, .minimum = "-100", .current = "-5",
                                        .decimalPrecision = 2, .dataSize = 4}, "-0.05"},
    DisplayCase{"precision 3 rounds", {.dataType = 0xC4, .descriptor = 0x40, .current = "1", .decimalPrecision = 3,
                                       .dataSize = 4}, "0.001"}));

// ---- the numeric editor's OK ----

struct EditCase {
    const char* what;
    ParamSpec spec;
    const char* typed;
    EnteredValue result;
    // Compared through ValueBytes, so it is little-endian and as long as the value's kind.
    const char* stored;  // the current value's bytes afterwards (unchanged on a refusal)
};

class NumericEditor : public ::testing::TestWithParam<EditCase> {};

TEST_P(NumericEditor, TypedValueStoresBytesOrIsRefused)
{
    EdsParam p = MakeParam(GetParam().spec);
    // A refused entry must leave the current value untouched; the rows check this by expecting the
    // original bytes, such as "32 00" for 50.
    EXPECT_EQ(StoreEnteredValue(p, GetParam().typed), GetParam().result) << GetParam().what;
    EXPECT_EQ(ValueBytes(p.currentValue), GetParam().stored) << GetParam().what;
    // Even a refused or converted entry keeps the value's kind matched to the parameter's data
    // type.
    EXPECT_EQ(p.currentValue.kind, EdsValueKindOfDataType(p.dataType)) << GetParam().what;
}

// Entry reverses the display arithmetic. Scaled 30 becomes 300, stored as 2c 01. 12.35 at
// precision 2 becomes 1235, stored as d3 04. 20 with offset -40 becomes 60, stored as 3c. At
// precision 3, -1.5 becomes -1500, stored as 24 fa ff ff. The range check applies to the raw
// value, so scaled 101 (1010) is above a maximum of 1000.
INSTANTIATE_TEST_SUITE_P(Table, NumericEditor, ::testing::Values(
    EditCase{"scaled 30 stores 300", {.descriptor = 0x04, .current = "250", .multiplier = 1, .divisor = 10, .base = 1},
             "30", EnteredValue::Stored, "2c 01"},
    EditCase{"12.35 at precision 2 stores 1235", {.dataType = 0xC3, .descriptor = 0x40, .maximum = "30000",
                                                  .current = "1234", .decimalPrecision = 2},
             "12.35", EnteredValue::Stored, "d3 04"},
    EditCase{"offset undone", {.dataType = 0xC3, .descriptor = 0x04, .minimum = "-100", .maximum = "100",
                               .current = "100", .multiplier = 1, .divisor = 1, .base = 1, .offset = -40},
             "20", EnteredValue::Stored, "3c 00"},
    EditCase{"a million stays a million", {.dataType = 0xC8, .maximum = "4000000", .current = "0", .dataSize = 4},
             "1000000", EnteredValue::Stored, "40 42 0f 00"},
    EditCase{"seven digits kept whole", {.dataType = 0xC8, .maximum = "4000000", .current = "0", .dataSize = 4},
             "1234567", EnteredValue::Stored, "87 d6 12 00"},
    EditCase{"exponent form", {.dataType = 0xC8, .maximum = "4000000", .current = "0", .dataSize = 4},
             "1e6", EnteredValue::Stored, "40 42 0f 00"},
    EditCase{"float keeps its fraction", {.dataType = 0xCA, .minimum = "-10", .maximum = "10", .current = "0",
                                          .dataSize = 4},
             "2.75", EnteredValue::Stored, "00 00 30 40"},
    EditCase{"double keeps its fraction", {.dataType = 0xCB, .minimum = "-10", .maximum = "10", .current = "0",
                                           .dataSize = 8},
             "-1.5", EnteredValue::Stored, "00 00 00 00 00 00 f8 bf"},
    EditCase{"whole kind cut toward zero", {.dataType = 0xC3, .minimum = "-100", .maximum = "100", .current = "0"},
             "2.9", EnteredValue::Stored, "02 00"},
    EditCase{"negative hundredths", {.dataType = 0xC4, .descriptor = 0x40, .minimum = "-10000", .maximum = "10000",
                                     .current = "0", .decimalPrecision = 3, .dataSize = 4},
             "-1.5", EnteredValue::Stored, "24 fa ff ff"},
    EditCase{"boolean: any non-zero is 1", {.dataType = 0xC1, .minimum = "0", .maximum = "1", .current = "0",
                                            .dataSize = 1},
             "5", EnteredValue::Stored, "01"},
    EditCase{"below the minimum", {.minimum = "10", .maximum = "100", .current = "50"},
             "5", EnteredValue::BelowMinimum, "32 00"},
    EditCase{"above the maximum", {.minimum = "10", .maximum = "100", .current = "50"},
             "101", EnteredValue::AboveMaximum, "32 00"},
    EditCase{"beyond the type, within no maximum", {.dataType = 0xC6, .maximum = nullptr, .current = "7", .dataSize = 1},
             "300", EnteredValue::AboveMaximum, "07"},
    EditCase{"negative for an unsigned type", {.minimum = nullptr, .current = "7"},
             "-1", EnteredValue::BelowMinimum, "07 00"},
    EditCase{"scaled value beyond the maximum", {.descriptor = 0x04, .maximum = "1000", .current = "250",
                                                 .multiplier = 1, .divisor = 10, .base = 1},
             "101", EnteredValue::AboveMaximum, "fa 00"},
    EditCase{"letters", {.current = "50"}, "abc", EnteredValue::NotANumber, "32 00"},
    EditCase{"a number with letters after it", {.current = "50"}, "12a", EnteredValue::NotANumber, "32 00"},
    EditCase{"empty", {.current = "50"}, "  ", EnteredValue::NotANumber, "32 00"},
    EditCase{"spaces around", {.current = "50"}, " 60 ", EnteredValue::Stored, "3c 00"}));

// Minimum 100 lies above maximum 10. A value below both must report the minimum and one above both
// the maximum. CheckParamRange returns its own constants, not EnteredValue.
TEST(NumericEditor, RangeCheckTestsTheMinimumFirst)
{
    // A parameter whose minimum lies above its maximum: a value below both is below the minimum.
    EdsParam p = MakeParam({.minimum = "100", .maximum = "10", .current = "50"});
    EXPECT_EQ(CheckParamRange(p, 5), kBelowMinimum);
    EXPECT_EQ(CheckParamRange(p, 150), kAboveMaximum);
}

// ---- upload and download ----

struct UploadCase {
    const char* what;
    ParamSpec spec;
    std::vector<uint8_t> reply;
    bool taken;
    const char* stored;
};

class Upload : public ::testing::TestWithParam<UploadCase> {};

TEST_P(Upload, ReplyBytesBecomeTheValue)
{
    EdsParam p = MakeParam(GetParam().spec);
    AttributeData reply;
    // The length comes from the case, while the bytes are copied into the reply's fixed buffer, so
    // a case's reply must fit that buffer.
    reply.length = int(GetParam().reply.size());
    std::copy(GetParam().reply.begin(), GetParam().reply.end(), reply.bytes.begin());
    EXPECT_EQ(StoreReplyBytes(p, reply), GetParam().taken) << GetParam().what;
    EXPECT_EQ(ValueBytes(p.currentValue), GetParam().stored) << GetParam().what;
}

// A reply longer than the value's kind contributes only its first bytes. A shorter one is refused,
// and the earlier value (05 00) stays.
INSTANTIATE_TEST_SUITE_P(Table, Upload, ::testing::Values(
    UploadCase{"16-bit", {.current = "5"}, {0x2C, 0x01}, true, "2c 01"},
    UploadCase{"longer reply: its first bytes", {.dataType = 0xC6, .current = "5", .dataSize = 1}, {0x7F, 0x01, 0x02},
               true, "7f"},
    UploadCase{"float", {.dataType = 0xCA, .current = "0", .dataSize = 4}, {0x00, 0x00, 0xC0, 0x3F}, true, "00 00 c0 3f"},
    UploadCase{"short reply refused", {.current = "5"}, {0x2C}, false, "05 00"},
    UploadCase{"empty reply refused", {.current = "5"}, {}, false, "05 00"}));

struct DownloadCase {
    const char* what;
    ParamSpec spec;
    std::optional<std::string> sent;
};

class Download : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(Download, CurrentValueGoesAsDataSizeBytes)
{
    const auto bytes = ParamDownloadBytes(MakeParam(GetParam().spec));
    // The ASSERT stops the test before a missing expected string would be dereferenced.
    ASSERT_EQ(bytes.has_value(), GetParam().sent.has_value()) << GetParam().what;
    if (bytes) {
        EXPECT_EQ(Hex(bytes->bytes.data(), bytes->length), *GetParam().sent) << GetParam().what;
    }
}

// The current value goes out as exactly dataSize bytes, padded with zeros or cut short: 300 in 4
// bytes is 2c 01 00 00 and in 1 byte is 2c. A size of 0 or above 8 gives no bytes.
INSTANTIATE_TEST_SUITE_P(Table, Download, ::testing::Values(
    DownloadCase{"16-bit", {.current = "300"}, "2c 01"},
    DownloadCase{"8-bit", {.dataType = 0xC6, .current = "255", .dataSize = 1}, "ff"},
    DownloadCase{"padded to the data size", {.current = "300", .dataSize = 4}, "2c 01 00 00"},
    DownloadCase{"cut to the data size", {.current = "300", .dataSize = 1}, "2c"},
    DownloadCase{"float", {.dataType = 0xCA, .current = "1.5", .dataSize = 4}, "00 00 c0 3f"},
    DownloadCase{"64-bit signed, negative", {.dataType = 0xC5, .minimum = "-10", .current = "-5", .dataSize = 8},
                 "fb ff ff ff ff ff ff ff"},
    DownloadCase{"64-bit unsigned", {.dataType = 0xC9, .current = "5", .dataSize = 8}, "05 00 00 00 00 00 00 00"},
    DownloadCase{"data size above 8", {.current = "5", .dataSize = 9}, std::nullopt},
    DownloadCase{"data size 0", {.current = "5", .dataSize = 0}, std::nullopt}));

// ---- the enumerated editor ----

EdsParam EnumParam()
{
    // A current value of 9 is deliberately outside 1 to 3, so no entry matches it at first.
    EdsParam p = MakeParam({.dataType = 0xC6, .descriptor = 0x02, .minimum = "1", .maximum = "3", .current = "9",
                            .dataSize = 1});
    for (const char* text : {"Low", "Mid", "High"}) {
        EdsEnumEntry e;
        e.text = text;
        p.enumEntries.push_back(e);
    }
    for (int i = 0; i < 3; ++i)
        SetEnumValue(p.enumEntries[size_t(i)], p, 3, 1 + i);
    return p;
}

TEST(EnumeratedEditor, ShowsTheEntryOfTheCurrentValueOrTheFirst)
{
    EdsParam p = EnumParam();
    // With no entry matching, the editor falls back to index 0.
    EXPECT_EQ(EnumEntryIndexOfCurrent(p), 0);  // 9 matches nothing
    p.currentValue = p.enumEntries[2].value;
    EXPECT_EQ(EnumEntryIndexOfCurrent(p), 2);
    // When two entries are equal the later one wins, so the result stays at index 2 rather than
    // moving to 0.
    p.enumEntries[0].value = p.enumEntries[2].value;  // two equal entries: the last one
    EXPECT_EQ(EnumEntryIndexOfCurrent(p), 2);
}

TEST(EnumeratedEditor, ChosenEntryBecomesTheValueAndTheDownload)
{
    EdsParam p = EnumParam();
    ChooseEnumEntry(p, 1);
    EXPECT_EQ(RowValueText(p), "Mid");
    // enumDefault becomes the minimum plus the chosen index, and ParamDownloadBytes sends that
    // value.
    EXPECT_EQ(p.enumDefault, 2);  // minimum 1 + index 1
    const auto bytes = ParamDownloadBytes(p);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Hex(bytes->bytes.data(), bytes->length), "02");
    // An index past the last entry is ignored and leaves the value and its text as they were.
    ChooseEnumEntry(p, 7);  // no such entry: nothing changes
    EXPECT_EQ(RowValueText(p), "Mid");
}

TEST(RowText, UnitsFollowAfterTwoSpaces)
{
    EdsParam p = MakeParam({.descriptor = 0x04, .current = "250", .multiplier = 1, .divisor = 10, .base = 1});
    p.units = "ms";
    // RowValueText shows the raw 250, while DisplayRowText applies the scaling (250 / 10 = 25).
    // Both put two spaces before the units.
    EXPECT_EQ(RowValueText(p), "250  ms");
    EXPECT_EQ(DisplayRowText(p), "25  ms");
    p.units.clear();
    // With no units there are no trailing spaces.
    EXPECT_EQ(RowValueText(p), "250");
}

TEST(NumberText, ReadsBackAsTheSameNumber)
{
    for (double v : {0.0, 1.0, -1.0, 1e6, 1234567.0, 4294967295.0, 12.34, -0.05, 0.1, 1e20, 123456789012.5})
        EXPECT_DOUBLE_EQ(std::strtod(NumberText(v).c_str(), nullptr), v) << NumberText(v);
    EXPECT_EQ(NumberText(0.1 * 3), "0.3");
    // With the second argument true, the float's widened value 0.1f prints as "0.1" rather than
    // its longer double digits.
    EXPECT_EQ(NumberText(double(0.1f), true), "0.1");
    // Negative zero is shown without its sign.
    EXPECT_EQ(NumberText(-0.0), "0");
}

}  // namespace
