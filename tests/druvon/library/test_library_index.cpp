// Index files that are damaged or do not hold together: reported, kept beside themselves, never
// overwritten unseen, and repaired so that the library can be used.
#include "druvon/eds/eds_file_test.h"
#include "support/child_process.h"
#include "support/library_test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two types (2 "AC Drive", 7 "Discrete I/O") and two vendors (417 and 2620, each with one type).
QByteArray TwoVendors(uint32_t secondVendorsType = 0)
{
    return Le32(2) + Le32(2) + Text("AC Drive") + Le32(7) + Text("Discrete I/O")  //
           + Le32(2)                                                              //
           + Le32(417) + Text("Kessler") + Le32(1) + Le32(1)                      //
           + Le32(2620) + Text("Orsteg") + Le32(1) + Le32(secondVendorsType);
}

QByteArray ThreeDevices()
{
    return Le32(3)                                                             //
           + DeviceFields("a.eds", 417, 7, 16, "KDN-16", 0, 1) + Le32(0)      //
           + DeviceFields("b.eds", 417, 7, 32, "KDN-32", 0, 1) + Le32(0)      //
           + DeviceFields("c.eds", 2620, 2, 550, "VF-550", 1, 0) + Le32(0);
}

struct Loaded {
    LibraryFolder folder;
    RecordedEvents events;
    std::unique_ptr<CEDSLibManager> lib;

    Loaded(const QByteArray& vendtype, const QByteArray& devices)
    {
        writeFile(folder.index("vendtype.ind"), vendtype);
        writeFile(folder.index("deviceindex.ind"), devices);
        lib = std::make_unique<CEDSLibManager>(folder.root(), &events);
        EXPECT_EQ(lib->Load(), 1);
    }
    std::string Messages() const
    {
        std::string all;
        for (const auto& m : events.messages)
            all += m.second + "\n";
        return all;
    }
    // A second load of the same folder: what the next start sees.
    std::string Reloaded(std::string* messages = nullptr) const
    {
        RecordedEvents e;
        CEDSLibManager again(folder.root(), &e);
        again.Load();
        if (messages)
            *messages = e.messages.empty() ? "" : e.messages[0].second;
        return DumpLibrary(again);
    }
};

TEST(LibraryIndex, WellFormedFilesLoadWithoutMessages)
{
    Loaded l(TwoVendors(), ThreeDevices());
    EXPECT_EQ(l.Messages(), "");
    EXPECT_EQ(DumpLibrary(*l.lib), "T0 2 AC Drive\nT1 7 Discrete I/O\nV0 417 Kessler [Discrete I/O;]\nV1 2620 Orsteg [AC Drive;]\n"
                                   "D0 KDN-16 1.0 a.eds icon0 v0 t1\nD1 KDN-32 1.0 b.eds icon0 v0 t1\n"
                                   "D2 VF-550 1.0 c.eds icon0 v1 t0\n");
}

TEST(LibraryIndex, TruncatedFileKeepsWhatWasReadAndTheDamagedFile)
{
    QByteArray devices = ThreeDevices();
    devices.chop(60);  // inside the third device
    Loaded l(TwoVendors(), devices);
    EXPECT_EQ(l.lib->Devices().size(), 2u);
    const std::string messages = l.Messages();
    EXPECT_NE(messages.find("deviceindex.ind is damaged"), std::string::npos) << messages;
    const QString kept = l.folder.index("deviceindex.ind.damaged");
    EXPECT_NE(messages.find(kept.toStdString()), std::string::npos) << messages;
    EXPECT_EQ(readFile(kept), devices);  // the damaged file as it was
    // The index now holds what was read; the next start reads it without a message.
    std::string again;
    EXPECT_EQ(l.Reloaded(&again), DumpLibrary(*l.lib));
    EXPECT_EQ(again, "");
}

TEST(LibraryIndex, ASecondDamagedFileIsKeptUnderAnotherName)
{
    LibraryFolder folder;
    writeFile(folder.index("deviceindex.ind.damaged"), "earlier");
    writeFile(folder.index("vendtype.ind"), TwoVendors());
    writeFile(folder.index("deviceindex.ind"), ThreeDevices().left(30));
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_EQ(readFile(folder.index("deviceindex.ind.damaged")), "earlier");
    EXPECT_EQ(readFile(folder.index("deviceindex.ind.damaged-2")), ThreeDevices().left(30));
}

// Counts the file cannot hold are refused at once, without allocating for them.
TEST(LibraryIndex, LyingCountsAreDamage)
{
    const QByteArray lying[] = {
        Le32(0x7FFFFFFF) + Le32(0),                                    // types
        Le32(0) + Le32(0x7FFFFFFF),                                    // vendors
        Le32(0) + Le32(1) + Le32(5) + Text("V") + Le32(0x40000000),    // type references
        Le32(0xFFFFFFFF) + Le32(0),                                    // negative
    };
    for (const QByteArray& vendtype : lying) {
        Loaded l(vendtype, Le32(0) + Le32(0));
        EXPECT_NE(l.Messages().find("vendtype.ind is damaged"), std::string::npos) << l.Messages();
    }
    Loaded l(TwoVendors(), Le32(1) + DeviceFields("a.eds", 417, 7, 16, "KDN-16", 0, 1) + Le32(0x7FFFFFFF));
    EXPECT_NE(l.Messages().find("deviceindex.ind is damaged"), std::string::npos);
    EXPECT_TRUE(l.lib->Devices().empty());
}

