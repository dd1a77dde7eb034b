// The repair of what the index files hold once they are read: bare EDS file names only, every
// device under a type and a vendor of the library, indices by position, and each vendor listing
// the types of its devices. A device type or vendor that vendtype.ind lacks is taken again from
// the devices' EDS files, in the order in which they were registered.
#include "eds_registration.h"
#include "lib_manager.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/library_texts.h"

#include "druvon/texts.h"

#include <QFile>

#include <algorithm>
#include <unordered_map>
#include <set>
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
        *why = LibraryTextWith(druvon::texts::kLibWhyEdsError, {record.edsFileName, error.message});
        return false;
    }
    const NodeIdentity& id = parser.deviceInfo.identity;
    if (id.vendorId != device.identity.vendorId || id.deviceType != device.identity.deviceType) {
        *why = LibraryTextWith(druvon::texts::kLibWhyOtherDevice, {record.edsFileName});
        return false;
    }
    TakeRegistration(parser.deviceInfo, *registration);
    return true;
}

// Makes what was read hold together, in the lists only. A device for which no EDS file names what
// it lacks is dropped as damaged where vendtype.ind was read whole; where vendtype.ind was lost
// (typesLost) it is only left out of the lists and false returned, as the file it lives in is not
// to blame. What was changed is noted for SaveRepairs.
bool CEDSLibManager::RepairAfterLoad(bool typesLost)
{
    const auto checkName = [this](LibraryDevice& d) {
        if (!d.edsFileName.empty() && !IsBareFileName(d.edsFileName)) {
            Note(druvon::texts::kLibNoteEdsOutsideFolder, {d.identity.productName, d.edsFileName});
            d.edsFileName.clear();
            m_repaired[kDeviceIndexFile] = true;
        }
    };
    for (auto& d : m_devices) {
        checkName(*d);
        for (auto& r : d->revisions)
            checkName(*r);
    }
    RenumberDevices();
    const auto typeKnown = [this](const LibraryDevice& d) {
        return d.typeIndex >= 0 && size_t(d.typeIndex) < m_types.size() &&
               m_types[size_t(d.typeIndex)]->typeCode == d.identity.deviceType;
    };
    const auto vendorKnown = [this](const LibraryDevice& d) {
        return d.vendorIndex >= 0 && size_t(d.vendorIndex) < m_vendors.size() &&
               m_vendors[size_t(d.vendorIndex)]->vendorCode == d.identity.vendorId;
    };

    // The first registration of a type or vendor wrote its name, and later ones of the same code
    // kept it: the EDS files are asked in the order they were written into the library (copied
    // there by their registration), and a name once taken is kept.
    struct Candidate {
        int64_t writtenAt;
        LibraryDevice* device;
        const LibraryDevice* record;
    };
    std::vector<Candidate> candidates;
    std::unordered_map<const LibraryDevice*, std::string> unnamed;  // why its EDS files did not name them
    for (const auto& d : m_devices) {
        if (typeKnown(*d) && vendorKnown(*d))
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
    for (const Candidate& c : candidates) {
        LibraryDevice& d = *c.device;
        const bool hasType = typeKnown(d), hasVendor = vendorKnown(d);
        if (hasType && hasVendor)
            continue;
        EdsWizardData names;
        if (!RegistrationOf(d, *c.record, &names, &unnamed[&d]))
            continue;
        FileTypeAndVendor(names.type, names.vendor);
        RenumberDevices();
        const std::string device = d.identity.productName, file = c.record->edsFileName;
        const std::string type = names.type.name, vendor = names.vendor.name;
        if (!hasType && !hasVendor)
            Note(druvon::texts::kLibNoteBothTakenAgain, {type, vendor, device, file});
        else if (!hasType)
            Note(druvon::texts::kLibNoteTypeTakenAgain, {type, device, file});
        else
            Note(druvon::texts::kLibNoteVendorTakenAgain, {vendor, device, file});
        m_repaired[kVendorTypeFile] = true;
    }

    bool mended = true;
    std::erase_if(m_devices, [&](const std::unique_ptr<LibraryDevice>& d) {
        if (typeKnown(*d) && vendorKnown(*d))
            return false;
        const std::string device = d->identity.productName;
        const bool lacksType = !typeKnown(*d);
        if (typesLost) {
            const auto why = unnamed.find(d.get());
            Note(lacksType ? druvon::texts::kLibNoteTypeNotShown : druvon::texts::kLibNoteVendorNotShown,
                 {device, why == unnamed.end() ? LibraryText(druvon::texts::kLibWhyNoEdsFile) : why->second});
            mended = false;
        } else {
            Note(lacksType ? druvon::texts::kLibNoteTypeRemoved : druvon::texts::kLibNoteVendorRemoved, {device});
            m_repaired[kDeviceIndexFile] = true;
        }
        return true;
    });
    RenumberDevices();

    // Each vendor lists the types of its devices.
    std::set<std::pair<const LibraryVendor*, const LibraryDeviceType*>> listed;
    for (const auto& v : m_vendors)
        for (const LibraryDeviceType* t : v->deviceTypes)
            listed.emplace(v.get(), t);
    for (const auto& d : m_devices) {
        LibraryVendor& v = *m_vendors[size_t(d->vendorIndex)];
        LibraryDeviceType* t = m_types[size_t(d->typeIndex)].get();
        if (!listed.emplace(&v, t).second)
            continue;
        Note(druvon::texts::kLibNoteTypeNotListed, {v.name, t->name});
        m_repaired[kVendorTypeFile] = true;
        v.deviceTypes.insert(std::find_if(v.deviceTypes.begin(), v.deviceTypes.end(),
                                          [t](const LibraryDeviceType* r) { return CompareNames(r->name, t->name) > 0; }),
                             t);
    }
    return mended;
}
