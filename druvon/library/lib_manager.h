// The device library store: the device types, vendors and registered devices (with their older
// revisions), kept in two index files under a root folder:
//   <root>/System/Index/vendtype.ind     device types and vendors
//   <root>/System/Index/deviceindex.ind  devices and revisions
//   <root>/System/EDS/                   the registered EDS files (records store bare names)
// Every change is written to the index files at once, each through a temporary file renamed over
// the old one. The program owns one store and hands it to the windows that show it.
#pragma once

#include "eds_wizard_data.h"
#include "library_records.h"

#include "platform/core/archive.h"
#include "platform/core/safe_file.h"

#include <QString>

#include <initializer_list>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// What the store tells the program about; the program shows the messages and updates its windows.
class LibraryEvents {
public:
    virtual ~LibraryEvents() = default;
    // An information message: its string-table id (0 for a text of its own), the text, and what
    // the box's details show (empty for none).
    virtual void Message(int textId, const std::string& text, const std::string& details) = 0;
    // The lists changed: the library tree is rebuilt from them.
    virtual void LibraryChanged() {}
    // A device was added: every node without a library record looks its identity up again.
    virtual void RelinkLibrary() {}
    // The record is about to be freed: nodes that point at it drop it and the view is redrawn.
    virtual void DeviceRemoved(const LibraryDevice& device) {}
};

// What a library holds, and so how far its index files are read: every device record and every
// revision stems from a registered EDS file, and 100000 of them is far more than any range of
// devices; a vendor lists each device type of its devices once, so its type references are
// bounded the same way. Device types and vendors are 16-bit numbers of DeviceNet, so a library
// holds at most kMaxCodes of each (library_code_index.h). A registration that needs more is
// refused, and a repair never writes more.
inline constexpr int64_t kMaxLibraryRecords = 100000;

// Name order of the library: lower-cased, byte by byte as signed 8-bit values; a name that ends
// first is smaller. Negative, 0 or positive.
int CompareNames(const std::string& a, const std::string& b);

// A name (or file name) as a message shows it: one longer than 64 bytes keeps its first and last
// 30 bytes around "...", so that a message of many names still fits a screen.
std::string ShortenedName(const std::string& name);

// True for a bare file name that can be resolved inside the EDS folder (no folder part, not "."
// or "..", not empty).
bool IsBareFileName(const std::string& name);

class CEDSLibManager : public DeviceLookup {
public:
    enum IndexFile { kVendorTypeFile = 0, kDeviceIndexFile = 1, kIndexFileCount = 2 };

    // rootFolder holds (or will hold) the System folder; events may be null.
    explicit CEDSLibManager(QString rootFolder, LibraryEvents* events = nullptr);
    ~CEDSLibManager() override;
    CEDSLibManager(const CEDSLibManager&) = delete;
    CEDSLibManager& operator=(const CEDSLibManager&) = delete;

    QString RootFolder() const { return m_root; }
    QString IndexFolder() const;  // with a trailing '/'
    QString EdsFolder() const;    // with a trailing '/'
    // The path of a device's EDS file inside the EDS folder; empty when the record has no usable
    // (bare) file name.
    QString EdsFilePath(const LibraryDevice& device) const;

    // Reads both index files. 0 when the index folder is missing (reported with "The system path
    // is wrong, please contact us!"), else 1. A file that is not there is written anew: empty (two
    // zeros), or, for a vendtype.ind beside devices, with what their EDS files name; not while an
    // index file cannot be read or vendtype.ind cannot be mended. A list of devices that is
    // missing or empty beside types, vendors or EDS files is said, as the library then lost its
    // devices, and so are EDS files that no device names. A damaged file (a record cut short, a
    // count that the file or a library cannot hold, bytes after the records its count covers, a
    // type or vendor that repeats the code of one before it, a device record of nothing, a file far
    // longer than any library's, which is not read) is reported, kept beside itself as
    // "<name>.damaged" and then replaced by the repaired file; every record that reads whole
    // stays, those past a count written too low too, but for repeated codes. Inconsistent records
    // are repaired and the repair reported; a repair never writes more than a library holds. A
    // device whose type or vendor vendtype.ind lacks keeps its record: they are taken again from
    // its EDS file. When either file cannot be read, vendtype.ind is missing or damaged and a
    // device's EDS file cannot name what it lost, or a repair cannot be saved whole, nothing on
    // disk changes and the library refuses every change until the next start.
    int Load();

