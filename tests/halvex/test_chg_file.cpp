// The "*.chg" file byte for byte: new configurations, filled configurations, load-save identity,
// the earlier form without role block, and files that must be refused.
#include "chg_fixtures.h"
#include "document_fixtures.h"

#include "blocks/block_table_ops.h"
#include "halvex/config/chg_file.h"
#include "halvex/config/live_config.h"
#include "platform/core/archive.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each model starts from defaults and is stored with version 2000 and variant 0. The result must
// equal that model's golden new-configuration image. Both models share one expected size, so the
// model changes bytes but never the length of any part.
TEST(ChgFile, NewConfigurationOfEachModel)
{
    for (int32_t model : {1, 0}) {
        LiveConfiguration live;
        ProfinetBlockTable blocks;
        // ResetToDefaults fills the live configuration and the block table together.
        // CollectIntoRecords then turns them into the records that StoreChgFile writes; the
        // fieldbus and configuration records are dereferenced as they are passed.
        ResetToDefaults(live, blocks);
        const SaveRecords r = CollectIntoRecords(live, blocks);
        const QByteArray image =
            StoreChgFile(2000, model, live.config.role, live.config.adapter, 0, *r.fieldbus, *r.config);
        EXPECT_EQ(image, NewConfigurationFile(model)) << "model " << model;
        // The expected size is a sum of fixed part lengths. Any change to the layout of a section
        // shows up here before the byte comparison pinpoints it.
        EXPECT_EQ(image.size(), 4 + 4 + 18 + 4 + 14 + 87 + 10240 + 12 + 12 + 26 + 8);
    }
}

// The parameter is a factory, not an image, so each instance builds its fixture only when its test
// runs.
class RoundTrip : public ::testing::TestWithParam<std::function<QByteArray()>> {};

TEST_P(RoundTrip, LoadThenSaveIsIdentical)
{
    const QByteArray image = GetParam()();
    // One loaded document is saved three times. Saving must leave the loaded state as it was,
    // which the second comparison checks by saving twice more.
    const auto l = LoadAsDocument(image);
    EXPECT_EQ(SaveAsDocument(*l), image);
    // Saving twice gives the same file.
    EXPECT_EQ(SaveAsDocument(*l), SaveAsDocument(*l));
}

// The filled scanner file with a reserved scanner text and a mnemonic of 300 bytes, whose length
// takes the 16-bit form (FF, then 2C 01).
QByteArray ReservedAndLongTextsFile()
{
    QByteArray image = FilledScannerFile();
    // Each text is one length byte followed by its bytes. Replacing these six bytes with nine
    // turns the empty reserved text into the three-byte "rsv" and leaves the texts around it
    // untouched. Only the first match of the sequence is replaced.
    const QByteArray reserved("\x01" "0" "\x00" "\x02" "20", 6);  // node address "0", reserved "", then "20"
    image.replace(image.indexOf(reserved), reserved.size(), QByteArray("\x01" "0" "\x03" "rsv" "\x02" "20", 9));
    const QByteArray mnemonic("\x06" "Ventil");
    // The six-byte text becomes a three-byte length plus 300 bytes. 300 is 0x012C, written low
    // byte first after the FF marker. The replaced text is the mnemonic of command 3, as the next
    // test checks.
    image.replace(image.indexOf(mnemonic), mnemonic.size(), QByteArray("\xFF\x2C\x01", 3) + QByteArray(300, 'm'));
    return image;
}

// Five images go through load then save: both new configurations, the filled scanner, the adapter
// and the edited scanner built above.
INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip,
                         ::testing::Values([] { return NewConfigurationFile(1); }, [] { return NewConfigurationFile(0); },
                                           [] { return FilledScannerFile(); }, [] { return AdapterFile(); },
                                           [] { return ReservedAndLongTextsFile(); }));

TEST(ChgFile, ReservedAndLongTextsLandInTheirRecords)
{
    // The edited texts must reach exactly the fields they were written for, not a neighbouring
    // field.
    const auto l = LoadAsDocument(ReservedAndLongTextsFile());
    EXPECT_EQ(l->live.config.scanner.reserved, "rsv");
    EXPECT_EQ(l->live.config.scanner.inputTimeoutClear, "20");
    EXPECT_EQ(l->live.config.commands[3].mnemonic, QByteArray(300, 'm'));
    // The record built for saving carries the reserved text of the scanner settings.
    EXPECT_EQ(CollectIntoRecords(l->live, l->blocks).config->scanner.reserved, "rsv");
}

