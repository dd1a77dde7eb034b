// The settings profile: a profile file that cannot be read is neither waited on nor written over.
#include "platform/core/profile.h"
#include "support/files.h"
#include "support/obstructed_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One configuration folder for the whole run: QSettings takes the user's folder once per process.
const QTemporaryDir& ConfigHome()
{
    static const QTemporaryDir home;
    static const bool set = ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()).constData(), 1) == 0;
    Q_UNUSED(set);
    return home;
}

// Every name below the folder with what stands there.
std::string Listing(const QString& folder)
{
    std::string out;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        out += path.toStdString() + ": " + WhatStands(path) + "\n";
    }
    return out;
}

struct ObstructedCase {
    const char* name;
    Obstruction how;
    bool organisationsFile;  // the organisation's file of the profile, not the application's
    const char* reason;      // what the message says of the file
};

void PrintTo(const ObstructedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObstructedProfile : public ::testing::TestWithParam<ObstructedCase> {};

// Whatever stands in the place of a profile file: the start does not wait for it, the recent-file
// list starts empty, the profile is not opened, a save writes nothing, and the reason names the
// file; once the file can be read again the profile is read and saved as before.
TEST_P(ObstructedProfile, IsNeitherWaitedOnNorWrittenOver)
{
    const ObstructedCase& c = GetParam();
    const QString config = ConfigHome().path();
    const QString organisation = QStringLiteral("Orvane %1").arg(QLatin1String(c.name));
    const QString application = QStringLiteral("Profile Test");
    ASSERT_TRUE(QDir(config).mkpath(organisation));
    const QString applicationsFile = config + u'/' + organisation + u'/' + application + QStringLiteral(".conf");
    const QString organisationsFile = config + u'/' + organisation + QStringLiteral(".conf");
    const QByteArray list = "[Recent%20File%20List]\nFile1=/tmp/kept.qvn\n";
    const QString obstructed = c.organisationsFile ? organisationsFile : applicationsFile;
    if (c.organisationsFile) {
        ASSERT_TRUE(writeFile(applicationsFile, list));
    }
    ASSERT_TRUE(Obstruct(c.how, obstructed, list));
    const std::string before = Listing(config);

    const ReaderRun run = RunReader(c.how, obstructed, config, [&] {
        plat::SetProfileNames(organisation, application);
        plat::RecentFileList recent;
        recent.load();
        std::string report = std::to_string(recent.files().size()) + "\n";
        recent.add(QStringLiteral("/tmp/new.qvn"));
        recent.save();
        report += plat::OpenProfile() ? "opened\n" : "not opened\n";
        return report + plat::ProfileProblem().toStdString();
    });
    EXPECT_TRUE(run.inTime) << "the profile was read from " << ObstructionName(c.how);
    EXPECT_EQ(Listing(config), before);
    EXPECT_EQ(run.report.substr(0, run.report.find("\n") + 1), "0\n");
    EXPECT_NE(run.report.find("not opened\n"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("The settings file " + obstructed.toStdString() + " cannot be read (" + c.reason),
              std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("The default settings are used"), std::string::npos) << run.report;

    // The file mended: the list is read and saved again.
    const QByteArray name = QFile::encodeName(obstructed);
    c.how == Obstruction::Folder ? ::rmdir(name.constData()) : ::unlink(name.constData());
    ASSERT_TRUE(writeFile(applicationsFile, list));
    plat::SetProfileNames(organisation, application);
    EXPECT_TRUE(plat::ProfileProblem().isEmpty()) << plat::ProfileProblem().toStdString();
    plat::RecentFileList recent;
    recent.load();
    EXPECT_EQ(recent.files(), QStringList{"/tmp/kept.qvn"});
    recent.add(QStringLiteral("/tmp/new.qvn"));
    recent.save();
    EXPECT_TRUE(readFile(applicationsFile).contains("File1=/tmp/new.qvn")) << readFile(applicationsFile).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Profile, ObstructedProfile,
    ::testing::Values(ObstructedCase{"PipeForTheProfile", Obstruction::NamedPipe, false, "This is a named pipe"},
                      ObstructedCase{"FolderForTheProfile", Obstruction::Folder, false, "This is a folder"},
                      ObstructedCase{"ProfileWithoutPermission", Obstruction::NoPermission, false, "Permission denied"},
                      ObstructedCase{"PipeForTheOrganisationsFile", Obstruction::NamedPipe, true,
                                     "This is a named pipe"}),
    [](const ::testing::TestParamInfo<ObstructedCase>& info) { return std::string(info.param.name); });

}  // namespace
