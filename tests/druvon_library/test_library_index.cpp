// Index files that are damaged or do not hold together: reported, kept beside themselves, never
// overwritten unseen, and repaired so that the library can be used.
#include "library_test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One device record of "deviceindex.ind" without its revision count.
QByteArray DeviceFields(const char* eds, int32_t vendorId, int32_t type, int32_t code, const char* name,
                        int32_t vendorIndex, int32_t typeIndex)
{
    return Text(eds)                                   // EDS file name
           + Le32(0) + QByteArray(1, '\0')             // icon, master
           + Le32(uint32_t(vendorId)) + Le32(uint32_t(type)) + Le32(uint32_t(code))  // identity
           + Le32(1) + Le32(0)                         // revision 1.0
           + Name40(name) + Name40("")                 // product and catalog name
           + Le32(uint32_t(vendorIndex)) + Le32(uint32_t(typeIndex));
}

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
    EXPECT_EQ(Register(lib, valve), 1);
    EXPECT_TRUE(QFileInfo(folder.index("vendtype.ind")).isDir());
    ASSERT_GE(events.messages.size(), 2u);
    EXPECT_NE(events.messages[1].second.find("is not overwritten"), std::string::npos);
}

}  // namespace