// Indices that do not match the codes are renumbered; a device whose vendor or type the library
// lacks, and a vendor's reference to a type that is not there, are dropped and reported; a vendor
// lists the types of its devices again.
TEST(LibraryIndex, InconsistentRecordsAreRepaired)
{
    const QByteArray devices = Le32(3)                                                 //
                               + DeviceFields("a.eds", 417, 7, 16, "KDN-16", 5, 9) + Le32(0)   // wrong indices
                               + DeviceFields("x.eds", 999, 7, 1, "Orphan", 0, 1) + Le32(0)     // unknown vendor
                               + DeviceFields("c.eds", 2620, 2, 550, "VF-550", 1, 0) + Le32(0);
    Loaded l(TwoVendors(99), devices);
    EXPECT_EQ(DumpLibrary(*l.lib), "T0 2 AC Drive\nT1 7 Discrete I/O\nV0 417 Kessler [Discrete I/O;]\nV1 2620 Orsteg [AC Drive;]\n"
                                   "D0 KDN-16 1.0 a.eds icon0 v0 t1\nD1 VF-550 1.0 c.eds icon0 v1 t0\n");
    const std::string messages = l.Messages();
    EXPECT_NE(messages.find("vendor \"Orsteg\" named a device type that is not in the file"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("device \"Orphan\" is removed: its vendor is not in vendtype.ind"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("vendor \"Orsteg\" did not list the device type \"AC Drive\""), std::string::npos)
        << messages;
    EXPECT_TRUE(QFileInfo::exists(l.folder.index("vendtype.ind.damaged")));
    EXPECT_TRUE(QFileInfo::exists(l.folder.index("deviceindex.ind.damaged")));
    std::string again;
    EXPECT_EQ(l.Reloaded(&again), DumpLibrary(*l.lib));
    EXPECT_EQ(again, "");
}

// An EDS file name from the index is used to read and to delete a file: only a bare name of the
// EDS folder is taken.
TEST(LibraryIndex, EdsFileNamesOutsideTheEdsFolderAreDropped)
{
    const QByteArray devices = Le32(1) + DeviceFields("../../../etc/passwd", 417, 7, 16, "KDN-16", 0, 1)  //
                               + Le32(1) + DeviceFields("/tmp/x.eds", 417, 7, 16, "KDN-16", 0, 1);
    Loaded l(TwoVendors(), devices);
    const LibraryDevice& d = *l.lib->Devices()[0];
    EXPECT_EQ(d.edsFileName, "");
    EXPECT_EQ(d.revisions[0]->edsFileName, "");
    EXPECT_TRUE(l.lib->EdsFilePath(d).isEmpty());
    EXPECT_NE(l.Messages().find("which is not a file of the EDS folder"), std::string::npos) << l.Messages();
}

// A device record that holds nothing once the repair mended it would be written as bytes that the
// next start takes for damage: the repair leaves it out and says so, naming its place in the file,
// and what the library writes then reads whole, without a word. In the rows, the library has a
// device type and a vendor of code 0, as a record of zeros names them.
struct NothingCase {
    const char* name;
    QByteArray (*vendtype)();
    QByteArray (*devices)();
    int position;                    // of the record of nothing in the file, from 1
    std::vector<std::string> kept;   // the product names of the devices kept
    std::string alsoSaid;            // another note of the message; empty: not asked
};

void PrintTo(const NothingCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordOfNothing : public ::testing::TestWithParam<NothingCase> {};

QByteArray TypeAndVendorOfCodeZero()
{
    return Le32(1) + Le32(0) + Text("Generic") + Le32(1) + Le32(0) + Text("Unknown") + Le32(1) + Le32(0);
}

// A device record of zeros but for its EDS file name and its indices, without revisions.
QByteArray NothingBut(const char* eds, int32_t vendorIndex, int32_t typeIndex)
{
    return Text(eds) + QByteArray(4 + 1 + 5 * 4 + 40 + 40, '\0') + Le32(uint32_t(vendorIndex)) +
           Le32(uint32_t(typeIndex)) + Le32(0);
}

// The count 1 and zeros, but for the device's vendor index (64, at offset 110): read as both files.
QByteArray ZerosButAVendorIndex()
{
    QByteArray b = Le32(1) + QByteArray(118, '\0');
    b[110] = '\x40';
    return b;
}

TEST_P(RecordOfNothing, IsLeftOutAndSaidAtTheFirstStartOnly)
{
    const NothingCase& c = GetParam();
    Loaded l(c.vendtype(), c.devices());
    ASSERT_EQ(l.events.messages.size(), 1u) << l.Messages();
    const std::string& said = l.events.messages[0].second;
    EXPECT_NE(said.find("- device record " + std::to_string(c.position) +
                        " of deviceindex.ind holds nothing once repaired (no EDS file, no name, and every number 0); "
                        "it is left out."),
              std::string::npos)
        << said;
    if (!c.alsoSaid.empty()) {
        EXPECT_NE(said.find(c.alsoSaid), std::string::npos) << said;
    }
    std::vector<std::string> kept;
    for (const auto& d : l.lib->Devices()) {
        EXPECT_FALSE(IsEmptyRecord(*d));
        kept.push_back(d->identity.productName);
    }
    EXPECT_EQ(kept, c.kept);
    // What the repair wrote, then what any change writes: each read whole at the next start.
    std::string again;
    EXPECT_EQ(l.Reloaded(&again), DumpLibrary(*l.lib));
    EXPECT_EQ(again, "");
    ASSERT_EQ(l.lib->SaveVendorTypeIndex(), 1);
    ASSERT_EQ(l.lib->SaveDeviceIndex(), 1);
    EXPECT_EQ(l.Reloaded(&again), DumpLibrary(*l.lib));
    EXPECT_EQ(again, "");
}

INSTANTIATE_TEST_SUITE_P(
    Library, RecordOfNothing,
    ::testing::Values(
        NothingCase{"OnlyDeviceOfAVendorIndexMended", ZerosButAVendorIndex, ZerosButAVendorIndex, 1, {}, ""},
        NothingCase{"SecondDeviceOfATypeIndexMended", TypeAndVendorOfCodeZero,
                    [] {
                        return Le32(2) + DeviceFields("a.eds", 0, 0, 16, "KDN-16", 0, 0) + Le32(0) +
                               NothingBut("", 0, 5);
                    },
                    2, {"KDN-16"}, ""},
        NothingCase{"SecondDeviceOfAnEdsFileOutsideTheFolder", TypeAndVendorOfCodeZero,
                    [] {
                        return Le32(2) + DeviceFields("a.eds", 0, 0, 16, "KDN-16", 0, 0) + Le32(0) +
                               NothingBut("../x.eds", 0, 0);
                    },
                    2, {"KDN-16"}, "named the EDS file \"../x.eds\", which is not a file of the EDS folder"},
        // The device before it is left out too: the record is named by its place as read.
        NothingCase{"AfterADeviceLeftOut", TypeAndVendorOfCodeZero,
                    [] {
                        return Le32(3) + DeviceFields("x.eds", 999, 0, 1, "Orphan", 0, 0) + Le32(0) +
                               NothingBut("", 7, 7) + DeviceFields("a.eds", 0, 0, 16, "KDN-16", 0, 0) + Le32(0);
                    },
                    2, {"KDN-16"}, "device \"Orphan\" is removed: its vendor is not in vendtype.ind"}),
    [](const auto& info) { return info.param.name; });

// An index file that cannot be read is never replaced: changes are refused with a message.
TEST(LibraryIndex, UnreadableFileIsNeverOverwritten)
{
    LibraryFolder folder;
    QDir().mkpath(folder.index("vendtype.ind"));  // a folder where the file should be
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_NE(events.messages[0].second.find("cannot be read"), std::string::npos);
    const DeviceSpec valve{27, "Valve", 100, "Alpha", 5, 1, 1, "Valve Block", "VB-1", "v.eds", 1};
    EXPECT_EQ(Register(lib, valve), -1);  // refused, and the lists stay as they are
    EXPECT_TRUE(lib.Devices().empty());
    EXPECT_TRUE(QFileInfo(folder.index("vendtype.ind")).isDir());
    ASSERT_GE(events.messages.size(), 2u);
    EXPECT_NE(events.messages[1].second.find("is not overwritten"), std::string::npos);
}

// What a start with an obstructed index file did, seen from a child process (as an ordinary user
// where the obstruction is a mode that the super-user would read through).
struct ObstructedStart {
    std::string messages;  // every message, one after another
    int devices = -1;
    int registered = 0;    // Register's result
};

enum class Obstruction { NamedPipe, Folder, NoPermission, NoPermissionForTheFolder };

bool AsNobody(Obstruction how)
{
    return how == Obstruction::NoPermission || how == Obstruction::NoPermissionForTheFolder;
}

void Obstruct(Obstruction how, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (AsNobody(how)) {
        const QByteArray target = how == Obstruction::NoPermission ? name : QFile::encodeName(QFileInfo(path).path());
        ASSERT_EQ(::chmod(target.constData(), 0), 0);
        return;
    }
    ASSERT_EQ(::unlink(name.constData()), 0);
    ASSERT_EQ(how == Obstruction::NamedPipe ? ::mkfifo(name.constData(), 0644) : ::mkdir(name.constData(), 0755), 0);
}

// Starts the library in a child process. A reader that opens the named pipe and waits for a
// writer is let go (the parent opens the pipe for writing while the child waits in its open), so
// that a start that would hang shows what it does instead.
ObstructedStart StartAsUser(const LibraryFolder& folder, Obstruction how, const QString& obstructed)
{
    const QByteArray pipePath = QFile::encodeName(obstructed);
    const ChildResult child = InChildProcess(
        [&] {
            RecordedEvents events;
            CEDSLibManager lib(folder.root(), &events);
            lib.Load();
            const DeviceSpec valve{27, "Valve", 100, "Alpha", 5, 1, 1, "Valve Block", "VB-1", "v.eds", 1};
            std::string report = std::to_string(lib.Devices().size()) + "\n" + std::to_string(Register(lib, valve)) + "\n";
            for (const auto& m : events.messages)
                report += m.second + "\n";
            return report;
        },
        AsNobody(how), {folder.root()},
        [&](pid_t) {
            if (how != Obstruction::NamedPipe)
                return;
            const int fd = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    EXPECT_TRUE(child.exitedCleanly()) << "child status " << child.status;
    const std::string& report = child.output;
    ObstructedStart r;
    const size_t first = report.find('\n');
    const size_t second = report.find('\n', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return r;
    r.devices = std::stoi(report.substr(0, first));
    r.registered = std::stoi(report.substr(first + 1, second - first - 1));
    r.messages = report.substr(second + 1);
    return r;
}

struct ObstructedCase {
    const char* name;
    Obstruction how;
    const char* file;
    const char* reason;  // what the message says of the file
};

void PrintTo(const ObstructedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObstructedIndexFile : public ::testing::TestWithParam<ObstructedCase> {};

// Whichever index file cannot be read, and however: the start does not wait for it, nothing on
// disk changes (the other file is not "repaired" into an empty library), changes are refused with
// a message, and once the file can be read again the whole library is back.
TEST_P(ObstructedIndexFile, ChangesNothingAndRefusesChanges)
{
    const ObstructedCase& c = GetParam();
    LibraryFolder folder;
    writeFile(folder.index("vendtype.ind"), TwoVendors());
    writeFile(folder.index("deviceindex.ind"), ThreeDevices());
    const QString obstructed = folder.index(c.file);
    Obstruct(c.how, obstructed);
    const QByteArray indexFolder = QFile::encodeName(folder.root() + "/System/Index");
    // The folder's files as they were, read with the folder open for a moment.
    const auto files = [&] {
        struct stat st {};
        ::stat(indexFolder.constData(), &st);
        ::chmod(indexFolder.constData(), 0755);
        const std::map<std::string, std::string> now = FilesOf(folder.root() + "/System/Index");
        ::chmod(indexFolder.constData(), st.st_mode & 07777);
        return now;
    };
    const std::map<std::string, std::string> before = files();

    const ObstructedStart start = StartAsUser(folder, c.how, obstructed);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(start.registered, -1);
    EXPECT_NE(start.messages.find(obstructed.toStdString() + " cannot be read (" + c.reason), std::string::npos)
        << start.messages;
    EXPECT_NE(start.messages.find("cannot be changed"), std::string::npos) << start.messages;
    EXPECT_NE(start.messages.find("is not overwritten"), std::string::npos) << start.messages;
    // The change is refused for vendtype.ind first: as it could not be read (a folder without
    // permission hides both files), or for its partner.
    const bool typesUnread = QByteArray(c.file) == "vendtype.ind" || c.how == Obstruction::NoPermissionForTheFolder;
    const std::string refusedFor =
        "The device library index file " + folder.index("vendtype.ind").toStdString() +
        (typesUnread ? " could not be read at start"
                                              : " was left as it was because its partner deviceindex.ind could not be "
                                                "read at start");
    EXPECT_NE(start.messages.find(refusedFor), std::string::npos) << start.messages;
    EXPECT_EQ(start.messages.find("repaired"), std::string::npos) << start.messages;
    EXPECT_EQ(start.messages.find("cannot be written"), std::string::npos) << start.messages;

    // The file mended: the library is all there, without a message.
    const QByteArray name = QFile::encodeName(obstructed);
    if (c.how == Obstruction::NoPermission) {
        ::chmod(name.constData(), 0644);
    } else if (c.how == Obstruction::NoPermissionForTheFolder) {
        ::chmod(indexFolder.constData(), 0755);
    } else {
        c.how == Obstruction::Folder ? ::rmdir(name.constData()) : ::unlink(name.constData());
        writeFile(obstructed, QByteArray(c.file) == "vendtype.ind" ? TwoVendors() : ThreeDevices());
    }
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_EQ(lib.Devices().size(), 3u);
    EXPECT_TRUE(events.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Library, ObstructedIndexFile,
    ::testing::Values(ObstructedCase{"PipeForTypes", Obstruction::NamedPipe, "vendtype.ind", "This is a named pipe"},
                      ObstructedCase{"PipeForDevices", Obstruction::NamedPipe, "deviceindex.ind", "This is a named pipe"},
                      ObstructedCase{"FolderForTypes", Obstruction::Folder, "vendtype.ind", "This is a folder"},
                      ObstructedCase{"FolderForDevices", Obstruction::Folder, "deviceindex.ind", "This is a folder"},
                      ObstructedCase{"ModeZeroTypes", Obstruction::NoPermission, "vendtype.ind", "Permission denied"},
                      ObstructedCase{"ModeZeroDevices", Obstruction::NoPermission, "deviceindex.ind", "Permission denied"},
                      ObstructedCase{"ModeZeroFolderTypes", Obstruction::NoPermissionForTheFolder, "vendtype.ind",
                                     "Permission denied"},
                      ObstructedCase{"ModeZeroFolderDevices", Obstruction::NoPermissionForTheFolder, "deviceindex.ind",
                                     "Permission denied"}),
    [](const auto& info) { return info.param.name; });

// The EDS files of ThreeDevices, but for those named in skip.
void WriteEdsFiles(const LibraryFolder& folder, const std::string& skip = "")
{
    const struct {
        const char* file;
        QByteArray text;
    } files[] = {{"a.eds", EdsOf(417, "Kessler", 7, "Discrete I/O", 16, "KDN-16")},
                 {"b.eds", EdsOf(417, "Kessler", 7, "Discrete I/O", 32, "KDN-32")},
                 {"c.eds", EdsOf(2620, "Orsteg", 2, "AC Drive", 550, "VF-550")}};
    for (const auto& f : files) {
        if (skip.find(f.file) == std::string::npos) {
            ASSERT_TRUE(writeFile(folder.root() + "/System/EDS/" + f.file, f.text));
        }
    }
}

struct LostTypesCase {
    const char* name;
    bool present;          // vendtype.ind is there
    QByteArray vendtype;   // its bytes
    const char* edsGone;   // the devices' EDS files that are not there
    int shown;             // devices in the lists; 3 when vendtype.ind is mended
    const char* said;      // what the message says; empty: no message
};

void PrintTo(const LostTypesCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostDeviceTypes : public ::testing::TestWithParam<LostTypesCase> {};

// Whatever became of vendtype.ind beside an intact deviceindex.ind: no device is dropped, and
// deviceindex.ind stays as it is. The types and vendors are taken again from the devices' EDS
// files and vendtype.ind is written as their registration wrote it; where an EDS file cannot
// name what a device lost, the library is shown without that device and refuses changes.
TEST_P(LostDeviceTypes, NoDeviceIsDropped)
{
    const LostTypesCase& c = GetParam();
    LibraryFolder folder;
    if (c.present) {
        ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), c.vendtype));
    }
    ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), ThreeDevices()));
    WriteEdsFiles(folder, c.edsGone);
    const std::map<std::string, std::string> before = FilesOf(folder.root() + "/System/Index");

    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    std::string messages;
    for (const auto& m : events.messages)
        messages += m.second + "\n";
    EXPECT_EQ(lib.Devices().size(), size_t(c.shown)) << messages;
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")), ThreeDevices());
    EXPECT_FALSE(QFileInfo::exists(folder.index("deviceindex.ind.damaged")));
    if (*c.said == '\0') {
        EXPECT_EQ(messages, "");
    } else {
        EXPECT_NE(messages.find(c.said), std::string::npos) << messages;
    }

    const DeviceSpec valve{27, "Valve", 100, "Alpha", 5, 1, 1, "Valve Block", "VB-1", "v.eds", 1};
    if (c.shown == 3) {
        // Mended: written as the registrations wrote it, so that the next start reads it as is.
        EXPECT_EQ(readFile(folder.index("vendtype.ind")), TwoVendors());
        RecordedEvents later;
        CEDSLibManager again(folder.root(), &later);
        ASSERT_EQ(again.Load(), 1);
        EXPECT_EQ(DumpLibrary(again), DumpLibrary(lib));
        EXPECT_TRUE(later.messages.empty());
        EXPECT_EQ(Register(lib, valve), 1);
        return;
    }
    // Not mended: nothing on disk changes, changes are refused, and with the EDS files back the
    // next start has the whole library.
    EXPECT_NE(messages.find("cannot be mended"), std::string::npos) << messages;
    EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), before);
    EXPECT_EQ(Register(lib, valve), -1);
    // A change of the device list (an icon) is not saved either, and the message says why.
    events.messages.clear();
    EXPECT_EQ(lib.SaveDeviceIndex(), 0);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].second, "The device library index file " +
                                             folder.index("deviceindex.ind").toStdString() +
                                             " was left as it was because its partner vendtype.ind could not be "
                                             "mended at start, so it is not overwritten; this change of the library "
                                             "is not saved.");
    EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), before);
    WriteEdsFiles(folder);
    CEDSLibManager mended(folder.root());
    ASSERT_EQ(mended.Load(), 1);
    EXPECT_EQ(mended.Devices().size(), 3u);
    EXPECT_EQ(readFile(folder.index("deviceindex.ind")), ThreeDevices());
    EXPECT_EQ(readFile(folder.index("vendtype.ind")), TwoVendors());
}

