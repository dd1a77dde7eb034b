// The device library store: loading and creating the index files, registration with revisions,
// removal with promotion, purging, the look-ups, and the index files' bytes.
#include "support/library_test_support.h"
#include "support/rename_faults.h"

#include "druvon/library/library_root.h"
#include "druvon/library/library_seed.h"
#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

const DeviceSpec kIoBlock{7, "General Purpose Discrete I/O", 417, "Kessler Automation", 16, 1, 5, "KDN-16", "KDN-16-8I8O", "a.eds", 3};
const DeviceSpec kDrive42{2, "AC Drive", 2620, "Orsteg", 550, 4, 2, "VF-550", "VF550-DN", "b.eds", 7};
const DeviceSpec kDrive41{2, "AC Drive", 2620, "Orsteg", 550, 4, 1, "VF-550", "VF550-DN", "c.eds", 8};

TEST(LibraryStore, StartWithoutIndexFilesCreatesThemEmpty)
{
    LibraryFolder folder;
    RecordedEvents events;
    {
        CEDSLibManager lib(folder.root(), &events);
        EXPECT_EQ(lib.Load(), 1);
        EXPECT_TRUE(lib.Devices().empty());
    }
    EXPECT_EQ(readFile(folder.index("vendtype.ind")), QByteArray(8, '\0'));
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")), QByteArray(8, '\0'));
    CEDSLibManager again(folder.root(), &events);
    EXPECT_EQ(again.Load(), 1);
    EXPECT_TRUE(again.DeviceTypes().empty());
    EXPECT_TRUE(events.messages.empty());
}

TEST(LibraryStore, MissingIndexFolderIsReported)
{
    QTemporaryDir dir;
    RecordedEvents events;
    CEDSLibManager lib(dir.path(), &events);
    EXPECT_EQ(lib.Load(), 0);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].first, druvon::texts::kSystemPathWrong);
    EXPECT_EQ(events.messages[0].second, "The system path is wrong, please contact us!");
}

// The index files after a known registration sequence, field by field.
TEST(LibraryStore, IndexFileBytes)
{
    LibraryFolder folder;
    CEDSLibManager lib(folder.root());
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(Register(lib, kIoBlock), 1);
    ASSERT_EQ(Register(lib, kDrive42), 1);
    ASSERT_EQ(Register(lib, kDrive41), 1);

    const QByteArray vendtype = Le32(2)                               // device types
                                + Le32(2) + Text("AC Drive")          // type 0: code, name
                                + Le32(7) + Text("General Purpose Discrete I/O")  // type 1
                                + Le32(2)                             // vendors
                                + Le32(417) + Text("Kessler Automation")  // vendor 0: code, name
                                + Le32(1) + Le32(1)                   //   one type: type 1
                                + Le32(2620) + Text("Orsteg")         // vendor 1
                                + Le32(1) + Le32(0);                  //   one type: type 0
    EXPECT_EQ(readFile(folder.index("vendtype.ind")).toHex(' '), vendtype.toHex(' '));

    const QByteArray deviceindex = Le32(2)                            // devices
                                   + Text("a.eds")                    // KDN-16: EDS file
                                   + Le32(3) + QByteArray(1, '\0')    //   icon, master
                                   + Le32(417) + Le32(7) + Le32(16)   //   vendor id, device type, product code
                                   + Le32(1) + Le32(5)                //   major, minor revision
                                   + Name40("KDN-16") + Name40("KDN-16-8I8O")  // product, catalog name
                                   + Le32(0) + Le32(1)                //   vendor index, type index
                                   + Le32(0)                          //   revisions
                                   + Text("b.eds")                    // VF-550 4.2
                                   + Le32(7) + QByteArray(1, '\0')
                                   + Le32(2620) + Le32(2) + Le32(550)
                                   + Le32(4) + Le32(2)
                                   + Name40("VF-550") + Name40("VF550-DN")
                                   + Le32(1) + Le32(0)
                                   + Le32(1)                          //   one revision:
                                   + Text("c.eds")                    //   VF-550 4.1
                                   + Le32(8) + QByteArray(1, '\0')
                                   + Le32(2620) + Le32(2) + Le32(550)
                                   + Le32(4) + Le32(1)
                                   + Name40("VF-550") + Name40("VF550-DN")
                                   + Le32(1) + Le32(0);
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")).toHex(' '), deviceindex.toHex(' '));

    // Loaded again, the library is the same, and saving it again writes the same bytes.
    CEDSLibManager again(folder.root());
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(DumpLibrary(again), DumpLibrary(lib));
    ASSERT_EQ(again.SaveVendorTypeIndex(), 1);
    ASSERT_EQ(again.SaveDeviceIndex(), 1);
    EXPECT_EQ(readFile(folder.index("vendtype.ind")), vendtype);
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")), deviceindex);
}

struct Step {
    enum { Add, Remove } what;
    DeviceSpec spec;   // for Remove: identity of the record to remove (a device or a revision)
    int added;         // expected added flag (Add)
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    std::string library;  // DumpLibrary afterwards
};

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, LeaveTheLibraryAsExpected)
{
    LibraryFolder folder;
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    for (const Step& s : GetParam().steps) {
        if (s.what == Step::Add) {
            EXPECT_EQ(Register(lib, s.spec), s.added) << s.spec.productName;
        } else {
            auto* record = const_cast<LibraryDevice*>(lib.FindDevice(IdentityOf(s.spec)));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(lib.UnregisterDevice(record), 1);
        }
    }
    EXPECT_EQ(DumpLibrary(lib), GetParam().library);
    // The files hold what the lists hold.
    CEDSLibManager reloaded(folder.root());
    ASSERT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(DumpLibrary(reloaded), GetParam().library);
}

DeviceSpec Revision(DeviceSpec s, int major, int minor, const char* eds, int icon)
{
    s.major = major;
    s.minor = minor;
    s.edsFile = eds;
    s.icon = icon;
    return s;
}

