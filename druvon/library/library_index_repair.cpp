// The repair of what the index files hold once they are read: bare EDS file names only, every
// device under a type and a vendor of the library, indices by position, and each vendor listing
// the types of its devices. A device type or vendor that vendtype.ind lacks is taken again from
// the devices' EDS files, in the order in which they were registered.
#include "eds_registration.h"
#include "lib_manager.h"
#include "library_code_index.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/library_texts.h"

#include "druvon/texts.h"

#include <QFile>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>

namespace {

// When a file of the EDS folder was written, in nanoseconds; a file that is not there comes last.
int64_t WrittenAt(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return INT64_MAX;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// The type and vendor that the registration of a record of the device took from its EDS file;
// false, with the reason, when that file does not name them.
bool CEDSLibManager::RegistrationOf(const LibraryDevice& device, const LibraryDevice& record,
                                    EdsWizardData* registration, std::string* why) const
{
    const QString path = EdsFilePath(record);
    if (path.isEmpty()) {
        *why = LibraryText(druvon::texts::kLibWhyNoEdsFile);
        return false;
    }
    CEDSPraser parser;
    EdsParseError error;
    const EdsTestStep failed = CheckEdsFile(path, parser, &error);
    // The names are in the [Device] section; a later step's failure leaves them read.
    if (failed != kEdsTestPassed && failed <= kEdsTestDevice) {
        *why = LibraryTextWith(druvon::texts::kLibWhyEdsError, {ShortenedName(record.edsFileName), error.message});
        return false;
    }
    const NodeIdentity& id = parser.deviceInfo.identity;
    if (id.vendorId != device.identity.vendorId || id.deviceType != device.identity.deviceType) {
        *why = LibraryTextWith(druvon::texts::kLibWhyOtherDevice, {ShortenedName(record.edsFileName)});
        return false;
    }
    TakeRegistration(parser.deviceInfo, *registration);
    return true;
}

// Makes what was read hold together, in the lists only. A device for which no EDS file names what
// it lacks is dropped as damaged where vendtype.ind was read whole; where vendtype.ind was lost
// (typesLost) it is only left out of the lists and false returned, as the file it lives in is not
// to blame. What was changed is noted for SaveRepairs. Nothing is added past what a library holds,
// and no record that the repair left holding nothing is kept, so that the repaired files read
// whole at the next start.
bool CEDSLibManager::RepairAfterLoad(bool typesLost)
{
    DropEdsNamesOutsideFolder();
    const auto unplaced = TakeTypesAndVendorsFromEdsFiles();
    const bool mended = LeaveOutDevicesWithoutTypeOrVendor(typesLost, unplaced);
    LeaveOutRecordsOfNothing();
    RenumberDevices();
    ListTheTypesOfVendorsDevices();
    return mended;
}

// An EDS file name is used to read and to delete a file: only a bare name of the EDS folder stays.
void CEDSLibManager::DropEdsNamesOutsideFolder()
{
    const auto checkName = [this](LibraryDevice& d) {
        if (!d.edsFileName.empty() && !IsBareFileName(d.edsFileName)) {
            Note(druvon::texts::kLibNoteEdsOutsideFolder, {d.identity.productName, ShortenedName(d.edsFileName)});
            d.edsFileName.clear();
            m_repaired[kDeviceIndexFile] = true;
        }
    };
    for (auto& d : m_devices) {
        checkName(*d);
        for (auto& r : d->revisions)
            checkName(*r);
    }
}

// The device types and vendors that devices lack, taken again from their EDS files. The first
// registration of a type or vendor wrote its name, and later ones of the same code kept it: the
// EDS files are asked in the order they were written into the library (copied there by their
// registration), and a name once taken is kept. Returns, for the devices still without them, why.
std::unordered_map<const LibraryDevice*, CEDSLibManager::Unplaced> CEDSLibManager::TakeTypesAndVendorsFromEdsFiles()
{
    LibraryCodeIndex types = LibraryCodeIndex::Of(m_types, &LibraryDeviceType::typeCode);
    LibraryCodeIndex vendors = LibraryCodeIndex::Of(m_vendors, &LibraryVendor::vendorCode);
    const auto known = [](const LibraryCodeIndex& index, int32_t code) { return index.Find(code) != LibraryCodeIndex::kNone; };
    struct Candidate {
        int64_t writtenAt;
        LibraryDevice* device;
        const LibraryDevice* record;
    };
    std::vector<Candidate> candidates;
    for (const auto& d : m_devices) {
        if (known(types, d->identity.deviceType) && known(vendors, d->identity.vendorId))
            continue;
        const auto add = [&](const LibraryDevice& record) {
            const QString path = EdsFilePath(record);
            if (!path.isEmpty())
                candidates.push_back({WrittenAt(path), d.get(), &record});
        };
        add(*d);
        for (const auto& r : d->revisions)
            add(*r);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.writtenAt < b.writtenAt; });

    std::unordered_map<const LibraryDevice*, Unplaced> unplaced;
    for (const Candidate& c : candidates) {
        LibraryDevice& d = *c.device;
        const bool hasType = known(types, d.identity.deviceType), hasVendor = known(vendors, d.identity.vendorId);
        if (hasType && hasVendor)
            continue;
        EdsWizardData names;
        if (std::string why; !RegistrationOf(d, *c.record, &names, &why)) {
            // Where another of its EDS files named what it lacks, the lack of room stays the reason.
            if (Unplaced& u = unplaced[&d]; !u.noRoom)
                u.why = why;
            continue;
        }
        const std::string device = d.identity.productName, file = ShortenedName(c.record->edsFileName);
        const std::string type = ShortenedName(names.type.name), vendor = ShortenedName(names.vendor.name);
        if (!hasType && int64_t(m_types.size()) >= kMaxCodes) {
            unplaced[&d] = {LibraryTextWith(druvon::texts::kLibNoRoomForType, {type, file}), true};
            continue;
        }
        if (!hasVendor && int64_t(m_vendors.size()) >= kMaxCodes) {
            unplaced[&d] = {LibraryTextWith(druvon::texts::kLibNoRoomForVendor, {vendor, file}), true};
            continue;
        }
        FileTypeAndVendor(names.type, names.vendor);
        types.Add(d.identity.deviceType, 0);
        vendors.Add(d.identity.vendorId, 0);
        if (!hasType && !hasVendor)
            Note(druvon::texts::kLibNoteBothTakenAgain, {type, vendor, device, file});
        else if (!hasType)
            Note(druvon::texts::kLibNoteTypeTakenAgain, {type, device, file});
        else
            Note(druvon::texts::kLibNoteVendorTakenAgain, {vendor, device, file});
        m_repaired[kVendorTypeFile] = true;
    }
    RenumberDevices();
    return unplaced;
}

// Every device is placed under a type and a vendor of the library; one that is not is left out,
// and the note says why: what vendtype.ind lacks, and why that was not taken again where the
// library had no room for it.
bool CEDSLibManager::LeaveOutDevicesWithoutTypeOrVendor(bool typesLost,
                                                        const std::unordered_map<const LibraryDevice*, Unplaced>& unplaced)
{
    const auto typeKnown = [this](const LibraryDevice& d) {
        return d.typeIndex >= 0 && size_t(d.typeIndex) < m_types.size() &&
               m_types[size_t(d.typeIndex)]->typeCode == d.identity.deviceType;
    };
    const auto vendorKnown = [this](const LibraryDevice& d) {
        return d.vendorIndex >= 0 && size_t(d.vendorIndex) < m_vendors.size() &&
               m_vendors[size_t(d.vendorIndex)]->vendorCode == d.identity.vendorId;
    };
    bool mended = true;
    std::erase_if(m_devices, [&](const std::unique_ptr<LibraryDevice>& d) {
        if (typeKnown(*d) && vendorKnown(*d))
            return false;
        namespace t = druvon::texts;
        const std::string device = d->identity.productName;
        const bool lacksType = !typeKnown(*d);
        const auto at = unplaced.find(d.get());
        const bool noRoom = at != unplaced.end() && at->second.noRoom;
        if (typesLost) {
            if (noRoom)
                Note(t::kLibNoteDeviceNotShown, {device, at->second.why});
            else
                Note(lacksType ? t::kLibNoteTypeNotShown : t::kLibNoteVendorNotShown,
                     {device, at == unplaced.end() ? LibraryText(t::kLibWhyNoEdsFile) : at->second.why});
            mended = false;
        } else {
            if (noRoom)
                Note(t::kLibNoteDeviceRemoved, {device, at->second.why});
            else
                Note(lacksType ? t::kLibNoteTypeRemoved : t::kLibNoteVendorRemoved, {device});
            m_repaired[kDeviceIndexFile] = true;
        }
        return true;
    });
    return mended;
}

// A device record that the steps before left holding nothing (its EDS file name dropped, its type
// and vendor indices mended to 0) would be written as bytes that the next reading takes for
// damage: it is left out. Every device kept so far stands at its type's and vendor's positions, so
// a record is here as it would be written. It is said by its place in the file: a device's index
// is its position as read until the renumbering after this step (the one before came before any
// device was left out). A device that keeps a revision is never nothing.
void CEDSLibManager::LeaveOutRecordsOfNothing()
{
    std::erase_if(m_devices, [&](const std::unique_ptr<LibraryDevice>& d) {
        if (!IsEmptyRecord(*d))
            return false;
        Note(druvon::texts::kLibNoteRecordOfNothing, {std::to_string(int64_t(d->index) + 1)});
        m_repaired[kDeviceIndexFile] = true;
        return true;
    });
}

// Each vendor lists the types of its devices. The devices are taken vendor by vendor (sorted by
// their vendor's position, counting them), and the types a vendor lists are marked with its
// position in their working field, so that a device's type is looked up there. References beyond
// what a library holds would not be read again: then the references of vendors to types that none
// of their devices has make room.
void CEDSLibManager::ListTheTypesOfVendorsDevices()
{
    std::vector<size_t> first(m_vendors.size() + 1, 0);
    for (const auto& d : m_devices)
        ++first[size_t(d->vendorIndex) + 1];
    for (size_t v = 1; v < first.size(); ++v)
        first[v] += first[v - 1];
    std::vector<const LibraryDevice*> byVendor(m_devices.size());
    {
        std::vector<size_t> next(first.begin(), first.end() - 1);
        for (const auto& d : m_devices)
            byVendor[next[size_t(d->vendorIndex)]++] = d.get();
    }
    const auto typesOf = [&](size_t v, const auto& each) {
        for (size_t i = first[v]; i < first[v + 1]; ++i)
            each(m_types[size_t(byVendor[i]->typeIndex)].get());
    };
    for (auto& t : m_types)
        t->used = -1;
    int64_t references = 0;
    for (size_t v = 0; v < m_vendors.size(); ++v) {
        LibraryVendor& vendor = *m_vendors[v];
        for (LibraryDeviceType* t : vendor.deviceTypes)
            t->used = int32_t(v);
        typesOf(v, [&](LibraryDeviceType* t) {
            if (t->used == int32_t(v))
                return;
            t->used = int32_t(v);
            Note(druvon::texts::kLibNoteTypeNotListed, {ShortenedName(vendor.name), ShortenedName(t->name)});
            m_repaired[kVendorTypeFile] = true;
            vendor.deviceTypes.insert(std::find_if(vendor.deviceTypes.begin(), vendor.deviceTypes.end(),
                                                   [t](const LibraryDeviceType* r) { return CompareNames(r->name, t->name) > 0; }),
                                      t);
        });
        references += int64_t(vendor.deviceTypes.size());
    }
    if (references > kMaxLibraryRecords) {
        int64_t dropped = 0;
        for (size_t v = 0; v < m_vendors.size(); ++v) {
            const auto mark = -2 - int32_t(v);  // apart from the marks above
            typesOf(v, [&](LibraryDeviceType* t) { t->used = mark; });
            dropped += int64_t(std::erase_if(m_vendors[v]->deviceTypes, [&](const LibraryDeviceType* t) { return t->used != mark; }));
        }
        Note(druvon::texts::kLibNoteReferencesLeftOut, {std::to_string(dropped)});
        m_repaired[kVendorTypeFile] = true;
    }
    for (auto& t : m_types)
        t->used = 0;
}
