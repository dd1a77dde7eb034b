// Several programs on one library (two Druvons, Druvon and the seed tool): each change is made
// under the library's lock, on the library as it stands on disk, so that no program undoes
// another's change; a change that cannot have the lock in time is refused; a start reads the
// library under the lock and removes what changes killed half way left; a program killed between
// the two renames of a change leaves files that read without a repair.
#include "support/child_process.h"
#include "support/held_lock.h"
#include "support/library_test_support.h"
#include "support/rename_faults.h"

#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const DeviceSpec kSensor{6, "Photoelectric Sensor", 673, "Feldmann Sensorik", 1052, 2, 3, "FS-42", "FS-42-DN", "fs42.eds", 5};
const DeviceSpec kSensorNewer{6, "Photoelectric Sensor", 673, "Feldmann Sensorik", 1052, 2, 4, "FS-42", "FS-42-DN", "fs42b.eds", 6};
const DeviceSpec kBlock{7, "General Purpose Discrete I/O", 417, "Kestrel Automation", 16, 1, 5, "KDN-16 I/O", "KDN-16", "kdn15.eds", 2};
const DeviceSpec kStarter{22, "Motor Starter", 673, "Feldmann Sensorik", 77, 3, 0, "Soft Starter SX", "SX-3", "sx.eds", 11};
const DeviceSpec kValve{27, "Pneumatic Valve", 100, "Alpha Pneumatik", 5, 1, 1, "Valve Block", "VB-1", "v11.eds", 1};

// A library folder holding the devices with their EDS files, and a store of it loaded as a
// program's start loads it.
struct Program {
    RecordedEvents events;
    std::unique_ptr<CEDSLibManager> lib;
    explicit Program(const QString& root) : lib(std::make_unique<CEDSLibManager>(root, &events))
    {
        EXPECT_EQ(lib->Load(), 1);
        events = RecordedEvents();
    }
};

void LayOut(const LibraryFolder& folder, const std::vector<DeviceSpec>& devices, bool withFiles = true)
{
    CEDSLibManager lib(folder.root());
    ASSERT_EQ(lib.Load(), 1);
    for (const DeviceSpec& s : devices) {
        if (withFiles) {
            ASSERT_TRUE(writeFile(folder.root() + "/System/EDS/" + s.edsFile,
                                  EdsOf(s.vendorCode, s.vendorName, s.typeCode, s.typeName, s.productCode, s.productName)));
        }
        ASSERT_EQ(Register(lib, s), 1) << s.productName;
    }
}

// The lists a new start reads, which must say nothing.
std::string NextStart(const LibraryFolder& folder)
{
    RecordedEvents next;
    CEDSLibManager lib(folder.root(), &next);
    EXPECT_EQ(lib.Load(), 1);
    EXPECT_TRUE(next.messages.empty()) << next.messages[0].second;
    return DumpLibrary(lib);
}

// The lines of the device records in a dump, each "<name> <revision> <file> icon<n>".
std::vector<std::string> DevicesIn(const std::string& dump)
{
    std::vector<std::string> devices;
    size_t at = 0;
    while (at < dump.size()) {
        const size_t end = dump.find('\n', at);
        std::string line = dump.substr(at, end - at);
        at = end == std::string::npos ? dump.size() : end + 1;
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] != 'D')
            continue;
        line = line.substr(line.find(' ', indent) + 1);
        line.erase(line.rfind(" v"));
        devices.push_back(std::string(indent, ' ') + line);
    }
    return devices;
}

// Two programs on one library, both started: the other makes a change, then this one makes its
// own through the record its windows hold from its start. Both changes stand; a record the other
// logged out is said gone and nothing is written. Each change of this one first reads the library
// again (every record it held is freed: the windows follow), once.
struct TwoProgramsCase {
    const char* name;
    LibraryChange otherChange;
    DeviceSpec otherDevice;
    LibraryChange change;
    DeviceSpec device;
    bool made;                          // this program's change
    std::vector<std::string> devices;   // what the next start lists
};

void PrintTo(const TwoProgramsCase& c, std::ostream* os)
{
    *os << c.name;
}

class TwoPrograms : public ::testing::TestWithParam<TwoProgramsCase> {};

TEST_P(TwoPrograms, NeverUndoEachOthersChanges)
{
    const TwoProgramsCase& c = GetParam();
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock, kStarter}));
    Program self(folder.root()), other(folder.root());

    ASSERT_TRUE(MakeChange(*other.lib, c.otherChange, c.otherDevice));
    const auto index = FilesOf(folder.root() + "/System/Index");
    const auto eds = FilesOf(folder.root() + "/System/EDS");
    EXPECT_EQ(MakeChange(*self.lib, c.change, c.device), c.made);

    EXPECT_EQ(self.events.reloads, 1);
    EXPECT_EQ(DevicesIn(NextStart(folder)), c.devices);
    EXPECT_EQ(DumpLibrary(*self.lib), NextStart(folder));
    if (c.made) {
        EXPECT_TRUE(self.events.messages.empty()) << self.events.messages[0].second;
        return;
    }
    EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), index);
    EXPECT_EQ(FilesOf(folder.root() + "/System/EDS"), eds);
    ASSERT_EQ(self.events.messages.size(), 1u);
    EXPECT_EQ(self.events.messages[0].first, druvon::texts::kLibRecordGone);
    EXPECT_EQ(self.events.messages[0].second,
              std::string("The device ") + c.device.productName + ", revision " + std::to_string(c.device.major) + "." +
                  std::to_string(c.device.minor) +
                  ", is no longer in the device library: another program logged it out. Nothing is changed, and the "
                  "library is shown as it now stands.");
}

