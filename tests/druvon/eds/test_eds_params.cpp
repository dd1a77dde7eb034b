// The parameter readers ([ParamClass], [Params], [EnumPar], [Groups]) and the typed values.
#include "eds_test_support.h"

#include "druvon/eds/eds_value.h"

#include <gtest/gtest.h>

namespace {

// Tokenizes "[Params]" and the rest, then runs ParseAll.
bool ParseParams(CEDSPraser& p, const std::string& body)
{
    SetEdsText(p, "[Params]\n" + body);
    // Short-circuits: ParseAll runs only after Tokenize succeeds, so a false return does not say
    // which step failed; ErrorText gives the message.
    return p.Tokenize() && p.ParseAll();
}

// One failing case: name becomes the test's name, text is the whole file from its first header,
// and error is the full expected message with its "line N: " prefix.
struct ParamsError {
    const char* name;
    std::string text;  // the whole file
    std::string error;
};

class ParamErrors : public ::testing::TestWithParam<ParamsError> {};

// Tokenize must pass, so every failure here comes from a section reader inside ParseAll and not
// from the lexer.
TEST_P(ParamErrors, FailWithMessageAndLine)
{
    const ParamsError& c = GetParam();
    CEDSPraser p;
    SetEdsText(p, c.text);
    ASSERT_TRUE(p.Tokenize());
    EXPECT_FALSE(p.ParseAll());
    EXPECT_EQ(ErrorText(p), c.error);
}

// Messages are compared exactly, spacing and case included, so any change to a reader's wording
// must be made in these strings too; each case's name must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(
    Eds, ParamErrors,
    ::testing::Values(
        // Eleven positions: the default is not reached.
        ParamsError{"ElevenPositions", "[Params]\nParam1 = 0,6,\"20 01 24 01 30 01\",0x00,0xC7,2,\"Speed\",\"rpm\",\"\",0,1800;\n",
                    "line 2: param1did not constitute a complete catalog"},
        ParamsError{"ParamZero", "[Params]\nParam0 = 0,,,0,0xC7,2,\"X\",\"\",\"\",0,1,0;\n",
                    "line 2: The entry number in the parameter entry cannot be less than 1."},
        ParamsError{"EnumBeforeParam",
                    "[Params]\nEnum4 = 0,\"Off\",1,\"On\";\nParam4 = 0,,,0x02,0xC1,1,\"Run\",\"\",\"\",0,1,0;\n",
                    "line 2: Before the Enum4 enumeration group is defined, the parameter group Param4 corresponding to "
                    "the enumeration group is not defined in the EDS file."},
        ParamsError{"EnumZero", "[Params]\nEnum0 = 0,\"Off\";\n",
                    "line 2: The entry number in the parameter enumeration entry cannot be less than 1."},
        ParamsError{"EnumWithoutText", "[Params]\nParam1 = 0,,,0,0xC6,1,\"M\",\"\",\"\",0,1,0;\nEnum1 = 0,\"Off\",1;\n",
                    "line 3: enum1did not constitute a complete catalog"},
        ParamsError{"EnumBadSeparator", "[Params]\nParam1 = 0,,,0,0xC6,1,\"M\",\"\",\"\",0,1,0;\nEnum1 = 0,\"Off\" = 1;\n",
                    "line 3: did not constitute a complete catalog"},
        // The list ends right after a value: that value is read as the name of an entry that never ends.
        ParamsError{"EndsAfterValue", "[Params]\nParam1 = 0,,,0,0xC7,2,\"X\",\"\",\"\",0,1,5",
                    "line 2: In the [Params] block5Not a complete entry"},
        ParamsError{"EnumParNoParam", "[EnumPar]\nParam5 = \"Off\", \"On\";\n",
                    "line 2: There is no Enum5 enumeration group corresponding to the parameter group Param5  in the EDS "
                    "file."},
        ParamsError{"EnumParWords", "[Params]\nParam5 = 0,,,0x02,0xC6,1,\"Mode\",\"\",\"\",0,1,0;\n[EnumPar]\nParam5 = Off, On;\n",
                    "line 4: Each enumeration in the parameter enumeration must have a string description"},
        ParamsError{"GroupShort", "[Groups]\nGroup1 = \"Setup\", 3, 1, 2;\n",
                    "line 2: group1did not constitute a complete catalog"},
        ParamsError{"GroupNegativeCount", "[Groups]\nGroup1 = \"Setup\", -2;\n",
                    "line 2: group1did not constitute a complete catalog"},
        ParamsError{"GroupZero", "[Groups]\nGroup0 = \"Setup\", 0;\n",
                    "line 2: The entry number in the parameter entry cannot be less than 1."},
        ParamsError{"ParamClassNoSemicolon", "[ParamClass]\nMaxInst = 5\nDescriptor = 0x09;\n",
                    "line 3: Each entry should end with \";\""}),
    [](const auto& info) { return info.param.name; });

