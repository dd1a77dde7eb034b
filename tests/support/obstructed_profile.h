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

// The table's rows: what stands in the profile's place, and what the message says of it.
inline void AddObstructedProfileRows()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << int(Obstruction::NamedPipe) << QStringLiteral("This is a named pipe");
    QTest::newRow("folder") << int(Obstruction::Folder) << QStringLiteral("This is a folder");
    QTest::newRow("mode 000") << int(Obstruction::NoPermission) << QStringLiteral("Permission denied");
}

// The row's obstruction in the profile's place: the run (start, one file added to the recent-file
// list, exit) does not wait for it, says so in one message that names the file, reads no list and
// leaves the file as it is. Mended, with a list of one file, the profile is read without a message
// and the list is saved at the exit. home: the folder of the run's own files.
inline void CheckObstructedProfile(const QString& profile, const QString& home, const std::function<ProgramRun()>& run)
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
        obstructed = run();
        return std::string();
    });
    QVERIFY2(reader.inTime, ObstructionName(obstruction));
    QCOMPARE(WhatStands(profile), before);
    QVERIFY(obstructed.started);
    QCOMPARE(obstructed.recentFiles, 1);  // only the file added in this run
    QCOMPARE(obstructed.messages.size(), 1);
    QVERIFY2(obstructed.messages.first().startsWith("The settings file " + profile + " cannot be read (" + reason),
             qPrintable(obstructed.messages.first()));

    const QByteArray name = QFile::encodeName(profile);
    obstruction == Obstruction::Folder ? ::rmdir(name.constData()) : ::unlink(name.constData());
    QVERIFY(writeFile(profile, list));
    const ProgramRun mended = run();
    QVERIFY(mended.started);
    QCOMPARE(mended.messages, QStringList());
    QCOMPARE(mended.recentFiles, 2);
    QVERIFY2(readFile(profile).contains("File2=/tmp/kept"), readFile(profile).constData());
    QVERIFY(QFile::remove(profile));
}