INSTANTIATE_TEST_SUITE_P(
    Library, LostDeviceTypes,
    ::testing::Values(
        LostTypesCase{"Intact", true, TwoVendors(), "", 3, ""},
        LostTypesCase{"Missing", false, {}, "", 3, "vendtype.ind is missing"},
        LostTypesCase{"Empty", true, {}, "", 3,
                      "vendtype.ind is damaged (file ends inside a 32-bit value at offset 0); it holds no whole record "
                      "before the damage"},
        LostTypesCase{"CutInTheSecondType", true, TwoVendors().left(20), "", 3,
                      "vendtype.ind is damaged (file ends inside a 32-bit value at offset 17); the 1 record before the "
                      "damage is kept"},
        // A type count that the rest of the file cannot hold, though a library could: no type is
        // read from the bytes after it.
        LostTypesCase{"TypeCountPastTheFile", true, Le32(20) + TwoVendors().mid(4), "", 3,
                      "vendtype.ind is damaged (the device type count 20 at offset 0 does not fit the file or a "
                      "library); it holds no whole record before the damage"},
        LostTypesCase{"TruncatedInTheTypes", true, TwoVendors().left(12), "", 3,
                      "the device type \"AC Drive\" and vendor \"Orsteg\" of device \"VF-550\" were not in vendtype.ind"},
        LostTypesCase{"TruncatedInTheVendors", true, TwoVendors().left(TwoVendors().size() - 6), "", 3,
                      "the vendor \"Orsteg\" of device \"VF-550\" was not in vendtype.ind"},
        LostTypesCase{"LyingTypeCount", true, Le32(0x7FFFFFFF) + TwoVendors().mid(4), "", 3, "vendtype.ind is damaged"},
        LostTypesCase{"NegativeVendorCount", true, TwoVendors().left(25) + Le32(0xFFFFFFFF), "", 3,
                      "vendtype.ind is damaged"},
        // A type that repeats a code is said though the damage after it stops the reading.
        LostTypesCase{"RepeatedTypeBeforeABadVendorCount", true,
                      Le32(3) + TwoVendors().mid(4, 30) + Le32(7) + Text("Discrete I/O again") + Le32(0xFFFFFFFF), "", 3,
                      "vendtype.ind is damaged (its device type \"Discrete I/O again\" repeats the code 7 of a device "
                      "type before it); it is left out"},
        LostTypesCase{"AnotherDevicesEdsFileNamesThem", true, TwoVendors().left(12), "a.eds", 3,
                      "taken again from its EDS file"},
        LostTypesCase{"MissingWithoutEdsFiles", false, {}, "a.eds b.eds c.eds", 0,
                      "device \"KDN-16\" is not shown: its device type is not in vendtype.ind"},
        LostTypesCase{"DamagedWithoutAVendorsOnlyEdsFile", true, TwoVendors().left(12), "c.eds", 2,
                      "device \"VF-550\" is not shown"}),
    [](const auto& info) { return info.param.name; });

// An index file far longer than any library's is damage: refused at once without being read
// (memory and time stay small), moved aside as "<name>.damaged", and repaired as a damaged file is.
struct TooLongCase {
    const char* name;
    const char* file;
    size_t devices;     // the devices after the repair
    const char* later;  // what the next start says; empty: nothing
};

void PrintTo(const TooLongCase& c, std::ostream* os)
{
    *os << c.name;
}

class TooLongIndexFile : public ::testing::TestWithParam<TooLongCase> {};

long PeakMemoryKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bytes this process has read from files so far (the kernel's count of what its read calls
// returned): what a reader read, whatever the time it took.
long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

TEST_P(TooLongIndexFile, IsRefusedUnread)
{
    const TooLongCase& c = GetParam();
    constexpr off_t kLength = 512LL * 1024 * 1024;
    LibraryFolder folder;
    ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), TwoVendors()));
    ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), ThreeDevices()));
    WriteEdsFiles(folder);
    const QByteArray path = QFile::encodeName(folder.index(c.file));
    ASSERT_EQ(::truncate(path.constData(), kLength), 0);  // sparse: no disk taken

    const long peakBefore = PeakMemoryKb();
    const long long readBefore = BytesRead();
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    // Unread: the start read the small files beside it, nothing of its 512 MB.
    EXPECT_LT(BytesRead() - readBefore, 1024 * 1024) << "bytes read";
    EXPECT_LT(PeakMemoryKb() - peakBefore, 64 * 1024) << "kB more at the peak";

    ASSERT_EQ(events.messages.size(), 1u);
    const std::string& said = events.messages[0].second;
    EXPECT_NE(said.find(std::string(c.file) + " is damaged (This file is longer than such a file can be"),
              std::string::npos) << said;
    const QString kept = folder.index(c.file) + ".damaged";
    EXPECT_NE(said.find(kept.toStdString()), std::string::npos) << said;
    EXPECT_EQ(QFileInfo(kept).size(), kLength);
    EXPECT_EQ(lib.Devices().size(), c.devices);
    RecordedEvents later;
    CEDSLibManager again(folder.root(), &later);
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(DumpLibrary(again), DumpLibrary(lib));
    if (*c.later == '\0') {
        EXPECT_TRUE(later.messages.empty());
    } else {
        ASSERT_EQ(later.messages.size(), 1u);
        EXPECT_NE(later.messages[0].second.find(c.later), std::string::npos) << later.messages[0].second;
    }
}

// The devices of a device list that was too long are lost; their EDS files stay, and the starts
// say so until they are registered again or removed.
INSTANTIATE_TEST_SUITE_P(
    Library, TooLongIndexFile,
    ::testing::Values(TooLongCase{"Types", "vendtype.ind", 3, ""},
                      TooLongCase{"Devices", "deviceindex.ind", 0,
                                  "is empty.\n\nThe device library's EDS folder "}),
    [](const auto& info) { return info.param.name; });

// The records of a device index file, counted: devices and their revisions.
size_t RecordsIn(const CEDSLibManager& lib)
{
    size_t n = 0;
    for (const auto& d : lib.Devices())
        n += 1 + d->revisions.size();
    return n;
}

// Six devices in name order, one with an older revision: seven records under the given count.
QByteArray SixDevices(uint32_t count)
{
    return Le32(count)                                                        //
           + DeviceFields("a.eds", 417, 7, 16, "KDN-16", 0, 1) + Le32(0)      //
           + DeviceFields("b.eds", 417, 7, 32, "KDN-32", 0, 1) + Le32(0)      //
           + DeviceFields("d.eds", 417, 7, 48, "KDN-48", 0, 1) + Le32(0)      //
           + DeviceFields("f.eds", 417, 7, 64, "KDN-64", 0, 1) + Le32(1)      //
           + DeviceFields("g.eds", 417, 7, 64, "KDN-64", 0, 1)                // its older revision
           + DeviceFields("c.eds", 2620, 2, 550, "VF-550", 1, 0) + Le32(0)    //
           + DeviceFields("e.eds", 2620, 2, 750, "VF-750", 1, 0) + Le32(0);
}

