// druvon_library_seed as the build runs it: into a folder that may hold a library already (the
// build lays the library out again whenever the tool or an EDS file changed), one EDS file at a
// time. A device the library holds already is said and takes no file; a refused registration,
// also one whose index files cannot be written, leaves the library folder as it was, byte for
// byte; neither leaves a file that a later start would say no device names. A file standing under
// the given name is never replaced.
#include "support/hang_guard.h"
#include "support/held_lock.h"
#include "support/library_test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a run of the tool printed, and how it ended (-1: it did not end by itself).
struct ToolRun {
    int exitCode = -1;
    std::string said;  // standard error
    std::string out;   // standard output
};

// The tool starts as from a user's shell, with SIGXFSZ at its default (this process may ignore
// it), so that a file-size limit ends it unless it ignores the signal itself; in the folder given,
// or this process's.
ToolRun RunTool(const QStringList& arguments, const QString& folder = {})
{
    QProcess tool;
    tool.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
    if (!folder.isEmpty())
        tool.setWorkingDirectory(folder);
    tool.start(QStringLiteral(SEED_TOOL), arguments);
    ToolRun run;
    // No bound on the time: ctest's time-out ends a tool that never ends.
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    run.said = tool.readAllStandardError().toStdString();
    run.out = tool.readAllStandardOutput().toStdString();
    return run;
}

ToolRun RunSeedTool(const QString& root, const QString& edsFile)
{
    return RunTool({root, edsFile});
}

QByteArray SeedFile(const char* name)
{
    return readFile(QStringLiteral(SEED_EDS_DIR "/") + QLatin1String(name));
}

struct SeedToolCase {
    const char* name;
    std::vector<const char*> before;  // the gateways' EDS files laid out first, in turn
    bool typesUnreadable;             // vendtype.ind then made unreadable (a folder in its place)
    const char* givenName;            // the file given to the tool: its name
    QByteArray given;                 // and its bytes
    int exitCode;
    std::string said;                 // the end of standard error (<given>: the file's path; <eds>,
                                      // <index>: the library's folders), all of it where the start
                                      // reads the library without a word
    bool taken;                       // the file is copied into the library and its device registered
    QByteArray standing = {};         // a file that no record names, under the given name in the EDS
                                      // folder before the run (none when empty), which the start
                                      // of the tool says
    rlim_t sizeLimit = 0;             // the tool may write no file longer than this (0: no limit)
    qint64 lengthenedTo = 0;          // the given file made this long, the rest sparse (0: as given)
    bool afterOptionsEnd = false;     // given by its name, after "--", from the folder that holds it
};

