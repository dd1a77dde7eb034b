// The EDS lexer, the filing of tokens by section, and the number and hex-byte conversions.
#include "eds_test_support.h"

#include "druvon/eds/eds_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::string_literals;

namespace {

struct LexCase {
    const char* name;
    std::string text;
    int section;
    std::string tokens;  // DumpTokens of that section
};

class LexTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexTable, FilesTokens)
{
    const LexCase& c = GetParam();
    CEDSPraser p;
    SetEdsText(p, c.text);
    ASSERT_TRUE(p.Tokenize()) << ErrorText(p);
    EXPECT_EQ(DumpTokens(p, c.section), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Eds, LexTable,
    ::testing::Values(
        LexCase{"Entry", "[File]\r\nDescText = \"Valve\";\r\n", kEdsSectionFile,
                "w:DescText@2 | p:=@2 | s:Valve@2 | p:;@2"},
        // Tokens before the first header, and under a header no reader knows, are dropped.
        LexCase{"BeforeHeader", "VendCode = 1;\n[Vendor Info]\nX = 2;\n[Device]\nVendCode = 3;\n", kEdsSectionDevice,
                "w:VendCode@5 | p:=@5 | w:3@5 | p:;@5"},
        // Strings in a row, with only blanks and comments between them, make one string.
        LexCase{"Concatenation", "[File]\nDescText = \"Part one\" $ first\n   \"Part two\";\n", kEdsSectionFile,
                "w:DescText@2 | p:=@2 | s:Part onePart two@2 | p:;@3"},
        // A missing ';' lets the word run on through the next header up to the next separator.
        LexCase{"MissingSemicolon", "[File]\nRevision = 1.1\n[Device]\nVendCode = 5;\n", kEdsSectionFile,
                "w:Revision@2 | p:=@2 | w:1.1[Device]VendCode@4 | p:=@4 | w:5@4 | p:;@4"},
        // Escapes: \" and \\ yield the character, \n stays a backslash and an n.
        LexCase{"Escapes", "[File]\nDescText = \"say \\\"hi\\\" a\\\\b c\\nd\";\n", kEdsSectionFile,
                "w:DescText@2 | p:=@2 | s:say \"hi\" a\\b c\\nd@2 | p:;@2"},
        // Line breaks inside a string are dropped but counted.
        LexCase{"StringOverLines", "[File]\nDescText = \"ab\r\ncd\nef\";\n", kEdsSectionFile,
                "w:DescText@2 | p:=@2 | s:abcdef@4 | p:;@4"},
        LexCase{"HeaderCase", "[IO_Info]\nDefault = 1;\n[io_info]\nDefault = 2;\n", kEdsSectionIoInfo,
                "w:Default@2 | p:=@2 | w:1@2 | p:;@2 | w:Default@4 | p:=@4 | w:2@4 | p:;@4"},
        LexCase{"HeaderWithSpace", "[Param Class]\nMaxInst = 1;\n[ File]\nA = 1;\n", kEdsSectionParamClass, ""},
        // A header's inner blanks and line breaks become one space.
        LexCase{"HeaderSpaces", "[Device \t\r\n  Classification]\nClass1 = EtherNetIP;\n", 7,
                "w:Class1@3 | p:=@3 | w:EtherNetIP@3 | p:;@3"},
        // Entries skipped whole, to a ';' that ends its line; a ';' inside does not end them.
        LexCase{"SkippedEntries",
                "[IO_Info]\nInputExample = 1, \"a;b\"; x\n  y;\r\nOutputExa1 = 2;\n1_Poll = 3;\nDefault = 0x0001;\n",
                kEdsSectionIoInfo, "w:Default@6 | p:=@6 | w:0x0001@6 | p:;@6"},
        // Blanks, line breaks and comments inside a word are dropped.
        LexCase{"WordWithComment", "[File]\nRevision = 1 $ major\n.2;\n", kEdsSectionFile,
                "w:Revision@2 | p:=@2 | w:1.2@3 | p:;@3"},
        LexCase{"EmptyText", "", kEdsSectionFile, ""},
        LexCase{"NoHeader", "just words, and \"strings\";\n", kEdsSectionFile, ""},
        // A NUL byte ends the text.
        LexCase{"Nul", "[File]\nA = 1;\0\nB = 2;\n"s, kEdsSectionFile, "w:A@2 | p:=@2 | w:1@2 | p:;@2"}),
    [](const auto& info) { return info.param.name; });

TEST(EdsLexer, EmptyTextGivesTwelveEmptyLists)
{
    CEDSPraser p;
    SetEdsText(p, "");
    ASSERT_TRUE(p.Tokenize());
    for (int s = 0; s < kEdsSectionCount; ++s)
        EXPECT_TRUE(p.SectionTokens(s).empty());
    CEDSPraser none;
    EXPECT_TRUE(none.Tokenize());  // without any text
}

TEST(EdsLexer, LexicalErrorsGiveTheirMessageAndLine)
{
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"[File]\nDescText = \"open\n\n",
         "line 4: Strings should be enclosed in \" \", for example \"0A BE CD AF 28 1F\"."},
        {"[File]\nA = 1;\n[Device\n", "line 4: The block start flag should be enclosed in [ ], such as [File]."},
    };
    for (const Case& c : cases) {
        CEDSPraser p;
        SetEdsText(p, c.text);
        EXPECT_FALSE(p.Tokenize());
        EXPECT_EQ(ErrorText(p), c.error);
    }
    // What was filed before the error stays.
    CEDSPraser p;
    SetEdsText(p, "[File]\nA = 1;\nB = \"x");
    EXPECT_FALSE(p.Tokenize());
    EXPECT_EQ(DumpTokens(p, kEdsSectionFile), "w:A@2 | p:=@2 | w:1@2 | p:;@2 | w:B@3 | p:=@3");
}

