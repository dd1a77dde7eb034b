// What the start says of devices the library lost: a list of devices that is gone or empty beside
// the library's types, vendors or EDS files, and EDS files that no device record names, with what
// each of those files tells (a device that is not in the library, one the library has no room
// for, one whose record lost its file, or no device at all).
#include "eds_registration.h"
#include "lib_manager.h"
#include "library_code_index.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/eds/library_texts.h"

#include "druvon/texts.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many files a message names, or says of, one by one; the others it counts.
constexpr size_t kNamesShown = 5;

// The names in a folder of what is not a folder (a link to one included), in no order.
std::vector<std::string> FilesIn(const QString& folder)
{
    std::vector<std::string> names;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (!isFolder)
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool IsEdsFileName(const std::string& name)
{
    constexpr std::string_view kSuffix = ".eds";
    if (name.size() <= kSuffix.size() || name.front() == '.')
        return false;
    for (size_t i = 0; i < kSuffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - kSuffix.size() + i])) != kSuffix[i])
            return false;
    }
    return true;
}

// What a file of the EDS folder tells of its device: whether it names one (else why not), what a
// registration would take from it, and the record of the device (with its revision) where the
// library holds it.
struct Described {
    bool namesDevice = false;
    std::string whyNone;
    EdsWizardData registration;
    const LibraryDevice* record = nullptr;
};

Described Describe(const CEDSLibManager& library, const std::string& file)
{
    namespace t = druvon::texts;
    CEDSPraser parser;
    EdsParseError error;
    QString readError;
    const EdsTestStep failed =
        CheckEdsFile(library.EdsFolder() + QString::fromLocal8Bit(file.c_str()), parser, &error, &readError);
    // The identity is in the [Device] section; a later step's failure leaves it read.
    if (failed != kEdsTestPassed && failed <= kEdsTestDevice) {
        Described none;
        none.whyNone = failed == kEdsTestRead    ? LibraryTextWith(t::kLibEdsNoDeviceUnreadable, {readError.toStdString()})
                       : failed == kEdsTestEmpty ? LibraryText(t::kLibEdsNoDeviceEmpty)
                                                 : LibraryTextWith(t::kLibEdsNoDeviceFault, {EdsErrorText(error)});
        return none;
    }
    // The check lets a file without a [Device] section pass, with made-up numbers for a device.
    if (parser.SectionTokens(kEdsSectionDevice).empty()) {
        Described none;
        none.whyNone = LibraryText(t::kLibEdsNoDeviceSection);
        return none;
    }
    Described d;
    d.namesDevice = true;
    TakeRegistration(parser.deviceInfo, d.registration);
    d.record = library.RegisteredRecord(parser.deviceInfo.identity);
    return d;
}

const LibraryDevice* RecordDescribedBy(const CEDSLibManager& library, const std::string& file)
{
    return Describe(library, file).record;
}

// What is said of an EDS file that no record names but that describes the device of a record:
// what the record names instead (no file, a file not there, one that describes another device, or
// one of the device, beside which the file is a second copy).
std::string FileOfListedDevice(const CEDSLibManager& library, const LibraryDevice& record, const std::string& folder,
                               const std::string& file, const std::vector<std::string>& filesThere)
{
    namespace t = druvon::texts;
    const std::string& own = record.edsFileName;
    const std::string device = record.identity.productName;
    if (own.empty())
        return LibraryTextWith(t::kLibEdsFileOfDeviceNamingNone, {folder, ShortenedName(file), device});
    int textId = t::kLibEdsFileOfDeviceWithoutIt;
    if (std::binary_search(filesThere.begin(), filesThere.end(), own))
        textId = RecordDescribedBy(library, own) == &record ? t::kLibEdsFileOfDeviceWithOne
                                                             : t::kLibEdsFileOfDeviceNamingOther;
    return LibraryTextWith(textId, {folder, ShortenedName(file), device, ShortenedName(own)});
}