// Positions in order: a leading 0, link path size 6, link path text, descriptor 0x00, data type
// 0xC7, data size 2, name, units, help, minimum 0, maximum 1800 and default 900.
TEST(EdsParams, TwelvePositionsReadFine)
{
    CEDSPraser p;
    ASSERT_TRUE(ParseParams(p, "Param1 = 0,6,\"20 01 24 01 30 01\",0x00,0xC7,2,\"Speed\",\"rpm\",\"Motor speed\",0,1800,900;\n"))
        << ErrorText(p);
    ASSERT_EQ(p.paramClass.params.size(), 1u);
    const EdsParam& q = *p.paramClass.params[0];
    EXPECT_EQ(q.number, 1);
    EXPECT_EQ(q.linkPathSize, 6);
    // Six hex pairs for a size of 6 give six bytes, none padded or dropped.
    EXPECT_EQ(q.linkPath, (std::vector<uint8_t>{0x20, 0x01, 0x24, 0x01, 0x30, 0x01}));
    EXPECT_EQ(q.dataType, 0xC7);
    EXPECT_EQ(q.dataSize, 2);
    EXPECT_EQ(q.name, "Speed");
    EXPECT_EQ(q.units, "rpm");
    EXPECT_EQ(q.help, "Motor speed");
    // Data type 0xC7 gives the minimum the 16-bit unsigned kind, as DataTypeKinds below also
    // shows.
    EXPECT_EQ(q.minimum.kind, kEdsUInt16);
    EXPECT_EQ(q.maximum.As<uint16_t>(), 1800);
    EXPECT_EQ(q.defaultValue.As<uint16_t>(), 900);
    // The current value starts out equal to the default.
    EXPECT_EQ(q.currentValue.As<uint16_t>(), 900);
    // No positions follow the default, so scaling stays at its initial 0.
    EXPECT_EQ(q.scalingMultiplier, 0);
}

TEST(EdsParams, EmptyPositionsKeepTheirInitialValues)
{
    CEDSPraser p;
    // Only the leading 0 and the twelfth position, the default 5, are written; every position
    // between them is empty.
    ASSERT_TRUE(ParseParams(p, "Param2 = 0,,,,,,,,,,,5;\n")) << ErrorText(p);
    const EdsParam& q = *p.paramClass.params[0];
    EXPECT_EQ(q.dataSize, 1);
    EXPECT_TRUE(q.name.empty());
    EXPECT_EQ(q.minimum.kind, kEdsEmpty);  // empty positions hold no value
    EXPECT_EQ(q.maximum.kind, kEdsEmpty);
    EXPECT_EQ(q.defaultValue.kind, kEdsInt32);  // data type 0: 32-bit signed
    EXPECT_EQ(q.defaultValue.As<int32_t>(), 5);
    // An empty value shows as empty text even when no enumeration list is passed.
    EXPECT_EQ(EnumValueText(q.minimum, nullptr), "");
}

// Makers leave trailing positions empty (",,,,;"); the ';' ends the entry wherever it stands.
TEST(EdsParams, TrailingEmptyPositionsEndAtTheSemicolon)
{
    CEDSPraser p;
    // Param1 and Param3 end with runs of empty positions; Param2 goes on over a second line with
    // scaling values after its default, which are read in order.
    ASSERT_TRUE(ParseParams(p,
                            "Param1 = 0,6,\"20 0F 24 01 30 01\",0x0000,0xC7,2,\"Accel Time\",\"s\",\"\",0,3600,50,,,,;\n"
                            "Param2 = 0,6,\"20 0F 24 02 30 01\",0x0000,0xC7,2,\"Decel Time\",\"s\",\"\",0,3600,50,\n"
                            "         1,10,1,0,,,,,1,;\n"
                            "Param3 = 0,,,0,0xC6,1,\"Last\",\"\",\"\",0,1,0,,,,,,,,,;\n"))
        << ErrorText(p);
    ASSERT_EQ(p.paramClass.params.size(), 3u);
    EXPECT_EQ(p.paramClass.params[1]->scalingMultiplier, 1);
    EXPECT_EQ(p.paramClass.params[1]->scalingDivisor, 10);
    EXPECT_EQ(p.paramClass.params[1]->decimalPrecision, 1);
}

