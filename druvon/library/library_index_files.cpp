// The device library's index files: reading them at start (with the repair of what does not hold
// together), creating missing ones, and writing them whole after each change.
//
// "vendtype.ind": type count, per type its code and name; vendor count, per vendor its code,
// name, reference count and the type positions. "deviceindex.ind": device count, per device the
// fields below and its revision count, then the revisions with the same fields. Integers are
// 32-bit little-endian, texts archive strings, names 40 raw bytes.
#include "lib_manager.h"
#include "library_code_index.h"

#include "druvon/eds/library_texts.h"

#include "druvon/texts.h"
#include "platform/core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

const char* const kIndexFileNames[CEDSLibManager::kIndexFileCount] = {"vendtype.ind", "deviceindex.ind"};

// No index file of a library comes near this length, so a longer one is damage and is not read
// (read whole, it would cost its length in memory at every start): kMaxLibraryRecords records of
// the larger kind with every text at 255 bytes (a file name's limit; the other texts are names
// from EDS files) stay below it.
constexpr qint64 kMaxTextBytes = 1 + 255;  // the length byte and the text
// A device record with its revision count; a type, a vendor and one reference of a vendor to a type.
constexpr qint64 kDeviceRecordBytes = kMaxTextBytes + 4 + 1 + 5 * 4 + 40 + 40 + 4 + 4 + 4;
constexpr qint64 kTypeAndVendorBytes = (4 + kMaxTextBytes) + (4 + kMaxTextBytes + 4) + 4;
constexpr qint64 kMaxIndexFileBytes = 8 + kMaxLibraryRecords * std::max(kDeviceRecordBytes, kTypeAndVendorBytes);
// The smallest record of each kind, its texts empty: a count of more records than the rest of the
// file can hold at this size is a lie, however the file goes on.
constexpr qint64 kMinTypeBytes = 4 + 1;
constexpr qint64 kMinVendorBytes = 4 + 1 + 4;
constexpr qint64 kMinReferenceBytes = 4;
constexpr qint64 kMinRevisionBytes = 1 + 4 + 1 + 5 * 4 + 40 + 40 + 4 + 4;
constexpr qint64 kMinDeviceBytes = kMinRevisionBytes + 4;

// A count of records that the rest of the file can hold and a library can hold (limit); any other
// is damage. Nothing is allocated for it: the records are read one by one.
int32_t ReadRecordCount(plat::ArchiveReader& r, int textId, qint64 recordBytes, qint64 limit)
{
    const qsizetype at = r.position();
    const int32_t n = r.readInt32();
    if (n < 0 || n > limit || n * recordBytes > r.remaining())
        throw plat::ArchiveError(plat::ArchiveError::Kind::BadCount,
                                 LibraryTextWith(textId, {std::to_string(n), std::to_string(at)}));
    return n;
}

std::string ReadText(plat::ArchiveReader& r)
{
    return r.readString().toStdString();
}

// The two 40-byte name fields: the identity takes each cut to a terminated 39-byte text, and where
// that loses a byte (a name without a terminator), the record keeps the bytes as they stand for
// the next save.
void ReadNames(plat::ArchiveReader& r, LibraryDevice& d)
{
    LibraryDevice::IndexNames stored;
    r.readBytes(stored.product.data(), qsizetype(stored.product.size()));
    r.readBytes(stored.catalog.data(), qsizetype(stored.catalog.size()));
    std::memcpy(d.identity.productName, stored.product.data(), sizeof d.identity.productName);
    std::memcpy(d.identity.catalogName, stored.catalog.data(), sizeof d.identity.catalogName);
    d.identity.productName[39] = d.identity.catalogName[39] = '\0';
    if (stored.product[39] != '\0' || stored.catalog[39] != '\0')
        d.indexNames = std::make_unique<LibraryDevice::IndexNames>(stored);
}

// The bytes as read while the identity still holds the name they were read as; else the identity's.
void WriteName(plat::ArchiveWriter& w, const char (&field)[40], const std::array<char, 40>* asStored)
{
    if (asStored) {
        char cut[40];
        std::memcpy(cut, asStored->data(), sizeof cut);
        cut[39] = '\0';
        if (std::memcmp(cut, field, sizeof cut) == 0) {
            w.writeBytes(asStored->data(), qsizetype(asStored->size()));
            return;
        }
    }
    w.writeBytes(field, sizeof field);
}

