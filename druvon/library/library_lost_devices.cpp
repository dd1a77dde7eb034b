// What the start says of devices the library lost: a list of devices that is gone or empty beside
// the library's types, vendors or EDS files, and EDS files that no device record names, with what
// each of those files tells (a device that is not in the library, one the library has no room
// for, one whose record lost its file, no device at all, or nothing known, as it is not read).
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
#include <cerrno>
#include <map>
#include <string_view>
#include <utility>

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

// A file and why a notice speaks of it (empty where nothing is known but its name).
using FileWhy = std::pair<std::string, std::string>;

// What a file of the EDS folder tells of its device: that it names one (with what a registration
// would take from it, and the record of the device with its revision where the library holds it),
// that it names none, or that what it holds is not known; with why for the last two.
struct Described {
    enum Kind { kDevice, kNoDevice, kNotKnown };
    Kind kind = kNoDevice;
    std::string why;
    EdsWizardData registration;
    const LibraryDevice* record = nullptr;
};

// Whether what could not be read may still hold a device's EDS file: a regular file that the user
// may not read (or that fails to read), or what cannot even be looked at. What is no regular file
// (a named pipe, a device) and a link to nowhere hold nothing to lose.
bool MayHoldBytes(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode);
    return errno != ENOENT && errno != ELOOP;
}

Described Describe(const CEDSLibManager& library, const std::string& file)
{
    namespace t = druvon::texts;
    const QString path = library.EdsFolder() + QString::fromLocal8Bit(file.c_str());
    CEDSPraser parser;
    EdsParseError error;
    QString readError;
    const EdsTestStep failed = CheckEdsFile(path, parser, &error, &readError);
    Described d;
    switch (failed) {
    case kEdsTestPassed:
        break;
    case kEdsTestRead:
        d.kind = MayHoldBytes(path) ? Described::kNotKnown : Described::kNoDevice;
        d.why = LibraryTextWith(t::kLibEdsNoDeviceUnreadable, {readError.toStdString()});
        return d;
    case kEdsTestTooLong:
        d.kind = Described::kNotKnown;
        d.why = LibraryTextWith(t::kLibEdsNotReadTooLong, {error.message});
        return d;
    case kEdsTestEmpty:
        d.why = LibraryText(t::kLibEdsNoDeviceEmpty);
        return d;
    default:
        // The identity is in the [Device] section; a later step's failure leaves it read.
        if (failed > kEdsTestDevice)
            break;
        d.why = LibraryTextWith(t::kLibEdsNoDeviceFault, {EdsErrorText(error)});
        return d;
    }
    d.kind = Described::kDevice;
    TakeRegistration(parser.deviceInfo, d.registration);
    d.record = library.RegisteredRecord(parser.deviceInfo.identity);
    return d;
}

// The record of the device a file of the EDS folder describes, or null; each file is read once
// for all the files that ask about it.
const LibraryDevice* RecordDescribedBy(const CEDSLibManager& library, const std::string& file,
                                       std::map<std::string, const LibraryDevice*>& read)
{
    const auto [at, isNew] = read.try_emplace(file, nullptr);
    if (isNew)
        at->second = Describe(library, file).record;
    return at->second;
}

std::string RevisionOf(const NodeIdentity& identity)
{
    return std::to_string(identity.majorRevision) + "." + std::to_string(identity.minorRevision);
}

// What is said of an EDS file that no record names but that describes the device of a record:
// what the record names instead (no file, a file not there, one that describes another device, or
// one of the device, beside which the file is a second copy); as a notice of its own, and as why
// in the details. ownFilesRead keeps what the records' own files describe.
FileWhy FileOfListedDevice(const CEDSLibManager& library, const LibraryDevice& record, const std::string& folder,
                           const std::string& file, const std::vector<std::string>& filesThere,
                           std::map<std::string, const LibraryDevice*>& ownFilesRead, std::string* notice)
{
    namespace t = druvon::texts;
    const std::string& own = record.edsFileName;
    const std::string device = record.identity.productName;
    if (own.empty()) {
        *notice = LibraryTextWith(t::kLibEdsFileOfDeviceNamingNone, {folder, ShortenedName(file), device});
        return {file, LibraryTextWith(t::kLibWhyListedNamingNone, {device})};
    }
    int noticeId = t::kLibEdsFileOfDeviceWithoutIt;
    int whyId = t::kLibWhyListedWithoutIt;
    if (std::binary_search(filesThere.begin(), filesThere.end(), own)) {
        const bool itsOwn = RecordDescribedBy(library, own, ownFilesRead) == &record;
        noticeId = itsOwn ? t::kLibEdsFileOfDeviceWithOne : t::kLibEdsFileOfDeviceNamingOther;
        whyId = itsOwn ? t::kLibWhyListedWithOne : t::kLibWhyListedNamingOther;
    }
    *notice = LibraryTextWith(noticeId, {folder, ShortenedName(file), device, ShortenedName(own)});
    return {file, LibraryTextWith(whyId, {device, ShortenedName(own)})};
}

