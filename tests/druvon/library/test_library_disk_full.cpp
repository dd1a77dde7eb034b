// The device library on a full disk: a small tmpfs mounted in this test's own mount namespace
// (made at the start of the program; the mount goes away with the process, whatever way it ends),
// filled up to a number of free pages. A repair that cannot be saved whole leaves the index file
// as it was, under its own name, and says so; a first start whose seed cannot be copied leaves
// nothing half-copied. Exit status 77 (skipped) only where no mount namespace can be made.
#include "support/library_test_support.h"

#include "druvon/library/library_root.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <vector>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr qint64 kPage = 4096;

// A tmpfs of its own, 64 pages, filled on request up to a number of free pages.
class SmallDisk {
public:
    SmallDisk()
    {
        m_mounted = m_dir.isValid() &&
                    ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=256k,mode=0755") == 0;
    }
    ~SmallDisk()
    {
        ::close(m_filler);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // Fills the disk until it is full, then frees this many pages again.
    bool leaveFree(int pages)
    {
        const QByteArray name = QFile::encodeName(m_dir.path() + "/.filler");
        ::close(m_filler);
        m_filler = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_filler < 0)
            return false;
        const QByteArray page(kPage, 'x');
        qint64 size = 0;
        for (;;) {
            const ssize_t n = ::write(m_filler, page.constData(), size_t(page.size()));
            if (n <= 0)
                break;
            size += n;
        }
        if (errno != ENOSPC)
            return false;
        size -= size % kPage;
        return ::ftruncate(m_filler, size - pages * kPage) == 0;
    }
    // Frees the whole disk again.
    void empty()
    {
        ::close(m_filler);
        m_filler = -1;
        ::unlink(QFile::encodeName(m_dir.path() + "/.filler").constData());
    }

private:
    QTemporaryDir m_dir;
    int m_filler = -1;
    bool m_mounted = false;
};

std::string AllMessages(const RecordedEvents& events)
{
    std::string all;
    for (const auto& m : events.messages)
        all += m.second + "\n";
    return all;
}

// Two types and two vendors, and three devices of which the file holds two and a half.
QByteArray Types()
{
    return Le32(2) + Le32(2) + Text("AC Drive") + Le32(7) + Text("Discrete I/O") + Le32(2) + Le32(417) +
           Text("Kessler") + Le32(1) + Le32(1) + Le32(2620) + Text("Orsteg") + Le32(1) + Le32(0);
}

QByteArray Device(const char* eds, int32_t vendor, int32_t type, int32_t code, const char* name, int32_t vi, int32_t ti)
{
    return Text(eds) + Le32(0) + QByteArray(1, '\0') + Le32(uint32_t(vendor)) + Le32(uint32_t(type)) +
           Le32(uint32_t(code)) + Le32(1) + Le32(0) + Name40(name) + Name40("") + Le32(uint32_t(vi)) +
           Le32(uint32_t(ti)) + Le32(0);
}

QByteArray TruncatedDevices()
{
    const QByteArray whole = Le32(3) + Device("a.eds", 417, 7, 16, "KDN-16", 0, 1) +
                             Device("b.eds", 417, 7, 32, "KDN-32", 0, 1) + Device("c.eds", 2620, 2, 550, "VF-550", 1, 0);
    return whole.left(whole.size() - 60);
}

class FullDisk : public ::testing::TestWithParam<int> {};