void ReadDeviceFields(plat::ArchiveReader& r, LibraryDevice& d)
{
    d.edsFileName = ReadText(r);
    d.iconIndex = r.readInt32();
    d.master = r.readByte();
    d.identity.vendorId = r.readInt32();
    d.identity.deviceType = r.readInt32();
    d.identity.productCode = r.readInt32();
    d.identity.majorRevision = r.readInt32();
    d.identity.minorRevision = r.readInt32();
    ReadNames(r, d);
    d.vendorIndex = r.readInt32();
    d.typeIndex = r.readInt32();
}

void WriteDeviceFields(plat::ArchiveWriter& w, const LibraryDevice& d)
{
    w.writeString(QByteArray::fromStdString(d.edsFileName));
    w.writeInt32(d.iconIndex);
    w.writeByte(d.master);
    w.writeInt32(d.identity.vendorId);
    w.writeInt32(d.identity.deviceType);
    w.writeInt32(d.identity.productCode);
    w.writeInt32(d.identity.majorRevision);
    w.writeInt32(d.identity.minorRevision);
    WriteName(w, d.identity.productName, d.indexNames ? &d.indexNames->product : nullptr);
    WriteName(w, d.identity.catalogName, d.indexNames ? &d.indexNames->catalog : nullptr);
    w.writeInt32(d.vendorIndex);
    w.writeInt32(d.typeIndex);
}

// One record as read: what it counts towards the limit (a device with its revisions), and whether
// it is kept (a type or vendor that repeats a code read before is not).
struct RecordRead {
    qint64 counted = 1;
    bool kept = true;
};

// How a list of records was read: the records its count covers, then, where bytes were left, every
// further record that read whole (a count written too low, or lost, costs no record).
struct ListRead {
    int32_t read = 0;           // records of the list read whole
    int32_t kept = 0;           // of those, the records kept
    int32_t keptPastCount = 0;  // of those, the records past the count
    qint64 counted = 0;         // what they count towards the limit
    qint64 leftover = 0;        // bytes at the end that did not read as a whole record
    qint64 leftoverAt = 0;      // the offset of the first of them
    bool full = false;          // the limit was reached with bytes left
};

// readOne reads one record, given how many more the limit allows, and returns what it counts; it
// keeps the record only once it has read it whole. A record within the count that does not read
// whole is damage (thrown, the records before it kept); past the count, reading stops there.
template <typename ReadOne>
ListRead ReadList(plat::ArchiveReader& r, int32_t count, qint64 limit, ReadOne readOne)
{
    ListRead list;
    while (list.read < count || !r.atEnd()) {
        if (list.counted >= limit) {
            list.full = true;
            list.leftover = r.remaining();
            list.leftoverAt = r.position();
            break;
        }
        const bool pastCount = list.read >= count;
        RecordRead one;
        if (!pastCount) {
            one = readOne(r, limit - list.counted);
        } else {
            plat::ArchiveReader ahead = r;
            try {
                one = readOne(ahead, limit - list.counted);
            } catch (const plat::ArchiveError&) {
                list.leftover = r.remaining();
                list.leftoverAt = r.position();
                break;
            }
            r = ahead;
        }
        list.counted += one.counted;
        ++list.read;
        if (one.kept) {
            ++list.kept;
            list.keptPastCount += pastCount ? 1 : 0;
        }
    }
    return list;
}

// What is kept of the records read whole, in it (all of them) or past its count.
std::string KeptRecords(int32_t read, int32_t kept, bool pastCount)
{
    namespace t = druvon::texts;
    if (read == 0)
        return LibraryText(t::kLibKeptNoneInFile);
    if (kept == 0)
        return LibraryTextWith(t::kLibKeptNone, {std::to_string(read)});
    if (kept == 1)
        return LibraryText(pastCount ? t::kLibKeptOnePastCount : t::kLibKeptOneInFile);
    return LibraryTextWith(pastCount ? t::kLibKeptPastCount : t::kLibKeptInFile, {std::to_string(kept)});
}

// Says what a list held beyond its count, or besides a count it could not hold, through note(text
// id, arguments); true when it did, which is damage of its file.
template <typename NoteFn>
bool NoteListDamage(NoteFn note, const std::string& file, int32_t count, bool countHeld, const ListRead& list)
{
    namespace t = druvon::texts;
    bool damaged = true;
    if (!countHeld)
        note(t::kLibNoteCountUntrusted, {file, std::to_string(count), KeptRecords(list.read, list.kept, false)});
    else if (list.read > count)
        note(t::kLibNoteRecordsPastCount,
             {file, std::to_string(count), KeptRecords(list.read - count, list.keptPastCount, true)});
    else
        damaged = false;
    if (list.full)
        note(t::kLibNoteTooManyRecords, {file, std::to_string(list.read)});
    else if (list.leftover == 1)
        note(t::kLibNoteBytePastEnd, {file, std::to_string(list.leftoverAt)});
    else if (list.leftover > 1)
        note(t::kLibNoteBytesPastEnd, {file, std::to_string(list.leftover), std::to_string(list.leftoverAt)});
    return damaged || list.full || list.leftover > 0;
}

