// Writing files so that a failure leaves the old file whole.
#include "platform/core/safe_file.h"
#include "support/files.h"
#include "support/rename_faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SafeFile, ReplacesTheFileAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.chg");
    QString error;
    ASSERT_TRUE(plat::WriteFileAtomically(path, "old", &error)) << error.toStdString();
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_TRUE(plat::WriteFileAtomically(path, QByteArray(100000, 'n'), &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), QByteArray(100000, 'n'));
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.chg"});
}

TEST(SafeFile, ADiskThatFillsUpLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.chg");
    QString error;
    ASSERT_TRUE(plat::WriteFileAtomically(path, "old contents", &error));
    bool ok = true;
    {
        plat::LetWritesPastTheSizeLimitFail();
        const FileSizeLimit full(4096);
        ok = plat::WriteFileAtomically(path, QByteArray(20000, 'x'), &error);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.chg"});
}

TEST(SafeFile, MissingFolderFails)
{
    QString error;
    EXPECT_FALSE(plat::WriteFileAtomically("/nonexistent-folder-xyz/a.chg", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SafeFile, TempFileIsRemovedWithoutCommit)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("r.xlsx");
    QString temp;
    {
        plat::TempFileForTarget t(target);
        temp = t.tempPath();
        ASSERT_TRUE(writeFile(temp, "half"));
    }
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(QFile::exists(target));
    plat::TempFileForTarget t(target);
    ASSERT_TRUE(writeFile(t.tempPath(), "whole"));
    QString error;
    ASSERT_TRUE(t.commit(&error));
    EXPECT_EQ(readFile(target), QByteArray("whole"));
}

constexpr plat::SaveTarget kUsers = plat::SaveTarget::UsersFile;

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A path the program names itself is replaced as it stands: a link planted there gives way to the
// new file, and the file it named is not touched.
TEST(SafeFile, APathOfTheProgramsOwnReplacesALinkStandingThere)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim.txt");
    ASSERT_TRUE(writeFile(victim, "keep me"));
    const QString path = dir.filePath("copy.txt");
    ASSERT_EQ(::symlink("victim.txt", QFile::encodeName(path).constData()), 0);
    QString error;
    ASSERT_TRUE(plat::WriteFileAtomically(path, "copy", &error)) << error.toStdString();
    EXPECT_FALSE(isLink(path));
    EXPECT_EQ(readFile(path), QByteArray("copy"));
    EXPECT_EQ(readFile(victim), QByteArray("keep me"));
}

// Saving through a symbolic link writes the file the link names; the link stays a link, and the
// temporary file lies beside the named file.
TEST(SafeFile, ALinkIsFollowedToItsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("plant/configs"));
    const QString real = dir.filePath("plant/configs/line1.chg");
    ASSERT_TRUE(writeFile(real, "old"));
    ::chmod(QFile::encodeName(real).constData(), 0640);
    const struct {
        const char* link;
        const char* target;
    } links[] = {{"relative.chg", "plant/configs/line1.chg"},
                 {"absolute.chg", nullptr},
                 {"chained.chg", "relative.chg"}};
    for (const auto& l : links) {
        const QString link = dir.filePath(l.link);
        const QByteArray to = l.target ? QByteArray(l.target) : QFile::encodeName(real);
        ASSERT_EQ(::symlink(to.constData(), QFile::encodeName(link).constData()), 0);
        const QByteArray bytes = QByteArray("new through ") + l.link;
        QString error;
        ASSERT_TRUE(plat::WriteFileAtomically(link, bytes, &error, kUsers)) << l.link << ": " << error.toStdString();
        EXPECT_TRUE(isLink(link)) << l.link;
        EXPECT_EQ(readFile(real), bytes) << l.link;
        struct stat st {};
        ::stat(QFile::encodeName(real).constData(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << l.link;
    }
    EXPECT_EQ(entries(dir.filePath("plant/configs")), QStringList{"line1.chg"});
    EXPECT_EQ(entries(dir.path()), (QStringList{"absolute.chg", "chained.chg", "relative.chg"}));
}

TEST(SafeFile, ALinkToAFileNotYetThereMakesThatFile)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("link.chg");
    ASSERT_EQ(::symlink("made.chg", QFile::encodeName(link).constData()), 0);
    QString error;
    ASSERT_TRUE(plat::WriteFileAtomically(link, "made", &error, kUsers)) << error.toStdString();
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(readFile(dir.filePath("made.chg")), QByteArray("made"));
}

// A read-only file is refused as writing into it would be (also for the super-user), and so is
// a target that is not a regular file; nothing is replaced and no temporary file stays.
TEST(SafeFile, ReadOnlyAndSpecialTargetsAreRefused)
{
    QTemporaryDir dir;
    const QString readOnly = dir.filePath("locked.chg");
    ASSERT_TRUE(writeFile(readOnly, "old"));
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    const QString fifo = dir.filePath("pipe.chg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString linkToReadOnly = dir.filePath("link.chg");
    ASSERT_EQ(::symlink("locked.chg", QFile::encodeName(linkToReadOnly).constData()), 0);
    for (const QString& target : {readOnly, linkToReadOnly, fifo}) {
        QString error;
        EXPECT_FALSE(plat::WriteFileAtomically(target, "new", &error, kUsers)) << target.toStdString();
        EXPECT_FALSE(error.isEmpty());
        if (target != fifo) {
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << error.toStdString();
        }
    }
    EXPECT_EQ(readFile(readOnly), QByteArray("old"));
    struct stat st {};
    ::lstat(QFile::encodeName(fifo).constData(), &st);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(isLink(linkToReadOnly));
    EXPECT_EQ(entries(dir.path()), (QStringList{"link.chg", "locked.chg", "pipe.chg"}));

    // A workbook is committed by the same rules.
    plat::TempFileForTarget t(linkToReadOnly, kUsers);
    ASSERT_TRUE(writeFile(t.tempPath(), "book"));
    QString error;
    EXPECT_FALSE(t.commit(&error));
    EXPECT_EQ(readFile(readOnly), QByteArray("old"));
}

TEST(SafeFile, AWorkbookGoesThroughALinkToItsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("reports"));
    const QString link = dir.filePath("latest.xlsx");
    ASSERT_EQ(::symlink("reports/r1.xlsx", QFile::encodeName(link).constData()), 0);
    plat::TempFileForTarget t(link, kUsers);
    EXPECT_TRUE(t.tempPath().startsWith(dir.filePath("reports/")));
    ASSERT_TRUE(writeFile(t.tempPath(), "book"));
    QString error;
    ASSERT_TRUE(t.commit(&error)) << error.toStdString();
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(readFile(dir.filePath("reports/r1.xlsx")), QByteArray("book"));
}

// Only regular files are read: a named pipe without a writer, a device or a folder is refused at
// once with the reason, a phrase as the system's own are (no full stop, no brackets) for the
// caller's message to hold.
TEST(SafeFile, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.chg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString file = dir.filePath("a.chg");
    ASSERT_TRUE(writeFile(file, QByteArray(100000, 'c')));
    const struct {
        QString path;
        const char* reason;
    } refused[] = {{fifo, "This is a named pipe, not a file"},
                   {"/dev/zero", "This is a device, not a file"},
                   {dir.path(), "This is a folder, not a file"},
                   {dir.filePath("missing.chg"), "No such file or directory"}};
    for (const auto& r : refused) {
        QByteArray bytes = "untouched";
        QString error;
        EXPECT_FALSE(plat::ReadRegularFile(r.path, &bytes, &error)) << r.path.toStdString();
        EXPECT_EQ(error, QString::fromLatin1(r.reason));
        EXPECT_EQ(bytes, "untouched");
    }
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(plat::ReadRegularFile(file, &bytes, &error));
    EXPECT_EQ(bytes, QByteArray(100000, 'c'));
}

// A file that cannot be longer than a bound: a longer one is refused unread, one of the bound's
// length is read.
TEST(SafeFile, AFileLongerThanItsBoundIsNotRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.ind");
    ASSERT_TRUE(writeFile(file, QByteArray(1000, 'i')));
    QByteArray bytes = "untouched";
    QString error;
    bool tooLarge = false;
    EXPECT_FALSE(plat::ReadRegularFile(file, 999, &bytes, &error, &tooLarge));
    EXPECT_TRUE(tooLarge);
    EXPECT_EQ(error, QStringLiteral("This file is longer than such a file can be: 999 bytes at most"));
    EXPECT_EQ(bytes, "untouched");
    ASSERT_TRUE(plat::ReadRegularFile(file, 1000, &bytes, &error, &tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(bytes, QByteArray(1000, 'i'));
    // A folder is refused as before, not as too long.
    EXPECT_FALSE(plat::ReadRegularFile(dir.path(), 10, &bytes, &error, &tooLarge));
    EXPECT_FALSE(tooLarge);
}

// Two files that must change together: both are replaced, or, where any step fails, both stand as
// they were (a file that was not there is not there again), with their modes, and no temporary
// file stays. Each row makes one step fail: writing a new file (the file-size limit), keeping the
// first file's copy, or renaming (a folder standing where a file belongs).
struct TogetherCase {
    const char* name;
    bool firstThere;        // the first file stands there before
    QByteArray firstOld;
    QByteArray firstNew;
    QByteArray secondNew;
    rlim_t sizeLimit;       // 0: none
    int folderAt;           // -1: none; else a folder stands where that file belongs
    int failsAt;            // -1: written; else the file the failure names
    const char* error;      // what the reason holds
};

void PrintTo(const TogetherCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteTogether : public ::testing::TestWithParam<TogetherCase> {};

TEST_P(WriteTogether, ReplacesBothFilesOrNeither)
{
    const TogetherCase& c = GetParam();
    QTemporaryDir dir;
    const QString paths[2] = {dir.filePath("vendtype.ind"), dir.filePath("deviceindex.ind")};
    if (c.firstThere) {
        ASSERT_TRUE(writeFile(paths[0], c.firstOld));
        ::chmod(QFile::encodeName(paths[0]).constData(), 0640);
    }
    if (c.folderAt != 1) {
        ASSERT_TRUE(writeFile(paths[1], "second old"));
    }
    if (c.folderAt >= 0) {
        QFile::remove(paths[c.folderAt]);
        ASSERT_TRUE(QDir().mkdir(paths[c.folderAt]));
    }
    const QStringList before = entries(dir.path()) + QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    plat::WriteFailure failure;
    bool written = false;
    {
        std::unique_ptr<FileSizeLimit> limit;
        plat::LetWritesPastTheSizeLimitFail();
        if (c.sizeLimit > 0)
            limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
        written = plat::WriteFilesTogether({{paths[0], c.firstNew}, {paths[1], c.secondNew}}, &failure);
    }
    if (c.failsAt < 0) {
        ASSERT_TRUE(written) << failure.error.toStdString();
        EXPECT_EQ(entries(dir.path()), (QStringList{"deviceindex.ind", "vendtype.ind"}));
        EXPECT_EQ(readFile(paths[0]), c.firstNew);
        EXPECT_EQ(readFile(paths[1]), c.secondNew);
        return;
    }
    ASSERT_FALSE(written);
    EXPECT_EQ(entries(dir.path()) + QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(failure.path, paths[c.failsAt]);
    EXPECT_TRUE(failure.error.contains(QLatin1String(c.error))) << failure.error.toStdString();
    EXPECT_TRUE(failure.notPutBack.empty());
    if (c.firstThere && c.folderAt != 0) {
        EXPECT_EQ(readFile(paths[0]), c.firstOld);
        struct stat st {};
        ::stat(QFile::encodeName(paths[0]).constData(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    if (c.folderAt != 1) {
        EXPECT_EQ(readFile(paths[1]), QByteArray("second old"));
    }
}

// A last step of the same change (removing a file) runs once every file is replaced; where it
// fails, every file is put back as it was (one that was not there is removed again), no temporary
// file stays, and the failure is the step's own.
TEST(SafeFile, ALastStepThatFailsPutsEveryFileBack)
{
    for (const bool firstThere : {true, false}) {
        for (const bool stepFails : {false, true}) {
            SCOPED_TRACE(std::string(firstThere ? "first there" : "first not there") +
                         (stepFails ? ", the step fails" : ", the step runs"));
            QTemporaryDir dir;
            const QString paths[2] = {dir.filePath("vendtype.ind"), dir.filePath("deviceindex.ind")};
            if (firstThere) {
                ASSERT_TRUE(writeFile(paths[0], "first old"));
                ::chmod(QFile::encodeName(paths[0]).constData(), 0640);
            }
            ASSERT_TRUE(writeFile(paths[1], "second old"));
            const QStringList before = entries(dir.path());
            QByteArray seen[2];
            plat::WriteFailure failure;
            const bool written = plat::WriteFilesTogether(
                {{paths[0], "first new"}, {paths[1], "second new"}}, &failure, [&](QString* path, QString* error) {
                    seen[0] = readFile(paths[0]);
                    seen[1] = readFile(paths[1]);
                    *path = dir.filePath("gone.eds");
                    *error = QStringLiteral("Permission denied");
                    return !stepFails;
                });
            EXPECT_EQ(seen[0], "first new");
            EXPECT_EQ(seen[1], "second new");
            if (!stepFails) {
                EXPECT_TRUE(written);
                EXPECT_EQ(entries(dir.path()), (QStringList{"deviceindex.ind", "vendtype.ind"}));
                EXPECT_EQ(readFile(paths[0]), "first new");
                continue;
            }
            EXPECT_FALSE(written);
            EXPECT_TRUE(failure.lastStep);
            EXPECT_EQ(failure.path, dir.filePath("gone.eds"));
            EXPECT_EQ(failure.error, "Permission denied");
            EXPECT_TRUE(failure.notPutBack.empty());
            EXPECT_EQ(entries(dir.path()), before);
            EXPECT_EQ(readFile(paths[1]), "second old");
            if (firstThere) {
                EXPECT_EQ(readFile(paths[0]), "first old");
                struct stat st {};
                ::stat(QFile::encodeName(paths[0]).constData(), &st);
                EXPECT_EQ(st.st_mode & 0777, 0640u);
            }
        }
    }
}

// Where a file cannot be put back after a failed last step, it keeps the new bytes, and its copy,
// the only one of the file as it was, is kept beside it under a name of its own (".before-change",
// or "-2" after it where that is taken). The putting back stops there: every file replaced before
// it keeps the change too (none is tried), with its copy kept the same way, so that the files hold
// the change cut short between two of its renames. Each is told, last first.
TEST(SafeFile, AFileThatCannotBePutBackKeepsItsOldBytesUnderANameOfItsOwn)
{
    QTemporaryDir dir;
    const QString paths[2] = {dir.filePath("vendtype.ind"), dir.filePath("deviceindex.ind")};
    ASSERT_TRUE(writeFile(paths[0], "first old"));
    ASSERT_TRUE(writeFile(paths[1], "second old"));
    ASSERT_TRUE(writeFile(paths[1] + ".before-change", "kept before"));
    plat::WriteFailure failure;
    bool written = true;
    {
        // The second rename over each file is its putting back.
        const RenameFaults faults({{paths[0], 2, RenameFault::Kind::Error, EIO}, {paths[1], 2, RenameFault::Kind::Error, EIO}});
        written = plat::WriteFilesTogether({{paths[0], "first new"}, {paths[1], "second new"}}, &failure,
                                           [&](QString* path, QString* error) {
                                               *path = dir.filePath("gone.eds");
                                               *error = QStringLiteral("Permission denied");
                                               return false;
                                           });
        EXPECT_EQ(faults.met(), 1) << "a file was put back after one could not be";
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(failure.lastStep);
    ASSERT_EQ(failure.notPutBack.size(), 2u);
    EXPECT_EQ(failure.notPutBack[0].path, paths[1]);
    EXPECT_TRUE(failure.notPutBack[0].tried);
    EXPECT_EQ(failure.notPutBack[0].error, "put back: Input/output error");
    EXPECT_EQ(failure.notPutBack[0].keptAs, paths[1] + ".before-change-2");
    EXPECT_EQ(failure.notPutBack[1].path, paths[0]);
    EXPECT_FALSE(failure.notPutBack[1].tried);
    EXPECT_EQ(failure.notPutBack[1].error, "");
    EXPECT_EQ(failure.notPutBack[1].keptAs, paths[0] + ".before-change");
    EXPECT_EQ(entries(dir.path()), (QStringList{"deviceindex.ind", "deviceindex.ind.before-change",
                                                "deviceindex.ind.before-change-2", "vendtype.ind",
                                                "vendtype.ind.before-change"}));
    EXPECT_EQ(readFile(paths[0]), "first new");
    EXPECT_EQ(readFile(paths[1]), "second new");
    EXPECT_EQ(readFile(paths[0] + ".before-change"), "first old");
    EXPECT_EQ(readFile(paths[1] + ".before-change-2"), "second old");
    EXPECT_EQ(readFile(paths[1] + ".before-change"), "kept before");
}

// The copy of a file that cannot be put back gets a name of its own whatever the file system does:
// a rename that may replace nothing failing for any reason gives way to a second link, and that to
// the bytes written anew; where every "-<n>" name is taken, a name with hex digits is taken. Where
// no way can write it, that is said, no file is named and none is left behind: nothing names it.
struct KeptCopyCase {
    const char* name;
    std::vector<RenameFault> faults;  // besides the failed putting back; targets as names in the folder
    bool namesTaken;                  // every "<name>.before-change[-<n>]" stands already
    const char* keptAs;               // empty: not kept; "*": a name with 16 hex digits
    const char* keptError;
};

void PrintTo(const KeptCopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptCopy : public ::testing::TestWithParam<KeptCopyCase> {};

TEST_P(KeptCopy, GetsANameOfItsOwnOrIsSaidLost)
{
    const KeptCopyCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("vendtype.ind");
    ASSERT_TRUE(writeFile(path, "old"));
    if (c.namesTaken) {
        for (int n = 1; n <= 100; ++n) {
            ASSERT_TRUE(writeFile(path + ".before-change" + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)), "taken"));
        }
    }
    const QStringList before = entries(dir.path());
    std::vector<RenameFault> faults{{path, 2, RenameFault::Kind::Error, EIO}};
    for (RenameFault f : c.faults) {
        if (!f.target.isEmpty())
            f.target = dir.filePath(f.target);
        faults.push_back(f);
    }
    plat::WriteFailure failure;
    {
        const RenameFaults armed(faults);
        EXPECT_FALSE(plat::WriteFilesTogether({{path, "new"}}, &failure, [](QString* failed, QString* error) {
            *failed = QStringLiteral("gone.eds");
            *error = QStringLiteral("Permission denied");
            return false;
        }));
    }
    ASSERT_EQ(failure.notPutBack.size(), 1u);
    const plat::NotPutBack& kept = failure.notPutBack[0];
    EXPECT_EQ(kept.error, "put back: Input/output error");
    EXPECT_EQ(kept.keptError, c.keptError);
    EXPECT_EQ(readFile(path), "new");
    QStringList after = entries(dir.path());
    if (*c.keptAs == '\0') {
        EXPECT_TRUE(kept.keptAs.isEmpty()) << kept.keptAs.toStdString();
        EXPECT_EQ(after, before);
        return;
    }
    if (*c.keptAs == '*') {
        EXPECT_TRUE(QFileInfo(kept.keptAs).fileName().contains(QRegularExpression("^vendtype\\.ind\\.before-change-[0-9a-f]{16}$")))
            << kept.keptAs.toStdString();
    } else {
        EXPECT_EQ(kept.keptAs, dir.filePath(c.keptAs));
    }
    EXPECT_EQ(readFile(kept.keptAs), "old");
    after.removeOne(QFileInfo(kept.keptAs).fileName());
    EXPECT_EQ(after, before) << "no other file is left";
}

INSTANTIATE_TEST_SUITE_P(
    SafeFile, KeptCopy,
    ::testing::Values(
        KeptCopyCase{"ARenameThatFailsGivesWayToALink", {{QString(), 1, RenameFault::Kind::NoReplaceFails, EIO}},
                     false, "vendtype.ind.before-change", ""},
        KeptCopyCase{"AndALinkThatFailsToTheBytesWrittenAnew",
                     {{QString(), 1, RenameFault::Kind::NoReplaceFails, EIO}, {QString(), 1, RenameFault::Kind::NoHardLinks}},
                     false, "vendtype.ind.before-change", ""},
        KeptCopyCase{"EveryNumberedNameTaken", {}, true, "*", ""},
        KeptCopyCase{"NoWayCanWriteIt",
                     {{QString(), 1, RenameFault::Kind::NoReplaceFails, EIO},
                      {QString(), 1, RenameFault::Kind::NoHardLinks},
                      {"vendtype.ind.before-change", 1, RenameFault::Kind::NewFilesFail, ENOSPC}},
                     false, "", "keep: No space left on device"}),
    [](const auto& info) { return info.param.name; });

// A file's name is removed, never what a link names; a name not there is removed already; a
// folder is refused, with why.
TEST(SafeFile, RemoveFileForced)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept");
    ASSERT_TRUE(writeFile(kept, "kept"));
    ASSERT_TRUE(QFile::link(kept, dir.filePath("link.eds")));
    QString error;
    EXPECT_TRUE(plat::RemoveFileForced(dir.filePath("link.eds"), &error));
    EXPECT_EQ(readFile(kept), "kept");
    EXPECT_TRUE(plat::RemoveFileForced(dir.filePath("never-there.eds"), &error));
    // A link to nowhere is a name of the folder all the same.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("dangling.eds")));
    EXPECT_TRUE(plat::RemoveFileForced(dir.filePath("dangling.eds"), &error));
    EXPECT_FALSE(QFileInfo(dir.filePath("dangling.eds")).isSymLink());
    ASSERT_TRUE(QDir().mkdir(dir.filePath("folder.eds")));
    EXPECT_FALSE(plat::RemoveFileForced(dir.filePath("folder.eds"), &error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_TRUE(plat::RemoveFileForced(kept, &error));
    EXPECT_EQ(entries(dir.path()), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    SafeFile, WriteTogether,
    ::testing::Values(
        TogetherCase{"BothWritten", true, "first old", "first new", "second new", 0, -1, -1, ""},
        TogetherCase{"AFirstFileNotThereIsMade", false, "", "first new", "second new", 0, -1, -1, ""},
        TogetherCase{"TheFirstCannotBeWritten", true, "first old", QByteArray(5000, 'f'), "second new", 4096, -1, 0,
                     "write: "},
        // The first new file is written whole; the second is not, and the first stays as it was.
        TogetherCase{"TheSecondCannotBeWritten", true, "first old", "first new", QByteArray(5000, 's'), 4096, -1, 1,
                     "write: "},
        // Both new files fit, the copy of the first as it was does not: nothing is renamed.
        TogetherCase{"TheFirstCannotBeKept", true, QByteArray(5000, 'o'), "first new", "second new", 4096, -1, 0,
                     "write: "},
        // What stands where the first belongs cannot be kept as it was, so nothing is replaced.
        TogetherCase{"AFolderWhereTheFirstBelongs", true, "", "first new", "second new", 0, 0, 0, "keep: "},
        // The first is renamed over its file, the second cannot be: the first is put back.
        TogetherCase{"TheSecondCannotBeReplaced", true, "first old", "first new", "second new", 0, 1, 1, "replace: "},
        TogetherCase{"AFirstFileNotThereIsRemovedAgain", false, "", "first new", "second new", 0, 1, 1, "replace: "}),
    [](const auto& info) { return info.param.name; });

}  // namespace