struct DamageCase {
    const char* name;
    QByteArray vendtype;
    QByteArray devices;
    size_t shown;        // devices in the lists after the load
    const char* said;    // what the message says; empty: no message
    const char* damaged; // the file kept beside itself; empty: none
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedIndexFile : public ::testing::TestWithParam<DamageCase> {};

// Bytes past the records that a count covers, and counts that the file cannot hold, are damage:
// said, the file kept beside itself, and every record that reads whole kept, so that no later
// change of the library writes the file with fewer records than it held.
TEST_P(DamagedIndexFile, KeepsEveryWholeRecordAndTheFile)
{
    const DamageCase& c = GetParam();
    Loaded l(c.vendtype, c.devices);
    const std::string messages = l.Messages();
    EXPECT_EQ(l.lib->Devices().size(), c.shown) << messages;
    if (*c.said == '\0') {
        EXPECT_EQ(messages, "");
    } else {
        EXPECT_NE(messages.find(c.said), std::string::npos) << messages;
    }
    for (const char* file : {"vendtype.ind", "deviceindex.ind"}) {
        const QString kept = l.folder.index(file) + ".damaged";
        if (std::string(file) == c.damaged) {
            EXPECT_EQ(readFile(kept), std::string(file) == "vendtype.ind" ? c.vendtype : c.devices);
            EXPECT_NE(messages.find(kept.toStdString()), std::string::npos) << messages;
        } else {
            EXPECT_FALSE(QFileInfo::exists(kept)) << file;
        }
    }
    // What the repair wrote is read again as it is, without a word.
    std::string again;
    EXPECT_EQ(l.Reloaded(&again), DumpLibrary(*l.lib));
    EXPECT_EQ(again, "");

    // Every change of the library keeps every record: an icon change, then a registration.
    const size_t records = RecordsIn(*l.lib);
    if (!l.lib->Devices().empty()) {
        l.lib->Devices()[0]->iconIndex = 9;
        ASSERT_EQ(l.lib->SaveDeviceIndex(), 1);
    }
    const DeviceSpec valve{27, "Valve", 100, "Alpha", 5, 1, 1, "Valve Block", "VB-1", "v.eds", 1};
    ASSERT_EQ(Register(*l.lib, valve), 1);
    RecordedEvents later;
    CEDSLibManager next(l.folder.root(), &later);
    ASSERT_EQ(next.Load(), 1);
    EXPECT_TRUE(later.messages.empty());
    EXPECT_EQ(RecordsIn(next), records + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Library, DamagedIndexFile,
    ::testing::Values(
        DamageCase{"Intact", TwoVendors(), SixDevices(6), 6, "", ""},
        DamageCase{"NewEmptyFiles", Le32(0) + Le32(0), Le32(0) + Le32(0), 0, "", ""},
        DamageCase{"DeviceCountLowered", TwoVendors(), SixDevices(4), 6,
                   "deviceindex.ind is damaged (it holds more records than its count of 4 gives); the 2 records past "
                   "the count that read whole are kept",
                   "deviceindex.ind"},
        DamageCase{"DeviceCountZeroOverRecords", TwoVendors(), SixDevices(0), 6,
                   "its count of 0 gives); the 6 records past the count that read whole are kept", "deviceindex.ind"},
        DamageCase{"DeviceCountOneLow", TwoVendors(), SixDevices(5), 6,
                   "deviceindex.ind is damaged (it holds more records than its count of 5 gives); the 1 record past "
                   "the count that reads whole is kept",
                   "deviceindex.ind"},
        DamageCase{"DeviceCountRaisedPastTheFile", TwoVendors(), SixDevices(1000), 6,
                   "deviceindex.ind is damaged (its count of 1000 is more than the file or a library can hold); the 6 "
                   "records in it that read whole are kept",
                   "deviceindex.ind"},
        DamageCase{"BytesAfterTheLastDevice", TwoVendors(), ThreeDevices() + "\x01\x02\x03", 3,
                   "deviceindex.ind is damaged (its last 3 bytes, from offset 373 on, do not read as a record); they "
                   "are left out",
                   "deviceindex.ind"},
        DamageCase{"SecondZeroAfterDevices", TwoVendors(), ThreeDevices() + Le32(0), 3,
                   "deviceindex.ind is damaged (its last 4 bytes, from offset 373 on, do not read as a record)",
                   "deviceindex.ind"},
        // Zero bytes read as device records of nothing: no device, and no "device \"\" is removed".
        DamageCase{"DevicesAllZeros", TwoVendors(), QByteArray(956, '\0'), 0,
                   "deviceindex.ind is damaged (its last 952 bytes, from offset 4 on, do not read as a record); they "
                   "are left out.\nThe file",
                   "deviceindex.ind"},
        DamageCase{"ZerosAfterTheDevices", TwoVendors(), ThreeDevices() + QByteArray(1000, '\0'), 3,
                   "deviceindex.ind is damaged (its last 1000 bytes, from offset 373 on, do not read as a record)",
                   "deviceindex.ind"},
        DamageCase{"ZerosWithinTheCount", TwoVendors(), Le32(4) + ThreeDevices().mid(4) + QByteArray(123, '\0'), 3,
                   "deviceindex.ind is damaged (the device record at offset 373 is empty, without an EDS file, a name "
                   "or a number); the 3 records before the damage are kept",
                   "deviceindex.ind"},
        // Damage with no whole record before it; a file cut short, whose count it can no longer hold.
        DamageCase{"DeviceCountCutShort", TwoVendors(), Le32(0).left(2), 0,
                   "deviceindex.ind is damaged (file ends inside a 32-bit value at offset 0); it holds no whole record "
                   "before the damage",
                   "deviceindex.ind"},
        DamageCase{"CutInTheFirstDevice", TwoVendors(), ThreeDevices().left(60), 0,
                   "deviceindex.ind is damaged (its count of 3 is more than the file or a library can hold); no record "
                   "in it reads whole",
                   "deviceindex.ind"},
        DamageCase{"CutInTheSecondDevice", TwoVendors(), ThreeDevices().left(180), 1,
                   "(its count of 3 is more than the file or a library can hold); the 1 record in it that reads whole "
                   "is kept",
                   "deviceindex.ind"},
        // A count that the rest of the file cannot hold is damage before any record is read.
        DamageCase{"RevisionCountPastTheFile", TwoVendors(), ThreeDevices().left(123) + Le32(5) + ThreeDevices().mid(127),
                   0,
                   "deviceindex.ind is damaged (the revision count 5 at offset 123 does not fit the file or a library); "
                   "it holds no whole record before the damage",
                   "deviceindex.ind"},
        DamageCase{"VendorCountLowered", TwoVendors().left(34) + Le32(1) + TwoVendors().mid(38), ThreeDevices(), 3,
                   "vendtype.ind is damaged (it holds more records than its count of 1 gives); the 1 record past the "
                   "count that reads whole is kept",
                   "vendtype.ind"},
        DamageCase{"BytesAfterTheVendors", TwoVendors() + "\x07", ThreeDevices(), 3,
                   "vendtype.ind is damaged (its last byte, at offset 77, does not read as a record); it is left out",
                   "vendtype.ind"}),
    [](const auto& info) { return info.param.name; });

// A device list that is gone while the library's types, vendors or EDS files are there: the
// library lost its devices, and the user is told so.
TEST(LibraryIndex, AMissingDeviceListIsSaid)
{
    LibraryFolder folder;
    ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), TwoVendors()));
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].second, "The list of registered devices, " +
                                             folder.index("deviceindex.ind").toStdString() +
                                             ", is missing, so the device library is empty. Devices are registered "
                                             "again with the EDS Wizard.");
    EXPECT_TRUE(lib.Devices().empty());

    // EDS files alone tell of devices too; a library with nothing at all is new and says nothing.
    LibraryFolder edsOnly;
    ASSERT_TRUE(writeFile(edsOnly.root() + "/System/EDS/a.eds", "[File]\n"));
    RecordedEvents said;
    CEDSLibManager withEds(edsOnly.root(), &said);
    ASSERT_EQ(withEds.Load(), 1);
    EXPECT_EQ(said.messages.size(), 1u);
    LibraryFolder empty;
    RecordedEvents none;
    CEDSLibManager fresh(empty.root(), &none);
    ASSERT_EQ(fresh.Load(), 1);
    EXPECT_TRUE(none.messages.empty());
    EXPECT_EQ(readFile(empty.index("deviceindex.ind")), Le32(0) + Le32(0));
}

// A list of devices that is empty beside the EDS files of devices, and EDS files that no device
// names, tell of devices the library lost: said at every start while those files are there, with
// their names (a few, each at most 64 characters long). A file named "*.eds" that names no device
// (not an EDS file, not a file at all) tells of none: said as what it is, with why. One that is
// not read (the user may not read it, or it is longer than any EDS file) may be a device's only
// EDS file: said with why, and that what it holds is not known. Other files of the EDS folder
// (hidden ones, files not named "*.eds", folders) are not said. Each notice is a paragraph; a
// notice that counts files names a few, and the message's details name every one, with why. The
// start runs as a user, whom permissions bind, and reads no file longer than an EDS file can be.
// In the texts, <root> stands for the library's folder.
struct LostListCase {
    const char* name;
    bool withTypes;                   // vendtype.ind of TwoVendors, else none
    const char* devices;              // "three", "none" (not there), or the bytes' length of zeros
    std::vector<std::string> files;   // in the EDS folder besides the devices' own; a trailing '/' makes a folder
    const char* edsGone;              // the devices' own EDS files that are not there
    std::string said;                 // the message of the first start, whole; empty: none
    std::optional<std::string> later; // the next start's, whole (empty: none); without one, the same
    QByteArray (*deviceList)() = nullptr;  // the device list's bytes, where devices does not say them
    // what the files besides the devices' own hold: by default the EDS file of a device not there
    QByteArray filesHold = EdsOf(417, "Kessler", 7, "Discrete I/O", 64, "KDN-64");
    void (*alsoLay)(const QString& edsFolder) = nullptr;  // more in the EDS folder
    std::string details = {};         // the message's details at each start, whole; empty: none
};

void PrintTo(const LostListCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostDeviceList : public ::testing::TestWithParam<LostListCase> {};

TEST_P(LostDeviceList, IsSaidAtEveryStart)
{
    const LostListCase& c = GetParam();
    LibraryFolder folder;
    if (c.withTypes) {
        ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), TwoVendors()));
    }
    const std::string devices = c.devices;
    if (c.deviceList) {
        ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), c.deviceList()));
    } else if (devices == "three") {
        ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), ThreeDevices()));
    } else if (devices != "none") {
        ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), QByteArray(std::stoi(devices), '\0')));
    }
    WriteEdsFiles(folder, c.edsGone);
    const QString eds = folder.root() + "/System/EDS/";
    for (const std::string& file : c.files) {
        if (file.back() == '/') {
            ASSERT_TRUE(QDir().mkpath(eds + QString::fromStdString(file)));
        } else {
            ASSERT_TRUE(writeFile(eds + QString::fromStdString(file), c.filesHold));
        }
    }
    if (c.alsoLay)
        c.alsoLay(eds);
    const std::map<std::string, std::string> edsBefore = FilesOf(eds);
    const auto expected = [&](std::string text) {
        for (size_t at = text.find("<root>"); at != std::string::npos; at = text.find("<root>"))
            text.replace(at, 6, folder.root().toStdString());
        return text;
    };
    // What the start may read of the EDS folder: each file that an EDS file can be as long as, once,
    // and again where a record names it (the device of a second copy is read from its own file).
    qint64 readable = 0;
    for (const QFileInfo& file : QDir(eds).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.size() <= kMaxEdsFileBytes)
            readable += 2 * file.size();
    }
    const auto start = [&] {
        RecordedEvents events;
        const long long readBefore = BytesRead();
        {
            PermissionsHold asAUser;
            CEDSLibManager lib(folder.root(), &events);
            EXPECT_EQ(lib.Load(), 1);
        }
        EXPECT_LT(BytesRead() - readBefore, readable + (1 << 20)) << "bytes read";
        EXPECT_LE(events.messages.size(), 1u);
        return events.messages.empty() ? std::make_pair(std::string(), std::string())
                                       : std::make_pair(events.messages[0].second, events.details[0]);
    };
    const auto [said, details] = start();
    EXPECT_EQ(said, expected(c.said));
    EXPECT_EQ(details, expected(c.details));
    const auto [saidLater, detailsLater] = start();
    EXPECT_EQ(saidLater, expected(c.later.value_or(c.said)));
    EXPECT_EQ(detailsLater, expected(c.details));
    EXPECT_EQ(FilesOf(eds), edsBefore);  // the user's files stay
}

// ThreeDevices, the first naming another EDS file than its own (a.eds).
QByteArray ThreeDevicesFirstNaming(const char* file)
{
    return ThreeDevices().replace(Text("a.eds"), Text(file));
}