    // False, after telling the user why, when the library may not be changed: an index file could
    // not be read or repaired at start and must not be overwritten.
    bool MayChange() const;

    // Appends the records of an index file; throws plat::ArchiveError on a damaged file.
    void LoadVendorTypeIndex(plat::ArchiveReader& archive);
    void LoadDeviceIndex(plat::ArchiveReader& archive);

    // Writes an index file; 1 on success, 0 (reported) when it cannot be written.
    [[nodiscard]] int SaveVendorTypeIndex();
    [[nodiscard]] int SaveDeviceIndex();

    // True when the library can take the registration of the device under this type and vendor
    // code; else false with why the library is full (it holds as many records of a kind the
    // registration adds as a library can). A device already there with that revision adds nothing.
    bool HasRoomFor(const LibraryDeviceType& type, const LibraryVendor& vendor, const NodeIdentity& device,
                    std::string* why) const;

    // Registers a device under its type and vendor, adding them when new. *added becomes 0 when
    // the device is there already with the same revision. Returns 1, or 0 (nothing changed, and
    // nothing written) for an EDS file name that is not a bare file name, a library that may not
    // be changed, a library that has no room for it (said, as HasRoomFor tells), or index files
    // that cannot be written (said once, with why; the lists and both files stay as they were).
    [[nodiscard]] int RegisterDevice(const LibraryDeviceType& type, const LibraryVendor& vendor,
                                     const LibraryDevice& device, int32_t* added, const std::string& edsFileName);
    // Removes a device or a revision of the library and frees it; a device's newest older revision
    // takes its place. Its EDS file is removed with it, unless another record names that file.
    // Returns 1, or 0 when the record is not in the library, the library may not be changed, or
    // its index files cannot be written or its EDS file cannot be removed (said once, with why; the
    // record stays, and the lists, both files and the EDS file stay as they were).
    [[nodiscard]] int UnregisterDevice(LibraryDevice* device);
    // Gives a device or revision another icon and saves it; false when the library may not be
    // changed or deviceindex.ind cannot be written (said once, with why; the record keeps its icon).
    [[nodiscard]] bool ChangeDeviceIcon(LibraryDevice* device, int icon);

    // The record (a device or one of its revisions) that a registration of the identity finds in
    // the library, and so adds nothing for: of the same vendor, device type, product code and
    // revision. Null when the library does not hold it.
    const LibraryDevice* RegisteredRecord(const NodeIdentity& identity) const;

    // DeviceLookup.
    const LibraryDevice* FindDevice(const NodeIdentity& identity) const override;
    const LibraryDevice* FindLibraryDevice(const NodeIdentity& identity) const override;

