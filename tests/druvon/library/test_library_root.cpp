// The first start's seed of the user's library from the program folder's System folder: whole or
// not at all, beside another first start, after a first start that was killed, and where the
// library's folder cannot be made; and a user's library whose folder a file or a link stands in.
#include "support/child_process.h"
#include "support/library_test_support.h"

#include "druvon/library/library_root.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How a start that cannot set the library up ends its message: the fault is the library's own
// folder, and the next start tries again; or it is the program folder's, which every start finds
// the same until it is mended.
const char* const kTriesAgain = "The library is empty for now; Druvon tries again to set it up at its next start.";
const char* const kStaysEmpty = "The library stays empty until that is mended in the program folder, or the programs "
                                "are installed again; the start after that sets it up.";

// The program folder with the library that comes with it: its index files and EDS files, one of
// them a link to a file elsewhere in the program folder (copied as the file it names).
struct ProgramFolder {
    LibraryFolder folder;
    ProgramFolder()
    {
        writeFile(folder.index("vendtype.ind"), Le32(1) + Le32(12) + Text("Communication Adapter") + Le32(0));
        writeFile(folder.index("deviceindex.ind"), Le32(0) + Le32(0));
        for (int i = 1; i < 4; ++i)
            writeFile(eds() + QStringLiteral("/gw%1.eds").arg(i), QByteArray(256, char('a' + i)));
        const QString shared = folder.root() + "/shared/gw0.eds";
        QDir().mkpath(folder.root() + "/shared");
        writeFile(shared, QByteArray(256, 'a'));
        ::symlink(QFile::encodeName(shared).constData(), QFile::encodeName(eds() + "/gw0.eds").constData());
    }
    QString root() const { return folder.root(); }
    QString eds() const { return folder.root() + "/System/EDS"; }
};

// The seed is in the library whole.
void ExpectSeeded(const ProgramFolder& program, const QString& library)
{
    for (const char* sub : {"/System/Index", "/System/EDS"})
        EXPECT_EQ(FilesOf(library + sub), FilesOf(program.root() + sub)) << sub;
}