const char kListEmpty[] = "The list of registered devices, <root>/System/Index/deviceindex.ind, is empty.\n\n";
const char kFileOfKdn16[] = "The device library's EDS folder <root>/System/EDS holds an EDS file that no registered "
                            "device names: a.eds. It describes device \"KDN-16\", which is in the library, but whose "
                            "record names ";
const char kRegisterKdn16Again[] = ": log the device out with the EDS Wizard, register it again from this file, then "
                                   "remove the file from the folder.";

// Copies of KDN-16's EDS file named "copy-<n>.eds", from 1 on, and what is said of them: the
// first five, then how many more there are.
std::vector<std::string> CopiesOfA(int copies)
{
    std::vector<std::string> names;
    for (int n = 1; n <= copies; ++n)
        names.push_back("copy-" + std::to_string(n) + ".eds");
    return names;
}
std::string CopiesOfASaid(int copies)
{
    std::string said;
    for (int n = 1; n <= std::min(copies, 5); ++n)
        said += std::string(n == 1 ? "" : "\n\n") + "The device library's EDS folder <root>/System/EDS holds an EDS file "
                "that no registered device names: copy-" + std::to_string(n) + ".eds. It describes device \"KDN-16\", "
                "which is in the library with the EDS file a.eds: remove this file from the folder.";
    if (copies == 6)
        said += "\n\nOne more EDS file that no registered device names describes a device that is in the library.";
    else if (copies > 6)
        said += "\n\n" + std::to_string(copies - 5) + " more EDS files that no registered device names describe "
                "devices that are in the library.";
    return said;
}
// The details of the copies that are read: every one, with the device it describes; empty where
// each has a notice of its own.
std::string CopiesOfADetails(std::vector<std::string> names)
{
    if (names.size() <= 5)
        return {};
    std::sort(names.begin(), names.end());
    std::string details = "EDS files that no registered device names, whose devices are in the library:";
    for (const std::string& name : names)
        details += "\n- " + name + ", which describes device \"KDN-16\", which is in the library with the EDS file a.eds";
    return details;
}
// 110 copies: the first hundred, in name order, are read and said as copies; of the ten past them
// only that they were not read.
std::string HundredAndTenCopiesSaid()
{
    std::vector<std::string> names = CopiesOfA(110);
    std::sort(names.begin(), names.end());
    std::string said;
    for (size_t n = 0; n < 5; ++n)
        said += std::string(n == 0 ? "" : "\n\n") + "The device library's EDS folder <root>/System/EDS holds an EDS "
                "file that no registered device names: " + names[n] + ". It describes device \"KDN-16\", which is in "
                "the library with the EDS file a.eds: remove this file from the folder.";
    said += "\n\n95 more EDS files that no registered device names describe devices that are in the library.\n\n10 "
            "more EDS files that no registered device names are not read, so which devices they describe is not told: ";
    for (size_t n = 100; n < 105; ++n)
        said += (n == 100 ? "" : ", ") + names[n];
    return said + " and 5 more.";
}
// Their details: the hundred read with their device, then the ten not read by name alone.
std::string HundredAndTenCopiesDetails()
{
    std::vector<std::string> names = CopiesOfA(110);
    std::sort(names.begin(), names.end());
    std::string details = CopiesOfADetails({names.begin(), names.begin() + 100}) +
                          "\n\nEDS files that no registered device names and that are not read, so which devices "
                          "they describe is not told:";
    for (size_t n = 100; n < 110; ++n)
        details += "\n- " + names[n];
    return details;
}
// Files named "*.eds" that name no device, one of each kind: a damaged EDS file, an empty one,
// a link to an endless device, a link to nowhere, a named pipe, and random bytes (shown last, so
// counted only).
void LayFilesOfNoDevice(const QString& eds)
{
    QByteArray noise(20000, '\0');
    uint32_t x = 2463534242u;  // the same bytes each time
    for (char& b : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = char(x);
    }
    ASSERT_TRUE(writeFile(eds + "random.eds", noise));
    ASSERT_TRUE(writeFile(eds + "broken.eds", "[Device]\nVendCode = 417;\nProdName = \"KDN-64\n"));
    ASSERT_TRUE(writeFile(eds + "empty.eds", ""));
    ASSERT_EQ(::mkfifo(QFile::encodeName(eds + "pipe.eds").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(eds + "gone-away", eds + "nowhere.eds"));
    ASSERT_TRUE(QFile::link("/dev/zero", eds + "link-to-zeros.eds"));
}
const char kNotes[] = "Meeting notes, not an EDS file at all.\n";
const char kNotesWhy[] = "in which the EDS check finds a fault (Error: line 0 Information: There is no [Device] "
                         "section, so the file names no device.)";
const std::string kNotesSaid = std::string("notes.eds, ") + kNotesWhy + ". ";
const char kNoDeviceThere[] = "No device is missing from the library for it, and it can be removed from the folder.";
const char kThreeFilesLost[] =
    "The device library's EDS folder <root>/System/EDS holds 3 EDS files that no registered device names: a.eds, "
    "b.eds, c.eds. Their devices are not in the library: register them again with the EDS Wizard, then remove these "
    "files from the folder.";
const char kThreeFilesLostDetails[] =
    "EDS files that no registered device names, whose devices are not in the library:\n"
    "- a.eds, which describes device \"KDN-16\", revision 1.0\n"
    "- b.eds, which describes device \"KDN-32\", revision 1.0\n"
    "- c.eds, which describes device \"VF-550\", revision 1.0";
const char kNoDevicesThere[] =
    "No device is missing from the library for them, and they can be removed from the folder.";
// Files "note-01.eds" to "note-<n>.eds" that name no device, and the details of them.
std::vector<std::string> Notes(int n)
{
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back((i < 10 ? "note-0" : "note-") + std::to_string(i) + ".eds");
    return names;
}
std::string NotesDetails(int n)
{
    std::string details = "Files named as EDS files that name no device:";
    for (const std::string& name : Notes(n))
        details += "\n- " + name + ", " + kNotesWhy;
    return details;
}
// The junk a user may find in the EDS folder: a [Device] header and one line of bytes, as long as
// an EDS file may be, and longer (sparse: 64 MB, or a byte more than an EDS file may be).
void LayJunkLine(const QString& eds)
{
    QByteArray junk = "[Device] ";
    junk.append(QByteArray(kMaxEdsFileBytes - junk.size(), 'x'));
    ASSERT_TRUE(writeFile(eds + "junk.eds", junk));
}
void LayLongJunk(const QString& eds, qint64 length)
{
    ASSERT_TRUE(writeFile(eds + "junk.eds", "[Device] "));
    ASSERT_TRUE(QFile::resize(eds + "junk.eds", length));
}
// A maker's EDS file that the user may not read.
void LayLockedFile(const QString& eds)
{
    ASSERT_TRUE(writeFile(eds + "locked.eds", EdsOf(417, "Kessler", 7, "Discrete I/O", 64, "KDN-64")));
    ASSERT_TRUE(QFile::setPermissions(eds + "locked.eds", {}));
}

INSTANTIATE_TEST_SUITE_P(
    Library, LostDeviceList,
    ::testing::Values(
        LostListCase{"EmptyFormOfFourZeros", true, "4", {}, "", std::string(kListEmpty) + kThreeFilesLost, {}, nullptr,
                     {}, nullptr, kThreeFilesLostDetails},
        LostListCase{"MissingBesideEdsFiles", false, "none", {}, "",
                     std::string("The list of registered devices, <root>/System/Index/deviceindex.ind, is missing, so "
                                 "the device library is empty. Devices are registered again with the EDS Wizard.\n\n") +
                         kThreeFilesLost,
                     std::string(kListEmpty) + kThreeFilesLost, nullptr, {}, nullptr, kThreeFilesLostDetails},
        // Hidden files, files not named "*.eds" and folders are not said.
        LostListCase{"AnEdsFileThatNoDeviceNames", true, "three",
                     {"20240102-030405-6-789.EDS", ".hidden.eds", "notes.txt", "old.eds/"}, "",
                     "The device library's EDS folder <root>/System/EDS holds an EDS file that no registered device "
                     "names: 20240102-030405-6-789.EDS. Its device is not in the library: register it again with the "
                     "EDS Wizard, then remove the file from the folder.",
                     {}},
        LostListCase{"SevenEdsFilesThatNoDeviceNames", true, "three",
                     {"d.eds", "e.eds", "f.eds", "g.eds", "h.eds", "i.eds", std::string(120, 'x') + ".eds"}, "",
                     "The device library's EDS folder <root>/System/EDS holds 7 EDS files that no registered device "
                     "names: d.eds, e.eds, f.eds, g.eds, h.eds and 2 more. Their devices are not in the library: "
                     "register them again with the EDS Wizard, then remove these files from the folder.",
                     {}, nullptr, EdsOf(417, "Kessler", 7, "Discrete I/O", 64, "KDN-64"), nullptr,
                     "EDS files that no registered device names, whose devices are not in the library:\n"
                     "- d.eds, which describes device \"KDN-64\", revision 1.0\n"
                     "- e.eds, which describes device \"KDN-64\", revision 1.0\n"
                     "- f.eds, which describes device \"KDN-64\", revision 1.0\n"
                     "- g.eds, which describes device \"KDN-64\", revision 1.0\n"
                     "- h.eds, which describes device \"KDN-64\", revision 1.0\n"
                     "- i.eds, which describes device \"KDN-64\", revision 1.0\n"
                     "- " + std::string(30, 'x') + "..." + std::string(26, 'x') + ".eds, which describes device "
                     "\"KDN-64\", revision 1.0"},
        LostListCase{"ALongNameIsShortened", true, "three", {std::string(200, 'n') + "-end.eds"}, "",
                     "The device library's EDS folder <root>/System/EDS holds an EDS file that no registered device "
                     "names: " + std::string(30, 'n') + "..." + std::string(22, 'n') + "-end.eds. Its device is not in "
                     "the library: register it again with the EDS Wizard, then remove the file from the folder.",
                     {}},
        // An empty list beside the devices' EDS files alone, no vendtype.ind.
        LostListCase{"EmptyFormOfEightZerosBesideOneEdsFile", false, "8", {}, "b.eds c.eds",
                     "The list of registered devices, <root>/System/Index/deviceindex.ind, is empty.\n\nThe device "
                     "library's EDS folder <root>/System/EDS holds an EDS file that no registered device names: a.eds. "
                     "Its device is not in the library: register it again with the EDS Wizard, then remove the file from "
                     "the folder.",
                     {}},
        // A device that is in the library, whose record lost its EDS file: its name garbled, or gone.
        LostListCase{"ARecordNamesAFileThatIsNotThere", true, "three", {}, "",
                     std::string(kFileOfKdn16) + "the EDS file a.edz, which is not in the folder" + kRegisterKdn16Again,
                     {}, [] { return ThreeDevicesFirstNaming("a.edz"); }},
        // Its name garbled into that of another device's file, which it does not describe.
        LostListCase{"ARecordNamesTheFileOfAnotherDevice", true, "three", {}, "",
                     std::string(kFileOfKdn16) + "the EDS file b.eds, which does not describe that device: keep this "
                                                 "file, as it may be the only one of the device.",
                     {}, [] { return ThreeDevicesFirstNaming("b.eds"); }},
        LostListCase{"ARecordNamesNoFile", true, "three", {}, "",
                     std::string(kFileOfKdn16) + "no EDS file" + kRegisterKdn16Again, {},
                     [] { return ThreeDevicesFirstNaming(""); }},
        // Second copies of the EDS file of a device that is in the library: five are named.
        LostListCase{"ACopyOfTheFileOfADeviceThere", true, "three", CopiesOfA(1), "", CopiesOfASaid(1), {}, nullptr,
                     EdsOf(417, "Kessler", 7, "Discrete I/O", 16, "KDN-16")},
        LostListCase{"SixCopies", true, "three", CopiesOfA(6), "", CopiesOfASaid(6), {}, nullptr,
                     EdsOf(417, "Kessler", 7, "Discrete I/O", 16, "KDN-16"), nullptr, CopiesOfADetails(CopiesOfA(6))},
        LostListCase{"EightCopies", true, "three", CopiesOfA(8), "", CopiesOfASaid(8), {}, nullptr,
                     EdsOf(417, "Kessler", 7, "Discrete I/O", 16, "KDN-16"), nullptr, CopiesOfADetails(CopiesOfA(8))},
        LostListCase{"MoreCopiesThanAreRead", true, "three", CopiesOfA(110), "", HundredAndTenCopiesSaid(), {}, nullptr,
                     EdsOf(417, "Kessler", 7, "Discrete I/O", 16, "KDN-16"), nullptr, HundredAndTenCopiesDetails()},
        // A file whose device is not there, beside one whose device's record lost it.
        LostListCase{"OneOfEachKind", true, "three", {"z.eds"}, "",
                     "The device library's EDS folder <root>/System/EDS holds an EDS file that no registered device "
                     "names: z.eds. Its device is not in the library: register it again with the EDS Wizard, then "
                     "remove the file from the folder.\n\n" +
                         std::string(kFileOfKdn16) + "the EDS file a.edz, which is not in the folder" +
                         kRegisterKdn16Again,
                     {}, [] { return ThreeDevicesFirstNaming("a.edz"); }},
        // Files named "*.eds" that name no device: said apart, never as a device not in the library.
        LostListCase{"AFileThatNamesNoDevice", true, "three", {"notes.eds"}, "",
                     std::string("The device library's EDS folder <root>/System/EDS holds a file named as an EDS file "
                                 "that names no device: ") + kNotesSaid + kNoDeviceThere,
                     {}, nullptr, kNotes},
        LostListCase{"FilesOfNoDeviceOfEveryKind", true, "three", {}, "",
                     "The device library's EDS folder <root>/System/EDS holds 6 files named as EDS files that name no "
                     "device: broken.eds, in which the EDS check finds a fault (Error: line 4 Information: Strings should be "
                     "enclosed in \" \", for example \"0A BE CD AF 28 1F\".); empty.eds, which is empty; link-to-zeros.eds, "
                     "which cannot be read (This is a device, not a file); nowhere.eds, which cannot be read (No such "
                     "file or directory); pipe.eds, which cannot be read (This is a named pipe, not a file); and 1 more. "
                     "No device is missing from the library for them, and they can be removed from the "
                     "folder.",
                     {}, nullptr, {}, LayFilesOfNoDevice,
                     "Files named as EDS files that name no device:\n"
                     "- broken.eds, in which the EDS check finds a fault (Error: line 4 Information: Strings should be "
                     "enclosed in \" \", for example \"0A BE CD AF 28 1F\".)\n"
                     "- empty.eds, which is empty\n"
                     "- link-to-zeros.eds, which cannot be read (This is a device, not a file)\n"
                     "- nowhere.eds, which cannot be read (No such file or directory)\n"
                     "- pipe.eds, which cannot be read (This is a named pipe, not a file)\n"
                     "- random.eds, in which the EDS check finds a fault (Error: line 0 Information: There is no "
                     "[Device] section, so the file names no device.)"},
        // A list cut to its empty form beside such a file alone lost no device; beside the file of a
        // device too, it did.
        LostListCase{"AnEmptyListBesideAFileOfNoDevice", false, "8", {"notes.eds"}, "a.eds b.eds c.eds",
                     std::string("The device library's EDS folder <root>/System/EDS holds a file named as an EDS file "
                                 "that names no device: ") + kNotesSaid + kNoDeviceThere,
                     {}, nullptr, kNotes},
        LostListCase{"AnEmptyListBesideAFileOfNoDeviceAndOneOfADevice", false, "8", {"notes.eds"}, "b.eds c.eds",
                     std::string(kListEmpty) + "The device library's EDS folder <root>/System/EDS holds an EDS file "
                     "that no registered device names: a.eds. Its device is not in the library: register it again "
                     "with the EDS Wizard, then remove the file from the folder.\n\nThe device library's EDS folder "
                     "<root>/System/EDS holds a file named as an EDS file that names no device: " + kNotesSaid +
                     kNoDeviceThere,
                     {}, nullptr, kNotes},
        // Each notice of a start is a paragraph of its own.
        LostListCase{"ADeviceNotThereAndAFileOfNoDevice", true, "three", {"z.eds"}, "",
                     "The device library's EDS folder <root>/System/EDS holds an EDS file that no registered device "
                     "names: z.eds. Its device is not in the library: register it again with the EDS Wizard, then "
                     "remove the file from the folder.\n\nThe device library's EDS folder <root>/System/EDS holds a "
                     "file named as an EDS file that names no device: " + kNotesSaid + kNoDeviceThere,
                     {}, nullptr, EdsOf(417, "Kessler", 7, "Discrete I/O", 64, "KDN-64"),
                     [](const QString& eds) { ASSERT_TRUE(writeFile(eds + "notes.eds", kNotes)); }},
        // Five of 33 are named on the box's face, every one in its details.
        LostListCase{"ThirtyThreeFilesOfNoDevice", true, "three", Notes(33), "",
                     "The device library's EDS folder <root>/System/EDS holds 33 files named as EDS files that name no "
                     "device: note-01.eds, " + std::string(kNotesWhy) + "; note-02.eds, " + kNotesWhy +
                     "; note-03.eds, " + kNotesWhy + "; note-04.eds, " + kNotesWhy + "; note-05.eds, " + kNotesWhy +
                     "; and 28 more. " + kNoDevicesThere,
                     {}, nullptr, kNotes, nullptr, NotesDetails(33)},
        // A [Device] section that holds nothing is said as that.
        LostListCase{"AnEmptyDeviceSection", true, "three", {"blank.eds"}, "",
                     "The device library's EDS folder <root>/System/EDS holds a file named as an EDS file that names "
                     "no device: blank.eds, in which the EDS check finds a fault (Error: line 4 Information: The "
                     "[Device] section holds nothing, so the file names no device.). " + std::string(kNoDeviceThere),
                     {}, nullptr, "[File]\nRevision = 1.0;\n\n[Device]\n\n[IO_Info]\nDefault = 1;\n"},
        // What the user may not read may be the only copy of a device's EDS file: it is kept.
        LostListCase{"AnEdsFileTheUserCannotRead", true, "three", {}, "",
                     "The device library's EDS folder <root>/System/EDS holds a file named as an EDS file that is not "
                     "read: locked.eds, which cannot be read (Permission denied). What it holds is not known, so it "
                     "may describe a device that is not in the library: keep it until you know what it holds.",
                     {}, nullptr, {}, LayLockedFile},
        // A fault in a line of megabytes is quoted short; a file longer than any EDS file is not read.
        LostListCase{"AJunkLineAsLongAsAnEdsFileMayBe", true, "three", {}, "",
                     "The device library's EDS folder <root>/System/EDS holds a file named as an EDS file that names "
                     "no device: junk.eds, in which the EDS check finds a fault (Error: line 1 Information: In the "
                     "[Device] block" + std::string(40, 'x') + "...Not a complete entry). " + kNoDeviceThere,
                     {}, nullptr, {}, LayJunkLine},
        LostListCase{"AJunkLineLongerThanAnyEdsFile", true, "three", {}, "",
                     "The device library's EDS folder <root>/System/EDS holds a file named as an EDS file that is not "
                     "read: junk.eds, which is not read (The EDS file is 67108864 bytes long: the library takes no EDS "
                     "file longer than 8388608 bytes.). What it holds is not known, so it may describe a device that "
                     "is not in the library: keep it until you know what it holds.",
                     {}, nullptr, {}, [](const QString& eds) { LayLongJunk(eds, qint64(64) << 20); }},
        // Of both, each with why in the details.
        LostListCase{"FilesNotReadOfEveryKind", true, "three", {}, "",
                     "The device library's EDS folder <root>/System/EDS holds 2 files named as EDS files that are not "
                     "read: junk.eds, which is not read (The EDS file is 8388609 bytes long: the library takes no EDS "
                     "file longer than 8388608 bytes.); locked.eds, which cannot be read (Permission denied). What "
                     "they hold is not known, so they may describe devices that are not in the library: keep them "
                     "until you know what they hold.",
                     {}, nullptr, {},
                     [](const QString& eds) {
                         LayLongJunk(eds, kMaxEdsFileBytes + 1);
                         LayLockedFile(eds);
                     },
                     "Files named as EDS files that are not read, so what they hold is not known:\n"
                     "- junk.eds, which is not read (The EDS file is 8388609 bytes long: the library takes no EDS "
                     "file longer than 8388608 bytes.)\n"
                     "- locked.eds, which cannot be read (Permission denied)"}),
    [](const auto& info) { return info.param.name; });

// A type's and a vendor's names are those their first registration wrote: of two EDS files that
// name one type code apart, the one written into the library first, whatever its device's name.
TEST(LibraryIndex, AMendedTypeKeepsTheNameOfItsFirstRegistration)
{
    LibraryFolder folder;
    const QByteArray devices = Le32(2)                                                    //
                               + DeviceFields("late.eds", 417, 12, 1, "Alpha", 0, 0) + Le32(0)  //
                               + DeviceFields("early.eds", 417, 12, 2, "Zulu", 0, 0) + Le32(0);
    ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), devices));
    const QString eds = folder.root() + "/System/EDS/";
    ASSERT_TRUE(writeFile(eds + "late.eds", EdsOf(417, "Kessler Inc.", 12, "Communications Adapter", 1, "Alpha")));
    ASSERT_TRUE(writeFile(eds + "early.eds", EdsOf(417, "Kessler", 12, "Communication Adapter", 2, "Zulu")));
    const auto setWritten = [](const QString& path, time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    setWritten(eds + "early.eds", 1700000000);
    setWritten(eds + "late.eds", 1700000100);

    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_EQ(DumpLibrary(lib), "T0 12 Communication Adapter\nV0 417 Kessler [Communication Adapter;]\n"
                                "D0 Alpha 1.0 late.eds icon0 v0 t0\nD1 Zulu 1.0 early.eds icon0 v0 t0\n");
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_NE(events.messages[0].second.find("of device \"Zulu\" were not in vendtype.ind and are taken again from "
                                             "its EDS file early.eds"),
              std::string::npos)
        << events.messages[0].second;
}