INSTANTIATE_TEST_SUITE_P(
    Library, TwoPrograms,
    ::testing::Values(
        TwoProgramsCase{"ARegistrationThenALogOut", LibraryChange::Register, kValve, LibraryChange::LogOut, kSensor, true,
                        {"KDN-16 I/O 1.5 kdn15.eds icon2", "Soft Starter SX 3.0 sx.eds icon11", "Valve Block 1.1 v11.eds icon1"}},
        TwoProgramsCase{"ALogOutThenAnIconChange", LibraryChange::LogOut, kSensor, LibraryChange::Icon, kBlock, true,
                        {"KDN-16 I/O 1.5 kdn15.eds icon35", "Soft Starter SX 3.0 sx.eds icon11"}},
        TwoProgramsCase{"AnIconChangeThenALogOut", LibraryChange::Icon, kBlock, LibraryChange::LogOut, kStarter, true,
                        {"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon35"}},
        // The newer revision takes the device record's place; the one this program held is found
        // again among the revisions.
        TwoProgramsCase{"ANewerRevisionThenALogOutOfTheOlder", LibraryChange::Register, kSensorNewer,
                        LibraryChange::LogOut, kSensor, true,
                        {"FS-42 2.4 fs42b.eds icon6", "KDN-16 I/O 1.5 kdn15.eds icon2", "Soft Starter SX 3.0 sx.eds icon11"}},
        TwoProgramsCase{"ALogOutThenTheSameLogOut", LibraryChange::LogOut, kSensor, LibraryChange::LogOut, kSensor, false,
                        {"KDN-16 I/O 1.5 kdn15.eds icon2", "Soft Starter SX 3.0 sx.eds icon11"}},
        TwoProgramsCase{"ALogOutThenAnIconChangeOfIt", LibraryChange::LogOut, kStarter, LibraryChange::Icon, kStarter,
                        false, {"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2"}},
        // The device is there already: the registration adds nothing.
        TwoProgramsCase{"ARegistrationThenTheSame", LibraryChange::Register, kValve, LibraryChange::Register, kValve,
                        true,
                        {"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2", "Soft Starter SX 3.0 sx.eds icon11",
                         "Valve Block 1.1 v11.eds icon1"}}),
    [](const auto& info) { return info.param.name; });

// A library held by another program in a change: a change waits for it, keeping the windows
// painting, and is made once it is let go; one held past the patience is refused with one
// message, and nothing changes.
struct HeldCase {
    const char* name;
    LibraryChange change;
    DeviceSpec device;
    bool letGo;  // the other program lets go of the lock soon, within the patience
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldLibrary : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldLibrary, AChangeWaitsForTheOtherProgramOrIsRefused)
{
    const HeldCase& c = GetParam();
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    Program self(folder.root());
    const auto index = FilesOf(folder.root() + "/System/Index");
    const auto eds = FilesOf(folder.root() + "/System/EDS");
    const std::string lists = DumpLibrary(*self.lib);

    HeldLock other(LockFileOf(folder.root()));
    ASSERT_TRUE(other.held());
    // A patience the test's own letting go comes well within, however busy the machine.
    self.lib->SetLockPatience(c.letGo ? 60000ms : 300ms);
    if (c.letGo)
        other.releaseAfter(100ms);
    const bool made = MakeChange(*self.lib, c.change, c.device);
    if (c.letGo) {
        EXPECT_TRUE(made);
        EXPECT_TRUE(self.events.messages.empty()) << self.events.messages[0].second;
        EXPECT_EQ(DumpLibrary(*self.lib), NextStart(folder));
        EXPECT_NE(DumpLibrary(*self.lib), lists);
        return;
    }
    EXPECT_FALSE(made);
    ASSERT_EQ(self.events.messages.size(), 1u);
    EXPECT_EQ(self.events.messages[0].second,
              "The device library " + folder.root().toStdString() +
                  " is being changed by another program, which has not finished within a few seconds. This "
                  "change of the library is not made, and the library is left as it was. Try it again once the other "
                  "program is done.");
    EXPECT_EQ(self.events.changed, 0);
    EXPECT_EQ(DumpLibrary(*self.lib), lists);
    EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), index);
    EXPECT_EQ(FilesOf(folder.root() + "/System/EDS"), eds);
    // Once the other program is done, the same change goes through.
    other.release();
    self.events = RecordedEvents();
    EXPECT_TRUE(MakeChange(*self.lib, c.change, c.device));
    EXPECT_TRUE(self.events.messages.empty()) << self.events.messages[0].second;
}

INSTANTIATE_TEST_SUITE_P(
    Library, HeldLibrary,
    ::testing::Values(HeldCase{"ARegistrationRefused", LibraryChange::Register, kValve, false},
                      HeldCase{"ALogOutRefused", LibraryChange::LogOut, kSensor, false},
                      HeldCase{"AnIconChangeRefused", LibraryChange::Icon, kBlock, false},
                      HeldCase{"ARegistrationWaits", LibraryChange::Register, kValve, true},
                      HeldCase{"ALogOutWaits", LibraryChange::LogOut, kSensor, true},
                      HeldCase{"AnIconChangeWaits", LibraryChange::Icon, kBlock, true}),
    [](const auto& info) { return info.param.name; });

// The hidden temporary files that changes write beside their targets, left behind by a program
// killed in a change: each start removes those of the library's own names, and nothing else.
const char* const kLeftInIndex[] = {".deviceindex.ind.0123456789abcdef.tmp", ".vendtype.ind.fedcba9876543210.tmp",
                                    ".vendtype.ind.damaged.0011223344556677.tmp",
                                    ".deviceindex.ind.damaged-2.8899aabbccddeeff.tmp"};
const char* const kLeftInEds[] = {".20261215-101010-52-170011.eds.0123456789abcdef.tmp", ".io_block.eds.00000000000000ff.tmp"};
// Names of other forms, and what is no regular file: the user's, or another's.
const char* const kKeptInIndex[] = {".deviceindex.ind.0123.tmp", "deviceindex.ind.before-change",
                                    ".notes.0123456789abcdef.tmp", "deviceindex.ind.0123456789abcdef.tmp",
                                    ".deviceindex.ind.0123456789ABCDEF.tmp"};