// The staging folders of first starts in the library's folder, one after another.
std::string StagingFolders(const QString& library)
{
    return QDir(library)
        .entryList({".System-seed-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .join(u' ')
        .toStdString();
}

// A poke for InChildProcess: once a first start in the child has made its staging folder in the
// library's folder, the child is stopped there (while it copies) and the action done.
class AtStaging {
public:
    AtStaging(const QString& library, std::function<void(pid_t)> action)
        : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_action(std::move(action))
    {
        ::inotify_add_watch(m_watch, QFile::encodeName(library).constData(), IN_CREATE);
    }
    ~AtStaging() { ::close(m_watch); }
    AtStaging(const AtStaging&) = delete;
    AtStaging& operator=(const AtStaging&) = delete;

    bool done() const { return m_done; }

    void operator()(pid_t child)
    {
        if (m_done)
            return;
        pollfd p{m_watch, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(m_watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->len == 0 || std::string(e->name).rfind(".System-seed-", 0) != 0)
                continue;
            ::kill(child, SIGSTOP);
            siginfo_t info{};
            ::waitid(P_PID, id_t(child), &info, WSTOPPED | WEXITED | WNOWAIT);
            m_action(child);
            m_done = true;
            return;
        }
    }

private:
    int m_watch;
    std::function<void(pid_t)> m_action;
    bool m_done = false;
};

enum class Trouble {
    UnreadableSeedFile,    // mode 000 (read as an ordinary user)
    PipeInTheSeed,         // a named pipe among the EDS files
    UnreadableSeedFolder,  // the seed's Index folder at mode 000
    AnotherFirstStart,     // sets the library up while this one copies
    KilledFirstStart,      // left its staging folder
    RunningFirstStart,     // still fills its staging folder
    FolderCannotBeMade,    // the data folder is a file
    // In the place of a folder or file of the seed, which is moved aside meanwhile:
    SeedIsLinkToNowhere,   // the seed's System folder
    SeedIsFile,            // the seed's System folder
    SeedIndexLinkToNowhere,
    SeedEdsLinkToNowhere,
    SeedIndexMissing,      // nothing at its place in the seed's System folder
    EdsFileIsFolder,       // an EDS file of the seed
    EdsFileIsLinkToFolder,
    EdsFileIsLinkToNowhere,
    DeviceIndexIsFolder,   // the seed's deviceindex.ind
    DeviceIndexIsPipe,
};

// The troubles that stand in the place of a folder or file of the seed, which is moved aside
// meanwhile.
bool InTheSeedsPlace(Trouble t)
{
    return t >= Trouble::SeedIsLinkToNowhere;
}

// Where the row's trouble is.
QString TroubledPath(Trouble t, const ProgramFolder& program, const QString& library, const DataHome& data)
{
    switch (t) {
    case Trouble::UnreadableSeedFile: return program.eds() + "/gw3.eds";
    case Trouble::PipeInTheSeed: return program.eds() + "/pipe.eds";
    case Trouble::UnreadableSeedFolder:
    case Trouble::SeedIndexLinkToNowhere:
    case Trouble::SeedIndexMissing: return program.root() + "/System/Index";
    case Trouble::RunningFirstStart: return library + "/.System-seed-running";
    case Trouble::SeedIsLinkToNowhere:
    case Trouble::SeedIsFile: return program.root() + "/System";
    case Trouble::SeedEdsLinkToNowhere: return program.eds();
    case Trouble::EdsFileIsFolder:
    case Trouble::EdsFileIsLinkToFolder:
    case Trouble::EdsFileIsLinkToNowhere: return program.eds() + "/gw1.eds";
    case Trouble::DeviceIndexIsFolder:
    case Trouble::DeviceIndexIsPipe: return program.folder.index("deviceindex.ind");
    default: return data.home.path() + "/file";
    }
}

// How the first start ends.
enum class Outcome {
    Seeded,         // no message, the library seeded
    SeedBroken,     // the program folder's fault, named: the library stays empty until it is mended
    FolderNotMade,  // the library's folder cannot be made: the next start tries again
};

struct SeedCase {
    const char* name;
    Trouble trouble;
    Outcome outcome;
    const char* why;  // what is wrong in the program folder, after its path
};

void PrintTo(const SeedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstStart : public ::testing::TestWithParam<SeedCase> {};

// A first start seeds the library whole or not at all and says why not: what is wrong in the
// program folder, and that the library stays empty until it is mended. The next start with the
// trouble still there copies nothing and says the same; with the trouble gone, it seeds the
// library whole. What a first start killed while seeding left is removed, what a running one fills
// is not; a start that finds the library set up by another uses it.
TEST_P(FirstStart, SeedsWholeOrNotAtAll)
{
    const SeedCase& c = GetParam();
    ProgramFolder program;
    DataHome data;
    QString library = data.library();
    ASSERT_TRUE(QDir().mkpath(library));
    const QByteArray troubled = QFile::encodeName(TroubledPath(c.trouble, program, library, data));
    const QByteArray aside = QFile::encodeName(program.root() + "/aside");
    const auto start = [&] {
        QString problem;
        const QString root = DefaultLibraryRoot(program.root(), &problem);
        return root.toStdString() + "\n" + problem.toStdString();
    };
    std::function<void(pid_t)> poke;
    std::string otherStart;
    AtStaging another(library, [&](pid_t child) {
        otherStart = start();
        ::kill(child, SIGCONT);
    });
    int running = -1;
    switch (c.trouble) {
    case Trouble::UnreadableSeedFile:
    case Trouble::UnreadableSeedFolder:
        ASSERT_EQ(::chmod(troubled.constData(), 0), 0);
        break;
    case Trouble::PipeInTheSeed:
        ASSERT_EQ(::mkfifo(troubled.constData(), 0644), 0);
        break;
    case Trouble::AnotherFirstStart:
        poke = [&](pid_t child) { another(child); };
        break;
    case Trouble::KilledFirstStart: {
        AtStaging kill(library, [](pid_t child) { ::kill(child, SIGKILL); });
        const ChildResult killed = InChildProcess(start, false, {}, [&](pid_t child) { kill(child); });
        ASSERT_TRUE(kill.done());
        ASSERT_TRUE(WIFSIGNALED(killed.status));
        ASSERT_EQ(StagingFolders(library).rfind(".System-seed-", 0), 0u);
        ASSERT_FALSE(QFileInfo::exists(library + "/System"));
        break;
    }
    case Trouble::RunningFirstStart:
        ASSERT_EQ(::mkdir(troubled.constData(), 0700), 0);
        ASSERT_TRUE(writeFile(library + "/.System-seed-running/half.eds", "$ half"));
        running = ::open(troubled.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
        break;
    case Trouble::FolderCannotBeMade:
        ASSERT_TRUE(writeFile(QFile::decodeName(troubled), "a file"));
        qputenv("XDG_DATA_HOME", troubled + "/data");
        library = QFile::decodeName(troubled) + "/data/Druvon";
        break;
    default:
        break;
    }
    if (InTheSeedsPlace(c.trouble)) {
        ASSERT_EQ(std::rename(troubled.constData(), aside.constData()), 0);
        const QByteArray folder = QFile::encodeName(program.root() + "/elsewhere");
        const QByteArray nowhere = QFile::encodeName(program.root() + "/nowhere");
        switch (c.trouble) {
        case Trouble::SeedIsFile:
            ASSERT_TRUE(writeFile(QFile::decodeName(troubled), "a file"));
            break;
        case Trouble::SeedIndexMissing:
            break;
        case Trouble::EdsFileIsFolder:
        case Trouble::DeviceIndexIsFolder:
            ASSERT_EQ(::mkdir(troubled.constData(), 0755), 0);
            ASSERT_TRUE(writeFile(QFile::decodeName(troubled) + "/inside", "a file in it"));
            break;
        case Trouble::EdsFileIsLinkToFolder:
            ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
            ASSERT_EQ(::symlink(folder.constData(), troubled.constData()), 0);
            break;
        case Trouble::DeviceIndexIsPipe:
            ASSERT_EQ(::mkfifo(troubled.constData(), 0644), 0);
            break;
        default:
            ASSERT_EQ(::symlink(nowhere.constData(), troubled.constData()), 0);
            break;
        }
    }
    const bool asUser = c.trouble == Trouble::UnreadableSeedFile || c.trouble == Trouble::UnreadableSeedFolder;
    const ChildResult first = InChildProcess(start, asUser, {program.root(), data.home.path()}, poke);
    ASSERT_TRUE(first.exitedCleanly()) << "child status " << first.status;
    EXPECT_EQ(first.output.substr(0, first.output.find('\n')), library.toStdString());
    const std::string problem = first.output.substr(first.output.find('\n') + 1);
    switch (c.outcome) {
    case Outcome::Seeded:
        EXPECT_EQ(problem, "");
        ExpectSeeded(program, library);
        break;
    case Outcome::SeedBroken:
        EXPECT_EQ(problem, "The device library cannot be set up in " + library.toStdString() + "/System from " +
                               program.root().toStdString() + "/System, because " + program.root().toStdString() +
                               c.why + ". " + kStaysEmpty);
        break;
    case Outcome::FolderNotMade:
        EXPECT_EQ(problem, "The device library's folder " + library.toStdString() + " cannot be made. " + kTriesAgain);
        break;
    }
    if (c.outcome != Outcome::Seeded) {
        EXPECT_FALSE(QFileInfo::exists(library + "/System"));
        // The next start, the trouble still there: nothing copied, the same words.
        const ChildResult again = InChildProcess(start, asUser, {program.root(), data.home.path()});
        ASSERT_TRUE(again.exitedCleanly()) << "child status " << again.status;
        EXPECT_EQ(again.output, first.output);
        EXPECT_FALSE(QFileInfo::exists(library + "/System"));
    }
    if (c.trouble == Trouble::AnotherFirstStart) {
        EXPECT_TRUE(another.done());
        EXPECT_EQ(otherStart, library.toStdString() + "\n");
    }
    EXPECT_EQ(StagingFolders(library), c.trouble == Trouble::RunningFirstStart ? ".System-seed-running" : "");

    // The trouble gone: the next start has the library whole, and nothing of the seeding is left.
    switch (c.trouble) {
    case Trouble::UnreadableSeedFile:
        ::chmod(troubled.constData(), 0644);
        break;
    case Trouble::UnreadableSeedFolder:
        ::chmod(troubled.constData(), 0755);
        break;
    case Trouble::PipeInTheSeed:
    case Trouble::FolderCannotBeMade:
        ::unlink(troubled.constData());
        break;
    case Trouble::RunningFirstStart:
        ::close(running);  // the start that filled it ended without finishing
        break;
    default:
        break;
    }
    if (InTheSeedsPlace(c.trouble)) {
        struct stat st {};
        if (::lstat(troubled.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            ASSERT_TRUE(QDir(QFile::decodeName(troubled)).removeRecursively());
        } else {
            ::unlink(troubled.constData());
        }
        ASSERT_EQ(std::rename(aside.constData(), troubled.constData()), 0);
    }
    EXPECT_EQ(start(), library.toStdString() + "\n");
    ExpectSeeded(program, library);
    EXPECT_EQ(StagingFolders(library), "");
}

INSTANTIATE_TEST_SUITE_P(
    Library, FirstStart,
    ::testing::Values(
        SeedCase{"UnreadableSeedFile", Trouble::UnreadableSeedFile, Outcome::SeedBroken,
                 "/System/EDS/gw3.eds cannot be read: Permission denied"},
        SeedCase{"PipeInTheSeed", Trouble::PipeInTheSeed, Outcome::SeedBroken,
                 "/System/EDS/pipe.eds is a named pipe, not a file"},
        SeedCase{"UnreadableSeedFolder", Trouble::UnreadableSeedFolder, Outcome::SeedBroken,
                 "/System/Index cannot be read: Permission denied"},
        SeedCase{"AnotherFirstStart", Trouble::AnotherFirstStart, Outcome::Seeded, ""},
        SeedCase{"KilledFirstStart", Trouble::KilledFirstStart, Outcome::Seeded, ""},
        SeedCase{"RunningFirstStart", Trouble::RunningFirstStart, Outcome::Seeded, ""},
        SeedCase{"FolderCannotBeMade", Trouble::FolderCannotBeMade, Outcome::FolderNotMade, ""},
        SeedCase{"SeedIsLinkToNowhere", Trouble::SeedIsLinkToNowhere, Outcome::SeedBroken,
                 "/System is a link to nowhere"},
        SeedCase{"SeedIsFile", Trouble::SeedIsFile, Outcome::SeedBroken, "/System is not a folder"},
        SeedCase{"SeedIndexLinkToNowhere", Trouble::SeedIndexLinkToNowhere, Outcome::SeedBroken,
                 "/System/Index is a link to nowhere"},
        SeedCase{"SeedEdsLinkToNowhere", Trouble::SeedEdsLinkToNowhere, Outcome::SeedBroken,
                 "/System/EDS is a link to nowhere"},
        SeedCase{"SeedIndexMissing", Trouble::SeedIndexMissing, Outcome::SeedBroken, "/System/Index is missing"},
        SeedCase{"EdsFileIsFolder", Trouble::EdsFileIsFolder, Outcome::SeedBroken,
                 "/System/EDS/gw1.eds is a folder, not a file"},
        SeedCase{"EdsFileIsLinkToFolder", Trouble::EdsFileIsLinkToFolder, Outcome::SeedBroken,
                 "/System/EDS/gw1.eds is a link to a folder, not a file"},
        SeedCase{"EdsFileIsLinkToNowhere", Trouble::EdsFileIsLinkToNowhere, Outcome::SeedBroken,
                 "/System/EDS/gw1.eds is a link to nowhere"},
        SeedCase{"DeviceIndexIsFolder", Trouble::DeviceIndexIsFolder, Outcome::SeedBroken,
                 "/System/Index/deviceindex.ind is a folder, not a file"},
        SeedCase{"DeviceIndexIsPipe", Trouble::DeviceIndexIsPipe, Outcome::SeedBroken,
                 "/System/Index/deviceindex.ind is a named pipe, not a file"}),
    [](const auto& info) { return info.param.name; });

// What stands where a folder of the user's library belongs: the user's, never removed.
struct InTheWayCase {
    const char* name;
    const char* folder;  // below the library's folder
    bool link;           // a link to nowhere, else a file
    const char* said;    // after the folder's path
};

void PrintTo(const InTheWayCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsersLibraryFolder : public ::testing::TestWithParam<InTheWayCase> {};

// A file or a link to nowhere where a folder of the user's library belongs: every start says what
// it is and where, that Druvon leaves it and what the user does, and no start that would set the
// library up while it stays; it stays as it was. Moved away, the next start sets the library up.
TEST_P(UsersLibraryFolder, SaysWhatStandsInTheWayAndKeepsIt)
{
    const InTheWayCase& c = GetParam();
    ProgramFolder program;
    DataHome data;
    const QString library = data.library();
    const QString inTheWay = library + "/" + c.folder;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(inTheWay).path()));
    const QByteArray path = QFile::encodeName(inTheWay);
    if (c.link) {
        ASSERT_EQ(::symlink("nowhere", path.constData()), 0);
    } else {
        ASSERT_TRUE(writeFile(inTheWay, "the user's own"));
    }
    const auto kept = [&] {
        if (!c.link)
            return readFile(inTheWay) == "the user's own";
        char target[16] = {};
        return ::readlink(path.constData(), target, sizeof target - 1) == 7 && std::string(target) == "nowhere";
    };

    for (int start = 0; start < 2; ++start) {
        QString problem;
        EXPECT_EQ(DefaultLibraryRoot(program.root(), &problem), library);
        const std::string said = problem.toStdString();
        EXPECT_NE(said.find(inTheWay.toStdString() + c.said), std::string::npos) << said;
        EXPECT_NE(said.find("Druvon does not remove it. Move it away"), std::string::npos) << said;
        EXPECT_EQ(said.find(kTriesAgain), std::string::npos) << said;
        EXPECT_EQ(said.find(kStaysEmpty), std::string::npos) << said;
        EXPECT_TRUE(kept()) << "start " << start;
    }

    ASSERT_EQ(::unlink(path.constData()), 0);  // the user moves it away
    QString problem;
    EXPECT_EQ(DefaultLibraryRoot(program.root(), &problem), library);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(QFileInfo(library + "/System/Index").isDir());
    EXPECT_TRUE(QFileInfo(library + "/System/EDS").isDir());
}

INSTANTIATE_TEST_SUITE_P(
    Library, UsersLibraryFolder,
    ::testing::Values(InTheWayCase{"SystemIsFile", "System", false, " is a file where its folder belongs"},
                      InTheWayCase{"SystemIsLinkToNowhere", "System", true, " is a link to nowhere where its folder belongs"},
                      InTheWayCase{"IndexIsFile", "System/Index", false, " is a file where its folder belongs"},
                      InTheWayCase{"EdsIsLinkToNowhere", "System/EDS", true,
                                   " is a link to nowhere where its folder belongs"}),
    [](const auto& info) { return info.param.name; });

// The lock file of the library the build laid out (here a named pipe, which would break the seed
// were it copied) is that library's: the first start seeds the user's library without it, and the
// user's library makes its own at its first start.
TEST(FirstStartSeed, LeavesTheSeedsLockFileBehind)
{
    ProgramFolder program;
    ASSERT_EQ(::mkfifo(QFile::encodeName(LockFileOf(program.root())).constData(), 0644), 0);
    DataHome data;
    QString problem = "unset";
    ASSERT_EQ(DefaultLibraryRoot(program.root(), &problem), data.library());
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(QFileInfo::exists(LockFileOf(data.library())));
    ASSERT_TRUE(QFile::remove(LockFileOf(program.root())));
    ExpectSeeded(program, data.library());
    CEDSLibManager lib(data.library());
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_TRUE(QFileInfo(LockFileOf(data.library())).isFile());
}

}  // namespace