// The first few of the items, each as told, and how many more there are (after beforeMore).
template <typename Item, typename Told>
std::string ListOf(const std::vector<Item>& items, const char* separator, const char* beforeMore, Told told)
{
    std::string list;
    for (size_t i = 0; i < items.size() && i < kNamesShown; ++i)
        list += (i == 0 ? "" : separator) + told(items[i]);
    if (items.size() > kNamesShown)
        list += beforeMore + LibraryTextWith(druvon::texts::kLibNotesMore, {std::to_string(items.size() - kNamesShown)});
    return list;
}

// The first few of the files by name, and how many more there are.
std::string FileList(const std::vector<std::string>& files)
{
    return ListOf(files, ", ", " ", [](const std::string& file) { return ShortenedName(file); });
}

// What is said of EDS files that no record names and whose devices are not in the library: the
// first few by name, and how many there are; empty for none.
std::string UnlistedFilesSaid(const std::string& folder, const std::vector<std::string>& unlisted)
{
    namespace t = druvon::texts;
    if (unlisted.empty())
        return {};
    if (unlisted.size() == 1)
        return LibraryTextWith(t::kLibEdsFileUnnamed, {folder, ShortenedName(unlisted[0])});
    return LibraryTextWith(t::kLibEdsFilesUnnamed, {folder, std::to_string(unlisted.size()), FileList(unlisted)});
}

// The same of files whose devices the library has no room for (why, of the first): room is made
// before they are registered again.
std::string FilesWithoutRoomSaid(const std::string& folder, const std::vector<std::string>& files,
                                 const std::string& why)
{
    namespace t = druvon::texts;
    if (files.empty())
        return {};
    if (files.size() == 1)
        return LibraryTextWith(t::kLibEdsFileNoRoom, {folder, ShortenedName(files[0]), why});
    return LibraryTextWith(t::kLibEdsFilesNoRoom,
                           {folder, std::to_string(files.size()), FileList(files), ShortenedName(files[0]), why});
}

// The same of files that name no device, each with why: nothing is missing for them.
std::string FilesOfNoDeviceSaid(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    namespace t = druvon::texts;
    if (files.empty())
        return {};
    if (files.size() == 1)
        return LibraryTextWith(t::kLibEdsFileNoDevice, {folder, ShortenedName(files[0].first), files[0].second});
    const std::string list =
        ListOf(files, "; ", "; ", [](const auto& file) { return ShortenedName(file.first) + ", " + file.second; });
    return LibraryTextWith(t::kLibEdsFilesNoDevice, {folder, std::to_string(files.size()), list});
}

// The same of files that were not read: only that they are there.
std::string FilesNotReadSaid(const std::vector<std::string>& files)
{
    namespace t = druvon::texts;
    if (files.empty())
        return {};
    if (files.size() == 1)
        return LibraryTextWith(t::kLibEdsFileNotRead, {ShortenedName(files[0])});
    return LibraryTextWith(t::kLibEdsFilesNotRead, {std::to_string(files.size()), FileList(files)});
}

}  // namespace

