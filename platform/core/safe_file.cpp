#include "safe_file.h"

#include "large_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// 16 hex digits that no other name of the moment has.
QString RandomHex()
{
    static std::mt19937_64 rng{std::random_device{}()};
    return QStringLiteral("%1").arg(quint64(rng()), 16, 16, QLatin1Char('0'));
}

// Gives the new file the old one's permissions, so that saving does not change who may read it.
void keepMode(int fd, const QString& target)
{
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}

// The file that a save replaces: a symbolic link is followed to the file it names (also when that
// file does not exist yet), so that the link stays and its file gets the new bytes.
QString resolveLinks(const QString& path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(p);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        QByteArray to(4096, '\0');
        const ssize_t n = ::readlink(name.constData(), to.data(), size_t(to.size()));
        if (n <= 0 || n >= to.size())
            return p;
        to.truncate(n);
        const QString next = QFile::decodeName(to);
        p = QFileInfo(next).isAbsolute() ? QDir::cleanPath(next)
                                         : QDir::cleanPath(QFileInfo(p).absolutePath() + u'/' + next);
    }
    return p;  // a loop of links: the rename reports it
}

// A file that exists is replaced only where writing into it would be allowed: a regular file
// that is not read-only (for the super-user too, who may write anywhere: a file without any write
// permission was made read-only on purpose).
bool replaceable(const QString& target, QString* error)
{
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return true;  // a new file
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("replace: not a regular file");
        return false;
    }
    if (::access(name.constData(), W_OK) != 0 || (st.st_mode & 0222) == 0) {
        *error = SystemErrorText("write", EACCES);
        return false;
    }
    return true;
}

bool syncAndRename(const QString& temp, const QString& target, QString* error)
{
    const QByteArray t = QFile::encodeName(temp);
    const int fd = ::open(t.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemErrorText("reopen", errno);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncErr = errno;
    ::close(fd);
    if (!synced) {
        *error = SystemErrorText("flush to disk", syncErr);
        return false;
    }
    if (::rename(t.constData(), QFile::encodeName(target).constData()) != 0) {
        *error = SystemErrorText("replace", errno);
        return false;
    }
    return true;
}

// Writes the bytes whole into the open file, flushes it to disk and closes it: 0, or why not.
int writeWholeAndClose(int fd, const QByteArray& bytes)
{
    int err = 0;
    for (qsizetype done = 0; done < bytes.size() && err == 0;) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            err = n < 0 ? errno : ENOSPC;
        else
            done += n;
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

// Writes the bytes whole into a new temporary file beside the target, flushed to disk, with the
// target's permissions; false (nothing left behind) with the reason.
bool writeTemp(const QString& target, const QByteArray& bytes, QString* temp, QString* error)
{
    *temp = TemporaryNameFor(target);
    const QByteArray t = QFile::encodeName(*temp);
    const int fd = ::open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = SystemErrorText("create", errno);
        return false;
    }
    keepMode(fd, target);
    const int err = writeWholeAndClose(fd, bytes);
    if (err != 0) {
        ::unlink(t.constData());
        *error = SystemErrorText("write", err);
        return false;
    }
    return true;
}

// Puts the file at `from` under the name `to`, never over a file that stands there: 0, EEXIST where
// the name is taken, or why the last way failed. Where the file system refuses a rename that
// replaces nothing (a network file system may), or the rename fails for any other reason, a second
// link and the removal of the first do the same; where that fails too (no links), the bytes are
// written anew under the name.
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(QFile::decodeName(from), &bytes, &why))
        return EIO;
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::stat(from.constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    const int err = writeWholeAndClose(fd, bytes);
    if (err != 0) {
        ::unlink(to.constData());
        return err;
    }
    ::unlink(from.constData());
    return 0;
}

