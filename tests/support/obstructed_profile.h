// A program's start and exit with something else in its profile's place, for the Qt Test of each
// program: a table of what can stand there, and the check of one row.
#pragma once

#include "support/files.h"
#include "support/obstructed_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <functional>

// What one run of the program did: whether it started, the size of its recent-file list at the
// exit, and the messages it showed.
struct ProgramRun {
    bool started = false;
    int recentFiles = 0;
    QStringList messages;
};

// A run of the program: start, then afterStart, then one file added to the recent-file list, then
// exit.
using ProgramRunner = std::function<ProgramRun(const std::function<void()>& afterStart)>;

// The table's rows: what stands in the profile's place, and what the message says of it, whole.
inline void AddObstructedProfileRows()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << int(Obstruction::NamedPipe) << QStringLiteral("This is a named pipe, not a file");
    QTest::newRow("folder") << int(Obstruction::Folder) << QStringLiteral("This is a folder, not a file");
    QTest::newRow("mode 000") << int(Obstruction::NoPermission) << QStringLiteral("Permission denied");
    QTest::newRow("a gigabyte") << int(Obstruction::TooLarge)
                                << QStringLiteral("This file is longer than such a file can be: 1048576 bytes at most");
}

// What a program's start says of a profile that cannot be read, and why: the reason in one pair
// of brackets, one full stop, and what the user does about it.
inline QString ProfileProblemSaid(const QString& profile, const QString& reason)
{
    return "The settings file " + profile + " cannot be read (" + reason +
           "). The default settings are used, and the file is left as it is: nothing is saved in it until it can "
           "be read at a later start. Replace it with a settings file that can be read, or remove it, and the "
           "settings are kept again from the next start on.";
}

// The rows of a profile that cannot be read at the start and is mended while the program runs.
inline void AddProfileMendedWhileRunningRows()
{
    QTest::addColumn<int>("how");
    QTest::newRow("named pipe") << int(Obstruction::NamedPipe);
    QTest::newRow("folder") << int(Obstruction::Folder);
    QTest::newRow("mode 000") << int(Obstruction::NoPermission);
    QTest::newRow("link to nowhere") << int(Obstruction::DanglingLink);
    QTest::newRow("link to a named pipe") << int(Obstruction::LinkToPipe);
    QTest::newRow("a gigabyte") << int(Obstruction::TooLarge);
}

// The row's obstruction in the profile's place: the run (start, one file added to the recent-file
// list, exit) does not wait for it, says so in one message that names the file, reads no list and
// leaves the file as it is. Mended, with a list of one file, the profile is read without a message
// and the list is saved at the exit. home: the folder of the run's own files.
inline void CheckObstructedProfile(const QString& profile, const QString& home, const ProgramRunner& run)
{
    QFETCH(int, how);
    QFETCH(QString, reason);
    const Obstruction obstruction = Obstruction(how);
    QVERIFY(QDir().mkpath(QFileInfo(profile).absolutePath()));
    const QByteArray list = "[Recent%20File%20List]\nFile1=/tmp/kept\n";
    QVERIFY(Obstruct(obstruction, profile, list));
    const std::string before = WhatStands(profile);
    ProgramRun obstructed;
    const ReaderRun reader = RunReader(obstruction, profile, home, [&] {
        obstructed = run([] {});
        return std::string();
    });
    QVERIFY2(reader.inTime, ObstructionName(obstruction));
    QCOMPARE(WhatStands(profile), before);
    QVERIFY(obstructed.started);
    QCOMPARE(obstructed.recentFiles, 1);  // only the file added in this run
    QCOMPARE(obstructed.messages.size(), 1);
    QCOMPARE(obstructed.messages.first(), ProfileProblemSaid(profile, reason));

    RemoveObstruction(profile);
    QVERIFY(writeFile(profile, list));
    const ProgramRun mended = run([] {});
    QVERIFY(mended.started);
    QCOMPARE(mended.messages, QStringList());
    QCOMPARE(mended.recentFiles, 2);
    QVERIFY2(readFile(profile).contains("File2=/tmp/kept"), readFile(profile).constData());
    QVERIFY(QFile::remove(profile));
}

// The row's obstruction in the profile's place at the start, mended while the program runs (the
// user read the start's message and put a readable profile with a recent-file list there): the
// start says it once, and nothing of the run (the file added to the recent-file list, the exit)
// changes the mended file, whose list the run never read; the next start reads it.
inline void CheckProfileMendedWhileRunning(const QString& profile, const QString& home, const ProgramRunner& run)
{
    QFETCH(int, how);
    const Obstruction obstruction = Obstruction(how);
    QVERIFY(QDir().mkpath(QFileInfo(profile).absolutePath()));
    const QByteArray list = "[Recent%20File%20List]\nFile1=/tmp/kept\n";
    QVERIFY(Obstruct(obstruction, profile, list));
    ProgramRun running;
    bool mended = false;
    std::string mendedStands;
    const ReaderRun reader = RunReader(obstruction, profile, home, [&] {
        running = run([&] {
            mended = Mend(obstruction, profile, list);
            mendedStands = WhatStands(profile) + " / " + WhatStands(ObstructionTarget(profile));
        });
        return std::string();
    });
    QVERIFY2(reader.inTime, ObstructionName(obstruction));
    QVERIFY(mended);
    QVERIFY(running.started);
    QCOMPARE(running.messages.size(), 1);
    QCOMPARE(readFile(profile), list);
    QCOMPARE(WhatStands(profile) + " / " + WhatStands(ObstructionTarget(profile)), mendedStands);

    const ProgramRun next = run([] {});
    QCOMPARE(next.messages, QStringList());
    QCOMPARE(next.recentFiles, 2);
    RemoveObstruction(profile);
}