// With no page free the copy of the damaged file cannot be kept; with one page the copy is made
// but the repaired file cannot be written. Either way the index file stays as it was under its own
// name, nothing else is left behind, the message says that the repair was not saved, and the
// library refuses changes. With room again, the next start repairs it.
TEST_P(FullDisk, ARepairThatCannotBeSavedLeavesTheFileAsItWas)
{
    SmallDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString root = disk.path() + "/library";
    ASSERT_TRUE(QDir().mkpath(root + "/System/Index"));
    ASSERT_TRUE(QDir().mkpath(root + "/System/EDS"));
    const QString index = root + "/System/Index";
    ASSERT_TRUE(writeFile(index + "/vendtype.ind", Types()));
    ASSERT_TRUE(writeFile(index + "/deviceindex.ind", TruncatedDevices()));
    const std::map<std::string, std::string> before = FilesOf(index);
    ASSERT_TRUE(disk.leaveFree(GetParam()));

    RecordedEvents events;
    {
        CEDSLibManager lib(root, &events);
        ASSERT_EQ(lib.Load(), 1);
        EXPECT_EQ(lib.Devices().size(), 2u);  // what could be read is shown
        const DeviceSpec valve{27, "Valve", 100, "Alpha", 5, 1, 1, "Valve Block", "VB-1", "v.eds", 1};
        EXPECT_EQ(Register(lib, valve), -1);
    }
    EXPECT_EQ(FilesOf(index), before);
    const std::string told = AllMessages(events);
    EXPECT_EQ(told.find("has been repaired"), std::string::npos) << told;
    EXPECT_NE(told.find("its repair could not be saved"), std::string::npos) << told;
    EXPECT_NE(told.find(GetParam() == 0 ? "could not be kept as it was" : "could not be written"), std::string::npos)
        << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    EXPECT_NE(told.find("cannot be changed"), std::string::npos) << told;

    // Room again: the next start repairs the file and keeps the damaged one beside it.
    disk.empty();
    RecordedEvents later;
    CEDSLibManager lib(root, &later);
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_EQ(lib.Devices().size(), 2u);
    EXPECT_NE(AllMessages(later).find("has been repaired"), std::string::npos) << AllMessages(later);
    EXPECT_EQ(readFile(index + "/deviceindex.ind.damaged"), TruncatedDevices());
    RecordedEvents third;
    CEDSLibManager again(root, &third);
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.Devices().size(), 2u);
    EXPECT_TRUE(third.messages.empty()) << AllMessages(third);
}

INSTANTIATE_TEST_SUITE_P(Library, FullDisk, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "NoPageFree" : "OnePageFree"; });

// A change of the library on a full disk, with no page free, or with room for only the first
// steps of its write (the new vendtype.ind, then the new deviceindex.ind, then the copy of
// vendtype.ind that a failed rename would put back): said once, no event, the lists and the
// index files as they were, byte for byte. With room again the same change goes through.
struct FullDiskChange {
    const char* name;
    std::vector<DeviceSpec> before;
    LibraryChange change;
    DeviceSpec device;
    int pagesFree;
};

void PrintTo(const FullDiskChange& c, std::ostream* os)
{
    *os << c.name;
}

class ChangeOnAFullDisk : public ::testing::TestWithParam<FullDiskChange> {};

TEST_P(ChangeOnAFullDisk, LeavesTheLibraryAsItWas)
{
    const FullDiskChange& c = GetParam();
    SmallDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString root = disk.path() + "/library";
    ASSERT_TRUE(QDir().mkpath(root + "/System/Index"));
    ASSERT_TRUE(QDir().mkpath(root + "/System/EDS"));
    RecordedEvents events;
    CEDSLibManager lib(root, &events);
    ASSERT_EQ(lib.Load(), 1);
    for (const DeviceSpec& s : c.before)
        ASSERT_EQ(Register(lib, s), 1) << s.productName;
    const std::string lists = DumpLibrary(lib);
    const auto index = FilesOf(root + "/System/Index");
    events = RecordedEvents();
    ASSERT_TRUE(disk.leaveFree(c.pagesFree));

    EXPECT_FALSE(MakeChange(lib, c.change, c.device));
    EXPECT_EQ(DumpLibrary(lib), lists);
    EXPECT_EQ(FilesOf(root + "/System/Index"), index);
    ASSERT_EQ(events.messages.size(), 1u) << AllMessages(events);
    const std::string& said = events.messages[0].second;
    EXPECT_NE(said.find("cannot be written: write: No space left on device. This change of the library is not "
                        "saved, and the library is left as it was."),
              std::string::npos)
        << said;
    EXPECT_EQ(events.changed, 0);
    EXPECT_EQ(events.relinks, 0);
    EXPECT_TRUE(events.removed.empty());

    disk.empty();
    ASSERT_TRUE(MakeChange(lib, c.change, c.device)) << AllMessages(events);
    CEDSLibManager reloaded(root);
    ASSERT_EQ(reloaded.Load(), 1);
    EXPECT_EQ(DumpLibrary(reloaded), DumpLibrary(lib));
}

