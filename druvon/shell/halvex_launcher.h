// Starting Halvex, the gateway configuration program, from Druvon's Configure command. Halvex is
// installed beside Druvon's own executable and is started by that absolute path, never looked up
// in PATH or the current folder.
#pragma once

#include <QString>

// The Halvex executable in the program folder (which ends in '/').
QString HalvexProgramPath(const QString& programDirectory);

struct HalvexRun {
    enum Result { Ended, Missing, NotStarted } result = Ended;
    QString error;  // why it did not start
};

// Starts the program with no arguments, in the current folder and environment, and waits in steps
// of stepMs until it has ended. Meanwhile the windows keep painting and user input is thrown away.
HalvexRun RunHalvexAndWait(const QString& program, int stepMs = 100);
