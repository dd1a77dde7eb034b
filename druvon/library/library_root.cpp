#include "library_root.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool WritableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

}  // namespace

QString DefaultLibraryRoot(const QString& installFolder)
{
    const QDir install(installFolder);
    if (WritableFolder(install.filePath(QStringLiteral("System/Index"))) &&
        WritableFolder(install.filePath(QStringLiteral("System/EDS"))))
        return install.absolutePath();
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Druvon");
    QDir().mkpath(user + QStringLiteral("/System/Index"));
    QDir().mkpath(user + QStringLiteral("/System/EDS"));
    return user;
}
