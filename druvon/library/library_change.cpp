// A change of the library among several programs: the library's lock, the reading of the index
// files again where another program changed them, what a change says once it is done, and the
// start's removal of what programs killed in a change left behind.
#include "lib_manager.h"

#include "druvon/eds/library_texts.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hidden temporary files the library's own writes make beside their targets
// (".<name>.<16 hex digits>.tmp"): in the Index folder those of the index files, of their copies
// kept as damaged and of the lock file being made, in the EDS folder those of the EDS files a
// registration copies there.
const QRegularExpression& IndexTemporary()
{
    static const QRegularExpression form(
        QStringLiteral("^\\.((vendtype|deviceindex)\\.ind(\\.damaged(-[0-9]+)?)?|library\\.lock)\\.[0-9a-f]{16}\\.tmp$"));
    return form;
}

const QRegularExpression& EdsTemporary()
{
    static const QRegularExpression form(QStringLiteral("^\\..+\\.[0-9a-f]{16}\\.tmp$"));
    return form;
}

// Removes the regular files of the folder whose names are of the form, but for those kept.
void RemoveFilesOfForm(const QString& folder, const QRegularExpression& form,
                       const std::function<bool(const std::string&)>& kept = {})
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] != '.' || !form.match(QFile::decodeName(e->d_name)).hasMatch())
            continue;
        if (kept && kept(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

void CEDSLibManager::Tell(int textId, const std::string& text, const std::string& details) const
{
    if (!m_events)
        return;
    if (m_changeDepth > 0)
        m_toldInChange.push_back({textId, text, details});
    else
        m_events->Message(textId, text, details);
}

bool IsLibraryTemporaryName(const std::string& fileName)
{
    return !fileName.empty() && fileName[0] == '.' && EdsTemporary().match(QFile::decodeName(fileName.c_str())).hasMatch();
}

QString CEDSLibManager::LockFilePath() const
{
    return IndexFolder() + QLatin1String(kLibraryLockFileName);
}

std::string CEDSLibManager::RootText() const
{
    return QDir::cleanPath(m_root).toStdString();
}

CEDSLibManager::Lock CEDSLibManager::TakeLock(std::string* why)
{
    // A library the user cannot write is only read, and no lock of the user's stands in anyone's way.
    if (::faccessat(AT_FDCWD, QFile::encodeName(IndexFolder()).constData(), W_OK, AT_EACCESS) != 0)
        return Lock::Unlocked;
    const plat::LockWait wait = [this](const std::function<bool()>& tryOnce) {
        return m_events ? m_events->WaitForLibrary(tryOnce, m_patience) : plat::WaitServingEvents(m_patience)(tryOnce);
    };
    // No change may begin while this one waits: it would find the change begun and run unlocked.
    const plat::ReentryGuard taking(m_taking);
    QString failure;
    switch (m_lock.Take(LockFilePath(), wait, &failure)) {
    case plat::FileLock::Taken::Held: return Lock::Held;
    case plat::FileLock::Taken::Busy: return Lock::Busy;
    case plat::FileLock::Taken::Cancelled: return Lock::Cancelled;
    case plat::FileLock::Taken::Failed: break;
    }
    *why = failure.toStdString();
    return Lock::Failed;
}

std::pair<int, std::string> CEDSLibManager::LockRefusal(Lock lock, const std::string& why, bool atStart) const
{
    namespace t = druvon::texts;
    const std::string root = RootText();
    int id = 0;
    switch (lock) {
    case Lock::Busy: id = atStart ? t::kLibBusyAtStart : t::kLibBusy; break;
    case Lock::Cancelled: id = atStart ? t::kLibWaitCancelledAtStart : t::kLibWaitCancelled; break;
    case Lock::Failed:
        id = atStart ? t::kLibLockFailedAtStart : t::kLibLockFailed;
        return {id, LibraryTextWith(id, {root, LockFilePath().toStdString(), why})};
    case Lock::Held:
    case Lock::Unlocked: return {};
    }
    return {id, LibraryTextWith(id, {root})};
}

bool CEDSLibManager::BeginChange()
{
    namespace t = druvon::texts;
    if (m_taking) {
        // Said once the wait is over: a box now would run inside the wait, which may take the lock
        // while the box waits for the user.
        m_toldInChange.push_back({t::kLibChangeWhileWaiting,
                                  LibraryTextWith(t::kLibChangeWhileWaiting, {RootText()}), {}});
        return false;
    }
    if (m_changeDepth > 0) {
        ++m_changeDepth;
        return true;
    }
    // The change counts as begun only once it holds the lock (or the library is only read).
    std::string why;
    const Lock lock = TakeLock(&why);
    if (lock != Lock::Held && lock != Lock::Unlocked) {
        const auto [id, text] = LockRefusal(lock, why, false);
        Tell(id, text);
        SayTold();
        return false;
    }
    m_changeDepth = 1;
    // Where reading the library again throws, the change ends here.
    LibraryChangeScope begun(*this, true);
    // A library whose Index folder went is left as it is: the change fails at its writing.
    if ((m_startPending || ChangedOnDisk()) && QFileInfo(IndexFolder()).isDir()) {
        ReadAgain(m_startPending ? ReadMode::Start : ReadMode::Again);
        m_startPending = false;
    }
    begun.Keep();
    return true;
}

void CEDSLibManager::EndChange(bool unwinding)
{
    if (m_changeDepth == 0 || --m_changeDepth > 0)
        return;
    m_lock.Release();
    if (!unwinding)
        SayTold();
}

// Each message may wait for the user: none of them holds the lock.
void CEDSLibManager::SayTold()
{
    const auto told = std::move(m_toldInChange);
    m_toldInChange.clear();
    for (const Told& message : told)
        Tell(message.textId, message.text, message.details);
}

plat::RenameCheck CEDSLibManager::LockStillHeld() const
{
    return [this](QString* path, QString* error) {
        if (!m_lock.Held() || m_lock.StillNamed())
            return true;
        *path = m_lock.Path();
        *error = QString::fromStdString(LibraryText(druvon::texts::kLibLockFileGone));
        return false;
    };
}

void CEDSLibManager::ReadAgain(ReadMode mode)
{
    ++m_readsAgain;
    if (m_events)
        m_events->LibraryReloading();
    // Vendors hold references into the type list; they go first.
    m_vendors.clear();
    m_types.clear();
    m_devices.clear();
    ReadIndexFiles(mode);
    Stamp();
    if (m_events) {
        m_events->LibraryChanged();
        m_events->RelinkLibrary();
    }
}

LibraryDevice* CEDSLibManager::FoundAgain(LibraryDevice* record, const NodeIdentity& identity, int readsBefore)
{
    if (m_readsAgain == readsBefore)
        return record;
    if (const LibraryDevice* found = RegisteredRecord(identity))
        return const_cast<LibraryDevice*>(found);
    Tell(druvon::texts::kLibRecordGone,
         LibraryTextWith(druvon::texts::kLibRecordGone,
                         {identity.productName, std::to_string(identity.majorRevision),
                          std::to_string(identity.minorRevision)}));
    return nullptr;
}

bool CEDSLibManager::Holds(const LibraryDevice* record) const
{
    return record && std::any_of(m_devices.begin(), m_devices.end(), [record](const auto& d) {
               return d.get() == record || std::any_of(d->revisions.begin(), d->revisions.end(),
                                                        [record](const auto& r) { return r.get() == record; });
           });
}

CEDSLibManager::FileStamp CEDSLibManager::StampOf(int file) const
{
    FileStamp stamp;
    struct stat st {};
    if (::lstat(QFile::encodeName(IndexFilePath(file)).constData(), &st) != 0) {
        stamp.err = errno;
        return stamp;
    }
    stamp.err = 0;
    stamp.dev = int64_t(st.st_dev);
    stamp.ino = int64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

void CEDSLibManager::Stamp()
{
    for (int f = 0; f < kIndexFileCount; ++f)
        m_stamps[f] = StampOf(f);
}

// Every write of an index file renames a new file over it, so another program's write is a file
// of its own (and an edit in place changes its times).
bool CEDSLibManager::ChangedOnDisk() const
{
    for (int f = 0; f < kIndexFileCount; ++f) {
        if (!(StampOf(f) == m_stamps[f]))
            return true;
    }
    return false;
}

// Only under the lock: no other program's change is writing any of these files then.
void CEDSLibManager::RemoveLeftTemporaries(bool devicesReadWhole) const
{
    if (!m_lock.Held())
        return;
    RemoveFilesOfForm(IndexFolder(), IndexTemporary());
    if (devicesReadWhole)
        RemoveFilesOfForm(EdsFolder(), EdsTemporary(), [this](const std::string& name) { return NamesEdsFile(name); });
}