void PrintTo(const SeedToolCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeedTool : public ::testing::TestWithParam<SeedToolCase> {};

TEST_P(SeedTool, TakesAFileOnlyWithItsDevice)
{
    const SeedToolCase& c = GetParam();
    LibraryFolder folder;
    for (const char* file : c.before) {
        const ToolRun first = RunSeedTool(folder.root(), QStringLiteral(SEED_EDS_DIR "/") + QLatin1String(file));
        ASSERT_EQ(first.exitCode, 0) << first.said;
        ASSERT_EQ(first.said, "");
    }
    {
        // The index files are there, as after any start.
        CEDSLibManager made(folder.root());
        ASSERT_EQ(made.Load(), 1);
    }
    const QString types = folder.index("vendtype.ind");
    if (c.typesUnreadable) {
        ASSERT_TRUE(QFile::remove(types));
        ASSERT_TRUE(QDir().mkdir(types));
    }
    QTemporaryDir sources;
    const QString given = sources.path() + "/" + QLatin1String(c.givenName);
    ASSERT_TRUE(writeFile(given, c.given));
    if (c.lengthenedTo > 0) {
        ASSERT_TRUE(QFile::resize(given, c.lengthenedTo));
    }
    const QString eds = folder.root() + "/System/EDS";
    if (!c.standing.isEmpty()) {
        ASSERT_TRUE(writeFile(eds + "/" + QLatin1String(c.givenName), c.standing));
    }
    const std::map<std::string, std::string> edsBefore = FilesOf(eds);
    const std::map<std::string, std::string> indexBefore = FilesOf(folder.root() + "/System/Index");

    ToolRun run;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (c.sizeLimit > 0)
            limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
        run = c.afterOptionsEnd ? RunTool({"--", folder.root(), QLatin1String(c.givenName)}, sources.path())
                                : RunSeedTool(folder.root(), given);
    }
    EXPECT_EQ(run.exitCode, c.exitCode) << run.said;
    std::string said = c.said;
    const std::pair<std::string, QString> placeholders[] = {
        {"<given>", given}, {"<eds>", eds}, {"<index>", folder.root() + "/System/Index"}};
    for (const auto& [name, value] : placeholders) {
        for (size_t at = said.find(name); at != std::string::npos; at = said.find(name))
            said.replace(at, name.size(), value.toStdString());
    }
    // What the start says of the library comes first.
    if (c.typesUnreadable || !c.standing.isEmpty()) {
        ASSERT_GE(run.said.size(), said.size()) << run.said;
        EXPECT_EQ(run.said.substr(run.said.size() - said.size()), said) << run.said;
    } else {
        EXPECT_EQ(run.said, said);
    }
    if (c.taken) {
        std::map<std::string, std::string> expected = edsBefore;
        expected[c.givenName] = c.given.toHex(' ').toStdString();
        EXPECT_EQ(FilesOf(eds), expected);
    } else {
        EXPECT_EQ(FilesOf(eds), edsBefore);
        EXPECT_EQ(FilesOf(folder.root() + "/System/Index"), indexBefore);
    }
    if (c.typesUnreadable || (!c.taken && !c.standing.isEmpty()))
        return;
    // The next start reads the library without a word: no EDS file that no device names.
    RecordedEvents events;
    CEDSLibManager lib(folder.root(), &events);
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_TRUE(events.messages.empty()) << events.messages[0].second;
    EXPECT_EQ(lib.Devices().size(), c.before.size() + (c.taken ? 1 : 0));
}

const char kModbusGateway[] = "RQ720-HB-TE.eds";
const QByteArray kNewVendorEds = EdsOf(5000, "Lindqvist Fluid", 27, "Pneumatic Valve", 3, "LF-3");
const char kGateway[] = "RQ710-KV-TW.eds";

