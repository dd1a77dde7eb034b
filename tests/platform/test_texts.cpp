// The rule by which configuration texts are read as numbers, and the canonical-number test.
#include "platform/texts.h"

#include <gtest/gtest.h>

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