// A file as a list says it: its name, and why where there is one.
std::string Told(const FileWhy& file)
{
    return ShortenedName(file.first) + (file.second.empty() ? "" : ", " + file.second);
}

// The first few of the files, each as told, and how many more there are (after beforeMore).
std::string ListOf(const std::vector<FileWhy>& files, const char* separator, const char* beforeMore,
                   std::string (*told)(const FileWhy&))
{
    std::string list;
    for (size_t i = 0; i < files.size() && i < kNamesShown; ++i)
        list += (i == 0 ? "" : separator) + told(files[i]);
    if (files.size() > kNamesShown)
        list += beforeMore + LibraryTextWith(druvon::texts::kLibNotesMore, {std::to_string(files.size() - kNamesShown)});
    return list;
}

// The first few of the files by name, and how many more there are.
std::string FileList(const std::vector<FileWhy>& files)
{
    return ListOf(files, ", ", " ", [](const FileWhy& file) { return ShortenedName(file.first); });
}

// What is said of EDS files that no record names and whose devices are not in the library: the
// first few by name, and how many there are; empty for none.
std::string UnlistedFilesSaid(const std::string& folder, const std::vector<FileWhy>& unlisted)
{
    namespace t = druvon::texts;
    if (unlisted.empty())
        return {};
    if (unlisted.size() == 1)
        return LibraryTextWith(t::kLibEdsFileUnnamed, {folder, ShortenedName(unlisted[0].first)});
    return LibraryTextWith(t::kLibEdsFilesUnnamed, {folder, std::to_string(unlisted.size()), FileList(unlisted)});
}

// The same of files whose devices the library has no room for (why, of the first): room is made
// before they are registered again.
std::string FilesWithoutRoomSaid(const std::string& folder, const std::vector<FileWhy>& files,
                                 const std::string& why)
{
    namespace t = druvon::texts;
    if (files.empty())
        return {};
    if (files.size() == 1)
        return LibraryTextWith(t::kLibEdsFileNoRoom, {folder, ShortenedName(files[0].first), why});
    return LibraryTextWith(t::kLibEdsFilesNoRoom, {folder, std::to_string(files.size()), FileList(files),
                                                   ShortenedName(files[0].first), why});
}

// The same of files said each with why, under the texts of one file and of several: files that
// name no device (nothing is missing for them), and files that are not read (nothing is known).
std::string FilesWithWhySaid(const std::string& folder, const std::vector<FileWhy>& files, int oneId, int manyId)
{
    if (files.empty())
        return {};
    if (files.size() == 1)
        return LibraryTextWith(oneId, {folder, ShortenedName(files[0].first), files[0].second});
    return LibraryTextWith(manyId, {folder, std::to_string(files.size()), ListOf(files, "; ", "; ", Told)});
}

// The same of files that were not read: only that they are there.
std::string FilesNotReadSaid(const std::vector<FileWhy>& files)
{
    namespace t = druvon::texts;
    if (files.empty())
        return {};
    if (files.size() == 1)
        return LibraryTextWith(t::kLibEdsFileNotRead, {ShortenedName(files[0].first)});
    return LibraryTextWith(t::kLibEdsFilesNotRead, {std::to_string(files.size()), FileList(files)});
}