// What the user is told of devices the library lost. A library whose list of devices is gone
// while its types, vendors or EDS files are there lost its devices: a new empty list must not pass
// for a new library. And an EDS file (named "*.eds", not hidden) that no device or revision names
// tells of a device that dropped out of the list, or of a list cut to its empty form: said at
// every start while the file is there, as no registration leaves one (the wizard removes the copy
// of a device it does not register, and a log-out the file of the device). Where such a file
// describes a device that the library does hold, with that revision, the record of that device
// lost its file instead (its name garbled into another name, or dropped), or the file is a second
// copy beside the device's own: said so, with the device and the file its record names. A file
// whose device the library has no room for is said with why, and that room must be made before
// it is registered again. A file that names no device (it cannot be read, the EDS check fails
// before its device, or it has no [Device] section) is said as that, with why, and that it can be
// removed. Only the first hundred such files are read; of the others the start says only that
// they were not read.
std::string CEDSLibManager::LostDevices(bool listMissing) const
{
    std::vector<std::string> files = FilesIn(EdsFolder());
    std::string said;
    if (listMissing && (!m_types.empty() || !m_vendors.empty() || !files.empty()))
        said = LibraryTextWith(druvon::texts::kLibDeviceListMissing, {IndexFilePath(kDeviceIndexFile).toStdString()});
    if (files.empty())
        return said;
    std::vector<std::string_view> named;
    named.reserve(size_t(DeviceRecords()));
    for (const auto& d : m_devices) {
        named.push_back(d->edsFileName);
        for (const auto& r : d->revisions)
            named.push_back(r->edsFileName);
    }
    std::sort(named.begin(), named.end());
    std::vector<std::string> unnamed;
    for (const std::string& file : files) {
        if (IsEdsFileName(file) && !std::binary_search(named.begin(), named.end(), std::string_view(file)))
            unnamed.push_back(file);
    }
    if (unnamed.empty())
        return said;
    std::sort(unnamed.begin(), unnamed.end());
    std::sort(files.begin(), files.end());
    const std::string folder = QDir::cleanPath(EdsFolder()).toStdString();

    // Each file is read to tell which device it describes, the first ones only: a library that
    // lost many devices would otherwise read all their files at every start. Of the others only
    // what is known is said.
    constexpr size_t kFilesAsked = 100;
    std::vector<std::string> unlisted;
    std::vector<std::string> withoutRoom;  // of devices the library has no room for
    std::string whyNoRoom;
    std::vector<std::string> notRead;
    std::vector<std::pair<std::string, std::string>> ofNoDevice;  // with why each names none
    std::vector<std::string> ofListed;  // what is said of each file of a device in the library
    size_t listed = 0;
    for (size_t i = 0; i < unnamed.size(); ++i) {
        const std::string& file = unnamed[i];
        if (i >= kFilesAsked) {
            notRead.push_back(file);
            continue;
        }
        const Described described = Describe(*this, file);
        const LibraryDevice* record = described.record;
        if (!described.namesDevice) {
            ofNoDevice.emplace_back(file, described.whyNone);
            continue;
        }
        if (!record) {
            const EdsWizardData& r = described.registration;
            std::string why;
            if (!HasRoomFor(r.type, r.vendor, r.device.identity, &why)) {
                if (withoutRoom.empty())
                    whyNoRoom = why;
                withoutRoom.push_back(file);
            } else {
                unlisted.push_back(file);
            }
            continue;
        }
        if (++listed <= kNamesShown)
            ofListed.push_back(FileOfListedDevice(*this, *record, folder, file, files));
    }
    if (listed == kNamesShown + 1)
        ofListed.push_back(LibraryText(druvon::texts::kLibEdsFileOfListedMore));
    else if (listed > kNamesShown)
        ofListed.push_back(LibraryTextWith(druvon::texts::kLibEdsFilesOfListedMore, {std::to_string(listed - kNamesShown)}));

    // An empty list beside files of devices lost them; files that name no device tell of none.
    if (said.empty() && m_devices.empty() && ofNoDevice.size() < unnamed.size())
        said = LibraryTextWith(druvon::texts::kLibDeviceListEmpty, {IndexFilePath(kDeviceIndexFile).toStdString()});
    const auto add = [&said](const std::string& part) {
        if (!part.empty())
            said += (said.empty() ? "" : " ") + part;
    };
    add(UnlistedFilesSaid(folder, unlisted));
    add(FilesWithoutRoomSaid(folder, withoutRoom, whyNoRoom));
    for (const std::string& part : ofListed)
        add(part);
    add(FilesOfNoDeviceSaid(folder, ofNoDevice));
    add(FilesNotReadSaid(notRead));
    return said;
}
