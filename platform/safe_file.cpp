/*
 * Replaces a file by writing a hidden temporary file beside it, flushing it with fsync and
 * renaming it over the target, so a reader sees either the old contents or the complete new ones.
 * WriteFileAtomically does every step itself. TempFileForTarget hands the temporary name to
 * another writer; its commit runs the same mode, flush and rename steps, and its destructor
 * removes the temporary file unless a commit succeeded.
 */
#include "safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

QString errnoText(const char* what, int err)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(err)));
}

QString tempNameFor(const QString& target)
{
    // The generator is seeded once from std::random_device. The name is ".<target name>.<16 hex
    // digits>.tmp" in the target's folder, which keeps the rename within one file system.
    static std::mt19937_64 rng{std::random_device{}()};
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName()
        + QStringLiteral(".%1.tmp").arg(quint64(rng()), 16, 16, QLatin1Char('0'));
}

// Gives the new file the old one's permissions, so that saving does not change who may read it.
void keepMode(int fd, const QString& target)
{
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}

bool syncAndRename(const QString& temp, const QString& target, QString* error)
{
    const QByteArray t = QFile::encodeName(temp);
    // The file was written through some other handle, so a descriptor is opened here only to fsync
    // it.
    const int fd = ::open(t.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText("reopen", errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncErr = errno;
    ::close(fd);
    if (!synced) {
        *error = errnoText("flush to disk", syncErr);
        return false;
    }
    if (::rename(t.constData(), QFile::encodeName(target).constData()) != 0) {
        *error = errnoText("replace", errno);
        return false;
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString temp = tempNameFor(path);
    const QByteArray t = QFile::encodeName(temp);
    // O_EXCL makes the open fail rather than reuse a file that already has that name.
    const int fd = ::open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errnoText("create", errno);
        return false;
    }
    keepMode(fd, path);
    qsizetype done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes would repeat forever, so it is reported as a full disk.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // close can report a deferred write error, so its result counts as well.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(t.constData());
        *error = errnoText("write", err);
        return false;
    }
    if (::rename(t.constData(), QFile::encodeName(path).constData()) != 0) {
        err = errno;
        ::unlink(t.constData());
        *error = errnoText("replace", err);
        return false;
    }
    return true;
}

TempFileForTarget::TempFileForTarget(const QString& target) : m_target(target), m_temp(tempNameFor(target)) {}

TempFileForTarget::~TempFileForTarget()
{
    if (!m_done)
        ::unlink(QFile::encodeName(m_temp).constData());
}

bool TempFileForTarget::commit(QString* error)
{
    struct stat st {};
    // stat fails when the writer never created the temporary file; the commit stops there with
    // nothing renamed.
    if (::stat(QFile::encodeName(m_temp).constData(), &st) != 0) {
        *error = errnoText("write", errno);
        return false;
    }
    {
        const int fd = ::open(QFile::encodeName(m_temp).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            keepMode(fd, m_target);
            ::close(fd);
        }
    }
    if (!syncAndRename(m_temp, m_target, error))
        return false;
    m_done = true;
    return true;
}

}  // namespace plat
