// The rule by which configuration texts are read as numbers, the canonical-number test, and the
// code page in which texts are shown and typed.
#include "platform/core/texts.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// One table row: the text, the value NumberOfText must give for it, and whether IsCanonicalNumber
// must accept it.
struct NumberCase {
    const char* text;
    int value;
    bool canonical;
};

class NumberOfTextTable : public ::testing::TestWithParam<NumberCase> {};

// Each row is checked against both functions, so a text can read as a number yet still fail the
// canonical test, as "07" does (value 7, not canonical).
TEST_P(NumberOfTextTable, Reads)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(plat::NumberOfText(QByteArray(c.text)), c.value) << c.text;
    EXPECT_EQ(plat::IsCanonicalNumber(QByteArray(c.text)), c.canonical) << c.text;
}

// The rows show the reading rule: leading blanks are skipped, reading stops at the first non-digit
// ("5x" gives 5, "x5" gives 0), a sign is taken, and values beyond int clamp to its limits. Only
// "7", "-1" and "0" are canonical; "+7" and "-0" are not.
INSTANTIATE_TEST_SUITE_P(Table, NumberOfTextTable,
                         ::testing::Values(NumberCase{"7", 7, true}, NumberCase{"07", 7, false},
                                           NumberCase{"7 ", 7, false}, NumberCase{"+7", 7, false},
                                           NumberCase{"", 0, false}, NumberCase{"  12ab", 12, false},
                                           NumberCase{"-1", -1, true}, NumberCase{"x5", 0, false},
                                           NumberCase{"0", 0, true}, NumberCase{"-0", 0, false},
                                           NumberCase{"5x", 5, false}, NumberCase{"\t-42", -42, false},
                                           NumberCase{"99999999999", 2147483647, false},
                                           NumberCase{"-99999999999", -2147483647 - 1, false}));

// Bytes of files made on Windows show as their Windows-1252 characters and go back unchanged.
struct CodePageCase {
    // Becomes the test's name through the generator lambda below, so it must stay a valid gtest
    // name: letters, digits and underscores only.
    const char* name;
    QByteArray raw;
    QString shown;
};

class CodePage : public ::testing::TestWithParam<CodePageCase> {};

// Both ways are checked, and the exact conversion must succeed and give the same bytes as the
// lossy one.
TEST_P(CodePage, ShowsAndTakesBack)
{
    const CodePageCase& c = GetParam();
    EXPECT_EQ(plat::FromRaw(c.raw), c.shown);
    EXPECT_EQ(plat::ToRaw(c.shown), c.raw);
    QByteArray exact;
    ASSERT_TRUE(plat::ToRawExact(c.shown, &exact));
    EXPECT_EQ(exact, c.raw);
}

// The five bytes Windows-1252 leaves unassigned show as the C1 code points of the same value, so
// they too go back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, CodePage,
    ::testing::Values(CodePageCase{"Ascii", "Node-5", QStringLiteral("Node-5")},
                      CodePageCase{"Euro", "\x80" "5", QString(QChar(0x20AC)) + u'5'},
                      CodePageCase{"DashesAndQuotes", "\x96\x97\x93\x94\x91\x92",
                                   QString::fromUtf16(u"\u2013\u2014\u201C\u201D\u2018\u2019")},
                      CodePageCase{"Latin1Half", "Temp \xB0" "C \xE4\xFF", QString::fromUtf16(u"Temp \u00B0C \u00E4\u00FF")},
                      CodePageCase{"UnassignedBytes", "\x81\x8D\x8F\x90\x9D",
                                   QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
                      CodePageCase{"LastOfTheRange", "\x9F\x8C\x9C", QString::fromUtf16(u"\u0178\u0152\u0153")}),
    [](const ::testing::TestParamInfo<CodePageCase>& i) { return std::string(i.param.name); });

// 256 characters from 256 bytes, and the same 256 bytes back, shows that each byte maps to its own
// character.
TEST(CodePage, EveryByteComesBackAsItself)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString shown = plat::FromRaw(all);
    ASSERT_EQ(shown.size(), 256);
    EXPECT_EQ(plat::ToRaw(shown), all);
}

// Covers a Greek letter, a CJK character, U+0080 (refused because byte 0x80 shows as the euro
// sign) and a character outside the BMP. On refusal the output must keep its earlier contents.
TEST(CodePage, WhatItCannotHoldIsRefusedNotReplaced)
{
    QByteArray raw = "kept";
    for (const QString& typed : {QString::fromUtf16(u"\u03A9 ohm"), QString::fromUtf16(u"\u4E2D"),
                                 QString(QChar(0x0080)), QString::fromUtf16(u"\U0001F600")}) {
        EXPECT_FALSE(plat::ToRawExact(typed, &raw)) << typed.toStdString();
        EXPECT_EQ(raw, "kept");
    }
    // The program's own texts still convert, with '?' for what does not fit.
    EXPECT_EQ(plat::ToRaw(QString::fromUtf16(u"a\u03A9b")), "a?b");
}

}  // namespace

// ---- String tables ----

namespace {

// Opened in binary mode, so a "\r\n" in the content reaches the loader exactly as written.
std::string writeTable(const char* name, const char* content)
{
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(content, f);
    std::fclose(f);
    return path;
}

}  // namespace

// Rows are id, key and text, separated by tabs. Row 101 ends in "\r\n" and holds an escaped "\n":
// the loader drops the CR and turns the escape into a newline. An id a table lacks gives an empty
// text.
TEST(StringTable, EachProgramsTableKeepsItsOwnTextsForTheSameIds)
{
    const std::string first = writeTable("first.tsv", "100\tkSlot\tSlot Number\n101\tkLines\tLine one\\nline two\r\n");
    const std::string second = writeTable("second.tsv", "100\tkSlot\tSteckplatz\n");
    plat::StringTable a, b;
    ASSERT_TRUE(a.Load(QString::fromStdString(first)));
    ASSERT_TRUE(b.Load(QString::fromStdString(second)));
    EXPECT_EQ(a.Text(100), QStringLiteral("Slot Number"));
    EXPECT_EQ(b.Text(100), QStringLiteral("Steckplatz"));
    EXPECT_EQ(a.Text(101), QStringLiteral("Line one\nline two"));
    EXPECT_TRUE(b.Text(101).isEmpty());
    EXPECT_EQ(a.TextBytes(100), QByteArray("Slot Number"));
    // A table of its own leaves the program's table alone.
    EXPECT_NE(plat::Text(100), QStringLiteral("Steckplatz"));
    // A failed load leaves the texts already loaded in place.
    EXPECT_FALSE(a.Load(QStringLiteral("/no/such/table.tsv")));
    EXPECT_EQ(a.Text(100), QStringLiteral("Slot Number"));
}