const char* const kKeptInEds[] = {"x.eds.0123456789abcdef.tmp", ".x.eds.0123456789abcdef.tmp.keep"};

struct LeftFiles {
    QString index, eds;
    explicit LeftFiles(const LibraryFolder& folder)
        : index(folder.root() + "/System/Index/"), eds(folder.root() + "/System/EDS/")
    {
        for (const char* name : kLeftInIndex)
            EXPECT_TRUE(writeFile(index + name, "left"));
        for (const char* name : kLeftInEds)
            EXPECT_TRUE(writeFile(eds + name, "left"));
        for (const char* name : kKeptInIndex)
            EXPECT_TRUE(writeFile(index + name, "kept"));
        for (const char* name : kKeptInEds)
            EXPECT_TRUE(writeFile(eds + name, "kept"));
        // A folder and a link of the form are not the library's files.
        EXPECT_TRUE(QDir().mkdir(index + ".vendtype.ind.abababababababab.tmp"));
        EXPECT_TRUE(QFile::link(index + "deviceindex.ind", eds + ".y.eds.abababababababab.tmp"));
    }
    void expectLeft(bool left) const
    {
        for (const char* name : kLeftInIndex)
            EXPECT_EQ(QFileInfo::exists(index + name), left) << name;
        for (const char* name : kLeftInEds)
            EXPECT_EQ(QFileInfo::exists(eds + name), left) << name;
        for (const char* name : kKeptInIndex)
            EXPECT_TRUE(QFileInfo::exists(index + name)) << name;
        for (const char* name : kKeptInEds)
            EXPECT_TRUE(QFileInfo::exists(eds + name)) << name;
        EXPECT_TRUE(QFileInfo(index + ".vendtype.ind.abababababababab.tmp").isDir());
        EXPECT_TRUE(QFileInfo(eds + ".y.eds.abababababababab.tmp").isSymLink());
    }
};

TEST(LibraryStart, RemovesWhatChangesKilledHalfWayLeftAndNothingElse)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    const LeftFiles left(folder);
    const std::string lists = NextStart(folder);
    left.expectLeft(false);
    EXPECT_EQ(DevicesIn(lists), (std::vector<std::string>{"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2"}));
}

// A start that finds the library held by another program past the patience shows it as it
// stands and says so, and writes and removes nothing, nor says what the library holds: the
// first change, once the other program is done, does all of that under the lock.
TEST(LibraryStart, WhileAnotherProgramHoldsTheLibraryLeavesTheRestToTheFirstChange)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    // An EDS file that no record names, of a device not in the library: the start says it.
    ASSERT_TRUE(writeFile(folder.root() + "/System/EDS/stray.eds",
                          EdsOf(kValve.vendorCode, kValve.vendorName, kValve.typeCode, kValve.typeName,
                                kValve.productCode, kValve.productName)));
    const LeftFiles left(folder);
    const auto index = FilesOf(folder.root() + "/System/Index");

    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    lib.SetLockPatience(300ms);
    {
        HeldLock other(LockFileOf(folder.root()));
        ASSERT_TRUE(other.held());
        ASSERT_EQ(lib.Load(), 1);
    }
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].second,
              "The device library " + folder.root().toStdString() +
                  " is being changed by another program, which has not finished within a few seconds. The library "
                  "is shown as it stands; what this start would check, mend or tidy in it is done at its first "
                  "change.");
    EXPECT_EQ(DevicesIn(DumpLibrary(lib)),
              (std::vector<std::string>{"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2"}));
    left.expectLeft(true);
    EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), index);

    events = RecordedEvents();
    ASSERT_TRUE(MakeChange(lib, LibraryChange::Icon, kBlock));
    left.expectLeft(false);
    EXPECT_EQ(events.reloads, 1);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_NE(events.messages[0].second.find("stray.eds"), std::string::npos) << events.messages[0].second;
}

// A library the user cannot write is only read: its start takes no lock, so another program's
// change never holds it up.
TEST(LibraryStart, ALibraryTheUserCannotWriteIsReadWithoutTheLock)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    const QString index = folder.root() + "/System/Index";
    HeldLock other(LockFileOf(folder.root()));
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(QFile::setPermissions(index, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    // Where the start waited for the lock, this patience would end in the message that it is held.
    lib.SetLockPatience(2000ms);
    {
        const PermissionsHold asAUser;
        ASSERT_EQ(lib.Load(), 1);
    }
    ASSERT_TRUE(QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(events.messages.empty()) << events.messages[0].second;
    EXPECT_EQ(DevicesIn(DumpLibrary(lib)),
              (std::vector<std::string>{"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2"}));
}

// A program killed between the two renames of a change leaves index files that the next start
// reads without a word: a change that takes a device type and vendor away renames
// deviceindex.ind first (the type and vendor are then left without devices), a registration of a
// new type and vendor vendtype.ind first (they then wait for their device). What the killed change
// left beside the files is removed.
struct KilledCase {
    const char* name;
    std::vector<DeviceSpec> before;
    LibraryChange change;
    DeviceSpec device;
    std::vector<std::string> devices;  // what the next start lists
};

void PrintTo(const KilledCase& c, std::ostream* os)
{
    *os << c.name;
}

class KilledBetweenTheRenames : public ::testing::TestWithParam<KilledCase> {};

TEST_P(KilledBetweenTheRenames, LeavesFilesThatReadWithoutARepair)
{
    const KilledCase& c = GetParam();
    LibraryFolder folder;
    // Without EDS files: the kill comes before a log-out's file would be removed, and the next start
    // would say the file.
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, c.before, false));
    const ChildResult killed = InChildProcess([&] {
        CEDSLibManager lib(folder.root());
        if (lib.Load() != 1)
            return std::string("not loaded");
        const RenameFaults kill({{QString(), 2, RenameFault::Kind::Kill}});
        MakeChange(lib, c.change, c.device);
        return std::string("not killed");
    });
    ASSERT_TRUE(WIFSIGNALED(killed.status)) << killed.output;
    EXPECT_EQ(DevicesIn(NextStart(folder)), c.devices);
    EXPECT_EQ(QDir(folder.root() + "/System/Index").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"deviceindex.ind", "library.lock", "vendtype.ind"}));
}