const DeviceSpec kIoBlock{7, "General Purpose Discrete I/O", 417, "Kessler Automation", 16, 1, 5, "KDN-16", "KDN-16-8I8O", "a.eds", 3};
const DeviceSpec kDrive42{2, "AC Drive", 2620, "Orsteg", 550, 4, 2, "VF-550", "VF550-DN", "b.eds", 7};
const DeviceSpec kDrive41{2, "AC Drive", 2620, "Orsteg", 550, 4, 1, "VF-550", "VF550-DN", "c.eds", 8};

INSTANTIATE_TEST_SUITE_P(
    Library, ChangeOnAFullDisk,
    ::testing::Values(
        FullDiskChange{"ANewVendorNoPage", {kIoBlock}, LibraryChange::Register, kDrive42, 0},
        FullDiskChange{"ANewVendorTypesWritten", {kIoBlock}, LibraryChange::Register, kDrive42, 1},
        FullDiskChange{"ANewVendorBothWritten", {kIoBlock}, LibraryChange::Register, kDrive42, 2},
        FullDiskChange{"ARevision", {kDrive42}, LibraryChange::Register, kDrive41, 0},
        FullDiskChange{"TheLastOfAVendorTypesWritten", {kIoBlock, kDrive42}, LibraryChange::LogOut, kDrive42, 1},
        FullDiskChange{"TheLastOfAVendorBothWritten", {kIoBlock, kDrive42}, LibraryChange::LogOut, kIoBlock, 2},
        FullDiskChange{"AnIcon", {kIoBlock}, LibraryChange::Icon, kIoBlock, 0}),
    [](const auto& info) { return info.param.name; });

// A first start on a full disk: the seed is not copied, nothing half-copied stays in the user's
// data folder, and the user is told; the next start with room seeds the library whole.
TEST(FullDiskSeed, AFirstStartThatCannotCopyTheSeedLeavesNothingHalfDone)
{
    SmallDisk disk;
    ASSERT_TRUE(disk.mounted());
    LibraryFolder program;
    ASSERT_TRUE(writeFile(program.index("vendtype.ind"), Types()));
    ASSERT_TRUE(writeFile(program.index("deviceindex.ind"), Le32(0) + Le32(0)));
    ASSERT_TRUE(writeFile(program.root() + "/System/EDS/big.eds", QByteArray(3 * kPage, '$')));
    const QString data = disk.path() + "/data";
    ASSERT_TRUE(QDir().mkpath(data));
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    ASSERT_TRUE(disk.leaveFree(2));

    QString problem;
    EXPECT_EQ(DefaultLibraryRoot(program.root(), &problem), data + "/Druvon");
    EXPECT_NE(problem.indexOf("cannot be set up"), -1) << problem.toStdString();
    EXPECT_NE(problem.indexOf("No space left on device"), -1) << problem.toStdString();
    EXPECT_EQ(QDir(data + "/Druvon").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    disk.empty();
    EXPECT_EQ(DefaultLibraryRoot(program.root(), &problem), data + "/Druvon");
    EXPECT_EQ(problem, "");
    EXPECT_EQ(readFile(data + "/Druvon/System/EDS/big.eds"), QByteArray(3 * kPage, '$'));
    EXPECT_EQ(readFile(data + "/Druvon/System/Index/vendtype.ind"), Types());
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace

namespace {

// A mount namespace of the process's own: directly as the super-user, else inside a user namespace
// of its own where the user may mount a tmpfs.
bool OwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    const auto put = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        return ok;
    };
    put("/proc/self/setgroups", "deny");
    return put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

}  // namespace

int main(int argc, char** argv)
{
    // A mount namespace of the test's own, whose mounts nobody else sees.
    if (!OwnMountNamespace() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "SKIP: no mount namespace of its own here (%s)\n", std::strerror(errno));
        return 77;
    }
    {
        SmallDisk probe;
        if (!probe.mounted()) {
            std::fprintf(stderr, "SKIP: no tmpfs can be mounted here (%s)\n", std::strerror(errno));
            return 77;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
