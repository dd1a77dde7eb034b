// The device library store: the device types, vendors and registered devices (with their older
// revisions), kept in two index files under a root folder:
//   <root>/System/Index/vendtype.ind     device types and vendors
//   <root>/System/Index/deviceindex.ind  devices and revisions
//   <root>/System/EDS/                   the registered EDS files (records store bare names)
// Every change is written to the index files at once, each through a temporary file renamed over
// the old one. The program owns one store and hands it to the windows that show it. Several
// programs may use one library at a time (two Druvons, the seed tool): each change is made under
// the library's lock, on the library as it stands on disk.
#pragma once

#include "eds_wizard_data.h"
#include "library_records.h"

#include "platform/core/archive.h"
#include "platform/core/file_lock.h"
#include "platform/core/safe_file.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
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
    // Another program changed the library's index files: they are read again, and every record is
    // about to be freed. Whatever holds one drops it; LibraryChanged and RelinkLibrary follow once
    // the records are read again, so that each finds its device anew.
    virtual void LibraryReloading() {}
    // Another program holds the library's lock: passes the time until tryOnce() (called every few
    // milliseconds) returns true, the patience runs out, or the user gives the wait up. By default
    // the windows keep painting meanwhile (timers fire, user input waits) and nothing shows it; a
    // program shows that it waits.
    virtual plat::LockWaitEnd WaitForLibrary(const std::function<bool()>& tryOnce, std::chrono::milliseconds patience)
    {
        return plat::WaitServingEvents(patience)(tryOnce);
    }
};

// How long a change of the library waits for another program's change to end before it is
// refused: a change takes well under a second, so a holder past this is stopped or stuck.
inline constexpr std::chrono::milliseconds kLibraryLockPatience{5000};

// What a library holds, and so how far its index files are read: every device record and every
// revision stems from a registered EDS file, and 100000 of them is far more than any range of
// devices; a vendor lists each device type of its devices once, so its type references are
// bounded the same way. Device types and vendors are 16-bit numbers of DeviceNet, so a library
// holds at most kMaxCodes of each (library_code_index.h). A registration that needs more is
// refused, and a repair never writes more.
inline constexpr int64_t kMaxLibraryRecords = 100000;

// The library's lock is held on this file of its Index folder, which holds nothing: it is no index
// file and no stray, and no clean-up removes it (a program may hold it).
inline constexpr char kLibraryLockFileName[] = "library.lock";

// Whether a file of the EDS folder has the name of a temporary file that a change of the library
// writes beside its target (".<name>.<16 hex digits>.tmp"), which a start removes where no record
// names it: no registration copies an EDS file under such a name.
bool IsLibraryTemporaryName(const std::string& fileName);

// Name order of the library: lower-cased, byte by byte as signed 8-bit values; a name that ends
// first is smaller. Negative, 0 or positive.
int CompareNames(const std::string& a, const std::string& b);

// A name (or file name) as a message shows it: one longer than 64 bytes keeps its first and last
// 30 bytes around "...", so that a message of many names still fits a screen.
std::string ShortenedName(const std::string& name);

// True for a bare file name that can be resolved inside the EDS folder (no folder part, not "."
// or "..", not empty).
bool IsBareFileName(const std::string& name);