INSTANTIATE_TEST_SUITE_P(
    Library, KilledBetweenTheRenames,
    ::testing::Values(
        KilledCase{"ALogOutOfTheLastDeviceOfItsTypeAndVendor", {kBlock, kSensor}, LibraryChange::LogOut, kSensor,
                   {"KDN-16 I/O 1.5 kdn15.eds icon2"}},
        KilledCase{"ARegistrationOfANewTypeAndVendor", {kBlock}, LibraryChange::Register, kValve,
                   {"KDN-16 I/O 1.5 kdn15.eds icon2"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// A lock that cannot be had, for another reason than another program's change, or where the
// folder cannot be listed: the change is refused with one message that says why, and nothing
// changes. A library held by another program in a folder the user may write and search but not
// list is waited for like any other.
enum class LockTrouble { FolderNotListable, LockFileIsAFolder, LockFileIsALink, LockFileOfAnother, LockFileIsAPipe };

struct LockTroubleCase {
    const char* name;
    LockTrouble trouble;
    const char* why;  // what the message says after the lock file's path; empty: the library is busy
};

void PrintTo(const LockTroubleCase& c, std::ostream* os)
{
    *os << c.name;
}

class LockTroubles : public ::testing::TestWithParam<LockTroubleCase> {};

TEST_P(LockTroubles, RefuseTheChangeWithWhy)
{
    const LockTroubleCase& c = GetParam();
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    Program self(folder.root());
    self.lib->SetLockPatience(300ms);
    const QString index = folder.root() + "/System/Index";
    const QString lockFile = LockFileOf(folder.root());
    const QString elsewhere = folder.root() + "/elsewhere.txt";
    std::unique_ptr<HeldLock> other;
    switch (c.trouble) {
    case LockTrouble::FolderNotListable:
        other = std::make_unique<HeldLock>(lockFile);
        ASSERT_TRUE(other->held());
        break;
    case LockTrouble::LockFileIsAFolder:
        ASSERT_TRUE(QFile::remove(lockFile));
        ASSERT_TRUE(QDir().mkdir(lockFile));
        break;
    case LockTrouble::LockFileIsALink:
        ASSERT_TRUE(QFile::remove(lockFile));
        ASSERT_TRUE(QFile::link(elsewhere, lockFile));
        break;
    case LockTrouble::LockFileOfAnother:
        // Another user's, which this one may neither read nor write.
        if (::chown(QFile::encodeName(lockFile).constData(), kNobody, kNobody) != 0)
            GTEST_SKIP() << "only the super-user can give a file to another user";
        ASSERT_TRUE(QFile::setPermissions(lockFile, QFile::ReadOwner | QFile::WriteOwner));
        break;
    case LockTrouble::LockFileIsAPipe:
        ASSERT_TRUE(QFile::remove(lockFile));
        ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0666), 0);
        break;
    }
    const auto indexFiles = FilesOf(index);
    const auto edsFiles = FilesOf(folder.root() + "/System/EDS");
    const std::string lists = DumpLibrary(*self.lib);
    if (c.trouble == LockTrouble::FolderNotListable) {
        ASSERT_TRUE(QFile::setPermissions(index, QFile::WriteOwner | QFile::ExeOwner));
    }
    bool made = true;
    {
        // As a user, whom the folder's mode holds to it.
        const PermissionsHold asAUser;
        made = MakeChange(*self.lib, LibraryChange::LogOut, kSensor);
    }
    ASSERT_TRUE(QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(made);
    ASSERT_EQ(self.events.messages.size(), 1u);
    const std::string root = folder.root().toStdString();
    if (*c.why == '\0') {
        EXPECT_EQ(self.events.messages[0].first, druvon::texts::kLibBusy);
    } else {
        EXPECT_EQ(self.events.messages[0].first, druvon::texts::kLibLockFailed);
        EXPECT_EQ(self.events.messages[0].second,
                  "The device library " + root + " cannot be locked for this change: " + lockFile.toStdString() +
                      ": " + c.why + ". This change of the library is not made, and the library is left as it was.");
    }
    EXPECT_EQ(self.events.changed, 0);
    EXPECT_EQ(DumpLibrary(*self.lib), lists);
    EXPECT_EQ(FilesOf(index), indexFiles);
    EXPECT_EQ(FilesOf(folder.root() + "/System/EDS"), edsFiles);
    // Nothing is made through a link.
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

INSTANTIATE_TEST_SUITE_P(
    Library, LockTroubles,
    ::testing::Values(LockTroubleCase{"AFolderThatCannotBeListedHeldByAnother", LockTrouble::FolderNotListable, ""},
                      LockTroubleCase{"ALockFileThatIsAFolder", LockTrouble::LockFileIsAFolder, "open: Is a directory"},
                      LockTroubleCase{"ALockFileThatIsALink", LockTrouble::LockFileIsALink,
                                      "open: This is a symbolic link, not a file"},
                      LockTroubleCase{"ALockFileOfAnotherUserThatTheUserCannotOpen", LockTrouble::LockFileOfAnother,
                                      "open: Permission denied"},
                      LockTroubleCase{"ALockFileThatIsANamedPipe", LockTrouble::LockFileIsAPipe,
                                      "open: This is not a regular file"}),
    [](const auto& info) { return info.param.name; });

// A start that cannot lock the library at all reads it as it stands and says why; it removes,
// writes and says nothing more of it.
TEST(LibraryStart, ThatCannotLockTheLibrarySaysWhyAndChangesNothing)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    const QString lockFile = LockFileOf(folder.root());
    ASSERT_TRUE(QFile::remove(lockFile));
    ASSERT_TRUE(QDir().mkdir(lockFile));
    const LeftFiles left(folder);
    const auto index = FilesOf(folder.root() + "/System/Index");
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].second,
              "The device library " + folder.root().toStdString() + " cannot be locked: " + lockFile.toStdString() +
                  ": open: Is a directory. The library is shown as it stands; what this start would check, mend or "
                  "tidy in it is done at its first change, which needs the lock too.");
    EXPECT_EQ(DevicesIn(DumpLibrary(lib)),
              (std::vector<std::string>{"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2"}));
    left.expectLeft(true);
    EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), index);
}