// Records of a list that repeat a code read before them: how many, and the first of them.
struct Repeats {
    int64_t count = 0;
    std::string firstName;
    int32_t firstCode = 0;

    void Add(const std::string& name, int32_t code)
    {
        if (count++ == 0) {
            firstName = name;
            firstCode = code;
        }
    }
    // Says them through note, with the texts for one and for more; true when there were any.
    template <typename NoteFn>
    bool Say(NoteFn note, int oneId, int manyId) const
    {
        if (count == 1)
            note(oneId, {ShortenedName(firstName), std::to_string(firstCode)});
        else if (count > 1)
            note(manyId, {std::to_string(count), std::to_string(firstCode)});
        return count > 0;
    }
};

// What reading vendtype.ind keeps track of. A type or vendor is found by its code: a second record
// with a code read before is damage, left out (a vendor's reference to it goes to the first record
// of its code).
struct VendorTypeRead {
    LibraryCodeIndex typeCodes;
    LibraryCodeIndex vendorCodes;
    Repeats repeatedTypes;
    Repeats repeatedVendors;
    // By position in the file: the record that stands for it, and whether it repeats a code.
    std::vector<LibraryDeviceType*> typeAt;
    std::vector<bool> repeatAt;
    int32_t vendorCount = 0;  // as the file gives it
};

// Appends the device types of the file to the list.
void ReadTypes(plat::ArchiveReader& r, std::vector<std::unique_ptr<LibraryDeviceType>>& types, VendorTypeRead& read)
{
    const size_t firstType = types.size();
    const int32_t typeCount = ReadRecordCount(r, druvon::texts::kLibBadTypeCount, kMinTypeBytes, kMaxCodes);
    types.reserve(firstType + size_t(typeCount));
    read.typeAt.reserve(size_t(typeCount));
    read.repeatAt.reserve(size_t(typeCount));
    for (int32_t i = 0; i < typeCount; ++i) {
        const int32_t code = r.readInt32();
        std::string name = ReadText(r);
        const int32_t first = read.typeCodes.Find(code);
        if (first != LibraryCodeIndex::kNone) {
            read.repeatedTypes.Add(name, code);
            read.typeAt.push_back(types[size_t(first)].get());
            read.repeatAt.push_back(true);
            continue;
        }
        read.typeCodes.Add(code, int32_t(types.size()));
        auto type = std::make_unique<LibraryDeviceType>();
        type->index = int32_t(types.size() - firstType);
        type->typeCode = code;
        type->name = std::move(name);
        read.typeAt.push_back(type.get());
        read.repeatAt.push_back(false);
        types.push_back(std::move(type));
    }
}

// Appends the vendors of the file to the list, each with the types it lists; a vendor that lists a
// type the file does not hold is said through note and loses that reference (*badReference set).
template <typename NoteFn>
ListRead ReadVendors(plat::ArchiveReader& r, std::vector<std::unique_ptr<LibraryVendor>>& vendors, VendorTypeRead& read,
                     NoteFn note, bool* badReference)
{
    namespace t = druvon::texts;
    read.vendorCount = ReadRecordCount(r, t::kLibBadVendorCount, kMinVendorBytes, kMaxCodes);
    vendors.reserve(vendors.size() + size_t(read.vendorCount));
    qint64 references = 0;
    return ReadList(r, read.vendorCount, kMaxCodes, [&](plat::ArchiveReader& in, qint64) {
        auto v = std::make_unique<LibraryVendor>();
        v->index = int32_t(vendors.size());
        v->vendorCode = in.readInt32();
        v->name = ReadText(in);
        const int32_t refCount =
            ReadRecordCount(in, t::kLibBadReferenceCount, kMinReferenceBytes, kMaxLibraryRecords - references);
        bool named = true;
        for (int32_t k = 0; k < refCount; ++k) {
            const int32_t at = in.readInt32();
            if (at < 0 || size_t(at) >= read.typeAt.size()) {
                named = false;
                continue;
            }
            LibraryDeviceType* type = read.typeAt[size_t(at)];
            // A repeated type stands for the first of its code, which the vendor may list too.
            if (read.repeatAt[size_t(at)] &&
                std::find(v->deviceTypes.begin(), v->deviceTypes.end(), type) != v->deviceTypes.end())
                continue;
            v->deviceTypes.push_back(type);
        }
        references += refCount;
        if (!named) {
            note(t::kLibNoteBadTypeReference, {ShortenedName(v->name)});
            *badReference = true;
        }
        if (!read.vendorCodes.Add(v->vendorCode, int32_t(vendors.size()))) {
            read.repeatedVendors.Add(v->name, v->vendorCode);
            return RecordRead{1, false};
        }
        vendors.push_back(std::move(v));
        return RecordRead{1, true};
    });
}

}  // namespace