// Every kind of line break counts one line wherever it stands: in blanks, comments, words,
// strings, headers and skipped entries. The same file with LF, CR LF or LF CR line ends gives the
// same lines.
TEST(EdsLexer, LineNumbersAreTheSameForEveryLineEnd)
{
    const std::string lf =
        "$ header comment\n"                       // 1
        "[File]\n"                                 // 2
        "DescText = \"one\n"                       // 3 (a string over two lines)
        "two\";\n"                                 // 4
        "Revision\n"                               // 5 (a word over two lines)
        "= 1.0; $ comment\n"                       // 6
        "[Device\n"                                // 7 (a header over two lines)
        "Classification]\n"                        // 8
        "InputExample = 1,\n"                      // 9 (a skipped entry over two lines)
        "  2;\n"                                   // 10
        "[Device]\n"                               // 11
        "VendName = 5;\n";                         // 12
    for (const std::string lineEnd : {"\n", "\r\n", "\n\r"}) {
        std::string text;
        for (char c : lf)
            text += c == '\n' ? lineEnd : std::string(1, c);
        CEDSPraser p;
        SetEdsText(p, text);
        ASSERT_TRUE(p.Tokenize());
        EXPECT_EQ(DumpTokens(p, kEdsSectionFile), "w:DescText@3 | p:=@3 | s:onetwo@4 | p:;@4 | w:Revision@6 | p:=@6 | "
                                                  "w:1.0@6 | p:;@6");
        ASSERT_TRUE(p.ParseFile());
        EXPECT_FALSE(p.ParseDevice());
        EXPECT_EQ(ErrorText(p),
                  "line 12: The value of the string type should be assigned after the VendName keyword.");
    }
}

TEST(EdsLexer, LongTokensAreKeptWhole)
{
    const std::string help(70000, 'h');
    const std::string word(5000, '7');
    CEDSPraser p;
    SetEdsText(p, "[File]\nDescText = \"" + help + "\";\nRevision = " + word + ";\n");
    ASSERT_TRUE(p.Tokenize());
    const auto& tokens = p.SectionTokens(kEdsSectionFile);
    ASSERT_EQ(tokens.size(), 8u);
    EXPECT_EQ(tokens[2].text, help);
    EXPECT_EQ(tokens[6].text, word);
    ASSERT_TRUE(p.ParseFile());
    EXPECT_EQ(p.fileInfo.description, help);
    EXPECT_EQ(p.fileInfo.majorRevision, std::numeric_limits<int32_t>::max());  // saturated
}

TEST(EdsNumbers, ParseEdsNumber)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0x1F", 31}, {"-12", -12}, {"0b101", 5}, {"1.5", 1.5}, {"0x", 0}, {"12a", 120},
        {"", 0}, {"+7", 7}, {"0o17", 15}, {"0d12", 12}, {"010", 10}, {"0XfF", 255}, {"-0x10", -16},
        {"4294967295", 4294967295.0}, {"0.25", 0.25}, {"0x1.8", 1.5},
        // A character that is no digit of the base counts as 0 (a blank or a quote too).
        {" ", 0}, {"1 2", 102}, {"0x1G", 16}, {"\"5\"", 50},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseEdsNumber(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(ParseEdsNumber(std::string(400, '9'))));
}

TEST(EdsNumbers, SaturatingTruncation)
{
    EXPECT_EQ(SaturateToInt32(3.9), 3);
    EXPECT_EQ(SaturateToInt32(-3.9), -3);
    EXPECT_EQ(SaturateToInt32(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SaturateToInt32(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt32(ParseEdsNumber(std::string(400, '9'))), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(SaturateToUInt16(0xFFFF), 0xFFFF);
    EXPECT_EQ(SaturateToUInt16(0x10000), 0xFFFF);
    EXPECT_EQ(SaturateToUInt16(-1), 0);
}

TEST(EdsNumbers, HexTextToBytes)
{
    using Bytes = std::vector<uint8_t>;
    const struct {
        const char* text;
        int size;
        Bytes bytes;
    } cases[] = {
        {"20 04 24 01", 4, {0x20, 0x04, 0x24, 0x01}},
        {"20 04", 4, {0x00, 0x00, 0x20, 0x04}},        // missing leading bytes stay 0
        {"20 04 24 01", 2, {0x24, 0x01}},              // surplus leading pairs are dropped
        {"123", 2, {0x01, 0x23}},
        {"AB cd", 2, {0xAB, 0xCD}},
        {"20 04 ", 2, {0x20, 0x04}},                   // a trailing blank changes nothing
        {"", 3, {0, 0, 0}},
        {"20 04", 0, {}},
        {"20 04", -1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexTextToBytes(c.text, c.size), c.bytes) << c.text << " / " << c.size;
}

TEST(EdsNumbers, FindKeyword)
{
    EXPECT_EQ(FindKeyword(kEdsSectionKeywords, kEdsSectionCount, "io_info"), 2);
    EXPECT_EQ(FindKeyword(kEdsSectionKeywords, kEdsSectionCount, "IO_Info"), -1);
    EXPECT_EQ(FindKeyword(kEdsSectionKeywords, kEdsSectionCount, "device classification"), 7);
}

}  // namespace