// Makers leave the default empty and end the entry where it would stand (",0,9,,;" or ",0,9,;"):
// the default's position is reached, so the entry is complete, and the default holds no value.
TEST(EdsParams, AnEmptyDefaultEndedBySemicolonIsAccepted)
{
    // Each ending reaches the default's position with nothing in it; Param8 checks that the reader
    // then picks up the next entry where it should.
    for (const char* ending : {",,;", ",;", ",,,,,,,;"}) {
        CEDSPraser p;
        ASSERT_TRUE(ParseParams(p, std::string("Param7 = 0,,,0,0xC6,1,\"Mode\",\"\",\"\",0,9") + ending +
                                       "\nParam8 = 0,,,0,0xC6,1,\"Next\",\"\",\"\",0,9,4;\n"))
            << ending << ": " << ErrorText(p);
        ASSERT_EQ(p.paramClass.params.size(), 2u) << ending;
        const EdsParam& q = *p.paramClass.params[0];
        EXPECT_EQ(q.maximum.As<uint8_t>(), 9);
        EXPECT_EQ(q.defaultValue.kind, kEdsEmpty) << ending;
        EXPECT_EQ(p.paramClass.params[1]->defaultValue.As<uint8_t>(), 4);
    }
}

// A token after the default that is neither ',' nor ';' ends the entry without error and is read
// as the next entry's name.
TEST(EdsParams, ATokenAfterTheDefaultStartsTheNextEntry)
{
    CEDSPraser p;
    // The default is the string "3" and no ';' follows, so the word Param2 on the next line ends
    // Param1 and starts a new entry.
    ASSERT_TRUE(ParseParams(p, "Param1 = 0,,,0,0xC6,1,\"A\",\"\",\"\",0,9,\"3\"\nParam2 = 0,,,0,0xC6,1,\"B\",\"\",\"\",0,9,4;\n"))
        << ErrorText(p);
    ASSERT_EQ(p.paramClass.params.size(), 2u);
    // The lexer has already removed the quotes, so the default's text is just "3" and reads as the
    // number 3.
    EXPECT_EQ(p.paramClass.params[0]->defaultValue.As<uint8_t>(), 3);
    EXPECT_EQ(p.paramClass.params[1]->defaultValue.As<uint8_t>(), 4);
}

TEST(EdsParams, DescriptorBitsAndEnumDefault)
{
    CEDSPraser p;
    // Descriptors 0x12 and 0x02 differ only in bit 0x10, and here that bit alone decides readOnly;
    // the data types 0xC6, 0xC2, 0xC1 and 0xC7 are USINT, SINT, BOOL and UINT.
    ASSERT_TRUE(ParseParams(p,
                            "Param3 = 0,,,0x12,0xC6,1,\"Mode\",\"\",\"\",0,255,200;\n"
                            "Param4 = 0,,,0x02,0xC2,1,\"Offset\",\"\",\"\",-128,127,-5;\n"
                            "Param5 = 0,,,0x02,0xC1,1,\"Enable\",\"\",\"\",0,1,1;\n"
                            "Param6 = 0,,,0x02,0xC7,2,\"Word\",\"\",\"\",0,9,7;\n"))
        << ErrorText(p);
    const auto& ps = p.paramClass.params;
    EXPECT_EQ(ps[0]->readOnly, 1);
    // For the enumerable types the default is also stored as an integer in enumDefault, here 200,
    // -5 and 1.
    EXPECT_EQ(ps[0]->enumDefault, 200);
    EXPECT_EQ(ps[1]->readOnly, 0);
    EXPECT_EQ(ps[1]->enumDefault, -5);
    EXPECT_EQ(ps[2]->enumDefault, 1);
    EXPECT_EQ(ps[3]->enumDefault, 0);  // not an enumerable type: not set
}