// What the library says (a start's notice, a name another maker's device has, a record another
// program logged out, a change that cannot be saved) is said with the lock let go: the user may
// take minutes over a box, and no other program waits for that.
class ProbingEvents : public RecordedEvents {
public:
    explicit ProbingEvents(QString lockFile) : m_lockFile(std::move(lockFile)) {}
    std::vector<bool> freeWhileSaid;
    void Message(int textId, const std::string& text, const std::string& details) override
    {
        RecordedEvents::Message(textId, text, details);
        freeWhileSaid.push_back(LockIsFree(m_lockFile));
    }

private:
    QString m_lockFile;
};

TEST(LibraryLock, IsFreeWheneverTheLibrarySpeaks)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock, kStarter}));
    // An EDS file no device names: the start says it.
    ASSERT_TRUE(writeFile(folder.root() + "/System/EDS/stray.eds",
                          EdsOf(kValve.vendorCode, kValve.vendorName, kValve.typeCode, kValve.typeName,
                                kValve.productCode, kValve.productName)));
    ProbingEvents events(LockFileOf(folder.root()));
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(events.messages.size(), 1u);

    // A device under the name of another maker's.
    DeviceSpec namesake = kValve;
    namesake.productName = "FS-42";
    namesake.edsFile = "namesake.eds";
    EXPECT_EQ(Register(lib, namesake), 1);
    ASSERT_EQ(events.messages.size(), 2u);
    EXPECT_EQ(events.messages[1].first, druvon::texts::kDeviceNameOfOtherVendor);

    // A record another program logged out.
    {
        CEDSLibManager another(folder.root());
        ASSERT_EQ(another.Load(), 1);
        ASSERT_TRUE(MakeChange(another, LibraryChange::LogOut, kStarter));
    }
    auto* gone = const_cast<LibraryDevice*>(lib.FindDevice(IdentityOf(kStarter)));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(lib.UnregisterDevice(gone), 0);
    ASSERT_EQ(events.messages.size(), 3u);
    EXPECT_EQ(events.messages[2].first, druvon::texts::kLibRecordGone);

    // A change that cannot be saved.
    {
        const RenameFaults armed({{folder.root() + "/System/Index/deviceindex.ind", 1, RenameFault::Kind::Error}});
        EXPECT_FALSE(MakeChange(lib, LibraryChange::Icon, kBlock));
    }
    ASSERT_EQ(events.messages.size(), 4u);
    EXPECT_EQ(events.freeWhileSaid, std::vector<bool>(4, true));
}

// While a change waits for another program's lock, the windows keep painting: the program's
// timers fire. Here the other program lets go once this one's timer has fired a few times; a
// wait that served no events would hold the change the whole patience long and refuse it.
TEST(LibraryLock, AWaitForItServesTheProgramsEvents)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    int argc = 1;
    char name[] = "test_druvon_library";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    Program self(folder.root());
    self.lib->SetLockPatience(60000ms);
    HeldLock other(LockFileOf(folder.root()));
    ASSERT_TRUE(other.held());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            other.release();
    });
    timer.start(10);
    EXPECT_TRUE(MakeChange(*self.lib, LibraryChange::Icon, kBlock));
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(self.events.messages.empty()) << self.events.messages[0].second;
}

// Changes nest: an inner change ends without letting go of the outer one's lock, and the outer
// one's end lets go of it.
TEST(LibraryLock, IsHeldUntilTheOutermostChangeEnds)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    Program self(folder.root());
    const QString lockFile = LockFileOf(folder.root());
    {
        const LibraryChangeScope outer(*self.lib);
        ASSERT_TRUE(outer.Held());
        EXPECT_FALSE(LockIsFree(lockFile));
        EXPECT_EQ(Register(*self.lib, kValve), 1);
        EXPECT_FALSE(LockIsFree(lockFile)) << "the inner change let go of the outer one's lock";
        EXPECT_TRUE(MakeChange(*self.lib, LibraryChange::Icon, kBlock));
        EXPECT_FALSE(LockIsFree(lockFile));
    }
    EXPECT_TRUE(LockIsFree(lockFile));
}

// A program started while a change holds the lock (a viewer, a browser) gets no share of it: the
// lock is free once the change ends, however long that program runs.
TEST(LibraryLock, IsNotHeldByAProgramStartedDuringAChange)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor}));
    Program self(folder.root());
    pid_t started = -1;
    {
        const LibraryChangeScope change(*self.lib);
        ASSERT_TRUE(change.Held());
        // The pipe's end closes in the child with the exec: once it reads as closed here, the
        // program runs.
        int execed[2];
        ASSERT_EQ(::pipe2(execed, O_CLOEXEC), 0);
        started = ::fork();
        if (started == 0) {
            ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(execed[1]);
        char byte;
        while (::read(execed[0], &byte, 1) > 0) {
        }
        ::close(execed[0]);
        ASSERT_GT(started, 0);
    }
    const bool free = LockIsFree(LockFileOf(folder.root()));
    ::kill(started, SIGKILL);
    ::waitpid(started, nullptr, 0);
    EXPECT_TRUE(free);
}