bool IsEmptyRecord(const LibraryDevice& d)
{
    const auto zero = [](const char (&field)[40]) {
        return std::all_of(std::begin(field), std::end(field), [](char c) { return c == '\0'; });
    };
    const NodeIdentity& id = d.identity;
    return d.edsFileName.empty() && d.iconIndex == 0 && d.master == 0 && id.vendorId == 0 && id.deviceType == 0 &&
           id.productCode == 0 && id.majorRevision == 0 && id.minorRevision == 0 && zero(id.productName) &&
           zero(id.catalogName) && !d.indexNames && d.vendorIndex == 0 && d.typeIndex == 0 && d.revisions.empty();
}

// The types, then the vendors; the codes that repeat are said whether the file reads to its end
// or its damage stops the reading.
void CEDSLibManager::LoadVendorTypeIndex(plat::ArchiveReader& r)
{
    namespace t = druvon::texts;
    VendorTypeRead read;
    read.typeCodes = LibraryCodeIndex::Of(m_types, &LibraryDeviceType::typeCode);
    read.vendorCodes = LibraryCodeIndex::Of(m_vendors, &LibraryVendor::vendorCode);
    const auto sayRepeats = [&] {
        if (read.repeatedTypes.Say(NoteTo(), t::kLibNoteRepeatedType, t::kLibNoteRepeatedTypes))
            m_damaged[kVendorTypeFile] = true;
        if (read.repeatedVendors.Say(NoteTo(), t::kLibNoteRepeatedVendor, t::kLibNoteRepeatedVendors))
            m_damaged[kVendorTypeFile] = true;
    };
    ListRead vendors;
    try {
        ReadTypes(r, m_types, read);
        vendors = ReadVendors(r, m_vendors, read, NoteTo(), &m_repaired[kVendorTypeFile]);
    } catch (const plat::ArchiveError&) {
        sayRepeats();
        throw;
    }
    sayRepeats();
    if (NoteListDamage(NoteTo(), kIndexFileNames[kVendorTypeFile], read.vendorCount, true, vendors))
        m_damaged[kVendorTypeFile] = true;
}

void CEDSLibManager::LoadDeviceIndex(plat::ArchiveReader& r)
{
    const int32_t count = r.readInt32();
    // A file made for an empty library holds a second zero that is never read.
    plat::ArchiveReader ahead = r;
    if (count == 0 && r.remaining() == 4 && ahead.readUInt32() == 0)
        return;
    const bool countHeld = count >= 0 && count <= kMaxLibraryRecords && count * kMinDeviceBytes <= r.remaining();
    m_devices.reserve(m_devices.size() + size_t(countHeld ? count : 0));
    const ListRead devices =
        ReadList(r, countHeld ? count : 0, kMaxLibraryRecords, [this](plat::ArchiveReader& in, qint64 allowed) {
            const qsizetype at = in.position();
            auto d = std::make_unique<LibraryDevice>();
            d->index = int32_t(m_devices.size());
            ReadDeviceFields(in, *d);
            const int32_t revisionCount =
                ReadRecordCount(in, druvon::texts::kLibBadRevisionCount, kMinRevisionBytes, allowed - 1);
            // Zero bytes where records should be: no device, and nothing after it is read.
            if (revisionCount == 0 && IsEmptyRecord(*d))
                throw plat::ArchiveError(plat::ArchiveError::Kind::BadCount,
                                         LibraryTextWith(druvon::texts::kLibEmptyDeviceRecord, {std::to_string(at)}));
            d->revisions.reserve(size_t(revisionCount));
            for (int32_t k = 0; k < revisionCount; ++k) {
                auto rev = std::make_unique<LibraryDevice>();
                rev->index = k;
                ReadDeviceFields(in, *rev);
                d->revisions.push_back(std::move(rev));
            }
            m_devices.push_back(std::move(d));
            return RecordRead{1 + revisionCount, true};
        });
    if (NoteListDamage(NoteTo(), kIndexFileNames[kDeviceIndexFile], count, countHeld, devices))
        m_damaged[kDeviceIndexFile] = true;
}

