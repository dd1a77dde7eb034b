// The settings profile: a profile file that cannot be read is neither waited on nor written over.
#include "platform/core/profile.h"
#include "support/files.h"
#include "support/obstructed_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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
    const char* reason;      // what the message says of the file, whole: a phrase for a text to put in its own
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
        return report + "file " + plat::ProfileProblem().file.toStdString() + "\nreason "
            + plat::ProfileProblem().reason.toStdString();
    });
    EXPECT_TRUE(run.inTime) << "the profile was read from " << ObstructionName(c.how);
    EXPECT_EQ(Listing(config), before);
    EXPECT_EQ(run.report.substr(0, run.report.find("\n") + 1), "0\n");
    EXPECT_NE(run.report.find("not opened\n"), std::string::npos) << run.report;
    EXPECT_EQ(run.report.substr(std::min(run.report.find("file "), run.report.size())),
              "file " + obstructed.toStdString() + "\nreason " + c.reason);

    // The file mended: the list is read and saved again from the next start on.
    RemoveObstruction(obstructed);
    ASSERT_TRUE(writeFile(applicationsFile, list));
    plat::SetProfileNames(organisation, application);
    EXPECT_TRUE(plat::ProfileProblem().isEmpty()) << plat::ProfileProblem().reason.toStdString();
    plat::RecentFileList recent;
    recent.load();
    EXPECT_EQ(recent.files(), QStringList{"/tmp/kept.qvn"});
    recent.add(QStringLiteral("/tmp/new.qvn"));
    recent.save();
    EXPECT_TRUE(readFile(applicationsFile).contains("File1=/tmp/new.qvn")) << readFile(applicationsFile).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Profile, ObstructedProfile,
    ::testing::Values(ObstructedCase{"PipeForTheProfile", Obstruction::NamedPipe, false,
                                     "This is a named pipe, not a file"},
                      ObstructedCase{"FolderForTheProfile", Obstruction::Folder, false, "This is a folder, not a file"},
                      ObstructedCase{"ProfileWithoutPermission", Obstruction::NoPermission, false, "Permission denied"},
                      ObstructedCase{"PipeForTheOrganisationsFile", Obstruction::NamedPipe, true,
                                     "This is a named pipe, not a file"},
                      ObstructedCase{"ProfileOfAGigabyte", Obstruction::TooLarge, false,
                                     "This file is longer than such a file can be: 1048576 bytes at most"},
                      ObstructedCase{"OrganisationsFileOfAGigabyte", Obstruction::TooLarge, true,
                                     "This file is longer than such a file can be: 1048576 bytes at most"}),
    [](const ::testing::TestParamInfo<ObstructedCase>& info) { return std::string(info.param.name); });

struct MendedCase {
    const char* name;
    Obstruction how;
};

void PrintTo(const MendedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileMendedWhileRunning : public ::testing::TestWithParam<MendedCase> {};

// A profile that cannot be read at the start and is mended while the program runs (a readable
// profile with a recent-file list put in its place): the run neither reads it nor writes over it,
// since the list it would save never held the file's; the next start reads it.
TEST_P(ProfileMendedWhileRunning, IsLeftAsItIsUntilTheNextStart)
{
    const MendedCase& c = GetParam();
    const QString config = ConfigHome().path();
    const QString organisation = QStringLiteral("Orvane Mended %1").arg(QLatin1String(c.name));
    const QString application = QStringLiteral("Profile Test");
    ASSERT_TRUE(QDir(config).mkpath(organisation));
    const QString profile = config + u'/' + organisation + u'/' + application + QStringLiteral(".conf");
    const QByteArray list = "[Recent%20File%20List]\nFile1=/tmp/kept.qvn\n";
    ASSERT_TRUE(Obstruct(c.how, profile, list));

    std::string mended;
    const ReaderRun run = RunReader(c.how, profile, config, [&] {
        plat::SetProfileNames(organisation, application);
        plat::RecentFileList recent;
        recent.load();
        if (!Mend(c.how, profile, list))
            return std::string("not mended");
        mended = Listing(config);
        recent.add(QStringLiteral("/tmp/new.qvn"));
        recent.save();
        std::string report = std::to_string(recent.files().size()) + "\n";
        return report + (plat::OpenProfile() ? "opened" : "not opened");
    });
    EXPECT_TRUE(run.inTime) << "the profile was read from " << ObstructionName(c.how);
    EXPECT_EQ(run.report, "1\nnot opened");
    EXPECT_EQ(readFile(profile), list);
    EXPECT_EQ(Listing(config), mended);

    plat::SetProfileNames(organisation, application);
    EXPECT_TRUE(plat::ProfileProblem().isEmpty()) << plat::ProfileProblem().reason.toStdString();
    plat::RecentFileList recent;
    recent.load();
    EXPECT_EQ(recent.files(), QStringList{"/tmp/kept.qvn"});
    RemoveObstruction(profile);
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileMendedWhileRunning,
                         ::testing::Values(MendedCase{"NamedPipe", Obstruction::NamedPipe},
                                           MendedCase{"Folder", Obstruction::Folder},
                                           MendedCase{"Mode000", Obstruction::NoPermission},
                                           MendedCase{"LinkToNowhere", Obstruction::DanglingLink},
                                           MendedCase{"LinkToANamedPipe", Obstruction::LinkToPipe},
                                           MendedCase{"AGigabyte", Obstruction::TooLarge}),
                         [](const ::testing::TestParamInfo<MendedCase>& info) { return std::string(info.param.name); });

}  // namespace
