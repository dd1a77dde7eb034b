// The library's settings file when something else stands in its place, or a file far longer than
// any settings file: every call that reads the settings returns at once with the built-in
// settings, the settings error names the file, and the file is left as it is.
#include "quenlo/api/quenlo.h"
#include "support/files.h"
#include "support/obstructed_file.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct ObstructedCase {
    const char* name;
    Obstruction how;
    const char* reason;  // what the message says of the file
};

void PrintTo(const ObstructedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObstructedLinkSettings : public ::testing::TestWithParam<ObstructedCase> {};

TEST_P(ObstructedLinkSettings, GiveTheBuiltInSettingsAtOnce)
{
    const ObstructedCase& c = GetParam();
    // The test program's own settings folder (its main sets it).
    const QString config = QFile::decodeName(std::getenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    ASSERT_TRUE(QDir(config).mkpath(QStringLiteral("Quenlo")));
    const QString file = config + QStringLiteral("/Quenlo/Quenlo.conf");
    const QByteArray settings = "[Link]\nSerialPorts=/dev/ttyUSB5\nCipherKey=SecretKeyValue16\n";
    ASSERT_TRUE(Obstruct(c.how, file, settings));
    const std::string before = WhatStands(file);

    const ReaderRun run = RunReader(c.how, file, config, [] {
        char port[64] = {};
        char error[600] = {};
        const int length = QuenloSerialPortName(0, port, sizeof port);
        QuenloSettingsError(error, sizeof error);
        return std::to_string(length) + " " + port + "\n" + error;
    });
    EXPECT_TRUE(run.inTime) << "the settings were read from " << ObstructionName(c.how);
    EXPECT_EQ(WhatStands(file), before);
    EXPECT_EQ(run.report.substr(0, run.report.find('\n')), "10 /dev/ttyS0") << run.report;
    EXPECT_EQ(run.report.substr(std::min(run.report.find('\n') + 1, run.report.size())),
              "The settings file " + file.toStdString() + " cannot be read (" + c.reason +
                  "). The built-in settings are used until it is replaced with a settings file that can be read, "
                  "or removed.");
    EXPECT_EQ(run.report.find("SecretKeyValue16"), std::string::npos) << run.report;

    // The file mended: its settings are used.
    RemoveObstruction(file);
    ASSERT_TRUE(writeFile(file, settings));
    char port[64] = {};
    EXPECT_EQ(QuenloSerialPortName(0, port, sizeof port), int(std::strlen("/dev/ttyUSB5")));
    EXPECT_STREQ(port, "/dev/ttyUSB5");
    char error[600] = {};
    EXPECT_EQ(QuenloSettingsError(error, sizeof error), 0) << error;
    RemoveObstruction(file);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ObstructedLinkSettings,
    ::testing::Values(ObstructedCase{"PipeForTheFile", Obstruction::NamedPipe, "This is a named pipe, not a file"},
                      ObstructedCase{"FolderForTheFile", Obstruction::Folder, "This is a folder, not a file"},
                      ObstructedCase{"FileWithoutPermission", Obstruction::NoPermission, "Permission denied"},
                      ObstructedCase{"FileOfAGigabyte", Obstruction::TooLarge,
                                     "This file is longer than such a file can be: 1048576 bytes at most"}),
    [](const ::testing::TestParamInfo<ObstructedCase>& info) { return std::string(info.param.name); });

}  // namespace