INSTANTIATE_TEST_SUITE_P(
    Library, SeedTool,
    ::testing::Values(
        SeedToolCase{"ANewDevice", {}, false, kModbusGateway, SeedFile(kModbusGateway), 0, "", true},
        // After "--" a name that begins with "-" is a file's, not an option.
        SeedToolCase{"ANameThatBeginsWithADash", {}, false, "-x.eds", SeedFile(kModbusGateway), 0, "", true, {}, 0, 0,
                     true},
        // The build's run after a change of the tool: the library keeps the file it has.
        SeedToolCase{"RegisteredUnderItsOwnName", {kModbusGateway}, false, kModbusGateway,
                     "$ laid out again\n" + SeedFile(kModbusGateway), 0,
                     "druvon_library_seed: <given> is not copied into the library: its device RQ720-HB-TE is "
                     "registered there already.\n",
                     false},
        SeedToolCase{"RegisteredUnderAnotherName", {kModbusGateway}, false, "copy-of-registered.eds",
                     SeedFile(kModbusGateway), 0,
                     "druvon_library_seed: <given> is not copied into the library: its device RQ720-HB-TE is "
                     "registered there already.\n",
                     false},
        SeedToolCase{"TypesUnreadable", {kModbusGateway}, true, kGateway, SeedFile(kGateway), 1,
                     "druvon_library_seed: <given> cannot be registered\n", false},
        // A name a start takes for what a killed change left: its copy would not outlive the next start.
        SeedToolCase{"ANameOfTheLibrarysTemporaryFiles", {kModbusGateway}, false, ".gw.eds.0123456789abcdef.tmp",
                     SeedFile(kGateway), 1,
                     "druvon_library_seed: <given> cannot be copied into the library: its name is of the form of a "
                     "temporary file of the library (\".<name>.<16 hex digits>.tmp\"), which a start of Druvon "
                     "removes\n",
                     false},
        // Another device under the name of a registered device's EDS file: that file stays.
        SeedToolCase{"NameOfARegisteredDevicesFile", {kModbusGateway}, false, kModbusGateway, SeedFile(kGateway), 1,
                     "druvon_library_seed: <given> cannot be copied into the library: the library's EDS file of that "
                     "name is the one of the registered device RQ720-HB-TE\n",
                     false},
        SeedToolCase{"NameWithABackslash", {}, false, "RQ720\\HB.eds", SeedFile(kModbusGateway), 1,
                     "druvon_library_seed: <given> cannot be copied into the library: its name holds a backslash, "
                     "which no file name of the library's EDS folder may hold\n",
                     false},
        // A file no record names stands under the name: it may be the only copy of a device's EDS
        // file, and is kept.
        SeedToolCase{"AnotherFileStandsUnderTheName", {kModbusGateway}, false, "io_block.eds", SeedFile(kGateway), 1,
                     "druvon_library_seed: <given> cannot be copied into the library: the library's EDS folder holds "
                     "another file of that name, <eds>/io_block.eds, which is kept\n",
                     false, EdsOf(417, "Kessler Automation", 7, "Generic Device", 16, "KDN-16")},
        // The same file stands there (a run that could not register it left it): taken as it stands.
        SeedToolCase{"TheSameFileStandsUnderTheName", {kModbusGateway}, false, kGateway, SeedFile(kGateway), 0, "", true,
                     SeedFile(kGateway)},
        // The index files cannot be written: the copy is removed again, and both files stay as they
        // were (vendtype.ind, which the new vendor changes, is written first and fits, as does the
        // copy of the given file; deviceindex.ind, longer than it, does not).
        SeedToolCase{"TheIndexFilesCannotBeWritten", {kModbusGateway, kGateway}, false, "new_vendor.eds",
                     kNewVendorEds, 1,
                     "druvon_library_seed: The device library index file <index>/deviceindex.ind cannot be written: "
                     "write: File too large. This change of the library is not saved, and the library is left as it "
                     "was.\ndruvon_library_seed: <given> cannot be registered\n",
                     false, {}, rlim_t(kNewVendorEds.size())},
        // Not even the copy fits: nothing is left in the library.
        SeedToolCase{"TheCopyCannotBeWritten", {kModbusGateway}, false, kGateway, SeedFile(kGateway), 1,
                     "druvon_library_seed: <given> cannot be copied into the library: write: File too large\n", false,
                     {}, 300},
        // What the check refuses is not registered, with the check's words: a text that names no
        // device, a file longer than any EDS file (unread), a fault in a line of a megabyte (quoted
        // short).
        SeedToolCase{"AFileOfNoDevice", {kModbusGateway}, false, "notes.eds", "Meeting notes, not an EDS file at all.\n", 1,
                     "druvon_library_seed: <given>: Error: line 0 Information: There is no [Device] section, so the file "
                     "names no device.\n",
                     false},
        SeedToolCase{"AFileLongerThanAnyEdsFile", {kModbusGateway}, false, "junk.eds", "[Device] ", 1,
                     "druvon_library_seed: <given>: Error: line 0 Information: The EDS file is 67108864 bytes long: the "
                     "library takes no EDS file longer than 8388608 bytes.\n",
                     false, {}, 0, qint64(64) << 20},
        SeedToolCase{"AFaultInALineOfAMegabyte", {kModbusGateway}, false, "junk.eds",
                     "[Device] " + QByteArray(1 << 20, 'x'), 1,
                     "druvon_library_seed: <given>: Error: line 1 Information: In the [Device] block" +
                         std::string(40, 'x') + "...Not a complete entry\n",
                     false}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// The command line: help on standard output, a mistake refused with the usage; neither makes or
// reads anything.
struct CommandLineCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    bool helpOut;  // the usage on standard output (else on standard error)
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeedToolCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(SeedToolCommandLine, HelpsAndRefusesWithoutMakingAnything)
{
    const CommandLineCase& c = GetParam();
    QTemporaryDir here;
    const ToolRun run = RunTool(c.arguments, here.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.said;
    const std::string& usage = c.helpOut ? run.out : run.said;
    EXPECT_NE(usage.find("usage: druvon_library_seed FOLDER FILE.eds..."), std::string::npos) << usage;
    if (c.helpOut) {
        EXPECT_EQ(run.said, "");
    } else {
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Library, SeedToolCommandLine,
    ::testing::Values(CommandLineCase{"Help", {"--help"}, 0, true}, CommandLineCase{"ShortHelp", {"-h"}, 0, true},
                      CommandLineCase{"HelpAfterAFolder", {"library", "-h"}, 0, true},
                      CommandLineCase{"AnUnknownOption", {"-x", "library", "a.eds"}, 2, false},
                      CommandLineCase{"AnOptionAfterTheFolder", {"library", "--force", "a.eds"}, 2, false},
                      CommandLineCase{"NoFolder", {}, 2, false},
                      CommandLineCase{"NoEdsFile", {"library"}, 2, false},
                      // An empty folder would be the root folder's.
                      CommandLineCase{"AnEmptyFolder", {"", "a.eds"}, 2, false},
                      CommandLineCase{"HelpBeforeTheOptionsEnd", {"library", "-h", "--", "-x.eds"}, 0, true},
                      // After "--", "-h" is the folder, and no EDS file follows it.
                      CommandLineCase{"HelpAfterTheOptionsEnd", {"--", "-h"}, 2, false}),
    [](const auto& info) { return info.param.name; });

// Every file is tried, in turn, whatever became of the ones before it: each refused file is said
// in one line that names it, the files after it are registered all the same, and the exit status
// is 1 when any file was refused.
struct EveryFileCase {
    const char* name;
    std::vector<const char*> files;  // given in turn: a gateway's EDS file, or, by any other name, a
                                     // file that is not there
    bool full;                       // the library holds as many devices as a library can
    int exitCode;
    std::vector<std::string> said;   // the lines of standard error, in turn (<n>: the path of file n)
    std::vector<const char*> taken;  // what the library's EDS folder then holds, by name
};

void PrintTo(const EveryFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeedToolEveryFile : public ::testing::TestWithParam<EveryFileCase> {};

TEST_P(SeedToolEveryFile, TriesEachAndSaysEachRefusal)
{
    const EveryFileCase& c = GetParam();
    LibraryFolder folder;
    const FullLibraryFiles full = c.full ? FullLibrary(10, 100000) : FullLibraryFiles{};
    if (c.full) {
        ASSERT_TRUE(writeFile(folder.index("vendtype.ind"), full.vendtype));
        ASSERT_TRUE(writeFile(folder.index("deviceindex.ind"), full.deviceindex));
    }
    QTemporaryDir nowhere;
    QStringList arguments{folder.root()};
    for (const char* file : c.files) {
        const QString gateway = QStringLiteral(SEED_EDS_DIR "/") + QLatin1String(file);
        arguments << (QFile::exists(gateway) ? gateway : nowhere.path() + "/" + QLatin1String(file));
    }
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.said;
    std::string said;
    for (std::string line : c.said) {
        for (size_t n = 0; n < c.files.size(); ++n) {
            const std::string name = "<" + std::to_string(n) + ">";
            for (size_t at = line.find(name); at != std::string::npos; at = line.find(name))
                line.replace(at, name.size(), arguments[qsizetype(n) + 1].toStdString());
        }
        said += "druvon_library_seed: " + line + "\n";
    }
    EXPECT_EQ(run.said, said);
    std::vector<std::string> held;
    for (const auto& [name, bytes] : FilesOf(folder.root() + "/System/EDS"))
        held.push_back(name);
    EXPECT_EQ(held, std::vector<std::string>(c.taken.begin(), c.taken.end()));
    if (c.full) {
        EXPECT_EQ(readFile(folder.index("vendtype.ind")), full.vendtype);
        EXPECT_EQ(readFile(folder.index("deviceindex.ind")), full.deviceindex);
        return;
    }
    // Each file copied is the one of a registered device.
    CEDSLibManager lib(folder.root());
    ASSERT_EQ(lib.Load(), 1);
    std::vector<std::string> named;
    for (const auto& d : lib.Devices())
        named.push_back(d->edsFileName);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, held);
}

const std::string kCannotBeRead = ": Error: line 0 Information: The EDS file cannot be read: No such file or directory";

INSTANTIATE_TEST_SUITE_P(
    Library, SeedToolEveryFile,
    ::testing::Values(
        EveryFileCase{"AMissingFileBetweenTwo", {kModbusGateway, "missing.eds", kGateway}, false, 1,
                      {"<1>" + kCannotBeRead}, {kGateway, kModbusGateway}},
        EveryFileCase{"AMissingFirstFile", {"missing.eds", kModbusGateway, kGateway}, false, 1,
                      {"<0>" + kCannotBeRead}, {kGateway, kModbusGateway}},
        EveryFileCase{"TwoMissingFiles", {"missing.eds", kModbusGateway, "gone.eds"}, false, 1,
                      {"<0>" + kCannotBeRead, "<2>" + kCannotBeRead}, {kModbusGateway}},
        // A device there already is no refusal.
        EveryFileCase{"ADeviceThereAlreadyBetweenTwo", {kModbusGateway, kModbusGateway, kGateway}, false, 0,
                      {"<1> is not copied into the library: its device RQ720-HB-TE is registered there already."},
                      {kGateway, kModbusGateway}},
        // The library has no room for either device: each file is refused by its own name.
        EveryFileCase{"AFullLibrary", {kModbusGateway, kGateway}, true, 1,
                      {"<0>: The device library is full, so RQ720-HB-TE is not registered: it holds 100000 devices "
                       "and revisions, as many as a library can hold. Log out devices that are no longer needed with "
                       "the EDS Wizard to make room.",
                       "<1>: The device library is full, so RQ710-KV-TW is not registered: it holds 100000 devices "
                       "and revisions, as many as a library can hold. Log out devices that are no longer needed with "
                       "the EDS Wizard to make room."},
                      {}}),
    [](const auto& info) { return info.param.name; });

// What the library says beside a registration decides nothing: beside a file that names no device,
// a device registered under the name of another maker's device is registered; the tool says both,
// the note of the name with the file registered, and ends well.
TEST(SeedToolExit, IsZeroForARegistrationTheLibraryHasAWordFor)
{
    LibraryFolder folder;
    QTemporaryDir sources;
    const QString first = sources.path() + "/valve.eds", second = sources.path() + "/namesake.eds";
    ASSERT_TRUE(writeFile(first, kNewVendorEds));
    ASSERT_TRUE(writeFile(second, EdsOf(417, "Kessler Automation", 7, "Generic Device", 16, "LF-3")));
    const ToolRun one = RunTool({folder.root(), first});
    ASSERT_EQ(one.exitCode, 0) << one.said;
    // A file of no device beside the library: the start says it.
    ASSERT_TRUE(writeFile(folder.root() + "/System/EDS/notes.eds", "Meeting notes, not an EDS file at all.\n"));
    const ToolRun two = RunTool({folder.root(), second});
    EXPECT_EQ(two.exitCode, 0) << two.said;
    EXPECT_NE(two.said.find("notes.eds"), std::string::npos) << two.said;
    const std::string shared = "druvon_library_seed: " + second.toStdString() +
                               ": The device has the same name as a device from one of the other companies.\n";
    ASSERT_GE(two.said.size(), shared.size()) << two.said;
    EXPECT_EQ(two.said.substr(two.said.size() - shared.size()), shared);
    CEDSLibManager lib(folder.root());
    ASSERT_EQ(lib.Load(), 1);
    EXPECT_EQ(lib.Devices().size(), 2u);
}

// A library whose lock cannot be had at all: the registration is refused in one line that names
// the file and says why, and nothing is copied.
TEST(SeedToolExit, IsOneForALibraryThatCannotBeLocked)
{
    LibraryFolder folder;
    ASSERT_TRUE(QDir().mkdir(LockFileOf(folder.root())));
    const QString given = QStringLiteral(SEED_EDS_DIR "/") + kModbusGateway;
    const ToolRun run = RunTool({folder.root(), given});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.said, "druvon_library_seed: " + given.toStdString() + " cannot be registered: The device library " +
                           folder.root().toStdString() + " cannot be locked for this change: " +
                           LockFileOf(folder.root()).toStdString() +
                           ": open: Is a directory. This change of the library is not made, and the library is left "
                           "as it was.\n");
    EXPECT_EQ(FilesOf(folder.root() + "/System/EDS"), (std::map<std::string, std::string>{}));
}

// Another program holds the library while the tool starts and registers, past the patience (the
// test lets go only once the tool has ended): the tool waits for it once, says so in a line of its
// own, copies nothing, says nothing of a start it could not check, and refuses the registration
// in one line that names the file and why.
TEST(SeedToolBesideAnotherProgram, WaitsOnceAndCopiesNothingWithoutTheLock)
{
    LibraryFolder folder;
    {
        CEDSLibManager made(folder.root());
        ASSERT_EQ(made.Load(), 1);
    }
    const QString eds = folder.root() + "/System/EDS";
    ASSERT_TRUE(writeFile(eds + "/notes.eds", "Meeting notes, not an EDS file at all.\n"));
    const auto edsBefore = FilesOf(eds);
    HeldLock other(LockFileOf(folder.root()));
    ASSERT_TRUE(other.held());

    QProcess tool;
    tool.setReadChannel(QProcess::StandardError);
    tool.start(QStringLiteral(SEED_TOOL), {folder.root(), QStringLiteral(SEED_EDS_DIR "/") + kModbusGateway});
    QByteArray err;
    const QByteArray waiting = "another program is changing the device library";
    // Until the line comes, or the tool says nothing more (it ended, or the guard ran out).
    while (!err.contains(waiting) && tool.waitForReadyRead(kHangGuardMs))
        err += tool.readAllStandardError();
    ASSERT_TRUE(err.contains(waiting)) << err.toStdString();
    EXPECT_EQ(FilesOf(eds), edsBefore) << "copied while another program held the library";
    ASSERT_TRUE(tool.waitForFinished(kHangGuardMs));
    err += tool.readAllStandardError();
    const std::string said = err.toStdString();
    EXPECT_EQ(tool.exitCode(), 1) << said;
    EXPECT_EQ(err.count(waiting), 1) << said;
    EXPECT_EQ(err.count('\n'), 2) << said;
    EXPECT_EQ(said.find("shown as it stands"), std::string::npos) << said;
    EXPECT_NE(said.find(std::string(kModbusGateway) + " cannot be registered: The device library " +
                        folder.root().toStdString() +
                        " is being changed by another program, which has not finished within a few seconds. This "
                        "change of the library is not made"),
              std::string::npos)
        << said;
    EXPECT_EQ(FilesOf(eds), edsBefore);
}

}  // namespace
