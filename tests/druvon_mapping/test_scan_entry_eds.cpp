// A scan-list entry built from a device's EDS file: connection sizes and flags from [IO_Info].
#include "druvon/properties/scan_entry_eds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EdsRow {
    const char* name;
    std::string ioInfo;         // the [IO_Info] section's entries
    std::array<int, 6> lengths;  // strobe, poll, change-of-state input, then output
    int strobe, poll, cos, changeOfState;
};

class ScanEntryFromEds : public ::testing::TestWithParam<EdsRow> {};

TEST_P(ScanEntryFromEds, SizesAndFlags)
{
    const EdsRow& r = GetParam();
    tagSCANNODEINFO e{};
    e.macId = 12;
    e.identity.vendorId = 90;
    // Leftovers of an earlier placement are cleared.
    e.connections[kPollInput].mapped = 1;
    e.connections[kPollInput].start = 40;
    e.connections[kPollInput].bitOffset = 3;
    e.strobeUsesOutputBit = 1;
    const std::string text = "[File]\nDescText = \"t\";\n[IO_Info]\n" + r.ioInfo;
    ASSERT_EQ(BuildScanEntryFromEdsText(text, e), 1);
    for (int i = 0; i < kIoConnectionCount; ++i) {
        EXPECT_EQ(e.connections[i].length, r.lengths[size_t(i)]) << i;
        EXPECT_EQ(e.connections[i].mapped, 0);
        EXPECT_EQ(e.connections[i].start, 0);
        EXPECT_EQ(e.connections[i].bitOffset, 0);
    }
    EXPECT_EQ(e.strobeAllowed, r.strobe);
    EXPECT_EQ(e.pollAllowed, r.poll);
    EXPECT_EQ(e.cosAllowed, r.cos);
    EXPECT_EQ(e.changeOfState, r.changeOfState);
    EXPECT_EQ(e.strobeUsesOutputBit, 0);
    EXPECT_EQ(e.heartbeatRate, 250);
    EXPECT_EQ(e.sendRate, 1000);
    EXPECT_EQ(e.responseAllowed, 1);
    EXPECT_EQ(e.responseTimeout, 16);
    EXPECT_EQ(e.inhibitTime, 1);
    EXPECT_EQ(e.macId, 12);
    EXPECT_EQ(e.identity.vendorId, 90);
}

const char* const kEntries =
    "Input1 = 4, 0, 0x0001, \"Poll in\", 0, \"\", \"\";\n"
    "Input2 = 1, 0, 0x0002, \"Strobe in\", 0, \"\", \"\";\n"
    "Input3 = 2, 0, 0x0004, \"Cos in\", 0, \"\", \"\";\n"
    "Input4 = 6, 0, 0x0008, \"Cyclic in\", 0, \"\", \"\";\n"
    "Output1 = 8, 0, 0x0001, \"Poll out\", 0, \"\", \"\";\n"
    "Output2 = 3, 0, 0x0008, \"Cyclic out\", 0, \"\", \"\";\n";

INSTANTIATE_TEST_SUITE_P(
    Eds, ScanEntryFromEds,
    ::testing::Values(
        EdsRow{"PollAndStrobe",
               std::string("Default = 0x0003;\nPollInfo = 0x0001, 1, 1;\nStrobeInfo = 0x0002, 2, 0;\n") + kEntries,
               {1, 4, 0, 0, 8, 0}, 1, 1, 0, 0},
        // Both change of state and cyclic: the change-of-state sizes and flag win.
        EdsRow{"CosOverCyclic",
               std::string("Default = 0x000C;\nCOSInfo = 0x0004, 3, 0;\nCyclicInfo = 0x0008, 4, 2;\n") + kEntries,
               {0, 0, 2, 0, 0, 0}, 0, 0, 1, 1},
        EdsRow{"CyclicOnly", std::string("Default = 0x0008;\nCyclicInfo = 0x0008, 4, 2;\n") + kEntries,
               {0, 0, 6, 0, 0, 3}, 0, 0, 1, 0},
        // Sizes of kinds that are not default still count; only the flags follow Default.
        EdsRow{"SizesWithoutDefault", std::string("Default = 0x0000;\nPollInfo = 0x0001, 1, 1;\n") + kEntries,
               {0, 4, 0, 0, 8, 0}, 0, 0, 0, 0},
        // A negative size in a damaged file becomes 0, never a length a network file refuses.
        EdsRow{"NegativeSize",
               "Default = 0x0001;\nPollInfo = 0x0001, 1, 1;\n"
               "Input1 = -4, 0, 0x0001, \"x\", 0, \"\", \"\";\nOutput1 = 70000, 0, 0x0001, \"y\", 0, \"\", \"\";\n",
               {0, 0, 0, 0, 0xFFFF, 0}, 0, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanEntryFromEds, UnreadableTextLeavesTheEntry)
{
    tagSCANNODEINFO e{};
    e.connections[kPollInput].length = 7;
    EXPECT_EQ(BuildScanEntryFromEdsText("", e), 0);
    EXPECT_EQ(BuildScanEntryFromEdsText("[IO_Info]\nDefault = ;\n", e), 0);
    EXPECT_EQ(BuildScanEntryFromEdsText("[IO_Info]\nInput1 = \"unterminated", e), 0);
    EXPECT_EQ(e.connections[kPollInput].length, 7);
}

}  // namespace
