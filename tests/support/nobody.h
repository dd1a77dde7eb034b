// The ordinary user a test runs a piece as where the test itself runs as the super-user, who reads
// through any mode: nobody, and the handing of a test's folders to it first.
#pragma once

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;

// Gives the folder and all it holds to nobody (links themselves, not what they point to).
inline void HandToNobody(const QString& folder)
{
    ::chown(QFile::encodeName(folder).constData(), kNobody, kNobody);
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        ::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
}