const DeviceSpec kValve{27, "Pneumatic Valve", 100, "Alpha Pneumatik", 5, 1, 1, "Valve Block", "VB-1", "v11.eds", 1};

INSTANTIATE_TEST_SUITE_P(
    Library, Sequences,
    ::testing::Values(
        SequenceCase{"NewVendorAndType",
                     {{Step::Add, kValve, 1}},
                     "T0 27 Pneumatic Valve\nV0 100 Alpha Pneumatik [Pneumatic Valve;]\n"
                     "D0 Valve Block 1.1 v11.eds icon1 v0 t0\n"},
        // A newer revision becomes the device record (with its file and icon); 1.1 keeps its own.
        SequenceCase{"NewerRevision",
                     {{Step::Add, kValve, 1}, {Step::Add, Revision(kValve, 1, 2, "v12.eds", 2), 1}},
                     "T0 27 Pneumatic Valve\nV0 100 Alpha Pneumatik [Pneumatic Valve;]\n"
                     "D0 Valve Block 1.2 v12.eds icon2 v0 t0\n  D0 Valve Block 1.1 v11.eds icon1 v0 t0\n"},
        // An older revision goes after the newer ones.
        SequenceCase{"OlderRevisions",
                     {{Step::Add, kValve, 1},
                      {Step::Add, Revision(kValve, 1, 3, "v13.eds", 3), 1},
                      {Step::Add, Revision(kValve, 1, 0, "v10.eds", 0), 1},
                      {Step::Add, Revision(kValve, 1, 2, "v12.eds", 2), 1}},
                     "T0 27 Pneumatic Valve\nV0 100 Alpha Pneumatik [Pneumatic Valve;]\n"
                     "D0 Valve Block 1.3 v13.eds icon3 v0 t0\n  D0 Valve Block 1.2 v12.eds icon2 v0 t0\n"
                     "  D1 Valve Block 1.1 v11.eds icon1 v0 t0\n  D2 Valve Block 1.0 v10.eds icon0 v0 t0\n"},
        // The same identity and revision again, as device or as revision: not added.
        SequenceCase{"SameRevisionAgain",
                     {{Step::Add, kValve, 1},
                      {Step::Add, Revision(kValve, 1, 0, "v10.eds", 0), 1},
                      {Step::Add, Revision(kValve, 1, 1, "other.eds", 9), 0},
                      {Step::Add, Revision(kValve, 1, 0, "other.eds", 9), 0}},
                     "T0 27 Pneumatic Valve\nV0 100 Alpha Pneumatik [Pneumatic Valve;]\n"
                     "D0 Valve Block 1.1 v11.eds icon1 v0 t0\n  D0 Valve Block 1.0 v10.eds icon0 v0 t0\n"},
        // Removing a device with revisions makes its newest revision the device record.
        SequenceCase{"RemovePromotesTheNewestRevision",
                     {{Step::Add, kValve, 1},
                      {Step::Add, Revision(kValve, 1, 3, "v13.eds", 3), 1},
                      {Step::Add, Revision(kValve, 1, 0, "v10.eds", 0), 1},
                      {Step::Remove, Revision(kValve, 1, 3, "", 0), 0}},
                     "T0 27 Pneumatic Valve\nV0 100 Alpha Pneumatik [Pneumatic Valve;]\n"
                     "D0 Valve Block 1.1 v11.eds icon1 v0 t0\n  D0 Valve Block 1.0 v10.eds icon0 v0 t0\n"},
        SequenceCase{"RemoveARevision",
                     {{Step::Add, kValve, 1},
                      {Step::Add, Revision(kValve, 1, 0, "v10.eds", 0), 1},
                      {Step::Remove, Revision(kValve, 1, 0, "", 0), 0}},
                     "T0 27 Pneumatic Valve\nV0 100 Alpha Pneumatik [Pneumatic Valve;]\n"
                     "D0 Valve Block 1.1 v11.eds icon1 v0 t0\n"},
        // Removing the last device of a vendor removes the vendor and every type no device uses.
        SequenceCase{"RemoveLastDeviceOfAVendor",
                     {{Step::Add, kIoBlock, 1}, {Step::Add, kDrive42, 1}, {Step::Remove, kDrive42, 0}},
                     "T0 7 General Purpose Discrete I/O\nV0 417 Kessler Automation [General Purpose Discrete I/O;]\n"
                     "D0 KDN-16 1.5 a.eds icon3 v0 t0\n"},
        // Types, vendors and devices in name order, without regard to case.
        SequenceCase{"NameOrder",
                     {{Step::Add, {9, "motor", 5, "zeta", 1, 1, 0, "b-unit", "", "1.eds", 0}, 1},
                      {Step::Add, {8, "Alpha type", 6, "Beta", 2, 1, 0, "A-unit", "", "2.eds", 0}, 1},
                      {Step::Add, {10, "Motor", 6, "Beta", 3, 1, 0, "C-unit", "", "3.eds", 0}, 1}},
                     "T0 8 Alpha type\nT1 9 motor\nT2 10 Motor\nV0 6 Beta [Alpha type;Motor;]\nV1 5 zeta [motor;]\n"
                     "D0 A-unit 1.0 2.eds icon0 v0 t0\nD1 b-unit 1.0 1.eds icon0 v1 t1\nD2 C-unit 1.0 3.eds icon0 v0 t2\n"}),
    [](const auto& info) { return info.param.name; });

TEST(LibraryStore, SameProductNameOfAnotherVendorIsRegisteredWithAMessage)
{
    LibraryFolder folder;
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(Register(lib, kValve), 1);
    EXPECT_TRUE(events.messages.empty());
    DeviceSpec other = kValve;
    other.vendorCode = 200;
    other.vendorName = "Beta Fluidtechnik";
    other.productName = "valve block";
    ASSERT_EQ(Register(lib, other), 1);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].first, druvon::texts::kDeviceNameOfOtherVendor);
    EXPECT_EQ(events.messages[0].second, "The device has the same name as a device from one of the other companies.");
    ASSERT_EQ(lib.Devices().size(), 2u);
    EXPECT_STREQ(lib.Devices()[0]->identity.productName, "valve block");  // before the equal name
}