TEST(EdsParams, EnumPairsAndEnumParNumbering)
{
    CEDSPraser p;
    // Param6 lists its values itself in Enum6; Param5 and Param7 get their values from [EnumPar],
    // numbered up from each minimum; [ParamClass] comes last to show that section order does not
    // matter.
    SetEdsText(p,
               "[Params]\n"
               "Param5 = 0,,,0x02,0xC6,1,\"Output\",\"\",\"\",0,1,0;\n"
               "Param6 = 0,,,0x02,0xC7,2,\"Speed select\",\"\",\"\",2,4,2;\n"
               "Enum6 = 2,\"Low\",3,\"Medium\",4,\"High\";\n"
               "Param7 = 0,,,0x02,0xCA,4,\"Filter\",\"\",\"\",1.5,3.5,1.5;\n"
               "[EnumPar]\n"
               "Param5 = \"Off\", \"On\";\n"
               "Param7 = \"Short\",\n"
               "         \"Long\";\n"
               "[ParamClass]\n"
               "MaxInst = 7;\nDescriptor = 0x09;\nCfgAssembly = 0x66;\n");
    ASSERT_TRUE(p.Tokenize());
    ASSERT_TRUE(p.ParseAll()) << ErrorText(p);
    EXPECT_EQ(p.paramClass.maxInst, 7);
    // Descriptor 0x09 is stored as the number 9.
    EXPECT_EQ(p.paramClass.descriptor, 9);
    EXPECT_EQ(p.paramClass.cfgAssembly, 0x66);

    const EdsParam* out = p.FindParam(5);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->enumEntries.size(), 2u);
    EXPECT_EQ(out->enumEntries[0].text, "Off");
    // Each enumerated value takes the kind of its parameter's default, here the 8-bit unsigned
    // kind of data type 0xC6.
    EXPECT_EQ(out->enumEntries[0].value.kind, kEdsUInt8);  // the kind of the default
    EXPECT_EQ(out->enumEntries[0].value.As<uint8_t>(), 0);
    EXPECT_EQ(out->enumEntries[1].value.As<uint8_t>(), 1);
    // The default 0 is matched to the entry "Off" and shown by its text.
    EXPECT_EQ(EnumValueText(out->defaultValue, &out->enumEntries), "Off");

    const EdsParam* speed = p.FindParam(6);
    ASSERT_EQ(speed->enumEntries.size(), 3u);
    EXPECT_EQ(speed->enumEntries[2].value.As<uint16_t>(), 4);
    // The current value, the default 2, is matched to the first pair of Enum6.
    EXPECT_EQ(EnumValueText(speed->currentValue, &speed->enumEntries), "Low");

    // A fractional minimum is cut toward zero: "Short" is 1, "Long" 2.
    const EdsParam* filter = p.FindParam(7);
    ASSERT_EQ(filter->enumEntries.size(), 2u);
    EXPECT_EQ(filter->enumEntries[1].value.kind, kEdsFloat);
    EXPECT_EQ(filter->enumEntries[1].value.As<float>(), 2.0f);
    // No Param8 was defined, so the lookup returns null.
    EXPECT_EQ(p.FindParam(8), nullptr);
}

// [EnumPar] renumbers every enumerated value of its parameter, those of an Enum entry included.
TEST(EdsParams, EnumParRenumbersEarlierEntries)
{
    CEDSPraser p;
    // Param1's minimum is 10, and Enum1 has already given its single entry the value 15.
    SetEdsText(p,
               "[Params]\nParam1 = 0,,,0x02,0xC6,1,\"M\",\"\",\"\",10,20,10;\nEnum1 = 15,\"Fifteen\";\n"
               "[EnumPar]\nParam1 = \"Next\";\n");
    ASSERT_TRUE(p.Tokenize());
    ASSERT_TRUE(p.ParseAll()) << ErrorText(p);
    const EdsParam* m = p.FindParam(1);
    ASSERT_EQ(m->enumEntries.size(), 2u);
    EXPECT_EQ(m->enumEntries[0].value.As<uint8_t>(), 10);
    // After [EnumPar] the values run 10, 11 from the minimum; Enum1's 15 is not kept.
    EXPECT_EQ(m->enumEntries[1].value.As<uint8_t>(), 11);
}

TEST(EdsParams, Groups)
{
    CEDSPraser p;
    // Group1 gives a count of 2 and then its members 1 and 3; Group2 gives a count of 0 and no
    // members; Group3 gives a huge count but only one member.
    SetEdsText(p, "[Groups]\nGroup1 = \"Setup\", 2, 1, 3;\nGroup2 = \"Empty\", 0;\nGroup3 = \"Big\", 99999999999, 1;\n");
    ASSERT_TRUE(p.Tokenize());
    // ParseAll fails, yet the three groups read before the failure stay in paramClass.groups.
    EXPECT_FALSE(p.ParseAll());  // Group3's count is far beyond its members
    const auto& g = p.paramClass.groups;
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0]->name, "Setup");
    EXPECT_EQ(g[0]->memberCount, 2);
    EXPECT_EQ(g[0]->members, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(g[1]->memberCount, 0);
    EXPECT_EQ(g[2]->members.size(), 1u);  // only what the text held
}

