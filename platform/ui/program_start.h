// What both programs do alike at their start.
#pragma once

#include <QString>
#include <QStringList>

namespace plat {

// The start both programs share: the settings profile named and checked once for the run
// (SetProfileNames); a profile that cannot be read said in one box, the program's text row
// profileProblemText with %1 the file and %2 why; and SIGPIPE ignored, so that a gateway that
// closes its connection cannot end the program. Returns the file the command line names to open:
// its first argument that is not an option; empty when there is none.
QString StartProgram(const QString& organisation, const QString& application, int profileProblemText,
                     const QStringList& arguments);

}  // namespace plat