TEST(LibraryStore, RegisteringTheSameRevisionAgainChangesNoFile)
{
    LibraryFolder folder;
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(Register(lib, kValve), 1);
    const QByteArray vendtype = readFile(folder.index("vendtype.ind"));
    const QByteArray devices = readFile(folder.index("deviceindex.ind"));
    const QDateTime written = QFileInfo(folder.index("deviceindex.ind")).lastModified();
    const int changed = events.changed;
    EXPECT_EQ(Register(lib, Revision(kValve, 1, 1, "again.eds", 5)), 0);
    EXPECT_EQ(readFile(folder.index("vendtype.ind")), vendtype);
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")), devices);
    EXPECT_EQ(QFileInfo(folder.index("deviceindex.ind")).lastModified(), written);
    EXPECT_EQ(events.changed, changed);
}

// After a registration every node without a library record looks up again: when the new revision
// took the device record's place, nodes waiting for it find the device record.
TEST(LibraryStore, RegistrationAsksForARelinkAndTheNewRevisionIsFound)
{
    LibraryFolder folder;
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(Register(lib, kValve), 1);
    const LibraryDevice* device = lib.Devices()[0].get();
    const int relinks = events.relinks;
    const DeviceSpec newer = Revision(kValve, 2, 0, "v20.eds", 4);
    ASSERT_EQ(Register(lib, newer), 1);
    EXPECT_EQ(events.relinks, relinks + 1);
    EXPECT_EQ(lib.FindLibraryDevice(IdentityOf(newer)), device);
    EXPECT_EQ(lib.FindLibraryDevice(IdentityOf(kValve)), device);  // an older revision: the main record
    EXPECT_EQ(lib.FindDevice(IdentityOf(kValve)), device->revisions[0].get());
    EXPECT_EQ(lib.FindDevice(IdentityOf(Revision(kValve, 3, 0, "", 0))), nullptr);
    EXPECT_EQ(lib.EdsFilePath(*device), folder.root() + "/System/EDS/v20.eds");
}

TEST(LibraryStore, UnregisterTellsBeforeFreeingAndRefusesAForeignRecord)
{
    LibraryFolder folder;
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(Register(lib, kValve), 1);
    LibraryDevice foreign;
    EXPECT_EQ(lib.UnregisterDevice(&foreign), 0);
    EXPECT_TRUE(events.removed.empty());
    EXPECT_EQ(lib.UnregisterDevice(lib.Devices()[0].get()), 1);
    EXPECT_EQ(events.removed, std::vector<std::string>{"Valve Block"});
    EXPECT_TRUE(lib.Vendors().empty());
    EXPECT_TRUE(lib.DeviceTypes().empty());
}

TEST(LibraryStore, OnlyBareEdsFileNames)
{
    EXPECT_TRUE(IsBareFileName("2024115-93012-17-4203.eds"));
    for (const char* bad : {"", ".", "..", "../x.eds", "/etc/passwd", "sub/x.eds", "..\\..\\x.eds"})
        EXPECT_FALSE(IsBareFileName(bad)) << bad;
    EXPECT_FALSE(IsBareFileName(std::string("a\0b", 3)));

    LibraryFolder folder;
    CEDSLibManager lib(folder.root());
    ASSERT_EQ(lib.Load(), 1);
    DeviceSpec s = kValve;
    s.edsFile = "../escape.eds";
    EXPECT_EQ(Register(lib, s), -1);
    EXPECT_TRUE(lib.Devices().empty());
    LibraryDevice d;
    d.edsFileName = "../../etc/passwd";
    EXPECT_TRUE(lib.EdsFilePath(d).isEmpty());
}

TEST(LibraryStore, CompareNames)
{
    EXPECT_EQ(CompareNames("Motor", "motor"), 0);
    EXPECT_LT(CompareNames("Motor", "Motors"), 0);
    EXPECT_GT(CompareNames("b", "A"), 0);
    EXPECT_LT(CompareNames("\xC4rger", "Aerger"), 0);  // bytes of 0x80 and above sort first
    EXPECT_LT(CompareNames("", "a"), 0);
}

// A library of its own, loaded, whose events are recorded, with devices registered in turn.
struct LoadedLibrary {
    LibraryFolder folder;
    RecordedEvents events;
    CEDSLibManager lib{folder.root(), &events};

    void registerAll(const std::vector<DeviceSpec>& devices)
    {
        ASSERT_EQ(lib.Load(), 1);
        for (const DeviceSpec& s : devices)
            ASSERT_EQ(Register(lib, s), 1) << s.productName;
    }
};

// A change whose index files cannot be written: said once, with why; no event tells the windows
// of it; the lists and the index files stay as they were, byte for byte. Each row makes one step
// of the write fail: a new file cannot be written whole (the file-size limit), or renamed over
// the old one (a folder turns up in its place as it is renamed; where the other file was renamed
// first, it is put back). Once the fault is gone, the same change goes through.
enum class IndexFault { TooLarge, FolderForTypes, FolderForDevices };

struct UnsavedCase {
    const char* name;
    std::vector<DeviceSpec> before;
    LibraryChange change;
    DeviceSpec device;
    IndexFault fault;
    const char* why;  // in what is said
};