// A change asked while this program still waits for the lock (from a timer or a socket served
// meanwhile) is refused: it would find the change begun and run without the lock. It is said once
// the wait is over (a box inside the wait would let the wait take the lock while the box waits for
// the user), as what it is: no other program's doing. The change that waits goes on once the lock
// is free.
class ImpatientEvents : public RecordedEvents {
public:
    CEDSLibManager* library = nullptr;
    HeldLock* other = nullptr;
    int innerMade = -1;
    size_t saidInTheWait = 0;
    plat::LockWaitEnd WaitForLibrary(const std::function<bool()>& tryOnce, std::chrono::milliseconds patience) override
    {
        if (innerMade == -1) {
            innerMade = MakeChange(*library, LibraryChange::Icon, kBlock) ? 1 : 0;
            saidInTheWait = messages.size();
            other->release();
        }
        return RecordedEvents::WaitForLibrary(tryOnce, patience);
    }
};

TEST(LibraryLock, NoChangeBeginsWhileAnotherWaitsForIt)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    ImpatientEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    HeldLock other(LockFileOf(folder.root()));
    ASSERT_TRUE(other.held());
    events.library = &lib;
    events.other = &other;
    lib.SetLockPatience(60000ms);
    EXPECT_TRUE(MakeChange(lib, LibraryChange::LogOut, kSensor));
    EXPECT_EQ(events.innerMade, 0);
    EXPECT_EQ(events.saidInTheWait, 0u);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].second,
              "This change of the device library " + folder.root().toStdString() +
                  " is not made: this program was still waiting to make another change of the library when it was "
                  "asked. Try it again once that change is done.");
    EXPECT_EQ(DevicesIn(NextStart(folder)), (std::vector<std::string>{"KDN-16 I/O 1.5 kdn15.eds icon2"}));
    EXPECT_TRUE(LockIsFree(LockFileOf(folder.root())));
}

// Where reading the library again at the beginning of a change fails with an exception, the
// change does not begin and lets go of the lock: later changes take it as before.
class ThrowingEvents : public RecordedEvents {
public:
    bool throwOnce = false;
    void LibraryReloading() override
    {
        RecordedEvents::LibraryReloading();
        if (std::exchange(throwOnce, false))
            throw std::runtime_error("the windows failed");
    }
};

TEST(LibraryLock, IsLetGoWhereAChangesBeginningThrows)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock, kStarter}));
    ThrowingEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    {
        CEDSLibManager another(folder.root());
        ASSERT_EQ(another.Load(), 1);
        ASSERT_TRUE(MakeChange(another, LibraryChange::Icon, kStarter));
    }
    events.throwOnce = true;
    EXPECT_THROW(MakeChange(lib, LibraryChange::Icon, kBlock), std::runtime_error);
    EXPECT_TRUE(LockIsFree(LockFileOf(folder.root())));
    // A change made now holds the lock for itself: another program's probe finds it held.
    {
        const LibraryChangeScope change(lib);
        ASSERT_TRUE(change.Held());
        EXPECT_FALSE(LockIsFree(LockFileOf(folder.root())));
    }
    EXPECT_TRUE(MakeChange(lib, LibraryChange::Icon, kBlock));
}

// The start's removal of what killed changes left never takes an EDS file a record names, even
// one whose name has the form of those files.
TEST(LibraryStart, KeepsAnEdsFileARecordNamesWhateverItsName)
{
    LibraryFolder folder;
    DeviceSpec hidden = kValve;
    hidden.edsFile = ".k.eds.0123456789abcdef.tmp";
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, hidden}));
    const QString file = folder.root() + "/System/EDS/" + hidden.edsFile;
    ASSERT_TRUE(QFileInfo::exists(file));
    NextStart(folder);
    EXPECT_TRUE(QFileInfo::exists(file));
    // Where the list of devices cannot be read whole, no start knows what it names: nothing of
    // the EDS folder is removed.
    ASSERT_TRUE(writeFile(folder.root() + "/System/EDS/.lost.eds.0123456789abcdef.tmp", "left"));
    QByteArray devices = readFile(folder.index("deviceindex.ind"));
    devices.chop(3);
    ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), devices));
    CEDSLibManager lib(folder.root());
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_TRUE(QFileInfo::exists(folder.root() + "/System/EDS/.lost.eds.0123456789abcdef.tmp"));
    EXPECT_TRUE(QFileInfo::exists(file));
}


// The lock file a program makes opens for every program that may change the library: read and
// write for each class of users that may write the Index folder, whatever the maker's umask, and
// made whole at once. A lock file of the user's own that keeps the user or the group out gets its
// permissions back when it is next taken; one the user may only read is locked for reading. Here a
// first program (the user nobody) makes or finds the lock file and makes a change; then another
// program, the same user or another member of the folder's group, makes two.
constexpr uid_t kMember = 65533;  // another user, a member of nobody's group

struct LockFileCase {
    const char* name;
    mode_t indexMode;   // of the Index folder, nobody's and nobody's group's
    mode_t lockMode;    // of a lock file standing there before; 0: none
    uid_t lockOwner;
    bool groupMember;   // the other program is the other member of the group, not nobody again
    mode_t madeMode;    // of the lock file once both programs are done
    uid_t madeOwner;
};

