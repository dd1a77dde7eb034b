// A node's scan-list entry built from its library device's EDS file.
#include "support/library_test_support.h"

#include "druvon/eds/eds_parser.h"
#include "druvon/eds/eds_scan_entry.h"
#include "druvon/model/node_records.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kScanFixtures = QStringLiteral(EDS_FIXTURES);

// A library holding one device whose EDS file has the given bytes.
struct LibraryWithDevice {
    LibraryFolder folder;
    CEDSLibManager lib{folder.root()};
    CConfigNode node;

    explicit LibraryWithDevice(const QByteArray& eds, const char* edsName = "device.eds")
    {
        EXPECT_EQ(lib.Load(), 1);
        writeFile(folder.root() + "/System/EDS/" + edsName, eds);
        DeviceSpec spec{6, "Photoelectric Sensor", 673, "Feldmann", 1052, 2, 3, "FS-42", "", edsName, 0};
        EXPECT_EQ(Register(lib, spec), 1);
        node.libraryDevice = lib.Devices()[0].get();
    }
};

// An entry whose MAC id and identity the caller set, with leftovers of an earlier mapping.
tagSCANNODEINFO UsedEntry()
{
    tagSCANNODEINFO e;
    e.macId = 12;
    e.identity.vendorId = 673;
    for (IoConnection& c : e.connections) {
        c.mapped = 1;
        c.start = 40;
        c.length = 99;
        c.table = 1;
    }
    e.heartbeatRate = 7;
    return e;
}

TEST(ScanEntryFromEds, SensorWithPollAndChangeOfState)
{
    LibraryWithDevice l(readFile(kScanFixtures + "/photo_sensor_crlf_1252.eds"));
    tagSCANNODEINFO e = UsedEntry();
    QString error;
    ASSERT_EQ(l.node.BuildScanEntryFromEds(&e, l.lib, &error), 1) << error.toStdString();
    EXPECT_EQ(e.macId, 12);
    EXPECT_EQ(e.identity.vendorId, 673);
    const int lengths[kIoConnectionCount] = {0, 4, 1, 0, 1, 0};  // strobe, poll, COS: inputs, then outputs
    for (int c = 0; c < kIoConnectionCount; ++c) {
        EXPECT_EQ(e.connections[c].length, lengths[c]) << c;
        EXPECT_EQ(e.connections[c].mapped, 0);
        EXPECT_EQ(e.connections[c].start, 0);
        EXPECT_EQ(e.connections[c].table, 0);
    }
    EXPECT_EQ(e.pollAllowed, 1);
    EXPECT_EQ(e.strobeAllowed, 0);
    EXPECT_EQ(e.cosAllowed, 1);
    EXPECT_EQ(e.changeOfState, 1);
    EXPECT_EQ(e.strobeUsesOutputBit, 0);
    EXPECT_EQ(e.pollingCycle, 0);
    EXPECT_EQ(e.heartbeatRate, 250);
    EXPECT_EQ(e.sendRate, 1000);
    EXPECT_EQ(e.responseAllowed, 1);
    EXPECT_EQ(e.responseTimeout, 16);
    EXPECT_EQ(e.inhibitTime, 1);
}

struct IoCase {
    const char* name;
    const char* ioInfo;
    int lengths[kIoConnectionCount];
    uint8_t strobe, poll, cos, changeOfState;
};

class IoInfoTable : public ::testing::TestWithParam<IoCase> {};

TEST_P(IoInfoTable, SetsLengthsAndFlags)
{
    const IoCase& c = GetParam();
    CEDSPraser p;
    p.SetText(MakeEdsText(std::string("[IO_Info]\n") + c.ioInfo +
                          "Input1 = 2, 0, 1, \"\", 0, \"\", \"\";\nInput2 = 5, 0, 1, \"\", 0, \"\", \"\";\n"
                          "Input3 = 8, 0, 1, \"\", 0, \"\", \"\";\nOutput1 = 3, 0, 1, \"\", 0, \"\", \"\";\n"
                          "Output2 = 6, 0, 1, \"\", 0, \"\", \"\";\n"));
    ASSERT_TRUE(p.Tokenize() && p.ParseIoInfo()) << p.GetError().message;
    tagSCANNODEINFO e = UsedEntry();
    SetScanEntryIoFromEds(p.ioInfo, &e);
    for (int k = 0; k < kIoConnectionCount; ++k)
        EXPECT_EQ(e.connections[k].length, c.lengths[k]) << k;
    EXPECT_EQ(e.strobeAllowed, c.strobe);
    EXPECT_EQ(e.pollAllowed, c.poll);
    EXPECT_EQ(e.cosAllowed, c.cos);
    EXPECT_EQ(e.changeOfState, c.changeOfState);
}

INSTANTIATE_TEST_SUITE_P(
    Eds, IoInfoTable,
    ::testing::Values(
        // Change of state and cyclic both given: the change-of-state sizes and its flag.
        IoCase{"BothChangeOfStateAndCyclic",
               "Default = 0x000F;\nStrobeInfo = 2, 2, 0;\nPollInfo = 1, 1, 1;\nCOSInfo = 4, 3, 2;\nCyclicInfo = 8, 1, 1;\n",
               {5, 2, 8, 0, 3, 6}, 1, 1, 1, 1},
        IoCase{"CyclicOnly", "Default = 0x0009;\nPollInfo = 1, 1, 1;\nCyclicInfo = 8, 2, 2;\n", {0, 2, 5, 0, 3, 6}, 0, 1, 1, 0},
        // Sizes come from the entries even where the default connections leave a type out.
        IoCase{"NoneByDefault", "Default = 0;\nPollInfo = 1, 1, 1;\n", {0, 2, 0, 0, 3, 0}, 0, 0, 0, 0},
        // Entries that are not there give 0.
        IoCase{"MissingEntries", "Default = 0x0001;\nPollInfo = 1, 7, 9;\n", {0, 0, 0, 0, 0, 0}, 0, 1, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(ScanEntryFromEds, NothingToBuildFrom)
{
    CConfigNode node;  // no library device
    LibraryFolder folder;
    CEDSLibManager lib(folder.root());
    tagSCANNODEINFO e = UsedEntry();
    EXPECT_EQ(node.BuildScanEntryFromEds(&e, lib), 0);

    // An empty file and a file that cannot be parsed: 0, and the entry is left as it was.
    for (const QByteArray& eds : {QByteArray(), QByteArray("[IO_Info]\nInput1 = 2, 0, 1, \"open;\n")}) {
        LibraryWithDevice l(eds);
        e = UsedEntry();
        EXPECT_EQ(l.node.BuildScanEntryFromEds(&e, l.lib), 0);
        EXPECT_EQ(e.connections[0].length, 99);
        EXPECT_EQ(e.heartbeatRate, 7);
    }
}

TEST(ScanEntryFromEds, UnreadableFileIsReportedToTheCaller)
{
    LibraryWithDevice l(QByteArray("[IO_Info]\n"));
    QFile::remove(l.folder.root() + "/System/EDS/device.eds");
    tagSCANNODEINFO e = UsedEntry();
    QString error;
    EXPECT_EQ(l.node.BuildScanEntryFromEds(&e, l.lib, &error), -1);
    EXPECT_FALSE(error.isEmpty());

    // A record whose file name would lead out of the EDS folder reads nothing.
    LibraryDevice outside;
    outside.edsFileName = "../Index/vendtype.ind";
    l.node.libraryDevice = &outside;
    EXPECT_EQ(l.node.BuildScanEntryFromEds(&e, l.lib, &error), -1);
    EXPECT_EQ(e.connections[0].length, 99);
}

}  // namespace