// Files within the length bound that hold far more records than any library: millions of
// empty types, a device file of empty records, a type file of zero bytes. A count is damage when
// the file cannot hold that many records or a library holds fewer; the start reads no more than a
// library holds, takes little memory, and says so in a message of a screen at most. What the
// repair writes is read whole at the next start. (How long such a start takes is measured in
// bench_druvon_library.)
struct CrowdedCase {
    const char* name;
    QByteArray (*vendtype)();
    QByteArray (*devices)();
    size_t shown;
    const char* said;
    const char* later;  // what the next start says; empty: nothing
};

void PrintTo(const CrowdedCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrowdedIndexFile : public ::testing::TestWithParam<CrowdedCase> {};

// A vendtype.ind of zero bytes as long as an index file may be, but for its first word: the type
// count. Its types all read as code 0 with an empty name, and so do the vendors after them.
QByteArray ZerosUnderATypeCount(uint32_t count)
{
    constexpr qsizetype kLengthBound = 8 + 100000 * 528;  // as many records as a library holds, of the longest
    return Le32(count) + QByteArray(kLengthBound - 4, '\0');
}

TEST_P(CrowdedIndexFile, CostsNoMoreThanALibrary)
{
    const CrowdedCase& c = GetParam();
    LibraryFolder folder;
    ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), c.vendtype()));
    ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), c.devices()));
    WriteEdsFiles(folder);

    const long peakBefore = PeakMemoryKb();
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_LT(PeakMemoryKb() - peakBefore, 300 * 1024) << "kB more at the peak";

    EXPECT_EQ(lib.Devices().size(), c.shown);
    EXPECT_LE(lib.DeviceTypes().size(), 3u);  // the devices' two, and a type of code 0 that read whole
    ASSERT_EQ(events.messages.size(), 1u);
    const std::string& said = events.messages[0].second;
    EXPECT_NE(said.find(c.said), std::string::npos) << said.substr(0, 2000);
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 20) << said.substr(0, 2000);
    EXPECT_LT(said.size(), 4000u);

    // The repair holds what a library holds: the next start reads it whole, and says no more than
    // what the library still lacks.
    RecordedEvents later;
    CEDSLibManager next(folder.root(), &later);
    ASSERT_EQ(next.Load(), 1);
    if (*c.later == '\0') {
        EXPECT_TRUE(later.messages.empty()) << later.messages[0].second.substr(0, 2000);
    } else {
        ASSERT_EQ(later.messages.size(), 1u);
        EXPECT_NE(later.messages[0].second.find(c.later), std::string::npos) << later.messages[0].second;
        EXPECT_EQ(later.messages[0].second.find("damaged"), std::string::npos) << later.messages[0].second;
    }
    EXPECT_EQ(DumpLibrary(next), DumpLibrary(lib));
    for (const char* file : {"vendtype.ind.damaged-2", "deviceindex.ind.damaged-2"})
        EXPECT_FALSE(QFileInfo::exists(folder.index(file))) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Library, CrowdedIndexFile,
    ::testing::Values(
        CrowdedCase{"TenMillionTypes", [] { return EmptyTypes(10000000, 10000000); }, ThreeDevices, 3,
                    "vendtype.ind is damaged (the device type count 10000000 at offset 0 does not fit the file or a "
                    "library)",
                    ""},
        CrowdedCase{"LyingCountOverEmptyTypes", [] { return EmptyTypes(0x7FFFFFFF, 10500000); }, ThreeDevices, 3,
                    "the device type count 2147483647 at offset 0 does not fit", ""},
        // Records of nothing are no devices: what is kept is said, not each record's removal. The EDS
        // files of the devices lost stay, and are said at every start.
        CrowdedCase{"EmptyDeviceRecords", [] { return TwoVendors(); }, [] { return EmptyDevices(447457); }, 0,
                    "- deviceindex.ind is damaged (its count of 447457 is more than the file or a library can hold); no "
                    "record in it reads whole.\n- deviceindex.ind is damaged (its last 52799926 bytes, from offset 4 on, "
                    "do not read as a record); they are left out.\nThe file",
                    "holds 3 EDS files that no registered device names: a.eds, b.eds, c.eds."},
        CrowdedCase{"EmptyDeviceRecordsCountedLow", [] { return TwoVendors(); }, [] { return EmptyDevices(5); }, 0,
                    "- deviceindex.ind is damaged (the device record at offset 4 is empty, without an EDS file, a name "
                    "or a number); it holds no whole record before the damage.\nThe file",
                    "holds 3 EDS files that no registered device names"},
        // Every type and vendor of code 0: the first is kept, the others repeat its code. The repair
        // adds the devices' types and vendors and writes no more than a library holds.
        CrowdedCase{"ZerosUnderATypeCountOf1000", [] { return ZerosUnderATypeCount(1000); }, ThreeDevices, 3,
                    "- vendtype.ind is damaged (999 of its device types repeat the code of a device type before them, "
                    "first the code 0); they are left out.\n- vendtype.ind is damaged (65535 of its vendors repeat the "
                    "code of a vendor before them, first the code 0); they are left out.",
                    ""},
        CrowdedCase{"ZerosUnderATypeCountOf65536", [] { return ZerosUnderATypeCount(65536); }, ThreeDevices, 3,
                    "- vendtype.ind is damaged (65535 of its device types repeat the code of a device type before "
                    "them, first the code 0); they are left out.",
                    ""}),
    [](const auto& info) { return info.param.name; });