QString CEDSLibManager::IndexFilePath(int file) const
{
    return IndexFolder() + QLatin1String(kIndexFileNames[file]);
}

int CEDSLibManager::Load()
{
    if (!QFileInfo(IndexFolder()).isDir()) {
        Tell(druvon::texts::kSystemPathWrong, LibraryText(druvon::texts::kSystemPathWrong));
        return 0;
    }
    // A start within a change holds the change's lock already.
    std::string why;
    const Lock lock = m_changeDepth > 0 ? Lock::Held : TakeLock(&why);
    // What the start says is told once the lock is let go; where its reading throws, the lock is
    // let go all the same.
    ++m_changeDepth;
    const LibraryChangeScope start(*this, true);
    const bool locked = lock == Lock::Held || lock == Lock::Unlocked;
    m_startPending = !locked;
    ReadIndexFiles(locked ? ReadMode::Start : ReadMode::Unlocked);
    Stamp();
    if (!locked) {
        const auto [id, text] = LockRefusal(lock, why, true);
        Tell(id, text);
    }
    return 1;
}

void CEDSLibManager::ReadIndexFiles(ReadMode mode)
{
    // Without the lock nothing is written or said: the first change reads the library again.
    const auto tell = [&](const std::string& text) {
        if (mode != ReadMode::Unlocked)
            Tell(0, text);
    };
    m_loadNotes.clear();
    m_notesNotShown = 0;
    FileRead read[kIndexFileCount];
    QByteArray original[kIndexFileCount];
    std::string unreadable;
    for (int f = 0; f < kIndexFileCount; ++f) {
        m_damaged[f] = m_repaired[f] = m_blocked[f] = false;
        m_blockedWhy[f].clear();
        QString error;
        read[f] = ReadIndexFile(f, &original[f], &error);
        if (read[f] == FileRead::Unreadable)
            unreadable += LibraryTextWith(druvon::texts::kLibFileUnreadable,
                                          {IndexFilePath(f).toStdString(), error.toStdString()}) + " ";
    }
    // What changes killed half way left is removed before the repair takes any record out of the
    // lists, and never a file that a record read names.
    if (mode == ReadMode::Start)
        RemoveLeftTemporaries(read[kDeviceIndexFile] == FileRead::Read && !m_damaged[kDeviceIndexFile]);
    // The devices' types and vendors are in vendtype.ind: where that file is missing or damaged,
    // the devices stay and what they lack is taken again from their EDS files.
    const bool typesLost = read[kVendorTypeFile] != FileRead::Read || m_damaged[kVendorTypeFile];
    if (read[kVendorTypeFile] == FileRead::Missing && !m_devices.empty())
        Note(druvon::texts::kLibNoteTypesMissing, {});
    // The lists are made to hold together in any case, so that the windows can show them.
    const bool mended = RepairAfterLoad(typesLost);
    if (!unreadable.empty()) {
        // Without one file the other cannot be told apart from damage: nothing is repaired,
        // created or saved, so that the library is all there again once the file can be read.
        for (int f = 0; f < kIndexFileCount; ++f) {
            const int partner = kIndexFileCount - 1 - f;
            m_blocked[f] = true;
            m_blockedWhy[f] = read[f] == FileRead::Unreadable
                                  ? LibraryText(druvon::texts::kLibBlockedUnreadable)
                                  : LibraryTextWith(druvon::texts::kLibBlockedPartner,
                                                    {kIndexFileNames[partner],
                                                     LibraryText(druvon::texts::kLibBlockedUnreadable)});
        }
        tell(unreadable + LibraryText(druvon::texts::kLibUnreadableOutcome));
        return;
    }
    if (!mended) {
        // Saving now would cost the devices whose types and vendors are lost: both files stay as
        // they are until vendtype.ind or the devices' EDS files are back.
        m_blocked[kVendorTypeFile] = true;
        m_blockedWhy[kVendorTypeFile] = LibraryText(druvon::texts::kLibBlockedNotMended);
        m_blocked[kDeviceIndexFile] = true;
        m_blockedWhy[kDeviceIndexFile] =
            LibraryTextWith(druvon::texts::kLibBlockedPartner,
                            {kIndexFileNames[kVendorTypeFile], LibraryText(druvon::texts::kLibBlockedNotMended)});
        tell(LibraryText(druvon::texts::kLibNotMendedHead) + ListedNotes() + "\n" +
             LibraryTextWith(druvon::texts::kLibNotMendedOutcome, {EdsFolder().toStdString()}));
        return;
    }
    if (mode == ReadMode::Unlocked)
        return;
    for (int f = 0; f < kIndexFileCount; ++f) {
        // An empty library: no records (the device file's second zero is never read).
        if (read[f] == FileRead::Missing && !m_repaired[f]) {
            // A file that cannot be made is said; the library is empty all the same, and the
            // first registration writes both files.
            static_cast<void>(WriteIndexFile(f, QByteArray(8, '\0')));
        }
    }
    // What the EDS folder tells of lost devices is the start's to say, not every change's.
    SaveRepairs(original, read,
                mode == ReadMode::Start ? LostDevices(read[kDeviceIndexFile] == FileRead::Missing) : LostDevicesSaid{});
}