// Gives the copy of a file as it was, which a change could not put back, a name of its own beside
// the file: "<name>.before-change", or with "-2", "-3", ... after it, and where all of those are
// taken, with 16 hex digits after it. Returns where it is; empty, with why, where no name could be
// given.
QString keepUnderOwnName(const QByteArray& copy, const QString& target, QString* error)
{
    const QString stem = target + QStringLiteral(".before-change");
    int err = EEXIST;
    for (int n = 1; n <= 100 && err == EEXIST; ++n) {
        const QString kept = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        err = moveWithoutReplacing(copy, QFile::encodeName(kept));
        if (err == 0)
            return kept;
    }
    for (int n = 0; n < 16 && err == EEXIST; ++n) {
        const QString kept = stem + u'-' + RandomHex();
        err = moveWithoutReplacing(copy, QFile::encodeName(kept));
        if (err == 0)
            return kept;
    }
    *error = SystemErrorText("keep", err);
    return {};
}

}  // namespace

QString SystemErrorText(const char* what, int err)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(err)));
}

QString TemporaryNameFor(const QString& target)
{
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + u'.' + RandomHex() + QStringLiteral(".tmp");
}

bool WriteFileAtomically(const QString& givenPath, const QByteArray& bytes, QString* error, SaveTarget kind,
                         const RenameCheck& check)
{
    const QString path = kind == SaveTarget::UsersFile ? resolveLinks(givenPath) : givenPath;
    if (kind == SaveTarget::UsersFile && !replaceable(path, error))
        return false;
    QString temp;
    if (!writeTemp(path, bytes, &temp, error))
        return false;
    const QByteArray t = QFile::encodeName(temp);
    if (QString checked; check && !check(&checked, error)) {
        ::unlink(t.constData());
        *error = checked + QStringLiteral(": ") + *error;
        return false;
    }
    if (::rename(t.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(t.constData());
        *error = SystemErrorText("replace", err);
        return false;
    }
    return true;
}

bool WriteFilesTogether(const std::vector<FileWrite>& files, WriteFailure* failure, const LastStep& lastStep,
                        const RenameCheck& check)
{
    struct Step {
        QByteArray target;
        QByteArray temp;          // the new file, until it is renamed over the target
        QByteArray copy;          // the target as it was, where a later failure would need it
        bool targetWas = false;   // whether anything stood at the target
    };
    std::vector<Step> steps(files.size());
    const auto removeTemps = [&] {
        for (const Step& s : steps) {
            if (!s.temp.isEmpty())
                ::unlink(s.temp.constData());
            if (!s.copy.isEmpty())
                ::unlink(s.copy.constData());
        }
    };
    const auto fail = [&](const QString& path, const QString& error) {
        failure->path = path;
        failure->error = error;
        removeTemps();
        return false;
    };
    // Puts back the targets replaced so far, last first, and stops at the first that cannot be put
    // back: the targets before it keep the change too, so that the files on disk are always those
    // of the change cut short between two of its renames, which the order of the files makes whole.
    // The copy of each target that keeps the change is the only one of the file as it was.
    const auto putBack = [&](size_t replaced) {
        bool stopped = false;
        for (size_t j = replaced; j-- > 0;) {
            Step& done = steps[j];
            if (!stopped) {
                const bool back = done.targetWas ? ::rename(done.copy.constData(), done.target.constData()) == 0
                                                 : ::unlink(done.target.constData()) == 0 || errno == ENOENT;
                if (back) {
                    done.copy.clear();
                    continue;
                }
                stopped = true;
            }
            NotPutBack kept{files[j].path, failure->notPutBack.empty() ? SystemErrorText("put back", errno) : QString(), {},
                            {}, failure->notPutBack.empty()};
            if (done.targetWas)
                kept.keptAs = keepUnderOwnName(done.copy, files[j].path, &kept.keptError);
            failure->notPutBack.push_back(kept);
            // A copy that could not be kept goes with the other temporary files: nothing names it.
            if (!kept.keptAs.isEmpty())
                done.copy.clear();
        }
        removeTemps();
        return false;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        Step& s = steps[i];
        s.target = QFile::encodeName(files[i].path);
        QString temp, error;
        if (!writeTemp(files[i].path, files[i].bytes, &temp, &error))
            return fail(files[i].path, error);
        s.temp = QFile::encodeName(temp);
    }
    // The last target needs no copy where nothing after it can fail.
    const size_t copies = lastStep || files.empty() ? files.size() : files.size() - 1;
    for (size_t i = 0; i < copies; ++i) {
        Step& s = steps[i];
        struct stat st {};
        s.targetWas = ::lstat(s.target.constData(), &st) == 0;
        if (!s.targetWas) {
            if (errno != ENOENT)
                return fail(files[i].path, SystemErrorText("keep", errno));
            continue;
        }
        QByteArray was;
        QString copy, error;
        if (!ReadRegularFile(files[i].path, &was, &error))
            return fail(files[i].path, QStringLiteral("keep: ") + error);
        if (!writeTemp(files[i].path, was, &copy, &error))
            return fail(files[i].path, error);
        s.copy = QFile::encodeName(copy);
    }
    const auto checkFails = [&] {
        if (!check || check(&failure->path, &failure->error))
            return false;
        failure->check = true;
        return true;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        Step& s = steps[i];
        if (checkFails())
            return putBack(i);
        if (::rename(s.temp.constData(), s.target.constData()) == 0) {
            s.temp.clear();
            continue;
        }
        failure->path = files[i].path;
        failure->error = SystemErrorText("replace", errno);
        return putBack(i);
    }
    if (lastStep && checkFails())
        return putBack(files.size());
    if (lastStep && !lastStep(&failure->path, &failure->error)) {
        failure->lastStep = true;
        return putBack(files.size());
    }
    removeTemps();
    return true;
}

bool RemoveFileForced(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    int err = 0;
    if (::lstat(name.constData(), &st) != 0)
        err = errno == ENOENT ? 0 : errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (::unlink(name.constData()) != 0 && errno != ENOENT)
        err = errno;
    if (err != 0 && error)
        *error = QString::fromLocal8Bit(std::strerror(err));
    return err == 0;
}

void LetWritesPastTheSizeLimitFail()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

TempFileForTarget::TempFileForTarget(const QString& target, SaveTarget kind)
    : m_kind(kind), m_target(kind == SaveTarget::UsersFile ? resolveLinks(target) : target),
      m_temp(TemporaryNameFor(m_target))
{
}

TempFileForTarget::~TempFileForTarget()
{
    if (!m_done)
        ::unlink(QFile::encodeName(m_temp).constData());
}

bool TempFileForTarget::commit(QString* error)
{
    if (m_kind == SaveTarget::UsersFile && !replaceable(m_target, error))
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(m_temp).constData(), &st) != 0) {
        *error = SystemErrorText("write", errno);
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

bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* error)
{
    bool tooLarge = false;
    return ReadRegularFile(path, -1, bytes, error, &tooLarge);
}

bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error, bool* tooLarge)
{
    *tooLarge = false;
    // Opened without waiting, so that a named pipe without a writer cannot hold the program;
    // what it is, is then asked of the open file itself.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        *error = S_ISDIR(st.st_mode)    ? QStringLiteral("This is a folder, not a file")
            : S_ISFIFO(st.st_mode)      ? QStringLiteral("This is a named pipe, not a file")
            : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("This is a device, not a file")
            : st.st_mode != 0           ? QStringLiteral("This is not a regular file")
                                        : QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    // A file longer than it can be is refused unread, also one that grows while it is read.
    const auto refuseSize = [&] {
        ::close(fd);
        *tooLarge = true;
        *error = QStringLiteral("This file is longer than such a file can be: %1 bytes at most").arg(maxBytes);
        return false;
    };
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return refuseSize();
    // Read straight into the buffer, as long as the file said it was and a byte more, so that the
    // read that finds the end needs no larger buffer (growing it would copy the whole file), and on
    // in steps while the file grows.
    QByteArray out(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    // A library's index file may be megabytes long: each first touch of a page would cost a fault.
    PopulateAtOnce(out.data(), size_t(out.size()));
    qsizetype got = 0;
    for (;;) {
        if (got == out.size())
            out.resize(got + 65536);
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += qsizetype(n);
        if (maxBytes >= 0 && got > maxBytes)
            return refuseSize();
    }
    ::close(fd);
    out.resize(got);
    *bytes = std::move(out);
    return true;
}

}  // namespace plat