// A library that holds as much as a library can, in order: it loads without a word, and a
// registration that would need one record more than a library holds (a device or revision, a
// device type, a vendor, a vendor's type reference) is refused before anything is written, with
// a message that the library is full. What needs no new record still registers.
struct Registration {
    DeviceSpec device;
    int registered;  // Register's result: -1 refused, 0 there already, 1 added
};

struct AtLimitCase {
    const char* name;
    FullLibraryFiles (*library)();
    std::vector<Registration> registrations;  // in turn
    const char* said;                         // why the refused one is refused
};

void PrintTo(const AtLimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class LibraryAtItsLimits : public ::testing::TestWithParam<AtLimitCase> {};

TEST_P(LibraryAtItsLimits, TakesNoRecordItCannotKeep)
{
    const AtLimitCase& c = GetParam();
    LibraryFolder folder;
    {
        const FullLibraryFiles files = c.library();
        ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), files.vendtype));
        ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), files.deviceindex));
    }
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_TRUE(events.messages.empty()) << events.messages[0].second.substr(0, 2000);

    for (const Registration& r : c.registrations) {
        SCOPED_TRACE(r.device.productName);
        const QByteArray vendtype = readFile(folder.index("vendtype.ind"));
        const QByteArray devices = readFile(folder.index("deviceindex.ind"));
        const size_t records = RecordsIn(lib);
        events.messages.clear();
        EXPECT_EQ(Register(lib, r.device), r.registered);
        if (r.registered == 1) {
            EXPECT_TRUE(events.messages.empty());
            EXPECT_EQ(RecordsIn(lib), records + 1);
            continue;
        }
        EXPECT_EQ(RecordsIn(lib), records);
        EXPECT_EQ(readFile(folder.index("vendtype.ind")), vendtype);
        EXPECT_EQ(readFile(folder.index("deviceindex.ind")), devices);
        if (r.registered == 0) {
            EXPECT_TRUE(events.messages.empty());
            continue;
        }
        ASSERT_EQ(events.messages.size(), 1u);
        EXPECT_EQ(events.messages[0].second,
                  "The device library is full, so " + std::string(r.device.productName) + " is not registered: " +
                      c.said + ". Log out devices that are no longer needed with the EDS Wizard to make room.");
    }
    // The next start reads the library as it was left, without a word.
    RecordedEvents later;
    CEDSLibManager next(folder.root(), &later);
    ASSERT_EQ(next.Load(), 1);
    EXPECT_TRUE(later.messages.empty());
    EXPECT_EQ(DumpLibrary(next), DumpLibrary(lib));
}

// 65536 device types and vendors, the first vendor listing every type and the second the first
// 34464: 100000 type references, and a device of each of the two vendors.
FullLibraryFiles AllTypeReferences()
{
    FullLibraryFiles f = FullLibrary(65536, 0);
    const qsizetype vendorsAt = 4 + qsizetype(65536) * (4 + 11);  // after the types, "Type nnnnn" each
    QByteArray vendors = Le32(2) + Le32(0) + Text("Vendor 00000") + Le32(65536);
    for (uint32_t t = 0; t < 65536; ++t)
        vendors += Le32(t);
    vendors += Le32(1) + Text("Vendor 00001") + Le32(34464);
    for (uint32_t t = 0; t < 34464; ++t)
        vendors += Le32(t);
    f.vendtype = f.vendtype.left(vendorsAt) + vendors;
    f.deviceindex = FullLibrary(2, 2).deviceindex;
    return f;
}

const DeviceSpec kValveBlock{3, "Type 00003", 3, "Vendor 00003", 200000, 1, 0, "Valve Block", "VB-1", "v.eds", 1};
const DeviceSpec kValveBlock2{3, "Type 00003", 3, "Vendor 00003", 200001, 1, 0, "Valve Block 2", "VB-2", "v2.eds", 1};

INSTANTIATE_TEST_SUITE_P(
    Library, LibraryAtItsLimits,
    ::testing::Values(
        // The last device fits; the one after it does not, a revision there already still does.
        AtLimitCase{"OneDeviceMore",
                    [] { return FullLibrary(10, 99999); },
                    {{kValveBlock, 1},
                     {kValveBlock2, -1},
                     {{5, "Type 00005", 5, "Vendor 00005", 5, 1, 0, "Device 000005", "", "d5.eds", 1}, 0}},
                    "it holds 100000 devices and revisions, as many as a library can hold"},
        AtLimitCase{"OneRevisionMore",
                    [] { return FullLibrary(10, 100000); },
                    {{{5, "Type 00005", 5, "Vendor 00005", 5, 2, 0, "Device 000005", "", "v.eds", 1}, -1}},
                    "it holds 100000 devices and revisions, as many as a library can hold"},
        AtLimitCase{"OneTypeMore",
                    [] { return FullLibrary(65536, 10); },
                    {{{70000, "Valve", 3, "Vendor 00003", 7, 1, 0, "Valve Block", "VB-1", "v.eds", 1}, -1}},
                    "it holds 65536 device types, as many as a library can hold, and the device's type \"Valve\" is "
                    "not among them"},
        AtLimitCase{"OneVendorMore",
                    [] { return FullLibrary(65536, 10); },
                    {{{3, "Type 00003", 70000, "Alpha", 7, 1, 0, "Valve Block", "VB-1", "v.eds", 1}, -1}},
                    "it holds 65536 vendors, as many as a library can hold, and the device's vendor \"Alpha\" is not "
                    "among them"},
        // A type the vendor does not list is refused; one it lists is not.
        AtLimitCase{"OneTypeReferenceMore", AllTypeReferences,
                    {{{50000, "Type 50000", 1, "Vendor 00001", 7, 1, 0, "Valve Block", "VB-1", "v.eds", 1}, -1},
                     {{100, "Type 00100", 1, "Vendor 00001", 8, 1, 0, "Valve Block 2", "VB-2", "v2.eds", 1}, 1}},
                    "its vendors list 100000 device types in all, as many as a library can hold"}),
    [](const auto& info) { return info.param.name; });

