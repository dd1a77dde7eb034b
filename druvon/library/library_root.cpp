#include "library_root.h"

#include "platform/core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Copies the regular files of one folder of the seed (not its subfolders) into another.
bool CopyFiles(const QString& from, const QString& to, QString* error)
{
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        QByteArray bytes;
        QString why;
        if (!plat::ReadRegularFile(file.absoluteFilePath(), &bytes, &why))
            continue;  // not a file to copy (a pipe, a device): the library does without it
        if (!plat::WriteFileAtomically(to + u'/' + file.fileName(), bytes, &why)) {
            *error = QStringLiteral("%1 cannot be copied: %2").arg(file.fileName(), why);
            return false;
        }
    }
    return true;
}

// Lays the new library out in a folder of its own beside its place and moves it there whole.
bool SeedSystemFolder(const QString& root, const QString& seed, QString* error)
{
    QTemporaryDir staging(root + QStringLiteral("/.System-seed-XXXXXX"));
    if (!staging.isValid()) {
        *error = staging.errorString();
        return false;
    }
    const QString index = staging.path() + QStringLiteral("/Index");
    const QString eds = staging.path() + QStringLiteral("/EDS");
    if (!QDir().mkpath(index) || !QDir().mkpath(eds)) {
        *error = QStringLiteral("its folders cannot be made");
        return false;
    }
    if (QFileInfo(seed).isDir() && (!CopyFiles(seed + QStringLiteral("/Index"), index, error) ||
                                    !CopyFiles(seed + QStringLiteral("/EDS"), eds, error)))
        return false;
    QFile::setPermissions(staging.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (std::rename(QFile::encodeName(staging.path()).constData(),
                    QFile::encodeName(root + QStringLiteral("/System")).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    staging.setAutoRemove(false);
    return true;
}

}  // namespace

QString DefaultLibraryRoot(const QString& programFolder, QString* problem)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Druvon");
    const QString system = root + QStringLiteral("/System");
    QString error;
    const QFileInfo existing(system);
    if (existing.exists() || existing.isSymLink()) {
        // Not the first start: the library is the user's, whatever the program folder holds.
        if (!QDir().mkpath(system + QStringLiteral("/Index")) || !QDir().mkpath(system + QStringLiteral("/EDS")))
            error = QStringLiteral("The device library's folders in %1 cannot be made.").arg(system);
    } else if (!QDir().mkpath(root)) {
        error = QStringLiteral("The device library's folder %1 cannot be made.").arg(root);
    } else {
        const QString seed = QDir(programFolder).filePath(QStringLiteral("System"));
        QString why;
        if (!SeedSystemFolder(root, seed, &why))
            error = QStringLiteral("The device library cannot be set up in %1 from %2 (%3). The library is empty; "
                                   "Druvon sets it up again at its next start.")
                        .arg(system, seed, why);
    }
    if (problem)
        *problem = error;
    return root;
}