void PrintTo(const UnsavedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChangeNotSaved : public ::testing::TestWithParam<UnsavedCase> {};

TEST_P(ChangeNotSaved, LeavesTheLibraryAsItWas)
{
    const UnsavedCase& c = GetParam();
    LoadedLibrary loaded;
    ASSERT_NO_FATAL_FAILURE(loaded.registerAll(c.before));
    auto& [folder, events, lib] = loaded;
    const QString blocked = folder.index(c.fault == IndexFault::FolderForTypes ? "vendtype.ind" : "deviceindex.ind");
    const QByteArray blockedBytes = readFile(blocked);
    const std::string lists = DumpLibrary(lib);
    auto index = FilesOf(folder.root() + "/System/Index");
    events = RecordedEvents();

    bool made = true;
    {
        std::unique_ptr<FileSizeLimit> limit;
        std::unique_ptr<RenameFaults> folderInPlace;
        plat::LetWritesPastTheSizeLimitFail();  // as a program does at its start
        if (c.fault == IndexFault::TooLarge)
            limit = std::make_unique<FileSizeLimit>(64);
        else
            folderInPlace = std::make_unique<RenameFaults>(std::vector<RenameFault>{{blocked}});
        made = MakeChange(lib, c.change, c.device);
    }
    EXPECT_FALSE(made);
    EXPECT_EQ(DumpLibrary(lib), lists);
    if (c.fault != IndexFault::TooLarge)
        index[QFileInfo(blocked).fileName().toStdString()] = "<folder>";
    EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), index);
    ASSERT_EQ(events.messages.size(), 1u);
    const std::string& said = events.messages[0].second;
    EXPECT_NE(said.find("cannot be written: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_NE(said.find("This change of the library is not saved, and the library is left as it was."),
              std::string::npos)
        << said;
    EXPECT_EQ(events.changed, 0);
    EXPECT_EQ(events.relinks, 0);
    EXPECT_TRUE(events.removed.empty());

    if (c.fault != IndexFault::TooLarge) {
        ASSERT_TRUE(QDir().rmdir(blocked));
        ASSERT_TRUE(writeFile(blocked, blockedBytes));
    }
    ASSERT_TRUE(MakeChange(lib, c.change, c.device));
    EXPECT_NE(DumpLibrary(lib), lists);
    CEDSLibManager reloaded(folder.root());
    ASSERT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(DumpLibrary(reloaded), DumpLibrary(lib));
}

const DeviceSpec kDrive55{2, "AC Drive", 2620, "Orsteg", 551, 1, 0, "VF-551", "VF551-DN", "d.eds", 2};
constexpr const char* kTooLarge = "write: File too large";
constexpr const char* kFolder = "replace: Is a directory";

INSTANTIATE_TEST_SUITE_P(
    Library, ChangeNotSaved,
    ::testing::Values(
        // A new type and vendor: both files.
        UnsavedCase{"ANewVendorTooLarge", {kIoBlock}, LibraryChange::Register, kValve, IndexFault::TooLarge, kTooLarge},
        UnsavedCase{"ANewVendorTypesNotReplaced", {kIoBlock}, LibraryChange::Register, kValve,
                    IndexFault::FolderForTypes, kFolder},
        UnsavedCase{"ANewVendorDevicesNotReplaced", {kIoBlock}, LibraryChange::Register, kValve,
                    IndexFault::FolderForDevices, kFolder},
        UnsavedCase{"TheFirstDevice", {}, LibraryChange::Register, kIoBlock, IndexFault::FolderForDevices, kFolder},
        // A device of a known type and vendor: deviceindex.ind alone.
        UnsavedCase{"AKnownVendor", {kIoBlock, kDrive42}, LibraryChange::Register, kDrive55, IndexFault::TooLarge,
                    kTooLarge},
        // A newer revision takes the device record's place; an older one goes among the revisions.
        UnsavedCase{"ANewerRevision", {kDrive41}, LibraryChange::Register, kDrive42, IndexFault::FolderForDevices, kFolder},
        UnsavedCase{"AnOlderRevision", {kDrive42}, LibraryChange::Register, kDrive41, IndexFault::TooLarge, kTooLarge},
        // A log-out that leaves a vendor and a type without devices: both files.
        UnsavedCase{"TheLastDeviceOfAVendor", {kIoBlock, kDrive42}, LibraryChange::LogOut, kDrive42,
                    IndexFault::FolderForDevices, kFolder},
        UnsavedCase{"TheLastDeviceOfAVendorTooLarge", {kIoBlock, kValve, kDrive42}, LibraryChange::LogOut, kIoBlock,
                    IndexFault::TooLarge, kTooLarge},
        UnsavedCase{"ADeviceWithARevision", {kIoBlock, kDrive41, kDrive42}, LibraryChange::LogOut, kDrive42,
                    IndexFault::TooLarge, kTooLarge},
        UnsavedCase{"ARevision", {kDrive41, kDrive42}, LibraryChange::LogOut, kDrive41, IndexFault::FolderForDevices,
                    kFolder},
        UnsavedCase{"ADeviceOfAVendorWithOthers", {kIoBlock, kDrive42, kDrive55}, LibraryChange::LogOut, kDrive55,
                    IndexFault::FolderForDevices, kFolder},
        UnsavedCase{"AnIcon", {kIoBlock, kDrive42}, LibraryChange::Icon, kDrive42, IndexFault::FolderForDevices, kFolder},
        UnsavedCase{"AnIconOfARevision", {kDrive41, kDrive42}, LibraryChange::Icon, kDrive41, IndexFault::TooLarge,
                    kTooLarge}),
    [](const auto& info) { return info.param.name; });

// A log-out takes its record's EDS file along, unless another record (a device's or a revision's)
// names that file too; a file already gone is no failure. Where the file cannot be removed, the
// log-out is no change at all: the index files, written first, are put back, the lists, both
// folders and the file stay as they were, one message says why, and no event tells the windows.
// Once the fault is gone, the same log-out goes through, and the next start finds nothing to say.
// Besides: the record's own file a link to nowhere (the link is its file, and goes); a folder the
// user may read and write but not search, whose files cannot be told gone (they may be there);
// an index file that cannot be written while the EDS file is there (the file is removed only
// once both index files are written, so it stays).
enum class RemovalFault { None, FolderNotWritable, FolderInItsPlace, FolderNotSearchable, OwnFileALinkToNowhere, IndexNotWritten };

