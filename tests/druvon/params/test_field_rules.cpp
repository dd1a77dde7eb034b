// The hex fields of the explicit message dialog and the live output dialog, as tables of what a
// user types and what it becomes: the value, the bytes sent, or the message shown.
#include "druvon/params/explicit_message_rules.h"
#include "druvon/params/live_io_rules.h"
#include "druvon/texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct IdCase {
    const char* typed;
    std::optional<int> value;  // nothing: the field is refused
};

class ClassInstanceField : public ::testing::TestWithParam<IdCase> {};

TEST_P(ClassInstanceField, TypedTextGivesValue)
{
    EXPECT_EQ(explicit_msg::ParseIdField(GetParam().typed), GetParam().value) << '"' << GetParam().typed << '"';
}

INSTANTIATE_TEST_SUITE_P(Table, ClassInstanceField, ::testing::Values(
    IdCase{"01", 1},
    IdCase{"ff", 255},
    IdCase{"FF", 255},
    IdCase{"0f ", 15},         // one pair and a trailing space
    IdCase{"01 02", 0x0102},   // two pairs: 258
    IdCase{"ab cd ", 0xABCD},
    IdCase{"00", 0},
    IdCase{"0g", std::nullopt},    // not a hex digit
    IdCase{"1", std::nullopt},     // half a byte
    IdCase{"0102", std::nullopt},  // pairs without their space
    IdCase{"01-02", std::nullopt},
    IdCase{" 1", std::nullopt},    // a space inside a pair is no digit
    IdCase{"1 ", std::nullopt},
    IdCase{"01  2", std::nullopt},
    IdCase{"01 02 03", std::nullopt},  // three pairs
    IdCase{"", std::nullopt}));

class AttributeField : public ::testing::TestWithParam<IdCase> {};

TEST_P(AttributeField, TypedTextGivesValue)
{
    EXPECT_EQ(explicit_msg::ParseAttributeField(GetParam().typed), GetParam().value) << '"' << GetParam().typed << '"';
}

INSTANTIATE_TEST_SUITE_P(Table, AttributeField, ::testing::Values(
    IdCase{"07", 7},
    IdCase{"1f", 31},
    IdCase{"7", std::nullopt},    // one character
    IdCase{"07 ", std::nullopt},  // three characters
    IdCase{" 7", std::nullopt},   // a space counts as no digit
    IdCase{"0x", std::nullopt}));

struct ValueCase {
    const char* typed;
    int errorId;  // 0: accepted
    Bytes bytes;
};

class SetValueField : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SetValueField, TypedTextGivesBytesOrMessage)
{
    const auto out = explicit_msg::ParseValueField(GetParam().typed);
    EXPECT_EQ(out.errorId, GetParam().errorId) << '"' << GetParam().typed << '"';
    EXPECT_EQ(out.bytes, GetParam().bytes) << '"' << GetParam().typed << '"';
}

INSTANTIATE_TEST_SUITE_P(Table, SetValueField, ::testing::Values(
    ValueCase{"01 02 03", 0, {0x01, 0x02, 0x03}},
    ValueCase{"ff", 0, {0xFF}},
    ValueCase{"0a 0B ", 0, {0x0A, 0x0B}},  // a trailing space
    ValueCase{"", 0, {}},
    ValueCase{"01 02 03 04 05 06 07 08", 0, {1, 2, 3, 4, 5, 6, 7, 8}},
    ValueCase{"01 02 03 04 05 06 07 08 09", druvon::texts::kHexTooManyBytes, {}},  // nine bytes
    ValueCase{"01-02", druvon::texts::kHexIllegalCharacter, {}},                       // a hyphen
    ValueCase{"0g", druvon::texts::kHexIllegalCharacter, {}},
    ValueCase{"0102", druvon::texts::kHexBadFormat, {}},    // four digits without the space
    ValueCase{"01 02 0", druvon::texts::kHexBadFormat, {}}, // half a byte at the end
    ValueCase{"1", druvon::texts::kHexBadFormat, {}},
    ValueCase{"0 ", druvon::texts::kHexBadFormat, {}},      // a space inside a pair
    ValueCase{"01  2", druvon::texts::kHexBadFormat, {}}));

