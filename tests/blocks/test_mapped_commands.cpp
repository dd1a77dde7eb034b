// The base-address editor's OK test in Halvex: every mapped command ends inside the blocks of its
// own direction, whatever its kind of connection.
#include "blocks/block_table_ops.h"
#include "blocks/mapped_commands_check.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* name;
    std::vector<int> inputBlocks;   // sizes
    std::vector<int> outputBlocks;  // sizes
    std::vector<MappedCommand> commands;
    MappedFit expect;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

ProfinetBlockTable tableOf(const std::vector<int>& in, const std::vector<int>& out)
{
    ProfinetBlockTable t;
    QByteArray inTotal = "0", outTotal = "0";
    for (int s : in)
        AddBlock(t, kSlotInput, s, inTotal, outTotal);
    for (int s : out)
        AddBlock(t, kSlotOutput, s, inTotal, outTotal);
    return t;
}

const FitCase kFitCases[] = {
    {"NoCommands", {}, {}, {}, MappedFit::Fits},
    {"UnmappedCommandsAreSkipped", {}, {}, {{"3", "", "8"}, {"4", "", "8"}}, MappedFit::Fits},
    {"PollInputEndingAtTheTotal", {8}, {}, {{"3", "0", "8"}}, MappedFit::Fits},
    {"PollInputOneBytePast", {8}, {}, {{"3", "0", "9"}}, MappedFit::InputShort},
    {"SecondInputCommandPast", {8, 4}, {}, {{"3", "0", "8"}, {"3", "8", "5"}}, MappedFit::InputShort},
    // Byte counts are bytes: 16 bytes at 0 fit 16 bytes of blocks.
    {"ByteCountsAreNotBits", {16}, {}, {{"3", "0", "16"}}, MappedFit::Fits},
    // Poll output goes to the output area, measured against the output blocks only.
    {"PollOutputFitsOutputBlocksWithoutInputBlocks", {}, {8}, {{"4", "0", "8"}}, MappedFit::Fits},
    {"PollOutputPastOutputBlocks", {64}, {4}, {{"4", "0", "8"}}, MappedFit::OutputShort},
    {"CosInputIsChecked", {8}, {}, {{"15", "4", "8"}}, MappedFit::InputShort},
    {"CosOutputIsChecked", {}, {8}, {{"16", "4", "8"}}, MappedFit::OutputShort},
    {"CosBothFit", {8}, {8}, {{"15", "0", "8"}, {"16", "0", "8"}}, MappedFit::Fits},
    {"InputShortfallReportedFirst", {4}, {4}, {{"4", "0", "8"}, {"3", "0", "8"}}, MappedFit::InputShort},
    {"OtherTypesAreNotExamined", {}, {}, {{"1", "0", "8"}, {"2", "0", "8"}, {"", "0", "8"}}, MappedFit::Fits},
    {"TextsAreReadAsNumbers", {8}, {}, {{"3", " 4x", "4abc"}}, MappedFit::Fits},
    {"HugeValuesDoNotOverflow", {8}, {}, {{"3", "2147483647", "2147483647"}}, MappedFit::InputShort},
};

class MappedCommandsFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(MappedCommandsFit, PerDirection)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(CheckMappedCommandsFit(tableOf(c.inputBlocks, c.outputBlocks), c.commands), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, MappedCommandsFit, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The totals are the sums of the blocks in the table, not the byte-total texts.
TEST(MappedCommandsFit, MeasuresTheEditedBlockSizes)
{
    ProfinetBlockTable t = tableOf({8}, {});
    t.InputBlockBytes[0] = 4;
    EXPECT_EQ(CheckMappedCommandsFit(t, {{"3", "0", "8"}}), MappedFit::InputShort);
}

}  // namespace