TEST(ChgFile, FilledScannerFieldsLandInTheirRecords)
{
    const auto l = LoadAsDocument(FilledScannerFile());
    const CONFIG& c = l->live.config;
    EXPECT_EQ(l->model, 0);
    EXPECT_EQ(c.scanner.baudRate, "500K");
    EXPECT_EQ(c.scanner.nodeAddress, "0");
    EXPECT_EQ(c.scanner.clearHold, "Hold");
    // These are assertions because the checks below read nodes[1] and commands[3], which need the
    // counts to be right.
    ASSERT_EQ(c.nodeCount, 2);
    ASSERT_EQ(c.commandCount, 4);
    EXPECT_EQ(c.nodes[1].address, "12");
    EXPECT_EQ(c.nodes[1].name, "Node-12");
    EXPECT_EQ(c.commands[0].mnemonic, QByteArray("Temp \xB0" "C"));
    EXPECT_EQ(c.commands[2].type, "15");
    EXPECT_EQ(c.commands[2].mappingAddress, "8");
    EXPECT_EQ(c.commands[2].reserved1, "r1");
    EXPECT_EQ(c.commands[2].reserved3, "r3");
    EXPECT_EQ(c.commands[3].byteSwap, "Four-byte swap");
    // Node indexes are integers and 1-based: 2 names the second node, Node-12.
    EXPECT_EQ(c.commands[3].nodeIndex, 2);
    EXPECT_EQ(l->live.fieldbus.inputBytes, "24");
    EXPECT_EQ(l->live.fieldbus.dns2, "8.8.4.4");
    const ProfinetBlockTable& b = l->blocks;
    EXPECT_EQ(b.nSlotCount, 5);
    EXPECT_EQ(b.bHasBlocks, 1);
    EXPECT_EQ(b.nInputBlockCount, 3);
    // The block bases and sizes come from the block-table section, which sits between the fieldbus
    // and configuration objects.
    EXPECT_EQ(b.InputBlockBase[2], 268);
    EXPECT_EQ(b.InputBlockBytes[2], 12);
    EXPECT_EQ(b.OutputBlockBase[1], 260);
    EXPECT_EQ(b.SlotModuleType[2], kSlotInputOutput);
}

TEST(ChgFile, AdapterSettingsFollowTheRoleAddressFirst)
{
    const auto l = LoadAsDocument(AdapterFile());
    const AdapterSettings& a = l->live.config.adapter;
    EXPECT_EQ(l->live.config.role, "DeviceNet Adapter");
    EXPECT_EQ(a.address, "7");
    EXPECT_EQ(a.baudRate, "500K");
    EXPECT_EQ(a.inputBytes, "16");
    EXPECT_EQ(a.outputBytes, "32");
    EXPECT_EQ(a.clearHold, "Hold");
    EXPECT_EQ(a.byteSwap, "Two-byte swap");
    // An adapter file carries no blocks in use.
    EXPECT_EQ(l->blocks.bHasBlocks, 0);
}