int64_t CEDSLibManager::DeviceRecords() const
{
    int64_t n = 0;
    for (const auto& d : m_devices)
        n += 1 + int64_t(d->revisions.size());
    return n;
}

int64_t CEDSLibManager::TypeReferences() const
{
    int64_t n = 0;
    for (const auto& v : m_vendors)
        n += int64_t(v->deviceTypes.size());
    return n;
}

void CEDSLibManager::Note(int textId, std::initializer_list<std::string> arguments)
{
    if (m_loadNotes.size() < kNotesShown)
        m_loadNotes.push_back(LibraryTextWith(textId, arguments));
    else
        ++m_notesNotShown;
}

// The notes of the last load, one a line, as many as a screen shows and then how many more.
std::string CEDSLibManager::ListedNotes() const
{
    std::string text;
    for (const std::string& note : m_loadNotes)
        text += "\n- " + note + ".";
    if (m_notesNotShown > 0)
        text += "\n- " + LibraryTextWith(druvon::texts::kLibNotesMore, {std::to_string(m_notesNotShown)}) + ".";
    return text;
}

// Reads an index file whole through the reader that refuses anything but a regular file (a named
// pipe would hold the start for good). Missing only when nothing at all stands at the path: a
// symbolic link to nowhere is not replaced either, nor a file that a folder without permission
// hides. A file longer than any library's is damage and is not read.
CEDSLibManager::FileRead CEDSLibManager::ReadIndexFile(int file, QByteArray* bytes, QString* error)
{
    const QString path = IndexFilePath(file);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            return FileRead::Missing;
        *error = QString::fromLocal8Bit(std::strerror(err));
        return FileRead::Unreadable;
    }
    bool tooLong = false;
    if (!plat::ReadRegularFile(path, kMaxIndexFileBytes, bytes, error, &tooLong)) {
        if (!tooLong)
            return FileRead::Unreadable;
        m_damaged[file] = true;
        Note(druvon::texts::kLibNoteTooLong, {kIndexFileNames[file], error->toStdString()});
        return FileRead::TooLong;
    }
    const auto records = [&] { return file == kVendorTypeFile ? m_types.size() + m_vendors.size() : m_devices.size(); };
    const size_t before = records();
    try {
        plat::ArchiveReader r(*bytes);
        if (file == kVendorTypeFile)
            LoadVendorTypeIndex(r);
        else
            LoadDeviceIndex(r);
    } catch (const plat::ArchiveError& e) {
        m_damaged[file] = true;
        const size_t kept = records() - before;
        if (kept == 0)
            Note(druvon::texts::kLibNoteDamagedAtStart, {kIndexFileNames[file], e.what()});
        else if (kept == 1)
            Note(druvon::texts::kLibNoteDamagedOne, {kIndexFileNames[file], e.what()});
        else
            Note(druvon::texts::kLibNoteDamaged, {kIndexFileNames[file], e.what(), std::to_string(kept)});
    }
    return FileRead::Read;
}