TEST(EdsParams, ParseAllReadsOnceAndFreesBeforeReadingAgain)
{
    CEDSPraser p;
    // Param2 stops after six positions, so the reader fails on it after Param1 is stored.
    SetEdsText(p, "[Params]\nParam1 = 0,,,0,0xC6,1,\"A\",\"\",\"\",0,9,3;\nParam2 = 0,,,0,0xC6;\n");
    ASSERT_TRUE(p.Tokenize());
    EXPECT_FALSE(p.ParseAll());
    EXPECT_EQ(p.paramClass.params.size(), 2u);  // what was read before the failure stays
    EXPECT_FALSE(p.ParseAll());
    // A second ParseAll frees the first run's parameters before reading: the count is 2 again, not
    // 4.
    EXPECT_EQ(p.paramClass.params.size(), 2u);  // freed and read again, not appended
}

TEST(EdsValues, DataTypeKinds)
{
    const struct {
        int32_t dataType;
        uint16_t kind;
    } cases[] = {{1, kEdsUInt16}, {0xC7, kEdsUInt16}, {3, kEdsInt16}, {0xC1, kEdsBool}, {5, kEdsInt8},
                 {0xC4, kEdsInt32}, {0xC5, kEdsInt64}, {8, kEdsUInt8}, {0xC8, kEdsUInt32}, {0xC9, kEdsUInt64},
                 {0xCA, kEdsFloat}, {12, kEdsDouble}, {0, kEdsInt32}, {0xDA, kEdsInt32}};
    for (const auto& c : cases)
        EXPECT_EQ(EdsValueKindOfDataType(c.dataType), c.kind) << c.dataType;
}

// Values from text are clamped to their type's range; unsigned values are shown as unsigned.
TEST(EdsValues, ParseAndShow)
{
    const struct {
        int32_t dataType;
        const char* text;
        const char* shown;
    } cases[] = {
        {0xC8, "4294967295", "4294967295"}, {0xC8, "0xFFFFFFFF", "4294967295"}, {0xC8, "5000000000", "4294967295"},
        {0xC8, "-1", "0"},                  {0xC9, "4294967295", "4294967295"}, {0xC5, "-7", "-7"},
        {0xC4, "99999999999", "2147483647"}, {0xC4, "-99999999999", "-2147483648"},
        {0xC3, "40000", "32767"},           {0xC3, "-40000", "-32768"},         {0xC7, "65535", "65535"},
        {0xC7, "70000", "65535"},           {0xC2, "-128", "-128"},             {0xC2, "300", "127"},
        {0xC6, "255", "255"},               {0xC6, "256", "255"},               {0xC1, "0.5", "0"},
        {0xC1, "2", "1"},                   {0xCA, "1.5", "1.500000"},          {0xCA, "1e", "10.000000"},
        {0xCB, "-0.25", "-0.250000"},
        // A blank (a SHORT_STRING's default) is no digit: 0, not a negative number.
        {0xDA, " ", "0"},
    };
    for (const auto& c : cases) {
        // Each case uses a new parameter whose only set field is the data type, so the kind comes
        // from that alone.
        EdsParam param;
        param.dataType = c.dataType;
        EdsValue v;
        ParseParamValue(param, c.text, v);
        EXPECT_EQ(EnumValueText(v, nullptr), c.shown) << c.dataType << " " << c.text;
    }
    EdsParam huge;
    huge.dataType = 0xCA;
    EdsValue v;
    // Sixty nines are far beyond the float range and are clamped to the largest float.
    ParseParamValue(huge, std::string(60, '9'), v);
    EXPECT_EQ(v.As<float>(), 3.40282347e+38f);  // the largest float, not an overflow
}

TEST(EdsValues, EnumValueTextMatchesByTheValuesKind)
{
    EdsParam param;
    param.dataType = 0xC8;
    // The default's kind, 32-bit unsigned, is the kind that SetEnumValue gives the entries.
    param.defaultValue.Set<uint32_t>(kEdsUInt32, 0);
    std::vector<EdsEnumEntry> entries(2);
    entries[0].text = "Disabled";
    entries[1].text = "All";
    SetEnumValue(entries[0], param, 2, 0);
    SetEnumValue(entries[1], param, 2, 4294967295LL);
    EdsValue v;
    // "0xFFFFFFFF" reads as 4294967295 of the same kind, so it matches "All"; a value that matches
    // no entry, like 7, is shown as its number.
    ParseParamValue(param, "0xFFFFFFFF", v);
    EXPECT_EQ(EnumValueText(v, &entries), "All");
    ParseParamValue(param, "7", v);
    EXPECT_EQ(EnumValueText(v, &entries), "7");
    EdsValue empty;
    EXPECT_EQ(EnumValueText(empty, &entries), "");  // a kind without payload matches nothing

    EdsEnumEntry untouched;
    SetEnumValue(untouched, param, 0, 5);  // no entries: nothing is set
    EXPECT_EQ(untouched.value.kind, kEdsEmpty);
}

}  // namespace