TEST(ChgFile, EarlierFormLoadsAsScannerAndKeepsItsVersion)
{
    // The earlier form has no role block. Loading it gives the scanner role, fills the adapter
    // settings with defaults and keeps version 1999.
    const auto l = LoadAsDocument(OldScannerFile());
    EXPECT_EQ(l->version, 1999);
    EXPECT_EQ(l->live.config.role, "DeviceNet Scanner");
    EXPECT_EQ(l->live.config.adapter.baudRate, "125K");  // adapter defaults
    EXPECT_EQ(l->live.config.adapter.inputBytes, "8");
    EXPECT_EQ(l->live.fieldbus.ipMode, "Manually Assign");  // the earlier text is renamed
    // Saving a scanner keeps version 1999, so the output is again the earlier form rather than
    // being upgraded.
    const QByteArray again = SaveAsDocument(*l);
    // Version 1999, model, then straight to the variant word: no role block.
    EXPECT_EQ(again.left(12), QByteArray("\xCF\x07\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12));
    EXPECT_EQ(again.mid(12, 2), QByteArray("\xFF\xFF", 2));
    // Reloading the saved earlier form checks that the node list survives a save without a role
    // block.
    const auto reloaded = LoadAsDocument(again);
    EXPECT_EQ(reloaded->live.config.nodes[0].name, "Node-9");
}

TEST(ChgFile, EarlierFormInAdapterRoleIsWrittenInTheCurrentForm)
{
    // An adapter configuration needs the role block; writing version 1999 would lose the role.
    EXPECT_EQ(FileVersionToWrite(1999, kRoleAdapter), 2000);
    EXPECT_EQ(FileVersionToWrite(1999, kRoleScanner), 1999);
    EXPECT_EQ(FileVersionToWrite(2000, kRoleScanner), 2000);
    auto l = LoadAsDocument(OldScannerFile());
    // Switching the role of a document loaded in the earlier form must make the save come out in
    // the current form, with the role and version 2000 on reload.
    l->live.config.role = kRoleAdapter;
    const auto back = LoadAsDocument(SaveAsDocument(*l));
    EXPECT_EQ(back->live.config.role, "DeviceNet Adapter");
    EXPECT_EQ(back->version, 2000);
}

TEST(ChgFile, StaticConfigurationOnlyExactTextIsRenamed)
{
    // Both texts must load unchanged. The lowercase "static configuration" is not the exact text
    // that gets renamed, and "DHCP" is never renamed.
    for (const char* mode : {"static configuration", "DHCP"}) {
        QByteArray image = AdapterFile();
        const QByteArray from = QByteArray("\x04" "DHCP");
        // The length byte comes from strlen: 20 for "static configuration" and 4 for "DHCP". The
        // "DHCP" case therefore rewrites the text with itself.
        const QByteArray to = char(strlen(mode)) + QByteArray(mode);
        image.replace(image.indexOf(from), from.size(), to);
        EXPECT_EQ(LoadAsDocument(image)->live.fieldbus.ipMode, mode);
    }
}

// A scanner image whose every count and name can be set to lie.
struct Lies {
    // The name becomes the test name through the name generator of the table below.
    const char* name;
    // The default header is version 2000, model 0, the scanner role, then a 32-bit zero.
    std::function<void(Golden&)> header = [](Golden& g) { g.i32(2000).i32(0).str("DeviceNet Scanner").i32(0); };
    const char* fieldbusClass = "FIELDBUS";
    const char* configClass = "CONFIG";
    // kind2 is the last column of the third block-table row. With slotRows at 3 that row is in
    // use, so its kind is judged.
    int32_t slotRows = 3, inCount = 1, outCount = 2, kind2 = 1;
    int32_t nodes = 1, commands = 1, nodeIndex = 1;
    // Any value of 0 or more cuts the image to that many bytes before `more` is appended.
    int truncateAt = -1;  // bytes kept, -1 for all
    QByteArray more;      // bytes after the configuration
};

QByteArray lyingImage(const Lies& l)
{
    // Golden writes the image field by field. With every default, the counts match the data
    // written, so Lies{} loads, as TheUndamagedLyingImageLoads shows.
    Golden g;
    l.header(g);
    g.object(l.fieldbusClass).strs({"DeviceNet", "0", "4", "12", "Manually Assign", "1.2.3.4", "255.0.0.0", "1.0.0.1",
                                     "0.0.0.0", "0.0.0.0"});
    // Three rows are always written, while the slot and block counts go separately, so the counts
    // can disagree with the rows.
    blockTable(g, {{256, 256, 4, 4, 0}, {0, 260, 0, 8, 3}, {0, 0, 0, 0, l.kind2}}, l.slotRows, l.inCount, l.outCount);
    // The node and command counts follow the eight scanner texts. Exactly one node and one command
    // are written whatever the counts claim.
    g.object(l.configClass).strs({"250K", "250", "63", "", "20", "5", "Clear", "3"}).i32(l.nodes).i32(l.commands);
    g.strs({"1", "Node-1"});
    // The command is nine texts followed by its 32-bit node index.
    g.strs({"1", "3", "0", "4", "No swap", "", "", "", ""}).i32(l.nodeIndex);
    QByteArray b = g.bytes();
    // Truncation comes before appending, so `more` follows even a cut image.
    if (l.truncateAt >= 0)
        b.truncate(l.truncateAt);
    return b + l.more;
}

class DamagedFile : public ::testing::TestWithParam<Lies> {};

TEST_P(DamagedFile, IsRefused)
{
    // Every variant must end in plat::ArchiveError; any other exception, or a successful load,
    // fails the test.
    EXPECT_THROW(LoadChgFile(lyingImage(GetParam())), plat::ArchiveError);
}

Lies lie(const char* name, std::function<void(Lies&)> f)
{
    // Each variant starts from the undamaged defaults, so it changes exactly one thing.
    Lies l;
    l.name = name;
    f(l);
    return l;
}

// The cut points move from inside the version through the role and the block table to just before
// the commands. RoleCut's length byte claims 0x20, that is 32 bytes, but only the 9 of "DeviceNet"
// follow before the stream goes on. Class names, counts, slot kinds and trailing bytes are damaged
// one at a time.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFile,
    ::testing::Values(lie("Empty", [](Lies& l) { l.truncateAt = 0; }),
                      lie("InsideVersion", [](Lies& l) { l.truncateAt = 3; }),
                      lie("InsideRole", [](Lies& l) { l.truncateAt = 12; }),
                      lie("InsideFieldbusName", [](Lies& l) { l.truncateAt = 34; }),
                      lie("InsideBlockTable", [](Lies& l) { l.truncateAt = 5000; }),
                      lie("BeforeCommands", [](Lies& l) { l.truncateAt = 10430; }),
                      lie("LastByteMissing", [](Lies& l) { l.truncateAt = int(lyingImage(Lies{}).size()) - 1; }),
                      lie("OtherFirstClass", [](Lies& l) { l.fieldbusClass = "FIELDBUX"; }),
                      lie("ConfigFirst", [](Lies& l) { l.fieldbusClass = "CONFIG"; }),
                      lie("OtherSecondClass", [](Lies& l) { l.configClass = "FIELDBUS"; }),
                      lie("NodeCountAboveList", [](Lies& l) { l.nodes = 129; }),
                      lie("NegativeNodeCount", [](Lies& l) { l.nodes = -1; }),
                      lie("CommandCountAboveList", [](Lies& l) { l.commands = 257; }),
                      lie("NegativeCommandCount", [](Lies& l) { l.commands = -5; }),
                      lie("SlotCountAboveTable", [](Lies& l) { l.slotRows = 513; }),
                      lie("NegativeSlotCount", [](Lies& l) { l.slotRows = -1; }),
                      lie("InputBlocksAboveTable", [](Lies& l) { l.inCount = 600; }),
                      lie("NegativeOutputBlocks", [](Lies& l) { l.outCount = -2; }),
                      lie("UnknownSlotKind", [](Lies& l) { l.kind2 = 4; }),
                      lie("ZeroSlotKindInUse", [](Lies& l) { l.kind2 = 0; }),
                      lie("RoleCut", [](Lies& l) { l.header = [](Golden& g) { g.i32(2000).i32(0).raw("\x20" "DeviceNet"); }; }),
                      lie("AdapterBlockCut", [](Lies& l) {
                          // An adapter header written with only two of its settings texts before
                          // the fieldbus object begins.
                          l.header = [](Golden& g) { g.i32(2000).i32(1).str("DeviceNet Adapter").strs({"1", "125K"}); };
                      }),
                      lie("ByteAfterTheConfiguration", [](Lies& l) { l.more = QByteArray(1, '\0'); }),
                      lie("ConfigurationTwice", [](Lies& l) { l.more = lyingImage(Lies{}); })),
    [](const ::testing::TestParamInfo<Lies>& i) { return std::string(i.param.name); });

// The refusal's reason must count the trailing bytes exactly: "abc" gives 3.
TEST(ChgFile, BytesAfterTheConfigurationAreCountedInTheReason)
{
    Lies l;
    l.more = "abc";
    try {
        LoadChgFile(lyingImage(l));
        FAIL() << "loaded";
    } catch (const plat::ArchiveError& e) {
        EXPECT_STREQ(e.what(), "there are 3 bytes after the end of the configuration");
    }
}

TEST(ChgFile, TheUndamagedLyingImageLoads)
{
    // The table above changes one thing at a time of this image.
    const auto c = LoadChgFile(lyingImage(Lies{}));
    EXPECT_EQ(c->config.commands[0].byteCount, "4");
    // The slot count is read into the fieldbus part of the loaded content, here 3 from the default
    // slotRows.
    EXPECT_EQ(c->fieldbus.nSlotCount, 3);
}

TEST(ChgFile, UnusedSlotRowsAreNotJudged)
{
    // Only the rows in use must carry a known kind.
    Lies l;
    // With two rows in use, the third row and its unknown kind 9 fall outside the judged rows. The
    // output block count drops to 1 along with them.
    l.slotRows = 2;
    l.outCount = 1;
    l.kind2 = 9;
    EXPECT_NO_THROW(LoadChgFile(lyingImage(l)));
}

// A command whose node index names no node of the file: the file loads, the command stays in the
// records with its index, and saving writes the file back byte for byte.
TEST(ChgFile, CommandsThatNameNoNodeAreKept)
{
    // Each row gives a node count and the index of the single command: 0, past the last node,
    // negative, or any index when there are no nodes.
    const struct {
        const char* name;
        int32_t nodes, nodeIndex;
    } rows[] = {{"index 0", 1, 0}, {"index past the nodes", 1, 2}, {"negative index", 1, -7}, {"no nodes at all", 0, 1}};
    for (const auto& row : rows) {
        Lies l;
        l.nodes = row.nodes;
        l.nodeIndex = row.nodeIndex;
        QByteArray image = lyingImage(l);
        // The image always holds one node. For a count of 0 its bytes must go too, or they would
        // be read as the start of the command.
        if (row.nodes == 0) {
            // The image's one node goes with its count.
            const QByteArray node = QByteArray("\x01" "1" "\x06" "Node-1");
            image.remove(image.indexOf(node), node.size());
        }
        std::unique_ptr<DocumentConfig> d;
        // An assertion, because every line below dereferences d.
        ASSERT_NO_THROW(d = LoadAsDocument(image)) << row.name;
        const CONFIG& c = d->live.config;
        EXPECT_EQ(c.nodeCount, row.nodes) << row.name;
        ASSERT_EQ(c.commandCount, 1) << row.name;
        EXPECT_EQ(c.commands[0].nodeIndex, row.nodeIndex) << row.name;
        EXPECT_EQ(c.commands[0].byteCount, "4") << row.name;
        // CountCommandsWithoutNode counts commands whose index names no node of the file; each row
        // has exactly one such command.
        EXPECT_EQ(CountCommandsWithoutNode(c), 1) << row.name;
        // The out-of-range index is written back unchanged, so the saved bytes equal the edited
        // image.
        EXPECT_EQ(SaveAsDocument(*d), image) << row.name;
    }
    // The default image, with index 1 and one node, has no such command.
    EXPECT_EQ(CountCommandsWithoutNode(LoadAsDocument(lyingImage(Lies{}))->live.config), 0);
}

// A slot count of 0 is the empty table: it loads as one (header) row, and blocks can be added
// to it again.
TEST(ChgFile, SlotCountZeroIsTheEmptyTable)
{
    Lies l;
    l.slotRows = 0;
    const auto d = LoadAsDocument(lyingImage(l));
    ProfinetBlockTable blocks = d->blocks;
    // The loaded count is 1, not 0, and no blocks are in use.
    EXPECT_EQ(blocks.nSlotCount, 1);
    EXPECT_EQ(blocks.bHasBlocks, 0);
    QByteArray in = "0", out = "0";
    // AddBlock on the emptied table puts the new block in row 1, after the header row, and raises
    // the count to 2.
    const auto added = AddBlock(blocks, kSlotInput, 8, in, out);
    EXPECT_EQ(added.result, ProfinetBlockTable::AddResult::Added);
    EXPECT_EQ(added.row, 1);
    EXPECT_EQ(blocks.nSlotCount, 2);
}

// The fuzz target starts from the golden files: its seeds are these files byte for byte.
TEST(ChgFile, TheFuzzSeedsAreTheGoldenFiles)
{
    const struct {
        const char* name;
        QByteArray image;
    } seeds[] = {{"new_100_series.chg", NewConfigurationFile(1)}, {"new_200_series.chg", NewConfigurationFile(0)},
                 {"filled_scanner.chg", FilledScannerFile()},    {"adapter.chg", AdapterFile()},
                 {"earlier_form.chg", OldScannerFile()}};
    for (const auto& seed : seeds) {
        // CHG_SEED_DIR is a string literal fixed at build time, joined to each file name.
        QFile f(QStringLiteral(CHG_SEED_DIR "/") + QLatin1String(seed.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << seed.name;
        // The seed files must match the fixtures byte for byte, so a change to a fixture also
        // needs its seed file rewritten.
        EXPECT_EQ(f.readAll(), seed.image) << seed.name;
    }
}

}  // namespace