// Saves the repaired files. The file as it was is first kept beside itself (copied, or moved when
// it was too long to be read), then the repaired file replaces it whole; where either step
// fails, the file stays as it was under its own name, the library refuses changes, and the user
// is told what happened, with what else the load found (alsoSaid) in the same message. A missing
// file is only written.
void CEDSLibManager::SaveRepairs(const QByteArray (&original)[kIndexFileCount], const FileRead (&read)[kIndexFileCount],
                                 const LostDevicesSaid& alsoSaid)
{
    if (m_loadNotes.empty()) {
        if (!alsoSaid.notices.empty())
            Tell(0, alsoSaid.notices, alsoSaid.details);
        return;
    }
    std::string outcome;
    bool allSaved = true;
    for (int f = 0; f < kIndexFileCount; ++f) {
        if (!(m_damaged[f] || m_repaired[f]))
            continue;
        const std::string name = kIndexFileNames[f];
        const bool missing = read[f] == FileRead::Missing;
        const bool moved = read[f] == FileRead::TooLong;
        QString error;
        const QString kept = missing ? QString() : KeepAside(f, moved ? nullptr : &original[f], &error);
        if (!missing && kept.isEmpty()) {
            allSaved = false;
            m_blocked[f] = true;
            m_blockedWhy[f] = LibraryText(druvon::texts::kLibBlockedNotRepaired);
            outcome += "\n" + LibraryTextWith(druvon::texts::kLibKeepFailed, {name, error.toStdString()});
            continue;
        }
        if (!plat::WriteFileAtomically(IndexFilePath(f), IndexBytes(f), &error, plat::SaveTarget::Path, LockStillHeld())) {
            if (moved)
                std::rename(QFile::encodeName(kept).constData(), QFile::encodeName(IndexFilePath(f)).constData());
            else if (!missing)
                QFile::remove(kept);
            allSaved = false;
            m_blocked[f] = true;
            m_blockedWhy[f] = LibraryText(druvon::texts::kLibBlockedNotRepaired);
            outcome += "\n" + LibraryTextWith(druvon::texts::kLibRepairWriteFailed, {name, error.toStdString()});
            continue;
        }
        outcome += "\n" + (missing ? LibraryTextWith(druvon::texts::kLibFileMadeAgain, {name})
                                   : LibraryTextWith(druvon::texts::kLibFileKeptAs, {name, kept.toStdString()}));
    }
    Tell(0, LibraryText(allSaved ? druvon::texts::kLibRepairedHead : druvon::texts::kLibRepairNotSavedHead) +
                ListedNotes() + outcome + (alsoSaid.notices.empty() ? "" : "\n\n" + alsoSaid.notices),
         alsoSaid.details);
}

// Keeps the index file as it was under "<name>.damaged" (or "<name>.damaged-2" and so on when
// that is taken): a copy of the bytes read, or, without them, the file itself moved there. The
// path it is kept under, or empty (with the reason) when that fails.
QString CEDSLibManager::KeepAside(int file, const QByteArray* original, QString* error) const
{
    const QString path = IndexFilePath(file);
    for (int n = 1; n <= 100; ++n) {
        const QString kept = path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QFileInfo info(kept);
        if (info.exists() || info.isSymLink())
            continue;
        if (original)
            return plat::WriteFileAtomically(kept, *original, error) ? kept : QString();
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0)
            return kept;
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    *error = QString::fromStdString(LibraryText(druvon::texts::kLibNoNameForCopy));
    return {};
}

bool CEDSLibManager::MayChange() const
{
    for (int f = 0; f < kIndexFileCount; ++f) {
        if (m_blocked[f]) {
            Tell(0, LibraryTextWith(druvon::texts::kLibBlockedChange, {IndexFilePath(f).toStdString(), m_blockedWhy[f]}));
            return false;
        }
    }
    return true;
}

int CEDSLibManager::SaveVendorTypeIndex()
{
    return SaveIndexFile(kVendorTypeFile);
}

int CEDSLibManager::SaveDeviceIndex()
{
    return SaveIndexFile(kDeviceIndexFile);
}

int CEDSLibManager::SaveIndexFile(int file)
{
    const LibraryChangeScope change(*this);
    if (!change.Held())
        return 0;
    const int written = WriteIndexFile(file, IndexBytes(file));
    Stamp();
    return written;
}

