// The rule by which configuration texts are read as numbers, and the canonical-number test.
#include "platform/texts.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct NumberCase {
    const char* text;
    int value;
    bool canonical;
};

class NumberOfTextTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberOfTextTable, Reads)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(plat::NumberOfText(QByteArray(c.text)), c.value) << c.text;
    EXPECT_EQ(plat::IsCanonicalNumber(QByteArray(c.text)), c.canonical) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, NumberOfTextTable,
                         ::testing::Values(NumberCase{"7", 7, true}, NumberCase{"07", 7, false},
                                           NumberCase{"7 ", 7, false}, NumberCase{"+7", 7, false},
                                           NumberCase{"", 0, false}, NumberCase{"  12ab", 12, false},
                                           NumberCase{"-1", -1, true}, NumberCase{"x5", 0, false},
                                           NumberCase{"0", 0, true}, NumberCase{"-0", 0, false},
                                           NumberCase{"5x", 5, false}, NumberCase{"\t-42", -42, false},
                                           NumberCase{"99999999999", 2147483647, false},
                                           NumberCase{"-99999999999", -2147483647 - 1, false}));

}  // namespace

// ---- String tables ----

namespace {

std::string writeTable(const char* name, const char* content)
{
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(content, f);
    std::fclose(f);
    return path;
}

}  // namespace

TEST(StringTable, EachProgramsTableKeepsItsOwnTextsForTheSameIds)
{
    const std::string first = writeTable("first.tsv", "100\tSlot Number\n101\tLine one\\nline two\r\n");
    const std::string second = writeTable("second.tsv", "100\tSteckplatz\n");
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
    EXPECT_FALSE(a.Load(QStringLiteral("/no/such/table.tsv")));
    EXPECT_EQ(a.Text(100), QStringLiteral("Slot Number"));
}