struct LogOutCase {
    const char* name;
    std::vector<DeviceSpec> before;
    DeviceSpec device;              // logged out
    std::vector<const char*> files;  // laid out in the EDS folder
    RemovalFault fault;
    const char* gone;               // the EDS file the log-out removes (none when null)
    const char* why = nullptr;      // where the file cannot be removed, why
};

void PrintTo(const LogOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogOut : public ::testing::TestWithParam<LogOutCase> {};

TEST_P(LogOut, RemovesOnlyItsOwnFileAndOnlyWithItsRecord)
{
    const LogOutCase& c = GetParam();
    LoadedLibrary loaded;
    ASSERT_NO_FATAL_FAILURE(loaded.registerAll(c.before));
    auto& [folder, events, lib] = loaded;
    const QString eds = folder.root() + "/System/EDS";
    for (const char* file : c.files)
        ASSERT_TRUE(writeFile(eds + "/" + file, QByteArray("$ EDS file ") + file));
    const QString ownFile = eds + "/" + c.device.edsFile;
    if (c.fault == RemovalFault::FolderInItsPlace) {
        ASSERT_TRUE(QDir().mkdir(ownFile));
    }
    if (c.fault == RemovalFault::OwnFileALinkToNowhere) {
        ASSERT_TRUE(QFile::link(eds + "/nowhere.eds", ownFile));
    }
    const QString deviceIndex = folder.index("deviceindex.ind");
    const QByteArray deviceIndexBytes = readFile(deviceIndex);
    const auto edsBefore = FilesOf(eds);
    auto index = FilesOf(folder.root() + "/System/Index");
    const std::string lists = DumpLibrary(lib);
    events = RecordedEvents();

    const QFile::Permissions asLaidOut = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    bool made = false;
    {
        std::unique_ptr<PermissionsHold> asAUser;
        std::unique_ptr<RenameFaults> folderInPlace;
        if (c.fault == RemovalFault::FolderNotWritable) {
            ASSERT_TRUE(QFile::setPermissions(eds, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther));
            asAUser = std::make_unique<PermissionsHold>();
        }
        if (c.fault == RemovalFault::FolderNotSearchable) {
            ASSERT_TRUE(QFile::setPermissions(eds, QFile::ReadOwner | QFile::WriteOwner));
            asAUser = std::make_unique<PermissionsHold>();
        }
        if (c.fault == RemovalFault::IndexNotWritten) {
            folderInPlace = std::make_unique<RenameFaults>(std::vector<RenameFault>{{deviceIndex}});
            index["deviceindex.ind"] = "<folder>";
        }
        made = MakeChange(lib, LibraryChange::LogOut, c.device);
    }
    ASSERT_TRUE(QFile::setPermissions(eds, asLaidOut));
    if (c.why) {
        EXPECT_FALSE(made);
        EXPECT_EQ(DumpLibrary(lib), lists);
        EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), index);
        EXPECT_EQ(FilesOf(eds), edsBefore);
        ASSERT_EQ(events.messages.size(), 1u);
        EXPECT_EQ(events.messages[0].second,
                  (c.fault == RemovalFault::IndexNotWritten ? "The device library index file " + deviceIndex.toStdString() +
                                                                  " cannot be written: "
                                                            : "The EDS file " + ownFile.toStdString() + " cannot be removed: ") +
                      c.why + ". This change of the library is not saved, and the library is left as it was.");
        EXPECT_EQ(events.changed, 0);
        EXPECT_EQ(events.relinks, 0);
        EXPECT_TRUE(events.removed.empty());
        if (c.fault == RemovalFault::FolderInItsPlace) {
            ASSERT_TRUE(QDir().rmdir(ownFile));
        }
        if (c.fault == RemovalFault::IndexNotWritten) {
            ASSERT_TRUE(QDir().rmdir(deviceIndex));
            ASSERT_TRUE(writeFile(deviceIndex, deviceIndexBytes));
        }
        events = RecordedEvents();
        ASSERT_TRUE(MakeChange(lib, LibraryChange::LogOut, c.device));
    } else {
        EXPECT_TRUE(made);
    }
    EXPECT_TRUE(events.messages.empty()) << events.messages[0].second;
    EXPECT_EQ(events.removed, std::vector<std::string>{c.device.productName});
    auto expected = edsBefore;
    if (c.gone) {
        EXPECT_EQ(expected.erase(c.gone), 1u);
    }
    EXPECT_EQ(FilesOf(eds), expected);
    RecordedEvents next;
    CEDSLibManager reloaded(folder.root(), &next);
    ASSERT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(DumpLibrary(reloaded), DumpLibrary(lib));
    EXPECT_TRUE(next.messages.empty()) << next.messages[0].second;
}