    // The lists, in their orders (types, vendors by name; devices by product name).
    const std::vector<std::unique_ptr<LibraryDeviceType>>& DeviceTypes() const { return m_types; }
    const std::vector<std::unique_ptr<LibraryVendor>>& Vendors() const { return m_vendors; }
    const std::vector<std::unique_ptr<LibraryDevice>>& Devices() const { return m_devices; }

private:
    std::pair<const LibraryDevice*, const LibraryDevice*> Find(const NodeIdentity& identity) const;
    // What filing a registration's type and vendor added, so that a change that cannot be saved
    // takes it back.
    struct Filed {
        LibraryDeviceType* newType = nullptr;
        LibraryVendor* newVendor = nullptr;
        LibraryVendor* referrer = nullptr;  // the vendor that lists the type since
        LibraryDeviceType* referred = nullptr;
        bool Changed() const { return newType || newVendor || referrer; }
    };
    // A registration's type and vendor: each taken by its code, else added in name order, and the
    // type filed under the vendor.
    Filed FileTypeAndVendor(const LibraryDeviceType& type, const LibraryVendor& vendor);
    void Unfile(const Filed& filed);
    // Files a revision; *swapped when it became the device record's revision.
    LibraryDevice* AddRevision(LibraryDevice& device, const LibraryDevice& revision, bool* swapped);
    void RenumberDevices();
    // The types and vendors no device uses, and the references of vendors to such types, taken out
    // of the lists but kept (with where they stood) until the change is saved or put back.
    struct Purged {
        std::vector<std::pair<size_t, std::unique_ptr<LibraryDeviceType>>> types;
        std::vector<std::pair<size_t, std::unique_ptr<LibraryVendor>>> vendors;
        std::vector<std::pair<LibraryVendor*, std::vector<LibraryDeviceType*>>> references;  // as they were
        bool Changed() const { return !types.empty() || !vendors.empty() || !references.empty(); }
    };
    [[nodiscard]] Purged PurgeUnused();
    void PutBack(Purged& purged);
    // Writes the index files a change touched, both or neither; false with what to tell the user
    // (the change is then taken back before the user is told, so that no window sees it).
    // A last step (removing a file) belongs to the same change: where it fails, the index files are
    // put back.
    [[nodiscard]] bool WriteChange(bool types, bool devices, std::string* failure,
                                   const plat::LastStep& lastStep = {});
    // Whether a device or revision of the lists names the EDS file.
    bool NamesEdsFile(const std::string& name) const;
    // How an index file was found at start: not there, read (whole or up to its damage), not
    // readable, or too long for any library (damage, not read).
    enum class FileRead { Missing, Read, Unreadable, TooLong };
    FileRead ReadIndexFile(int file, QByteArray* bytes, QString* error);
    bool RegistrationOf(const LibraryDevice& device, const LibraryDevice& record, EdsWizardData* registration,
                        std::string* why) const;
    // The repair after the load, in its steps (library_index_repair.cpp).
    bool RepairAfterLoad(bool typesLost);
    void DropEdsNamesOutsideFolder();
    // Why a device's lost type or vendor was not taken again: its EDS files cannot name it (why
    // says why), or the library has no room for it (noRoom; why says so whole).
    struct Unplaced {
        std::string why;
        bool noRoom = false;
    };
    std::unordered_map<const LibraryDevice*, Unplaced> TakeTypesAndVendorsFromEdsFiles();
    bool LeaveOutDevicesWithoutTypeOrVendor(bool typesLost,
                                            const std::unordered_map<const LibraryDevice*, Unplaced>& unplaced);
    void ListTheTypesOfVendorsDevices();
    // What the load says of a library without its list of devices, or with EDS files no device
    // names: its notices, each a paragraph, and the details that name every file a notice counts,
    // each with why; both empty when nothing (library_lost_devices.cpp).
    struct LostDevicesSaid {
        std::string notices;
        std::string details;
    };
    LostDevicesSaid LostDevices(bool listMissing) const;
    void SaveRepairs(const QByteArray (&original)[kIndexFileCount], const FileRead (&read)[kIndexFileCount],
                     const LostDevicesSaid& alsoSaid);
    QString KeepAside(int file, const QByteArray* original, QString* error) const;
    // Notes what the load found or changed; beyond a screenful, only counts it.
    void Note(int textId, std::initializer_list<std::string> arguments);
    auto NoteTo()
    {
        return [this](int textId, std::initializer_list<std::string> arguments) { Note(textId, arguments); };
    }
    std::string ListedNotes() const;
    // The records of the device list: devices and their revisions.
    int64_t DeviceRecords() const;
    // The references of vendors to device types, in all.
    int64_t TypeReferences() const;
    QString IndexFilePath(int file) const;
    QByteArray VendorTypeIndexBytes();
    QByteArray DeviceIndexBytes() const;
    QByteArray IndexBytes(int file);
    [[nodiscard]] int WriteIndexFile(int file, const QByteArray& bytes);
    void Tell(int textId, const std::string& text, const std::string& details = {}) const;

    QString m_root;
    LibraryEvents* m_events;
    std::vector<std::unique_ptr<LibraryDeviceType>> m_types;
    std::vector<std::unique_ptr<LibraryVendor>> m_vendors;
    std::vector<std::unique_ptr<LibraryDevice>> m_devices;

    // What the last load found, per index file: damaged (not read to its end), repaired, or
    // blocked (it may not be overwritten, as it could not be read, or its repair not be saved),
    // with what the user is told about a blocked file ("could not be read", or why its partner
    // stopped it).
    static constexpr size_t kNotesShown = 15;
    std::vector<std::string> m_loadNotes;
    size_t m_notesNotShown = 0;
    bool m_damaged[kIndexFileCount] = {};
    bool m_repaired[kIndexFileCount] = {};
    bool m_blocked[kIndexFileCount] = {};
    std::string m_blockedWhy[kIndexFileCount];
};
