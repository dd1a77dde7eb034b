#include "program_start.h"

#include "platform/core/profile.h"
#include "platform/core/texts.h"
#include "platform/ui/prompt.h"

#include <csignal>

namespace plat {

QString StartProgram(const QString& organisation, const QString& application, int profileProblemText,
                     const QStringList& arguments)
{
    SetProfileNames(organisation, application);
    // Said once: the program then runs with the defaults and writes nothing in the file until its
    // next start, even once the file can be read (OpenProfile).
    const SettingsFileProblem& problem = ProfileProblem();
    if (!problem.isEmpty())
        MessageBox(Text(profileProblemText).arg(problem.file, problem.reason), Buttons::Ok, Icon::Information);
    std::signal(SIGPIPE, SIG_IGN);
    for (const QString& a : arguments)
        if (!a.startsWith(u'-'))
            return a;
    return {};
}

}  // namespace plat