DeviceSpec NamingFile(DeviceSpec s, const char* file)
{
    s.edsFile = file;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Library, LogOut,
    ::testing::Values(
        LogOutCase{"ItsOwnFile", {kIoBlock, kDrive42}, kDrive42, {"a.eds", "b.eds"}, RemovalFault::None, "b.eds"},
        LogOutCase{"ARevisionsOwnFile", {kDrive41, kDrive42}, kDrive41, {"b.eds", "c.eds"}, RemovalFault::None, "c.eds"},
        // The file of another device, which its record names too: it stays with that device.
        LogOutCase{"AFileAnotherDeviceNames", {kIoBlock, NamingFile(kDrive42, "a.eds")}, NamingFile(kDrive42, "a.eds"),
                   {"a.eds"}, RemovalFault::None, nullptr},
        LogOutCase{"AFileARevisionNames", {kDrive42, NamingFile(kDrive41, "b.eds")}, NamingFile(kDrive41, "b.eds"),
                   {"b.eds"}, RemovalFault::None, nullptr},
        // The device record names its revision's file; the revision takes the device's place.
        LogOutCase{"AFileThePromotedRevisionNames", {NamingFile(kDrive42, "c.eds"), kDrive41}, NamingFile(kDrive42, "c.eds"),
                   {"c.eds"}, RemovalFault::None, nullptr},
        LogOutCase{"AFileAlreadyGone", {kIoBlock, kDrive42}, kDrive42, {"a.eds"}, RemovalFault::None, nullptr},
        // The last device of its vendor and type: both index files are written, then put back.
        LogOutCase{"TheFolderNotTheUsersToWrite", {kIoBlock, kDrive42}, kDrive42, {"a.eds", "b.eds"},
                   RemovalFault::FolderNotWritable, "b.eds", "Permission denied"},
        LogOutCase{"ARevisionInAFolderNotTheUsersToWrite", {kDrive41, kDrive42}, kDrive41, {"b.eds", "c.eds"},
                   RemovalFault::FolderNotWritable, "c.eds", "Permission denied"},
        LogOutCase{"AFolderInItsPlace", {kIoBlock, kDrive42}, kDrive42, {"a.eds"}, RemovalFault::FolderInItsPlace,
                   "b.eds", "Is a directory"},
        LogOutCase{"ItsOwnFileALinkToNowhere", {kIoBlock, kDrive42}, kDrive42, {"a.eds"},
                   RemovalFault::OwnFileALinkToNowhere, "b.eds"},
        LogOutCase{"AFolderThatCannotBeSearched", {kIoBlock, kDrive42}, kDrive42, {"a.eds", "b.eds"},
                   RemovalFault::FolderNotSearchable, "b.eds", "Permission denied"},
        LogOutCase{"AnIndexFileThatCannotBeWritten", {kIoBlock, kDrive42}, kDrive42, {"a.eds", "b.eds"},
                   RemovalFault::IndexNotWritten, "b.eds", "replace: Is a directory"},
        // A revision naming the file of another device: the file stays that device's.
        LogOutCase{"ARevisionNamingAFileAnotherDeviceNames", {kIoBlock, kDrive42, NamingFile(kDrive41, "a.eds")},
                   NamingFile(kDrive41, "a.eds"), {"a.eds", "b.eds"}, RemovalFault::None, nullptr}),
    [](const auto& info) { return info.param.name; });

// A change that fails (its EDS file cannot be removed, or its second index file cannot be written)
// where a file written before cannot be put back either: one message says what stands on disk,
// each file that keeps the change, and where the file as it was is kept, under a name of its own
// that no start removes; the lists are read again from the files as they stand, which the next
// start reads without a word.
struct HalfBackCase {
    const char* name;
    std::vector<DeviceSpec> before;
    LibraryChange change;
    DeviceSpec device;
    std::vector<RenameFault> faults;   // targets given by their names in the Index folder
    std::string said;                  // <index>, <eds>: the folders
    std::vector<const char*> kept;     // index files whose old bytes are kept as "<name>.before-change"
    std::vector<std::string> devices;  // the product names of the devices that stand on disk
};

void PrintTo(const HalfBackCase& c, std::ostream* os)
{
    *os << c.name;
}

class HalfBack : public ::testing::TestWithParam<HalfBackCase> {};

TEST_P(HalfBack, SaysWhatStandsOnDiskAndKeepsTheOldFiles)
{
    const HalfBackCase& c = GetParam();
    LoadedLibrary loaded;
    ASSERT_NO_FATAL_FAILURE(loaded.registerAll(c.before));
    auto& [folder, events, lib] = loaded;
    const QString index = folder.root() + "/System/Index";
    const QString eds = folder.root() + "/System/EDS";
    // A log-out's EDS file cannot be removed: a folder stands in its place.
    if (c.change == LibraryChange::LogOut) {
        ASSERT_TRUE(QDir().mkdir(eds + "/" + c.device.edsFile));
    }
    const auto before = FilesOf(index);
    std::vector<RenameFault> faults = c.faults;
    for (RenameFault& f : faults) {
        if (!f.target.isEmpty())
            f.target = index + "/" + f.target;
    }
    events = RecordedEvents();
    {
        const RenameFaults armed(faults);
        EXPECT_FALSE(MakeChange(lib, c.change, c.device));
    }
    std::string said = c.said;
    for (const auto& [mark, path] : {std::pair{std::string("<index>"), index}, std::pair{std::string("<eds>"), eds}}) {
        for (size_t at; (at = said.find(mark)) != std::string::npos;)
            said.replace(at, mark.size(), path.toStdString());
    }
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].second, said);
    EXPECT_EQ(events.reloads, 1);
    std::vector<std::string> devices;
    for (const auto& d : lib.Devices())
        devices.push_back(d->identity.productName);
    EXPECT_EQ(devices, c.devices);
    auto expected = FilesOf(index);
    for (const char* name : c.kept) {
        EXPECT_EQ(expected[std::string(name) + ".before-change"], before.at(name)) << name;
        expected.erase(std::string(name) + ".before-change");
    }
    EXPECT_EQ(expected.size(), 2u) << "no other file is left in the Index folder";
    RecordedEvents next;
    CEDSLibManager reloaded(folder.root(), &next);
    ASSERT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(DumpLibrary(reloaded), DumpLibrary(lib));
    EXPECT_TRUE(next.messages.empty()) << next.messages[0].second;
    EXPECT_EQ(FilesOf(index).size(), 2 + c.kept.size());
}

constexpr RenameFault::Kind kIoError = RenameFault::Kind::Error;
// A registration whose deviceindex.ind cannot take its place, nor vendtype.ind be put back.
const char* const kRegistrationCutShort =
    "The device library index file <index>/deviceindex.ind cannot be written: replace: Input/output error. This "
    "change of the library cannot be taken back whole: <index>/vendtype.ind keeps the change (put back: "
    "Input/output error), and the file as it was is kept as <index>/vendtype.ind.before-change. The change is not "
    "made: the list of devices is as it was. The library is read again from its index files as they now stand.";