void PrintTo(const LockFileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs body in a child process as the user, a member of the group besides the user's own, under
// umask 077.
ChildResult AsUser(uid_t user, gid_t group, const std::function<std::string()>& body)
{
    return InChildProcess([&] {
        const gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            return std::string("not the user");
        ::umask(077);
        return body();
    });
}

// A program's start and its registrations: what each did, then what the library said.
std::string Registrations(const QString& root, const std::vector<DeviceSpec>& devices)
{
    RecordedEvents events;
    CEDSLibManager lib(root, &events);
    if (lib.Load() != 1)
        return "not loaded";
    std::string report;
    for (const DeviceSpec& d : devices)
        report += Register(lib, d) == 1 ? "registered " : "refused ";
    for (const auto& [id, text] : events.messages)
        report += "| " + text;
    return report;
}

class LockFileForEveryWriter : public ::testing::TestWithParam<LockFileCase> {};

TEST_P(LockFileForEveryWriter, LetsTheOtherProgramChangeTheLibrary)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs programs as other users, which only the super-user may";
    const LockFileCase& c = GetParam();
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor}, false));
    const QString index = folder.root() + "/System/Index";
    const QByteArray lockFile = QFile::encodeName(LockFileOf(folder.root()));
    ASSERT_TRUE(QFile::remove(LockFileOf(folder.root())));
    for (const char* name : {"vendtype.ind", "deviceindex.ind"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder.index(name)).constData(), 0660), 0);
    HandToNobody(folder.root());
    for (const QString& shared : {folder.root(), folder.root() + "/System", folder.root() + "/System/EDS"})
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0775), 0);
    if (c.lockMode != 0) {
        ASSERT_TRUE(writeFile(LockFileOf(folder.root()), ""));
        ASSERT_EQ(::chown(lockFile.constData(), c.lockOwner, c.lockOwner), 0);
        ASSERT_EQ(::chmod(lockFile.constData(), c.lockMode), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(index).constData(), c.indexMode), 0);

    const ChildResult first = AsUser(kNobody, kNobody, [&] { return Registrations(folder.root(), {kBlock}); });
    EXPECT_EQ(first.output, "registered ");
    const ChildResult other = AsUser(c.groupMember ? kMember : kNobody, kNobody,
                                     [&] { return Registrations(folder.root(), {kValve, kStarter}); });
    EXPECT_EQ(other.output, "registered registered ");
    struct stat st {};
    ASSERT_EQ(::lstat(lockFile.constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.madeMode);
    EXPECT_EQ(st.st_uid, c.madeOwner);
    EXPECT_EQ(QDir(index).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"deviceindex.ind", "library.lock", "vendtype.ind"}));
    EXPECT_EQ(DevicesIn(NextStart(folder)),
              (std::vector<std::string>{"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2",
                                        "Soft Starter SX 3.0 sx.eds icon11", "Valve Block 1.1 v11.eds icon1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Library, LockFileForEveryWriter,
    ::testing::Values(
        LockFileCase{"AFolderTheUserMayOnlyWriteAndSearch", 0300, 0, 0, false, 0600, kNobody},
        LockFileCase{"AFolderOfTheUsersOwn", 0700, 0, 0, false, 0600, kNobody},
        LockFileCase{"AFolderTheGroupMayOnlyWriteAndSearch", 0330, 0, 0, true, 0660, kNobody},
        LockFileCase{"AFolderTheGroupShares", 0775, 0, 0, true, 0660, kNobody},
        // As an earlier version made it in such a folder: not even its owner could open it.
        LockFileCase{"ALockFileItsOwnerCannotOpen", 0300, 0200, kNobody, false, 0600, kNobody},
        // As a program killed before it gave the new file its mode left it.
        LockFileCase{"ALockFileThatKeepsTheGroupOut", 0775, 0600, kNobody, true, 0660, kNobody},
        // A run of the super-user made it: the user may read it, and locks it for reading.
        LockFileCase{"ALockFileOfTheSuperUsers", 0755, 0644, 0, false, 0644, 0}),
    [](const auto& info) { return info.param.name; });

// One program holds the library at a time, whatever becomes of the lock file's name: where the
// user removes or replaces it while a program holds the lock, another program makes or opens the
// file that stands there now and changes the library; the first then refuses its change before it
// renames anything into place and says why, once it lets go, so that the other's change stands.
enum class LockFileFate { Removed, RenamedAway, Replaced };

struct LockFileFateCase {
    const char* name;
    LockFileFate fate;
};

void PrintTo(const LockFileFateCase& c, std::ostream* os)
{
    *os << c.name;
}

class LockFileTakenAway : public ::testing::TestWithParam<LockFileFateCase> {};

TEST_P(LockFileTakenAway, RefusesTheHoldersChangeAndKeepsTheOthers)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    Program self(folder.root());
    const QString lockFile = LockFileOf(folder.root());
    const QString index = folder.root() + "/System/Index/";
    {
        const LibraryChangeScope held(*self.lib);
        ASSERT_TRUE(held.Held());
        switch (GetParam().fate) {
        case LockFileFate::Removed: ASSERT_TRUE(QFile::remove(lockFile)); break;
        case LockFileFate::RenamedAway: ASSERT_TRUE(QFile::rename(lockFile, index + "old.lock")); break;
        case LockFileFate::Replaced:
            ASSERT_TRUE(writeFile(index + "new.lock", ""));
            ASSERT_EQ(::rename(QFile::encodeName(index + "new.lock").constData(), QFile::encodeName(lockFile).constData()), 0);
            break;
        }
        RecordedEvents otherSaid;
        CEDSLibManager other(folder.root(), &otherSaid);
        other.SetLockPatience(300ms);
        ASSERT_EQ(other.Load(), 1);
        EXPECT_EQ(Register(other, kValve), 1);
        EXPECT_TRUE(otherSaid.messages.empty()) << otherSaid.messages[0].second;
        EXPECT_EQ(Register(*self.lib, kStarter), -1);
        EXPECT_TRUE(self.events.messages.empty()) << "said while the lock was held";
    }
    ASSERT_EQ(self.events.messages.size(), 1u);
    EXPECT_EQ(self.events.messages[0].second,
              "The device library " + folder.root().toStdString() + " is not changed: its lock file " +
                  lockFile.toStdString() +
                  " was removed or replaced while this program held the lock, so another program may be changing "
                  "the library at the same time. This change of the library is not made, and the library is left as "
                  "it was. Try it again.");
    EXPECT_EQ(DevicesIn(DumpLibrary(*self.lib)),
              (std::vector<std::string>{"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2"}));
    EXPECT_EQ(DevicesIn(NextStart(folder)),
              (std::vector<std::string>{"FS-42 2.3 fs42.eds icon5", "KDN-16 I/O 1.5 kdn15.eds icon2",
                                        "Valve Block 1.1 v11.eds icon1"}));
    QStringList left = QDir(index).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeOne("old.lock");
    EXPECT_EQ(left, (QStringList{"deviceindex.ind", "library.lock", "vendtype.ind"}));
    // The next change takes the lock of the file that stands there now, and is made.
    self.events = RecordedEvents();
    EXPECT_EQ(Register(*self.lib, kStarter), 1);
    EXPECT_TRUE(self.events.messages.empty()) << self.events.messages[0].second;
}

INSTANTIATE_TEST_SUITE_P(Library, LockFileTakenAway,
                         ::testing::Values(LockFileFateCase{"Removed", LockFileFate::Removed},
                                           LockFileFateCase{"RenamedAway", LockFileFate::RenamedAway},
                                           LockFileFateCase{"ReplacedByAnotherFile", LockFileFate::Replaced}),
                         [](const auto& info) { return info.param.name; });

// A program that waits for the lock takes it on the file the path names: where the file it waited
// on was removed and another program holds the lock of the file made in its place, the wait goes
// on until that one lets go.
class ReplacingEvents : public RecordedEvents {
public:
    QString lockFile;
    std::unique_ptr<HeldLock> first, second;
    bool takenWhileTheSecondHeld = false;
    plat::LockWaitEnd WaitForLibrary(const std::function<bool()>& tryOnce, std::chrono::milliseconds patience) override
    {
        if (!second) {
            QFile::remove(lockFile);
            second = std::make_unique<HeldLock>(lockFile);
            first->release();
            for (int i = 0; i < 5; ++i)
                takenWhileTheSecondHeld = takenWhileTheSecondHeld || tryOnce();
            second->release();
        }
        return RecordedEvents::WaitForLibrary(tryOnce, patience);
    }
};

TEST(LibraryLock, IsTakenOnTheFileThePathNames)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    ReplacingEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    events.lockFile = LockFileOf(folder.root());
    events.first = std::make_unique<HeldLock>(events.lockFile);
    ASSERT_TRUE(events.first->held());
    lib.SetLockPatience(60000ms);
    EXPECT_TRUE(MakeChange(lib, LibraryChange::Icon, kBlock));
    ASSERT_TRUE(events.second && events.second->held());
    EXPECT_FALSE(events.takenWhileTheSecondHeld);
    EXPECT_TRUE(events.messages.empty()) << events.messages[0].second;
}