// A device record of nothing: no EDS file, no name, every number 0 and no revision. No
// registration writes one (each names its EDS file); a file of zero bytes reads as such records,
// so reading takes one for damage, and a repair never keeps one.
bool IsEmptyRecord(const LibraryDevice& d);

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
    QString LockFilePath() const;  // the file of the library's lock
    std::string RootText() const;  // the root folder as the library's messages name it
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
    // are repaired and the repair reported; a repair never writes more than a library holds, nor a
    // device record that it left holding nothing (that record is left out, and said). A
    // device whose type or vendor vendtype.ind lacks keeps its record: they are taken again from
    // its EDS file. When either file cannot be read, vendtype.ind is missing or damaged and a
    // device's EDS file cannot name what it lost, or a repair cannot be saved whole, nothing on
    // disk changes and the library refuses every change until the next start. The start reads,
    // repairs and writes under the library's lock, and removes the hidden temporary files that
    // changes of the library left in its Index and EDS folders when a program was killed in one
    // (never a file a record names). Where another program holds the lock past the patience, the
    // user gives the wait for it up, or the lock cannot be had at all, the library is read as it
    // stands, that is said (with why), and nothing is written or said of it: the first change does
    // all of that under the lock.
    int Load();

    // False, after telling the user why, when the library may not be changed: an index file could
    // not be read or repaired at start and must not be overwritten.
    bool MayChange() const;

    // A change of the library (a registration with the copy of its EDS file, a log-out, an icon
    // change) is made under the library's lock, which one program holds at a time and only while it
    // reads and writes the library's files, and on the library as it stands on disk: where another
    // program changed the index files since this one last read or wrote them, taking the lock reads
    // them again first (see LibraryEvents::LibraryReloading). What the library says meanwhile is
    // told once the lock is let go, never while a box would hold it. Changes nest: the first takes
    // the lock, the last lets go of it. False, said, when another program held the lock all the
    // patience long, the user gave the wait for it up, or the lock cannot be had at all (its file
    // cannot be made or opened, the system refuses the lock): nothing is changed then. A change
    // asked while this program still waits for the lock (from a timer, say) is refused the same
    // way, once the wait is over (it would run unlocked). A library the user cannot write is read
    // without the lock. Each true BeginChange is ended by one EndChange (LibraryChangeScope does
    // both); a change that ends while an exception unwinds lets go of the lock and keeps what it
    // would say for the end of the next change, so that no box shows meanwhile. Where the lock
    // file is removed or replaced while this program holds the lock, another program may take a
    // lock of its own: the change is refused before it renames any file into place, and what it
    // wrote is put back.
    [[nodiscard]] bool BeginChange();
    void EndChange(bool unwinding = false);
    void SetLockPatience(std::chrono::milliseconds patience) { m_patience = patience; }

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

    // Whether the record is a device or revision of the lists.
    bool Holds(const LibraryDevice* record) const;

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
    // put back. A change that only takes records away (takesAway) writes deviceindex.ind first, any
    // other vendtype.ind first: a program killed between the two leaves files that read without a
    // repair (a type or vendor that no device uses). *halfBack, where given, tells that a file
    // could not be put back: the files on disk then hold part of the change, and the lists must be
    // read again from them.
    enum class Order { AddsRecords, TakesRecordsAway };
    struct ChangeFailure {
        int textId = 0;  // where the failure has a text of its own (the lock was lost)
        std::string text;
    };
    [[nodiscard]] bool WriteChange(bool types, bool devices, ChangeFailure* failure,
                                   const plat::LastStep& lastStep = {}, Order order = Order::AddsRecords,
                                   bool* halfBack = nullptr);
    // How the files are read: at a start (or at the first change after a start that found the
    // library held by another program), again at a change, or without the lock (nothing written
    // or said).
    enum class ReadMode { Start, Again, Unlocked };
    // Reads both index files into the (empty) lists, makes them hold together, and, but without
    // the lock, creates a missing file, saves the repairs and says what it found.
    void ReadIndexFiles(ReadMode mode);
    // Frees every record and reads the index files again, the windows following.
    void ReadAgain(ReadMode mode);
    // Where the lock is held: removes what programs killed in a change left behind, but for the
    // EDS files the lists name (and nothing of the EDS folder where the device list was not read
    // whole, which might name more).
    void RemoveLeftTemporaries(bool devicesReadWhole) const;
    // The record a change was asked for, after the lists were read again meanwhile: the record of
    // the same identity, or null (said) when another program logged it out.
    LibraryDevice* FoundAgain(LibraryDevice* record, const NodeIdentity& identity, int readsBefore);
    // How the index files stood when this program last read or wrote them.
    struct FileStamp {
        int err = -1;  // 0: lstat told the rest
        int64_t dev = 0, ino = 0, size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp StampOf(int file) const;
    void Stamp();
    bool ChangedOnDisk() const;
    enum class Lock { Held, Unlocked, Busy, Cancelled, Failed };
    // Takes the lock, or tells why it was not taken (*why for Failed).
    Lock TakeLock(std::string* why);
    // What a start or a change says of a lock it could not have: the text's id and the text.
    std::pair<int, std::string> LockRefusal(Lock lock, const std::string& why, bool atStart) const;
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
    void LeaveOutRecordsOfNothing();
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
    // Writes the index file from the lists, as a change of the library.
    [[nodiscard]] int SaveIndexFile(int file);
    // Says a message (with its details, where it has any), or, during a change, keeps it for its end.
    void Tell(int textId, const std::string& text, const std::string& details = {}) const;
    // Says what was kept for the end of the change.
    void SayTold();
    // Asked before each file of a change is renamed into place: false, with the lock file and why,
    // where the lock file no longer is the one this program holds the lock of.
    plat::RenameCheck LockStillHeld() const;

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

    // The change in hand: its lock, its depth, and what it said.
    plat::FileLock m_lock;
    std::chrono::milliseconds m_patience = kLibraryLockPatience;
    int m_changeDepth = 0;
    bool m_taking = false;  // waiting for the lock: no change may begin meanwhile
    struct Told {
        int textId;
        std::string text;
        std::string details;
    };
    mutable std::vector<Told> m_toldInChange;
    FileStamp m_stamps[kIndexFileCount];
    bool m_startPending = false;  // the start found the library held: the first change reads it whole
    int m_readsAgain = 0;  // how many times the lists were read again, so that a change finds its record
};

// A change of the library for as long as this lives (CEDSLibManager::BeginChange and EndChange).
// One that ends while an exception unwinds says nothing then (a box would run the program's events
// in the middle of the unwinding): what it would say waits for the end of the next change.
class LibraryChangeScope {
public:
    explicit LibraryChangeScope(CEDSLibManager& library) : LibraryChangeScope(library, library.BeginChange()) {}
    ~LibraryChangeScope()
    {
        if (m_held)
            m_library.EndChange(std::uncaught_exceptions() > m_exceptions);
    }
    LibraryChangeScope(const LibraryChangeScope&) = delete;
    LibraryChangeScope& operator=(const LibraryChangeScope&) = delete;
    // False when the change may not be made (the library said why).
    bool Held() const { return m_held; }

private:
    friend class CEDSLibManager;
    // The end of a change the library began itself (a start, or the reading that begins a change).
    LibraryChangeScope(CEDSLibManager& library, bool held) : m_library(library), m_held(held) {}
    // The change goes on past this scope.
    void Keep() { m_held = false; }

    CEDSLibManager& m_library;
    bool m_held;
    int m_exceptions = std::uncaught_exceptions();
};
