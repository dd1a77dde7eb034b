// Whole EDS files in the styles device makers write them, through the eds_check tool (the check a
// file passes before its device is registered) and through the parser's records.
#include "eds_test_support.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/eds_value.h"
#include "support/files.h"

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kFixtures = QStringLiteral(EDS_FIXTURES);

struct CheckResult {
    int exitCode = -1;
    std::string output;
};

CheckResult RunEdsCheck(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral(EDS_CHECK), {path});
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput().trimmed().toStdString()};
}

struct FixtureCase {
    const char* file;
    const char* json;
};

class Fixtures : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(Fixtures, PassTheRegistrationCheck)
{
    const CheckResult r = RunEdsCheck(kFixtures + "/" + GetParam().file);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Eds, Fixtures,
    ::testing::Values(
        // DeviceNet sensor: CR LF, Windows-1252 texts, [EnumPar], trailing empty fields.
        FixtureCase{"photo_sensor_crlf_1252.eds",
                    R"({"outcome": "pass", "vendor_id": 673, "device_type": 6, "product_code": 1052, )"
                    R"("major_revision": 2, "minor_revision": 3, "product_name": "FS-42 Lichttaster DeviceNet", )"
                    R"("params": 8, "enums": 9, "groups": 3})"},
        // EtherNet/IP adapter: LF, inline Enum entries, [Assembly] and [Connection Manager].
        FixtureCase{"enip_adapter_lf.eds",
                    R"({"outcome": "pass", "vendor_id": 1187, "device_type": 12, "product_code": 200, )"
                    R"("major_revision": 3, "minor_revision": 11, "product_name": "BX-200 EtherNet/IP Adapter", )"
                    R"("params": 8, "enums": 7, "groups": 0})"},
        // DeviceNet AC drive of 115 KB: LF, 100 parameters, 40 enumerated, long help texts.
        FixtureCase{"ac_drive_lf_110k.eds",
                    R"({"outcome": "pass", "vendor_id": 2620, "device_type": 2, "product_code": 550, )"
                    R"("major_revision": 4, "minor_revision": 2, "product_name": "VF-550 AC Drive 480V 11kW", )"
                    R"("params": 100, "enums": 160, "groups": 6})"},
        // DeviceNet I/O block: CR LF, tabs, all four connection types.
        FixtureCase{"io_block_crlf_tabs.eds",
                    R"({"outcome": "pass", "vendor_id": 417, "device_type": 7, "product_code": 16, )"
                    R"("major_revision": 1, "minor_revision": 5, "product_name": "KDN-16 E/A-Modul 8DE/8DA", )"
                    R"("params": 2, "enums": 2, "groups": 0})"}),
    [](const auto& info) { return std::to_string(info.index); });

QByteArray Fixture(const char* name)
{
    return readFile(kFixtures + "/" + name);
}

// Writes bytes to a file in a temporary folder and runs eds_check on it.
CheckResult CheckBytes(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.eds"));
    if (!writeFile(path, bytes))
        return {};
    return RunEdsCheck(path);
}

TEST(EdsCheck, ErrorsGiveMessageAndLineOfTheWholeFile)
{
    // The sensor's file (CR LF) with the ';' after ProdCode dropped: the value runs on into the
    // next entry's name, and the '=' after it stands where the ';' should.
    QByteArray broken = Fixture("photo_sensor_crlf_1252.eds");
    broken.remove(broken.indexOf("ProdCode = 1052;") + 15, 1);
    CheckResult r = CheckBytes(broken);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, R"({"outcome": "error", "message": "Each entry should end with \";\"", "line": )" +
                            std::to_string(broken.left(broken.indexOf("MajRev")).count('\n') + 1) + "}");

    // Its last string left open: the error stands at the end of the text.
    broken = Fixture("photo_sensor_crlf_1252.eds");
    broken.replace("\"Statistik\"", "\"Statistik");
    r = CheckBytes(broken);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, R"({"outcome": "error", "message": "Strings should be enclosed in \" \", for example )"
                        R"(\"0A BE CD AF 28 1F\".", "line": )" + std::to_string(broken.count('\n') + 1) + "}");

    // The drive's file, LF only, with the ';' of its last entry of [Params] (Enum100) dropped:
    // the section's list ends after its last text.
    broken = Fixture("ac_drive_lf_110k.eds");
    const qsizetype enumPar = broken.indexOf("\n[EnumPar]");
    const qsizetype lastSemicolon = broken.lastIndexOf(';', enumPar);
    broken.remove(lastSemicolon, 1);
    const int line = int(broken.left(lastSemicolon).count('\n')) + 1;
    r = CheckBytes(broken);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, R"({"outcome": "error", "message": "enum100did not constitute a complete catalog", "line": )" +
                            std::to_string(line) + "}");
}

TEST(EdsCheck, ErrorTextAsTheProgramShowsIt)
{
    // The message may itself hold "%d" or "%s": it is put in as it stands.
    EXPECT_EQ(EdsErrorText(EdsParseError{"input1did not constitute a complete catalog", 12}),
              "Error: line 12 Information: input1did not constitute a complete catalog");
    EXPECT_EQ(EdsErrorText(EdsParseError{"100%s %d", 3}), "Error: line 3 Information: 100%s %d");
}

