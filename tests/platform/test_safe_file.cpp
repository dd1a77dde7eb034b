// Writing files so that a failure leaves the old file whole.
#include "platform/safe_file.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
