// The readers of [File], [Device] and [IO_Info], and the entry loop all readers share.
#include "eds_test_support.h"

#include <gtest/gtest.h>

namespace {

// Picks the reader that Read calls. kAll runs every reader at once through ParseAll; the [Params]
// error row uses it because this enum has no [Params] reader.
enum Reader { kFile, kDevice, kIoInfo, kAll };

// Returns the chosen parser method's result unchanged. Any value other than the three named
// readers, kAll included, goes to ParseAll.
bool Read(CEDSPraser& p, Reader r)
{
    switch (r) {
    case kFile: return p.ParseFile();
    case kDevice: return p.ParseDevice();
    case kIoInfo: return p.ParseIoInfo();
    default: return p.ParseAll();
    }
}

// Tokenizes the text and runs one reader.
bool Parse(CEDSPraser& p, const std::string& text, Reader r)
{
    SetEdsText(p, text);
    // The && runs the reader only after Tokenize succeeds. A text the lexer refuses returns false
    // with no reader run, so a false result here does not say which step failed.
    return p.Tokenize() && Read(p, r);
}

// One row of the error table. The text goes through the lexer and one reader, and error is
// compared whole with ErrorText, so the line number and wording must match character for
// character.
struct ErrorCase {
    const char* name;
    Reader reader;
    std::string text;
    std::string error;  // "line N: message"
};

class ReaderErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReaderErrors, FailWithMessageAndLine)
{
    const ErrorCase& c = GetParam();
    CEDSPraser p;
    SetEdsText(p, c.text);
    // Tokenize is asserted to succeed so that each expected failure comes from the reader and not
    // from the lexer.
    ASSERT_TRUE(p.Tokenize());
    EXPECT_FALSE(Read(p, c.reader));
    EXPECT_EQ(ErrorText(p), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Eds, ReaderErrors,
    ::testing::Values(
        ErrorCase{"VendNameNotString", kDevice, "[Device]\nVendCode = 1;\nVendName = 123;\n",
                  "line 3: The value of the string type should be assigned after the VendName keyword."},
        ErrorCase{"ProdTypeStrNotString", kDevice, "[Device]\nProdTypeStr = Generic;\n",
                  "line 2: The value of the string type should be assigned after the ProTypeStr keyword."},
        ErrorCase{"ProdNameNotString", kDevice, "[Device]\nProdName = Valve;\n",
                  "line 2: The value of the string type should be assigned after the ProName keyword."},
        ErrorCase{"CatalogNotString", kDevice, "[Device]\nCatalog = 123-A;\n",
                  "line 2: The value of the string type should be assigned after the Catalog keyword."},
        ErrorCase{"DescTextNotString", kFile, "[File]\nDescText = Valve;\n",
                  "line 2: The value of the string type should be assigned after the DescText keyword."},
        ErrorCase{"NoAssignment", kFile, "[File]\nRevision;\n",
                  "line 2: revisionNo corresponding assignment after the keyword"},
        ErrorCase{"NoValue", kDevice, "[Device]\n\nVendCode =", "line 3: vendcodeNo corresponding assignment after the keyword"},
        ErrorCase{"NoSemicolon", kFile, "[File]\nRevision = 1.0\nModDate = 1-1-2000;\n",
                  "line 3: Each entry should end with \";\""},
        // An entry no reader takes is skipped to its ';'; when none comes the entry is incomplete.
        ErrorCase{"UnknownEntryNeverEnds", kFile, "[File]\nHomeURL = \"http://x\"\n",
                  "line 2: In the [File] blockhttp://xNot a complete entry"},
        ErrorCase{"PollInfoOneValue", kIoInfo, "[IO_Info]\nPollInfo = 0x0001;\n",
                  "line 2: pollinfodid not constitute a complete catalog"},
        ErrorCase{"InputWithoutHelp", kIoInfo,
                  "[IO_Info]\nInput1 = 2, 0, 0x0001, \"In\", 6, \"20 04 24 64 30 03\";\n",
                  "line 2: input1did not constitute a complete catalog"},
        ErrorCase{"OutputNoSemicolon", kIoInfo,
                  "[IO_Info]\nOutput1 = 2, 0, 0x0001, \"Out\", 0, \"\", \"\"\nDefault = 1;\n",
                  "line 3: Each entry should end with \";\""},
        // A text without a word in a [Device] section names no device: the readers' defaults would
        // make one up. A section that is there is said apart from one that is not, at its header.
        ErrorCase{"NoDeviceSection", kDevice, "[File]\nRevision = 1.0;\nVendCode = 417;\n",
                  "line 0: There is no [Device] section, so the file names no device."},
        ErrorCase{"EmptyDeviceSection", kDevice, "[File]\nRevision = 1.0;\n\n[Device]\n$ to come\n[IO_Info]\nDefault = 1;\n",
                  "line 4: The [Device] section holds nothing, so the file names no device."},
        // What a message quotes of a line of any length is its first 40 characters: a word, an entry
        // name or a string.
        ErrorCase{"AWordOfAMegabyteNeverEnds", kDevice, "[Device]\n" + std::string(1 << 20, 'x'),
                  "line 2: In the [Device] block" + std::string(40, 'x') + "...Not a complete entry"},
        ErrorCase{"ALongEntryNameWithoutValue", kIoInfo, "[IO_Info]\nInput" + std::string(100000, 'Y') + ";\n",
                  "line 2: input" + std::string(35, 'y') + "...No corresponding assignment after the keyword"},
        ErrorCase{"ALongStringEndsNoParam", kAll,
                  "[Params]\nParam1 = 0,,,0,0xC6,1,\"" + std::string(100000, 'z') + "\"\n",
                  "line 2: In the [Params] block" + std::string(40, 'z') + "...Not a complete entry"},
        // Forty characters are quoted whole.
        ErrorCase{"AWordOfFortyNeverEnds", kDevice, "[Device]\n" + std::string(40, 'x'),
                  "line 2: In the [Device] block" + std::string(40, 'x') + "Not a complete entry"}),
    [](const auto& info) { return info.param.name; });

TEST(EdsFileReader, DatesTimesAndRevision)
{
    CEDSPraser p;
    // Two-digit years gain 1900, so 12-31-99 gives 1999. HomeURL is not among the fields checked
    // below, yet the section still passes because the entry ends with its ';'.
    ASSERT_TRUE(Parse(p,
                      "[File]\n"
                      "  DescText = \"Photoelectric sensor\";\n"
                      "  CreateDate = 12-31-99;\n"
                      "  CreateTime = 12:30:05;\n"
                      "  ModDate = 04-05-2003;\n"
                      "  ModTime = 10:xx;\n"
                      "  Revision = 1.2;\n"
                      "  HomeURL = \"http://example.invalid/eds\";\n",
                      kFile))
        << ErrorText(p);
    // fileInfo holds what ParseFile just read. The reference is used only before p is parsed
    // again.
    const EdsFileInfo& f = p.fileInfo;
    EXPECT_EQ(f.description, "Photoelectric sensor");
    EXPECT_EQ(f.creationDate.year, 1999);
    EXPECT_EQ(f.creationDate.month, 12);
    EXPECT_EQ(f.creationDate.day, 31);
    EXPECT_EQ(f.creationTime.hour, 12);
    EXPECT_EQ(f.creationTime.minute, 30);
    EXPECT_EQ(f.creationTime.second, 5);
    EXPECT_EQ(f.modificationDate.year, 2003);
    EXPECT_EQ(f.modificationDate.month, 4);
    EXPECT_EQ(f.modificationTime.hour, 10);
    EXPECT_EQ(f.modificationTime.minute, 0);  // reading stopped at "xx"
    EXPECT_EQ(f.majorRevision, 1);
    EXPECT_EQ(f.minorRevision, 2);

    // The same parser takes a second text. The year 05 becomes 1905, not 2005, so the 1900 rule
    // holds whatever the two digits are.
    ASSERT_TRUE(Parse(p, "[File]\nCreateDate = 05-20-05;\n", kFile));
    EXPECT_EQ(p.fileInfo.creationDate.year, 1905);
}

TEST(EdsDeviceReader, IdentityAndNames)
{
    CEDSPraser p;
    // VendCode is given in hex (0x2A1) and read as such. ProdName runs to 45 characters, so the
    // check on productName below pins how much of it is kept.
    ASSERT_TRUE(Parse(p,
                      "[Device]\n"
                      "VendCode = 0x2A1;\n"
                      "VendName = \"Feldmann Sensorik GmbH\";\n"
                      "ProdType = 6;\n"
                      "ProdTypeStr = \"Photoelectric Sensor\";\n"
                      "ProdCode = 1052;\n"
                      "MinRev = 3;\n"
                      "ProdName = \"A product name of forty-five characters long.\";\n"
                      "Catalog = \"FS-42-DN\";\n",
                      kDevice))
        << ErrorText(p);
    // identity gathers the numeric codes, revisions and the two fixed-size name fields. The vendor
    // and product-type texts are kept apart in deviceInfo as strings.
    const NodeIdentity& id = p.deviceInfo.identity;
    EXPECT_EQ(id.vendorId, 0x2A1);
    EXPECT_EQ(id.deviceType, 6);
    EXPECT_EQ(id.productCode, 1052);
    EXPECT_EQ(id.majorRevision, 1);  // no MajRev: stays 1
    EXPECT_EQ(id.minorRevision, 3);
    EXPECT_STREQ(id.productName, "A product name of forty-five characters");  // its first 39
    EXPECT_STREQ(id.catalogName, "FS-42-DN");
    EXPECT_EQ(p.deviceInfo.vendorName, "Feldmann Sensorik GmbH");
    EXPECT_EQ(p.deviceInfo.productTypeText, "Photoelectric Sensor");
}

TEST(EdsDeviceReader, ReadsOncePerTextAndAgainAfterAFailure)
{
    CEDSPraser p;
    // The first ParseDevice succeeds. Setting vendorId afterwards shows whether a later call reads
    // the text again.
    SetEdsText(p, "[Device]\nVendCode = 7;\n");
    ASSERT_TRUE(p.Tokenize());
    ASSERT_TRUE(p.ParseDevice());
    p.deviceInfo.identity.vendorId = 99;
    EXPECT_TRUE(p.ParseDevice());  // read already: the record is left alone
    EXPECT_EQ(p.deviceInfo.identity.vendorId, 99);

    // A new text, tokenized, lets ParseDevice read again: this call fails on VendName = 1, which
    // it could not do if the earlier success still held.
    SetEdsText(p, "[Device]\nVendName = 1;\n");
    ASSERT_TRUE(p.Tokenize());
    EXPECT_FALSE(p.ParseDevice());
    EXPECT_FALSE(p.ParseDevice());  // a failure leaves the flag clear: it reads again
}

// Default 0x0005 sets bits 0x0001 and 0x0004, and '$' starts a comment that runs to the end of the
// line. PollInfo "0x0001, 1, 2" gives Poll's bits, then names Input1 and Output2; COSInfo's "3, 2"
// names Input3 and Output2. Vendor_Note is not read and does not stop the section.
const char* const kIoInfoText =
    "[IO_Info]\n"
    "    Default = 0x0005;                 $ poll and change of state\n"
    "    PollInfo = 0x0001, 1, 2;\n"
    "    COSInfo = 0x0004, 3, 2;\n"
    "    Input1 = 4, 0, 0x0001, \"Status and analog value\", 6, \"20 04 24 64 30 03\", \"Poll response\";\n"
    "    Input3 = 1, 6, 0x0004, \"Switching outputs\", 6, \"20 04 24 65 30 03\", \"\";\n"
    "    Output2 = 2, 0, 0x0005, \"Teach commands\", 6, \"20 04 24 70 30 03\", \"\";\n"
    "    Vendor_Note = \"not read\", 1;\n";

TEST(EdsIoInfoReader, ConnectionsResolveToTheirEntries)
{
    CEDSPraser p;
    ASSERT_TRUE(Parse(p, kIoInfoText, kIoInfo))
        << ErrorText(p);
    const EdsIoInfo& io = p.ioInfo;
    EXPECT_EQ(io.defaultConnections, 0x0005);
    ASSERT_EQ(io.inputs.size(), 2u);
    ASSERT_EQ(io.outputs.size(), 1u);
    // connections is indexed by kEdsPoll and the like. Each link points at an entry's own object,
    // compared through get(), not at a vector slot.
    const EdsConnectionInfo& poll = io.connections[kEdsPoll];
    EXPECT_EQ(poll.present, 1);
    EXPECT_EQ(poll.connectionBits, 0x0001);
    EXPECT_EQ(poll.inputEntry, io.inputs[0].get());
    EXPECT_EQ(poll.outputEntry, io.outputs[0].get());
    const EdsConnectionInfo& cos = io.connections[kEdsChangeOfState];
    // Input3 is the second input read, so it sits at inputs[1]: entries are kept in the order they
    // appear, not by their number.
    EXPECT_EQ(cos.inputEntry, io.inputs[1].get());
    EXPECT_EQ(cos.outputEntry, io.outputs[0].get());
    EXPECT_EQ(io.connections[kEdsStrobe].present, 0);
    EXPECT_EQ(io.connections[kEdsStrobe].inputEntry, nullptr);

    // Input1's fields in order: size 4, a 0 that is not checked here, bits 0x0001, the name, path
    // size 6, the path, then help. number comes from the digit in "Input1", and the hex text "20
    // 04 24 64 30 03" becomes six bytes.
    const EdsIoEntry& in1 = *io.inputs[0];
    EXPECT_EQ(in1.number, 1);
    EXPECT_EQ(in1.size, 4);
    EXPECT_EQ(in1.connectionBits, 0x0001);
    EXPECT_EQ(in1.name, "Status and analog value");
    EXPECT_EQ(in1.path, (std::vector<uint8_t>{0x20, 0x04, 0x24, 0x64, 0x30, 0x03}));
    EXPECT_EQ(in1.help, "Poll response");
    // Input3's second field, 6, becomes significantBits.
    EXPECT_EQ(io.inputs[1]->significantBits, 6);
}

TEST(EdsIoInfoReader, MissingEntryLeavesNoneAndEmptySectionReadsEmpty)
{
    CEDSPraser p;
    // PollInfo names Input1, which this text never defines, while Output2 is defined. Only the
    // output side of Poll resolves.
    ASSERT_TRUE(Parse(p,
                      "[IO_Info]\nPollInfo = 0x0001, 1, 2;\n"
                      "Output2 = 2, 0, 0x0001, \"Out\", 0, \"\", \"\";\n",
                      kIoInfo));
    EXPECT_EQ(p.ioInfo.connections[kEdsPoll].inputEntry, nullptr);
    EXPECT_NE(p.ioInfo.connections[kEdsPoll].outputEntry, nullptr);

    // A text with no [IO_Info] section still reads successfully. It leaves defaultConnections at
    // 0, no inputs, and Poll's defaultInput at 1.
    ASSERT_TRUE(Parse(p, "[File]\nRevision = 1.0;\n", kIoInfo));
    EXPECT_EQ(p.ioInfo.defaultConnections, 0);
    EXPECT_TRUE(p.ioInfo.inputs.empty());
    EXPECT_EQ(p.ioInfo.connections[kEdsPoll].defaultInput, 1);
}

TEST(EdsIoInfoReader, PartlyReadEntryStaysAfterAFailure)
{
    CEDSPraser p;
    // The help string is missing, so reading fails, yet Input1 has already been added with its
    // name. A false return does not leave ioInfo as it was.
    EXPECT_FALSE(Parse(p, "[IO_Info]\nInput1 = 2, 0, 0x0001, \"In\", 6, \"20 04 24 64 30 03\";\n", kIoInfo));
    ASSERT_EQ(p.ioInfo.inputs.size(), 1u);
    EXPECT_EQ(p.ioInfo.inputs[0]->name, "In");
}

// A path size from the file is bounded by what its text can hold (never below 255 bytes), so a
// file cannot make the parser allocate what it does not hold.
TEST(EdsIoInfoReader, PathSizeIsBounded)
{
    CEDSPraser p;
    // A path size of 2000000000 is held to 255 bytes. The two bytes given fill the end of the
    // path: path[253] is 0x20, path[254] is 0x04, and path[0] through path[252] stay 0.
    ASSERT_TRUE(Parse(p, "[IO_Info]\nInput1 = 2, 0, 1, \"In\", 2000000000, \"20 04\", \"\";\n", kIoInfo));
    const EdsIoEntry& e = *p.ioInfo.inputs[0];
    EXPECT_EQ(e.pathSize, 255);
    ASSERT_EQ(e.path.size(), 255u);
    EXPECT_EQ(e.path[253], 0x20);
    EXPECT_EQ(e.path[254], 0x04);
    EXPECT_EQ(e.path[0], 0);

    // A negative path size gives an empty path, not an error.
    ASSERT_TRUE(Parse(p, "[IO_Info]\nInput1 = 2, 0, 1, \"In\", -4, \"20 04\", \"\";\n", kIoInfo));
    EXPECT_TRUE(p.ioInfo.inputs[0]->path.empty());
}

}  // namespace