INSTANTIATE_TEST_SUITE_P(
    Library, HalfBack,
    ::testing::Values(
        // The log-out renames deviceindex.ind, then vendtype.ind; the removal fails; vendtype.ind
        // is put back, deviceindex.ind not: the log-out stands.
        HalfBackCase{"ALogOutWhoseFileCannotBeRemoved", {kIoBlock, kDrive42}, LibraryChange::LogOut, kDrive42,
                     {{"deviceindex.ind", 2, kIoError}},
                     "The EDS file <eds>/b.eds cannot be removed: Is a directory. This change of the library cannot be "
                     "taken back whole: <index>/deviceindex.ind keeps the change (put back: Input/output error), and "
                     "the file as it was is kept as <index>/deviceindex.ind.before-change. The log-out stands: the "
                     "list of devices no longer holds the record. Its EDS file stays in the library's EDS folder. The "
                     "library is read again from its index files as they now stand.",
                     {"deviceindex.ind"}, {"KDN-16"}},
        // vendtype.ind cannot be put back: the putting back stops there, and deviceindex.ind keeps
        // the change with it, so that the pair reads without a repair.
        HalfBackCase{"ALogOutWhoseFilesCannotBePutBack", {kIoBlock, kDrive42}, LibraryChange::LogOut, kDrive42,
                     {{"vendtype.ind", 2, kIoError}},
                     "The EDS file <eds>/b.eds cannot be removed: Is a directory. This change of the library cannot be "
                     "taken back whole: <index>/vendtype.ind keeps the change (put back: Input/output error), and the "
                     "file as it was is kept as <index>/vendtype.ind.before-change; <index>/deviceindex.ind keeps the "
                     "change too, so that the index files hold together, and the file as it was is kept as "
                     "<index>/deviceindex.ind.before-change. The log-out stands: the list of devices no longer holds "
                     "the record. Its EDS file stays in the library's EDS folder. The library is read again from its "
                     "index files as they now stand.",
                     {"vendtype.ind", "deviceindex.ind"}, {"KDN-16"}},
        // The registration renames vendtype.ind, then deviceindex.ind, which fails.
        HalfBackCase{"ARegistrationWhoseSecondFileCannotBeWritten", {kIoBlock}, LibraryChange::Register, kValve,
                     {{"deviceindex.ind", 1, kIoError}, {"vendtype.ind", 2, kIoError}},
                     kRegistrationCutShort,
                     {"vendtype.ind"}, {"KDN-16"}},
        // The same on a file system that refuses a rename that replaces nothing (as a network file
        // system may), with or without hard links: the old bytes still get a name of their own,
        // which the next start keeps.
        HalfBackCase{"ARegistrationWhereNoRenameMayReplaceNothing", {kIoBlock}, LibraryChange::Register, kValve,
                     {{"deviceindex.ind", 1, kIoError}, {"vendtype.ind", 2, kIoError},
                      {QString(), 1, RenameFault::Kind::NoReplaceRefused}},
                     kRegistrationCutShort,
                     {"vendtype.ind"}, {"KDN-16"}},
        HalfBackCase{"ARegistrationWhereNeitherSuchARenameNorALinkIsMade", {kIoBlock}, LibraryChange::Register,
                     kValve,
                     {{"deviceindex.ind", 1, kIoError}, {"vendtype.ind", 2, kIoError},
                      {QString(), 1, RenameFault::Kind::NoReplaceRefused}, {QString(), 1, RenameFault::Kind::NoHardLinks}},
                     kRegistrationCutShort,
                     {"vendtype.ind"}, {"KDN-16"}},
        // A rename that may replace nothing fails for another reason (a disk in trouble): a link
        // keeps the old bytes all the same.
        HalfBackCase{"ARegistrationWhereARenameThatReplacesNothingFails", {kIoBlock}, LibraryChange::Register, kValve,
                     {{"deviceindex.ind", 1, kIoError}, {"vendtype.ind", 2, kIoError},
                      {QString(), 1, RenameFault::Kind::NoReplaceFails, EIO}},
                     kRegistrationCutShort,
                     {"vendtype.ind"}, {"KDN-16"}},
        // Nothing can keep them: that is said, and no file is named, least of all one a start removes.
        HalfBackCase{"ARegistrationWhoseOldBytesCannotBeKept", {kIoBlock}, LibraryChange::Register, kValve,
                     {{"deviceindex.ind", 1, kIoError}, {"vendtype.ind", 2, kIoError},
                      {QString(), 1, RenameFault::Kind::NoReplaceFails, EIO}, {QString(), 1, RenameFault::Kind::NoHardLinks},
                      {"vendtype.ind.before-change", 1, RenameFault::Kind::NewFilesFail, ENOSPC}},
                     "The device library index file <index>/deviceindex.ind cannot be written: replace: Input/output "
                     "error. This change of the library cannot be taken back whole: <index>/vendtype.ind keeps the "
                     "change (put back: Input/output error), and the file as it was could not be kept either (keep: No "
                     "space left on device). The change is not made: the list of devices is as it was. The library is "
                     "read again from its index files as they now stand.",
                     {}, {"KDN-16"}}),
    [](const auto& info) { return info.param.name; });

// The library is the user's, in the data folder, even where the program folder holds a writable
// library of its own: a new build folder or installation never takes the user's devices along.
TEST(LibraryRoot, AlwaysTheUsersDataFolder)
{
    LibraryFolder program;
    DataHome data;
    QString problem = "unset";
    EXPECT_EQ(DefaultLibraryRoot(program.root(), &problem), data.library());
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(QFileInfo(data.library() + "/System/Index").isDir());
    EXPECT_TRUE(QFileInfo(data.library() + "/System/EDS").isDir());

    QTemporaryDir bare;  // a program folder without a library to seed from
    DataHome other;
    EXPECT_EQ(DefaultLibraryRoot(bare.path()), other.library());
    EXPECT_TRUE(QFileInfo(other.library() + "/System/Index").isDir());
    EXPECT_TRUE(QDir(other.library() + "/System/EDS").isEmpty());
}

