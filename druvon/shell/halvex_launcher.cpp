#include "halvex_launcher.h"

#include "platform/core/pause.h"

#include <QFileInfo>
#include <QProcess>

QString HalvexProgramPath(const QString& programDirectory)
{
    return programDirectory + QStringLiteral("Halvex");
}

HalvexRun RunHalvexAndWait(const QString& program, int stepMs)
{
    const QFileInfo file(program);
    if (!file.isAbsolute() || !file.isFile())
        return {HalvexRun::Missing, QString()};
    if (!file.isExecutable())
        return {HalvexRun::NotStarted, QStringLiteral("the file is not executable")};

    QProcess process;
    process.setProgram(file.absoluteFilePath());
    // Halvex talks to the user through its own windows; what it writes goes where Druvon's goes,
    // so that a full pipe can never stop it.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return {HalvexRun::NotStarted, process.errorString()};
    plat::PauseUntil([&process] { return process.state() == QProcess::NotRunning; }, stepMs);
    return {};
}