// The start removes what killed changes left only under the lock: a start that reads the library
// without it (the user cannot write the Index folder) removes nothing, not even of an EDS folder the
// user may write, where another program's change may be copying a file this very moment.
TEST(LibraryStart, WithoutTheLockRemovesNothing)
{
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    const LeftFiles left(folder);
    HeldLock other(LockFileOf(folder.root()));
    ASSERT_TRUE(other.held());
    const QString index = folder.root() + "/System/Index";
    ASSERT_TRUE(QFile::setPermissions(index, QFile::ReadOwner | QFile::ExeOwner));
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    {
        const PermissionsHold asAUser;
        ASSERT_EQ(lib.Load(), 1);
    }
    ASSERT_TRUE(QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    left.expectLeft(true);
}

// A start whose reading throws (the memory runs out) lets go of the lock as the exception passes,
// and shows no box meanwhile: no other program waits for one that could not start. The memory runs
// out in a second run of this test program, whose allocator gives no more than a few megabytes at
// once, at a deviceindex.ind of 16 MB.
constexpr char kRunsOutOfMemory[] = "LIBRARY_START_RUNS_OUT_OF_MEMORY";

TEST(LibraryLock, IsLetGoWhereAStartsReadingThrows)
{
    if (const char* root = std::getenv(kRunsOutOfMemory)) {
        RecordedEvents events;
        CEDSLibManager lib(QString::fromLocal8Bit(root), &events);
        try {
            lib.Load();
            std::printf("start: read\n");
        } catch (const std::bad_alloc&) {
            std::printf("start: threw, %s, %zu said\n",
                        LockIsFree(LockFileOf(QString::fromLocal8Bit(root))) ? "lock free" : "lock held",
                        events.messages.size());
        }
        return;
    }
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
    GTEST_SKIP() << "the allocator that runs out is AddressSanitizer's";
#endif
#elif !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocator that runs out is AddressSanitizer's";
#endif
    LibraryFolder folder;
    ASSERT_NO_FATAL_FAILURE(LayOut(folder, {kSensor, kBlock}));
    QFile devices(folder.index("deviceindex.ind"));
    ASSERT_TRUE(devices.resize(16 << 20));
    QProcess again;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRunsOutOfMemory, folder.root());
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":allocator_may_return_null=1:max_allocation_size_mb=4");
    again.setProcessEnvironment(env);
    again.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=LibraryLock.IsLetGoWhereAStartsReadingThrows")});
    // No bound on the time: ctest's time-out ends a run that never ends.
    ASSERT_TRUE(again.waitForFinished(-1));
    const QString said = QString::fromLocal8Bit(again.readAllStandardOutput());
    EXPECT_TRUE(said.contains("start: threw, lock free, 0 said")) << said.toStdString();
}

}  // namespace