TEST(EdsCheck, UnreadableAndEmptyFiles)
{
    CheckResult r = RunEdsCheck(kFixtures + "/no-such-file.eds");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find(R"("outcome": "error")"), std::string::npos);
    // A named pipe or a folder chosen as the file is refused at once: reading it would never end.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.eds"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, dir.path()}) {
        r = RunEdsCheck(path);
        EXPECT_EQ(r.exitCode, 2) << path.toStdString();
        EXPECT_NE(r.output.find("not a file"), std::string::npos) << r.output;
    }
    // An empty file describes no device: it fails, as in the wizard's test, and names the file.
    r = CheckBytes(QByteArray());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, R"({"outcome": "error", "message": "The EDS file is empty.", "line": 0})");
}

// The longest file the check reads is kMaxEdsFileBytes long, far longer than any maker's file: a
// longer one is refused with its length, unread, as an error of the file. Sparse files of zeros
// after the sensor's text, which the first zero ends.
TEST(EdsCheck, AFileLongerThanAnyEdsFileIsNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.eds"));
    ASSERT_TRUE(writeFile(path, Fixture("photo_sensor_crlf_1252.eds")));
    ASSERT_TRUE(QFile::resize(path, kMaxEdsFileBytes));
    CheckResult r = RunEdsCheck(path);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ASSERT_TRUE(QFile::resize(path, kMaxEdsFileBytes + 1));
    r = RunEdsCheck(path);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, R"({"outcome": "error", "message": "The EDS file is 8388609 bytes long: the library takes )"
                        R"(no EDS file longer than 8388608 bytes.", "line": 0})");
    CEDSPraser parser;
    EdsParseError error;
    QString why;
    ASSERT_TRUE(QFile::resize(path, qint64(200) << 20));
    EXPECT_EQ(CheckEdsFile(path, parser, &error, &why), kEdsTestTooLong);
    EXPECT_EQ(error.message, "The EDS file is 209715200 bytes long: the library takes no EDS file longer than "
                             "8388608 bytes.");
    EXPECT_EQ(why.toStdString(), error.message);
}

// Line ends do not change what a file holds: the sensor's CR LF file with LF only reads the same.
TEST(EdsFixtures, LineEndsChangeNothing)
{
    QByteArray lf = Fixture("photo_sensor_crlf_1252.eds");
    lf.replace("\r\n", "\n");
    EXPECT_EQ(CheckBytes(lf).output, CheckBytes(Fixture("photo_sensor_crlf_1252.eds")).output);
}

TEST(EdsFixtures, RecordsOfTheSensor)
{
    CEDSPraser p;
    const QByteArray bytes = Fixture("photo_sensor_crlf_1252.eds");
    ASSERT_EQ(RunEdsFileTest(p, MakeEdsText(std::string_view(bytes.constData(), size_t(bytes.size())))), kEdsTestPassed)
        << ErrorText(p);
    EXPECT_EQ(p.fileInfo.modificationDate.year, 2009);
    EXPECT_EQ(p.deviceInfo.vendorName, "Feldmann Sensorik GmbH");
    // Texts keep the file's 8-bit bytes.
    EXPECT_EQ(p.FindParam(3)->units, "\xB5s");
    EXPECT_EQ(p.FindParam(5)->name, "Verz\xF6gerungszeit");
    EXPECT_EQ(p.FindParam(7)->enumEntries[2].text, "Verschmutzt\x99");
    EXPECT_EQ(p.ioInfo.inputs[0]->help,
              "Byte 0: Schaltzustand, Byte 1: Reserve, Byte 2..3: Signalst\xE4rke in % (0..1000 = 0,0..100,0 %)");
    EXPECT_EQ(p.ioInfo.connections[kEdsChangeOfState].inputEntry, p.ioInfo.inputs[1].get());
    EXPECT_EQ(EnumValueText(p.FindParam(8)->maximum, nullptr), "4294967295");
    EXPECT_EQ(p.FindParam(6)->readOnly, 1);
    EXPECT_EQ(p.FindParam(6)->scalingDivisor, 10);
    EXPECT_EQ(p.paramClass.groups[1]->members, (std::vector<int32_t>{3, 6, 7}));
}

TEST(EdsFixtures, RecordsOfTheAdapter)
{
    CEDSPraser p;
    const QByteArray bytes = Fixture("enip_adapter_lf.eds");
    ASSERT_EQ(RunEdsFileTest(p, MakeEdsText(std::string_view(bytes.constData(), size_t(bytes.size())))), kEdsTestPassed)
        << ErrorText(p);
    EXPECT_TRUE(p.ioInfo.inputs.empty());  // EtherNet/IP files carry no [IO_Info]
    const EdsParam* rpi = p.FindParam(1);
    EXPECT_EQ(EnumValueText(rpi->maximum, nullptr), "4294967295");
    EXPECT_EQ(rpi->linkPathSize, 0);
    const EdsParam* mask = p.FindParam(8);
    EXPECT_EQ(EnumValueText(mask->defaultValue, &mask->enumEntries), "All diagnostics");
    EXPECT_EQ(EnumValueText(p.FindParam(6)->defaultValue, nullptr), "0");  // a blank default
    EXPECT_EQ(p.FindParam(4)->help, "Debounce time of the digital inputs. A longer time suppresses contact bounce "
                                    "but delays every input change.");
    EXPECT_FALSE(p.SectionTokens(9).empty());   // [Assembly] is collected
    EXPECT_FALSE(p.SectionTokens(10).empty());  // [Connection Manager] too
}

}  // namespace