// What the repair says of a device it leaves out, because vendtype.ind lacks its type or vendor,
// names the true reason: that its EDS file cannot name what is lacking (why, with the file's name
// shortened as every name of a note is), or that the library has no room to take it again. In
// the rows, the devices are ThreeDevices with their EDS files where no EDS file is given.
struct LeftOutCase {
    const char* name;
    QByteArray (*vendtype)();  // null: no vendtype.ind
    QByteArray (*devices)();
    std::vector<std::pair<std::string, QByteArray>> edsFiles;
    std::string said;     // a note of the start's message
    std::string notSaid;  // nowhere in the message; empty: not asked
    bool saidAgain = false;  // the next start's message holds the note too, and not notSaid (<root>
                             // in the note: the library's folder)
};

void PrintTo(const LeftOutCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(DeviceLeftOut, IsSaidWithTheReason)
{
    const LeftOutCase& c = GetParam();
    LibraryFolder folder;
    if (c.vendtype) {
        ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), c.vendtype()));
    }
    ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), c.devices()));
    if (c.edsFiles.empty())
        WriteEdsFiles(folder);
    for (const auto& [file, bytes] : c.edsFiles) {
        ASSERT_TRUE(writeFile(folder.root() + "/System/EDS/" + QString::fromStdString(file), bytes));
    }
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    ASSERT_FALSE(events.messages.empty());
    const std::string& said = events.messages[0].second;
    std::string note = c.said;  // <root>: the library's folder
    for (size_t at = note.find("<root>"); at != std::string::npos; at = note.find("<root>"))
        note.replace(at, 6, folder.root().toStdString());
    EXPECT_NE(said.find(note), std::string::npos) << said;
    if (!c.notSaid.empty()) {
        EXPECT_EQ(said.find(c.notSaid), std::string::npos) << said;
    }
    if (!c.saidAgain)
        return;
    RecordedEvents later;
    CEDSLibManager again(folder.root(), &later);
    ASSERT_EQ(again.Load(), 1);
    ASSERT_EQ(later.messages.size(), 1u);
    EXPECT_NE(later.messages[0].second.find(note), std::string::npos) << later.messages[0].second;
    if (!c.notSaid.empty()) {
        EXPECT_EQ(later.messages[0].second.find(c.notSaid), std::string::npos) << later.messages[0].second;
    }
}

// 65536 device types (as many as a library holds) of codes past those of ThreeDevices' types,
// then the vendors given.
QByteArray AllTypesButThoseOfTheDevices(const QByteArray& vendors)
{
    QByteArray b = Le32(65536);
    for (uint32_t i = 0; i < 65536; ++i)
        b += Le32(100000 + i) + Text(("Type " + std::to_string(i)).c_str());
    return b + vendors;
}

// ThreeDevices' types, then 65536 vendors (as many as a library holds) of codes past theirs.
QByteArray AllVendorsButThoseOfTheDevices()
{
    QByteArray b = Le32(2) + Le32(2) + Text("AC Drive") + Le32(7) + Text("Discrete I/O") + Le32(65536);
    for (uint32_t i = 0; i < 65536; ++i)
        b += Le32(100000 + i) + Text(("Vendor " + std::to_string(i)).c_str()) + Le32(0);
    return b;
}

QByteArray TheDevicesVendors()
{
    return Le32(2) + Le32(417) + Text("Kessler") + Le32(0) + Le32(2620) + Text("Orsteg") + Le32(0);
}

// An EDS file name of 250 characters without a space, and how a note shows it.
const std::string kLongEdsName = std::string(246, 'x') + ".eds";
const std::string kLongEdsNameShown = std::string(30, 'x') + "..." + std::string(26, 'x') + ".eds";

QByteArray DeviceWithTheLongEdsName()
{
    return Le32(1) + DeviceFields(kLongEdsName.c_str(), 417, 7, 16, "KDN-16", 0, 0) + Le32(0);
}

INSTANTIATE_TEST_SUITE_P(
    Library, DeviceLeftOut,
    ::testing::Values(
        LeftOutCase{"NoRoomForItsType", [] { return AllTypesButThoseOfTheDevices(TheDevicesVendors()); }, ThreeDevices, {},
                    "device \"KDN-16\" is removed: its device type \"Discrete I/O\" is not in vendtype.ind, and the "
                    "library has no room to take it again from its EDS file a.eds, as it holds as many device types as "
                    "it can",
                    "device \"KDN-16\" is removed: its device type is not in vendtype.ind"},
        LeftOutCase{"NoRoomForItsVendor", AllVendorsButThoseOfTheDevices, ThreeDevices, {},
                    "device \"VF-550\" is removed: its vendor \"Orsteg\" is not in vendtype.ind, and the library has "
                    "no room to take it again from its EDS file c.eds, as it holds as many vendors as it can",
                    "device \"VF-550\" is removed: its vendor is not in vendtype.ind"},
        // The EDS files of the devices left out for want of room: registering them again needs room
        // first, at this start and every later one.
        LeftOutCase{"NoRoomForTheTypesOfTheirFiles", [] { return AllTypesButThoseOfTheDevices(TheDevicesVendors()); },
                    ThreeDevices, {},
                    "The device library's EDS folder <root>/System/EDS holds 3 EDS files that no registered device "
                    "names: a.eds, b.eds, c.eds. Their devices are not in the library, which has no room for them (for "
                    "a.eds: it holds 65536 device types, as many as a library can hold, and the device's type "
                    "\"Discrete I/O\" is not among them). Log out devices that are no longer needed with the EDS Wizard "
                    "to make room, then register the devices again from these files and remove the files from the "
                    "folder.",
                    "register them again with the EDS Wizard", true},
        LeftOutCase{"NoRoomForTheVendorsOfTheirFiles", AllVendorsButThoseOfTheDevices, ThreeDevices, {},
                    "The device library's EDS folder <root>/System/EDS holds 3 EDS files that no registered device "
                    "names: a.eds, b.eds, c.eds. Their devices are not in the library, which has no room for them (for "
                    "a.eds: it holds 65536 vendors, as many as a library can hold, and the device's vendor \"Kessler\" "
                    "is not among them). Log out devices that are no longer needed with the EDS Wizard to make room, "
                    "then register the devices again from these files and remove the files from the folder.",
                    "register them again with the EDS Wizard", true},
        // One device without room beside one whose type is there: each file is said as it is.
        LeftOutCase{"NoRoomForTheTypeOfOneFile",
                    [] {
                        QByteArray b = Le32(65536) + Le32(2) + Text("AC Drive");
                        for (uint32_t i = 1; i < 65536; ++i)
                            b += Le32(100000 + i) + Text(("Type " + std::to_string(i)).c_str());
                        return b + TheDevicesVendors();
                    },
                    ThreeDevices, {{"a.eds", EdsOf(417, "Kessler", 7, "Discrete I/O", 16, "KDN-16")},
                                   {"c.eds", EdsOf(2620, "Orsteg", 2, "AC Drive", 550, "VF-550")},
                                   {"z.eds", EdsOf(2620, "Orsteg", 2, "AC Drive", 551, "VF-551")}},
                    "The device library's EDS folder <root>/System/EDS holds an EDS file that no registered device "
                    "names: z.eds. Its device is not in the library: register it again with the EDS Wizard, then "
                    "remove the file from the folder.\n\nThe device library's EDS folder <root>/System/EDS holds an EDS "
                    "file that no registered device names: a.eds. Its device is not in the library, which has no room "
                    "for it: it holds 65536 device types, as many as a library can hold, and the device's type "
                    "\"Discrete I/O\" is not among them. Log out devices that are no longer needed with the EDS "
                    "Wizard to make room, then register the device again from this file and remove the file from the "
                    "folder.",
                    "", true},
        // vendtype.ind damaged after its types: the device is not shown, as the file is to blame.
        LeftOutCase{"NoRoomForItsTypeInADamagedFile",
                    [] { return AllTypesButThoseOfTheDevices(TheDevicesVendors() + "\x07"); }, ThreeDevices, {},
                    "device \"KDN-16\" is not shown: its device type \"Discrete I/O\" is not in vendtype.ind, and "
                    "the library has no room to take it again from its EDS file a.eds, as it holds as many device "
                    "types as it can",
                    "cannot name it"},
        LeftOutCase{"LongNameOfAnEmptyEdsFile", nullptr, DeviceWithTheLongEdsName, {{kLongEdsName, ""}},
                    "device \"KDN-16\" is not shown: its device type is not in vendtype.ind, and its EDS file cannot "
                    "name it (" + kLongEdsNameShown + ": The EDS file is empty.)",
                    kLongEdsName},
        LeftOutCase{"LongNameOfAnEdsFileOfAnotherDevice", nullptr, DeviceWithTheLongEdsName,
                    {{kLongEdsName, EdsOf(999, "Kessler", 7, "Discrete I/O", 16, "KDN-16")}},
                    "device \"KDN-16\" is not shown: its device type is not in vendtype.ind, and its EDS file cannot "
                    "name it (" + kLongEdsNameShown + " describes a device of another vendor or type)",
                    kLongEdsName}),
    [](const auto& info) { return info.param.name; });

// A name that fills its 40 bytes has no terminator: the record shows it cut to 39, and a save
// writes the 40 bytes back as they were.
TEST(LibraryIndex, FortyByteNamesKeepTheirLastByte)
{
    const char* const full = "Valve Terminal Block DN 32-Channel VTB-X";  // 40 bytes
    ASSERT_EQ(std::strlen(full), 40u);
    const QByteArray devices = Le32(1) + Text("a.eds") + Le32(0) + QByteArray(1, '\0') + Le32(417) + Le32(7) +
                               Le32(16) + Le32(1) + Le32(0) + QByteArray(full, 40) + QByteArray("VTB-X-32-DN-CATALOGUE-NUMBER-01234567890", 40) +
                               Le32(0) + Le32(1) + Le32(0);
    Loaded l(TwoVendors(), devices);
    ASSERT_EQ(l.Messages(), "");
    LibraryDevice& d = *l.lib->Devices()[0];
    EXPECT_EQ(std::string(d.identity.productName), std::string(full, 39));
    // Any save of the device index: here an icon change.
    d.iconIndex = 5;
    ASSERT_EQ(l.lib->SaveDeviceIndex(), 1);
    QByteArray expected = devices;
    expected.replace(4 + 6, 4, Le32(5));  // the icon, after the count and the EDS file name
    EXPECT_EQ(readFile(l.folder.index("deviceindex.ind")), expected);

    // A name changed in the record is written as the record holds it.
    SetIdentityName(d.identity.productName, "VTB-X");
    ASSERT_EQ(l.lib->SaveDeviceIndex(), 1);
    EXPECT_EQ(readFile(l.folder.index("deviceindex.ind")).mid(4 + 6 + 4 + 1 + 20, 40), Name40("VTB-X"));
}

}  // namespace