// The details of a notice that counts files: under its heading, every file, a line each, with why.
std::string DetailsOf(int headingId, const std::vector<FileWhy>& files)
{
    std::string details = LibraryText(headingId);
    for (const FileWhy& file : files)
        details += "\n- " + Told(file);
    return details;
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
// it is registered again. A file that names no device (the EDS check fails before its device or
// at it, or it is no file that holds anything) is said as that, with why, and that it can be
// removed. A file that is not read (the user may not read it, or it is longer than any EDS file)
// may be the only copy of a device's EDS file: said with why, and that what it holds is not known.
// Only the first hundred such files are read; of the others the start says only that they were
// not read. Each notice is a paragraph of its own; a notice that counts files names a few of
// them, and the details name every one, each with why.
CEDSLibManager::LostDevicesSaid CEDSLibManager::LostDevices(bool listMissing) const
{
    namespace t = druvon::texts;
    std::vector<std::string> files = FilesIn(EdsFolder());
    std::vector<std::string> notices;
    if (listMissing && (!m_types.empty() || !m_vendors.empty() || !files.empty()))
        notices.push_back(LibraryTextWith(t::kLibDeviceListMissing, {IndexFilePath(kDeviceIndexFile).toStdString()}));
    const auto paragraphs = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) {
            if (!part.empty())
                text += (text.empty() ? "" : "\n\n") + part;
        }
        return text;
    };
    if (files.empty())
        return {paragraphs(notices), {}};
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
        return {paragraphs(notices), {}};
    std::sort(unnamed.begin(), unnamed.end());
    std::sort(files.begin(), files.end());
    const std::string folder = QDir::cleanPath(EdsFolder()).toStdString();

    // Each file is read to tell which device it describes, the first ones only: a library that
    // lost many devices would otherwise read all their files at every start. Of the others only
    // what is known is said.
    constexpr size_t kFilesAsked = 100;
    std::vector<FileWhy> unlisted;
    std::vector<FileWhy> withoutRoom;  // of devices the library has no room for
    std::string whyNoRoom;
    std::vector<FileWhy> notRead;
    std::vector<FileWhy> ofNoDevice;
    std::vector<FileWhy> notKnown;
    std::vector<FileWhy> ofListed;
    std::vector<std::string> listedNotices;  // what is said of each file of a device in the library
    std::map<std::string, const LibraryDevice*> ownFilesRead;
    for (size_t i = 0; i < unnamed.size(); ++i) {
        const std::string& file = unnamed[i];
        if (i >= kFilesAsked) {
            notRead.emplace_back(file, std::string());
            continue;
        }
        const Described described = Describe(*this, file);
        if (described.kind != Described::kDevice) {
            (described.kind == Described::kNoDevice ? ofNoDevice : notKnown).emplace_back(file, described.why);
            continue;
        }
        if (const LibraryDevice* record = described.record) {
            std::string notice;
            ofListed.push_back(FileOfListedDevice(*this, *record, folder, file, files, ownFilesRead, &notice));
            if (ofListed.size() <= kNamesShown)
                listedNotices.push_back(notice);
            continue;
        }
        const EdsWizardData& r = described.registration;
        const std::string device = r.device.identity.productName;
        const std::string revision = RevisionOf(r.device.identity);
        std::string why;
        if (!HasRoomFor(r.type, r.vendor, r.device.identity, &why)) {
            if (withoutRoom.empty())
                whyNoRoom = why;
            withoutRoom.emplace_back(file, LibraryTextWith(t::kLibWhyDescribesNoRoom, {device, revision, why}));
        } else {
            unlisted.emplace_back(file, LibraryTextWith(t::kLibWhyDescribesDevice, {device, revision}));
        }
    }
    const size_t listed = ofListed.size();
    if (listed == kNamesShown + 1)
        listedNotices.push_back(LibraryText(t::kLibEdsFileOfListedMore));
    else if (listed > kNamesShown)
        listedNotices.push_back(LibraryTextWith(t::kLibEdsFilesOfListedMore, {std::to_string(listed - kNamesShown)}));

    // An empty list beside files of devices lost them; files that name no device tell of none,
    // and of files that are not read nothing is known.
    if (notices.empty() && m_devices.empty() && ofNoDevice.size() + notKnown.size() < unnamed.size())
        notices.push_back(LibraryTextWith(t::kLibDeviceListEmpty, {IndexFilePath(kDeviceIndexFile).toStdString()}));
    notices.push_back(UnlistedFilesSaid(folder, unlisted));
    notices.push_back(FilesWithoutRoomSaid(folder, withoutRoom, whyNoRoom));
    notices.insert(notices.end(), listedNotices.begin(), listedNotices.end());
    notices.push_back(FilesWithWhySaid(folder, notKnown, t::kLibEdsFileNotKnown, t::kLibEdsFilesNotKnown));
    notices.push_back(FilesWithWhySaid(folder, ofNoDevice, t::kLibEdsFileNoDevice, t::kLibEdsFilesNoDevice));
    notices.push_back(FilesNotReadSaid(notRead));

    // The details of every notice that counts files: those of one file name it on their face, and
    // the files of a device in the library have a notice each up to the first few.
    std::vector<std::string> details;
    const auto detail = [&details](int headingId, const std::vector<FileWhy>& kind, size_t namedOnFace) {
        if (kind.size() > namedOnFace)
            details.push_back(DetailsOf(headingId, kind));
    };
    detail(t::kLibDetailsUnnamed, unlisted, 1);
    detail(t::kLibDetailsNoRoom, withoutRoom, 1);
    detail(t::kLibDetailsOfListed, ofListed, kNamesShown);
    detail(t::kLibDetailsNotKnown, notKnown, 1);
    detail(t::kLibDetailsNoDevice, ofNoDevice, 1);
    detail(t::kLibDetailsNotRead, notRead, 1);
    return {paragraphs(notices), paragraphs(details)};
}
