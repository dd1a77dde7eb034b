// Writing files so that a failure leaves the old file whole.
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SafeFile, ReplacesTheFileAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.chg");
    QString error;
    ASSERT_TRUE(plat::WriteFileAtomically(path, "old", &error)) << error.toStdString();
    ::chmod(QFile::encodeName(path).constData(), 0640);
    ASSERT_TRUE(plat::WriteFileAtomically(path, QByteArray(100000, 'n'), &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray(100000, 'n'));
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
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = plat::WriteFileAtomically(path, QByteArray(20000, 'x'), &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), QByteArray("old contents"));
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
        QFile f(temp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(QFile::exists(target));
    plat::TempFileForTarget t(target);
    {
        QFile f(t.tempPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("whole");
    }
    QString error;
    ASSERT_TRUE(t.commit(&error));
    EXPECT_EQ(readAll(target), QByteArray("whole"));
}

}  // namespace