// The first start copies the program folder's System folder (index files and EDS files); later
// starts leave the user's library alone, whatever the program folder holds then.
TEST(LibraryRoot, TheProgramsSystemFolderSeedsTheFirstStartOnly)
{
    LibraryFolder program;
    RecordedEvents events;
    {
        CEDSLibManager seed(program.root(), &events);
        ASSERT_EQ(seed.Load(), 1);
        writeFile(program.root() + "/System/EDS/a.eds", "$ EDS of KDN-16\n");
        ASSERT_EQ(Register(seed, kIoBlock), 1);
    }
    DataHome data;
    ASSERT_EQ(DefaultLibraryRoot(program.root()), data.library());
    for (const char* file : {"/System/Index/vendtype.ind", "/System/Index/deviceindex.ind", "/System/EDS/a.eds"})
        EXPECT_EQ(readFile(data.library() + file), readFile(program.root() + file)) << file;
    EXPECT_EQ(data.entries(), QStringList{"Druvon"});  // nothing of the copying is left
    CEDSLibManager user(data.library(), &events);
    ASSERT_EQ(user.Load(), 1);
    ASSERT_EQ(user.Devices().size(), 1u);
    ASSERT_EQ(Register(user, kDrive42), 1);
    const QByteArray devices = readFile(data.library() + "/System/Index/deviceindex.ind");

    // The next start: the program's library has changed, the user's stays.
    writeFile(program.root() + "/System/EDS/z.eds", "$ another\n");
    ASSERT_EQ(DefaultLibraryRoot(program.root()), data.library());
    EXPECT_EQ(readFile(data.library() + "/System/Index/deviceindex.ind"), devices);
    EXPECT_FALSE(QFileInfo::exists(data.library() + "/System/EDS/z.eds"));
    EXPECT_TRUE(events.messages.empty());
}

// The library that comes with the program: the maker's two gateways, registered from their EDS
// files as the EDS wizard registers them, as masters, under the identities the program looks for.
TEST(LibrarySeed, TheMakersGatewaysAreRegisteredAsMasters)
{
    using M = MakerDeviceNetIdentity;
    LibraryFolder folder;
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    for (const char* file : {"RQ720-HB-TE.eds", "RQ710-KV-TW.eds"}) {
        std::string error;
        ASSERT_EQ(RegisterSeedEdsFile(lib, QStringLiteral(SEED_EDS_DIR "/") + file, kSeedDeviceIcon, &error),
                  SeedOutcome::kRegistered)
            << error;
        EXPECT_EQ(readFile(lib.EdsFolder() + file), readFile(QStringLiteral(SEED_EDS_DIR "/") + file));
    }
    EXPECT_EQ(DumpLibrary(lib), "T0 12 Communication Adapter\nV0 2620 Orvane Company [Communication Adapter;]\n"
                                "D0 RQ710-KV-TW 1.2 RQ710-KV-TW.eds icon0 v0 t0\n"
                                "D1 RQ720-HB-TE 1.2 RQ720-HB-TE.eds icon0 v0 t0\n");
    const int32_t codes[] = {M::kGatewayProductCode, M::kModbusTcpProductCode};
    for (size_t i = 0; i < 2; ++i) {
        const LibraryDevice& d = *lib.Devices()[i];
        EXPECT_EQ(d.master, 1);
        EXPECT_EQ(d.identity.vendorId, M::kVendorId);
        EXPECT_EQ(d.identity.deviceType, M::kGatewayDeviceType);
        EXPECT_EQ(d.identity.productCode, codes[i]);
        EXPECT_EQ(std::string(d.identity.catalogName), d.identity.productName);
    }
    // The Modbus TCP gateway is the one an upload looks for.
    NodeIdentity uploaded = lib.Devices()[1]->identity;
    uploaded.majorRevision = M::kUploadGatewayMajor;
    uploaded.minorRevision = M::kUploadGatewayMinor;
    EXPECT_EQ(lib.FindLibraryDevice(uploaded), lib.Devices()[1].get());

    // Laying the library out again changes nothing, and says so.
    const QByteArray devices = readFile(folder.index("deviceindex.ind"));
    std::string said;
    const QString again = QStringLiteral(SEED_EDS_DIR "/RQ720-HB-TE.eds");
    ASSERT_EQ(RegisterSeedEdsFile(lib, again, kSeedDeviceIcon, &said), SeedOutcome::kThereAlready);
    EXPECT_EQ(said, again.toStdString() + " is not copied into the library: its device RQ720-HB-TE is registered there "
                                          "already.");
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")), devices);
    EXPECT_TRUE(events.messages.empty());
}

// Laying the gateways out into a library that has no room for them copies no EDS file into it and
// changes no index file.
TEST(LibrarySeed, AFullLibraryTakesNoEdsFile)
{
    LibraryFolder folder;
    const FullLibraryFiles full = FullLibrary();
    ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), full.vendtype));
    ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), full.deviceindex));
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    std::string error;
    EXPECT_EQ(RegisterSeedEdsFile(lib, QStringLiteral(SEED_EDS_DIR "/RQ720-HB-TE.eds"), kSeedDeviceIcon, &error),
              SeedOutcome::kRefused);
    EXPECT_NE(error.find("The device library is full, so RQ720-HB-TE is not registered"), std::string::npos) << error;
    EXPECT_FALSE(QFileInfo::exists(lib.EdsFolder() + "RQ720-HB-TE.eds"));
    EXPECT_EQ(readFile(folder.index("vendtype.ind")), full.vendtype);
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")), full.deviceindex);
}

}  // namespace