bool CEDSLibManager::WriteChange(bool types, bool devices, ChangeFailure* failure, const plat::LastStep& lastStep,
                                 Order order, bool* halfBack)
{
    std::vector<plat::FileWrite> files;
    // Where the change adds records, vendtype.ind goes first: a device then never stands without
    // its type and vendor. Where it only takes records away, deviceindex.ind goes first: a type or
    // vendor left without devices reads without a word.
    const int first = order == Order::AddsRecords ? kVendorTypeFile : kDeviceIndexFile;
    for (const int f : {first, kIndexFileCount - 1 - first}) {
        if (!(f == kVendorTypeFile ? types : devices))
            continue;
        if (m_blocked[f]) {
            failure->text = LibraryTextWith(druvon::texts::kLibBlockedSave, {IndexFilePath(f).toStdString(), m_blockedWhy[f]});
            return false;
        }
        files.push_back({IndexFilePath(f), IndexBytes(f)});
    }
    plat::WriteFailure why;
    const bool written = plat::WriteFilesTogether(files, &why, lastStep, LockStillHeld());
    if (halfBack)
        *halfBack = !why.notPutBack.empty();
    // The files now hold what this program wrote, or what they held before it: either way nothing
    // another program wrote. Where a file could not be put back, the lists are read again.
    if (why.notPutBack.empty())
        Stamp();
    if (written)
        return true;
    namespace t = druvon::texts;
    const std::string root = RootText();
    if (why.notPutBack.empty()) {
        if (why.check)
            *failure = {t::kLibLockLost, LibraryTextWith(t::kLibLockLost, {root, why.path.toStdString()})};
        else
            failure->text = LibraryTextWith(why.lastStep ? t::kLibEdsFileNotRemoved : t::kLibChangeNotSaved,
                                            {why.path.toStdString(), why.error.toStdString()});
        return false;
    }
    std::string notBack;
    bool devicesKeepIt = false;
    for (const plat::NotPutBack& file : why.notPutBack) {
        devicesKeepIt = devicesKeepIt || file.path == IndexFilePath(kDeviceIndexFile);
        const std::string path = file.path.toStdString(), keptAs = file.keptAs.toStdString();
        notBack += notBack.empty() ? "" : "; ";
        const std::string notKept = file.keptError.toStdString();
        if (file.tried)
            notBack += !keptAs.empty()  ? LibraryTextWith(t::kLibFileNotPutBack, {path, file.error.toStdString(), keptAs})
                       : notKept.empty() ? LibraryTextWith(t::kLibNewFileNotRemoved, {path, file.error.toStdString()})
                                         : LibraryTextWith(t::kLibFileNotPutBackNotKept, {path, file.error.toStdString(), notKept});
        else
            notBack += !keptAs.empty()  ? LibraryTextWith(t::kLibFileKeepsChangeToo, {path, keptAs})
                       : notKept.empty() ? LibraryTextWith(t::kLibNewFileKeptToo, {path})
                                         : LibraryTextWith(t::kLibFileKeepsChangeTooNotKept, {path, notKept});
    }
    // Which change stands: the list of devices tells.
    std::string stands;
    if (!devicesKeepIt)
        stands = LibraryText(t::kLibHalfNotMade);
    else if (order == Order::TakesRecordsAway)
        stands = LibraryText(t::kLibHalfLogOutStands) + (lastStep ? " " + LibraryText(t::kLibHalfEdsFileStays) : "");
    else
        stands = LibraryText(t::kLibHalfChangeStands);
    if (why.check)
        *failure = {t::kLibLockLostHalf, LibraryTextWith(t::kLibLockLostHalf, {root, why.path.toStdString(), notBack, stands})};
    else
        failure->text = LibraryTextWith(why.lastStep ? t::kLibEdsFileNotRemovedHalf : t::kLibChangeHalfSaved,
                                        {why.path.toStdString(), why.error.toStdString(), notBack, stands});
    return false;
}

QByteArray CEDSLibManager::IndexBytes(int file)
{
    return file == kVendorTypeFile ? VendorTypeIndexBytes() : DeviceIndexBytes();
}

QByteArray CEDSLibManager::VendorTypeIndexBytes()
{
    for (size_t i = 0; i < m_types.size(); ++i)
        m_types[i]->index = int32_t(i);
    plat::ArchiveWriter w;
    w.writeInt32(int32_t(m_types.size()));
    for (const auto& t : m_types) {
        w.writeInt32(t->typeCode);
        w.writeString(QByteArray::fromStdString(t->name));
    }
    w.writeInt32(int32_t(m_vendors.size()));
    for (const auto& v : m_vendors) {
        w.writeInt32(v->vendorCode);
        w.writeString(QByteArray::fromStdString(v->name));
        w.writeInt32(int32_t(v->deviceTypes.size()));
        for (const LibraryDeviceType* t : v->deviceTypes)
            w.writeInt32(t->index);
    }
    return w.data();
}

QByteArray CEDSLibManager::DeviceIndexBytes() const
{
    plat::ArchiveWriter w;
    w.writeInt32(int32_t(m_devices.size()));
    for (const auto& d : m_devices) {
        WriteDeviceFields(w, *d);
        w.writeInt32(int32_t(d->revisions.size()));
        for (const auto& r : d->revisions)
            WriteDeviceFields(w, *r);
    }
    return w.data();
}

int CEDSLibManager::WriteIndexFile(int file, const QByteArray& bytes)
{
    const QString path = IndexFilePath(file);
    if (m_blocked[file]) {
        Tell(0, LibraryTextWith(druvon::texts::kLibBlockedSave, {path.toStdString(), m_blockedWhy[file]}));
        return 0;
    }
    QString error;
    if (!plat::WriteFileAtomically(path, bytes, &error, plat::SaveTarget::Path, LockStillHeld())) {
        Tell(0, LibraryTextWith(druvon::texts::kLibWriteFailed, {path.toStdString(), error.toStdString()}));
        return 0;
    }
    return 1;
}