TEST(ExplicitMessage, ServiceTextFollowsTheList)
{
    EXPECT_STREQ(explicit_msg::ServiceText(0), "0E");
    EXPECT_STREQ(explicit_msg::ServiceText(1), "10");
}

TEST(ExplicitMessage, ReplyTextIsLowerCasePairs)
{
    const uint8_t reply[] = {0x05, 0xAB, 0x00};
    EXPECT_EQ(explicit_msg::ReplyText(reply, 3), "05 ab 00 ");
    EXPECT_EQ(explicit_msg::ReplyText(reply, 0), "");
}

struct OutputCase {
    const char* typed;
    int errorId;
    bool tooMany;
    Bytes bytes;
};

class PollOutputText : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PollOutputText, TypedTextGivesBytesOrMessage)
{
    const auto out = live_io::ParseOutputText(GetParam().typed);
    EXPECT_EQ(out.errorId, GetParam().errorId) << '"' << GetParam().typed << '"';
    EXPECT_EQ(out.tooMany, GetParam().tooMany);
    EXPECT_EQ(out.bytes, GetParam().bytes) << '"' << GetParam().typed << '"';
}

INSTANTIATE_TEST_SUITE_P(Table, PollOutputText, ::testing::Values(
    OutputCase{"1 ff 0a", 0, false, {0x01, 0xFF, 0x0A}},
    OutputCase{"1ff", 0, false, {0xFF}},            // a long token gives its low byte
    OutputCase{"12345678abcdef01", 0, false, {0x01}},
    OutputCase{"  3   54 01 ", 0, false, {0x03, 0x54, 0x01}},
    OutputCase{"3\t54\n01", 0, false, {0x03, 0x54, 0x01}},  // tabs and line feeds separate too
    OutputCase{"AB", 0, false, {0xAB}},
    OutputCase{"", 0, false, {}},
    OutputCase{"1,2", druvon::texts::kOutputDataIllegal, false, {}},            // a comma
    OutputCase{"0x10", druvon::texts::kOutputDataIllegal, false, {}},
    OutputCase{"g", druvon::texts::kOutputDataIllegal, false, {}}));

TEST(PollOutputText, AtMostWhatOneOutputCarries)
{
    std::string text;
    for (int i = 0; i < live_io::kMaxOutputBytes; ++i)
        text += "7 ";
    const auto full = live_io::ParseOutputText(text);
    EXPECT_FALSE(full.tooMany);
    EXPECT_EQ(full.bytes.size(), size_t(live_io::kMaxOutputBytes));
    const auto over = live_io::ParseOutputText(text + "8");
    EXPECT_TRUE(over.tooMany);
    EXPECT_TRUE(over.bytes.empty());
}

TEST(LiveInput, ShownAsHexWithoutLeadingZeros)
{
    LiveInputData data;
    data.count = 3;
    data.values[0] = 0x05;
    data.values[1] = 0xFF;
    data.values[2] = 0x10;
    data.values[3] = 0x77;  // beyond the count
    EXPECT_EQ(live_io::InputText(data), "5 ff 10 ");
    data.count = 0;
    EXPECT_EQ(live_io::InputText(data), "");
    data.count = 1000;  // never beyond the buffer
    EXPECT_EQ(live_io::InputText(data).size(), 2u + 3 + 3 + 3 + 2 * 252);
}

TEST(LiveOutput, LengthByPath)
{
    AttributeData reply;
    reply.length = 6;
    EXPECT_EQ(live_io::OutputLength(false, reply), 6);  // Ethernet: the length field
    reply.length = 2;
    reply.bytes[0] = 0x2C;
    reply.bytes[1] = 0x01;
    EXPECT_EQ(live_io::OutputLength(true, reply), 300);  // serial: the bytes, little-endian
    reply.length = 0;
    EXPECT_EQ(live_io::OutputLength(true, reply), std::nullopt);
}

}  // namespace
