// Reading and writing the programs' files. A write never costs the old file when it fails: the
// bytes go to a temporary file in the same folder, which is flushed to disk and renamed over the
// old file only when every byte was written. Every write return is checked (a buffered writer
// can report success for a file that a full disk cut short).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace plat {

// "what: <the system's words for err>", as the messages of file steps quote a failure.
QString SystemErrorText(const char* what, int err);

// A hidden temporary name beside the target, of the form ".<name>.<16 hex digits>.tmp": the form a
// start removes where a program killed in a write left it.
QString TemporaryNameFor(const QString& target);

// Asked just before a write renames a new file into place: false, with the path it speaks of and
// why, stops the write (as a rename that failed does), for a writer that may no longer change the
// files (it lost the lock it held on them, say).
using RenameCheck = std::function<bool(QString* path, QString* error)>;

// What a write replaces.
enum class SaveTarget {
    // The path itself: whatever stands there (a symbolic link too) gives way to the new file. For
    // the files a program names itself, where a link planted there must not redirect the write.
    Path,
    // A file the user chose, as writing into it would treat it: a symbolic link is followed and
    // the file it names is replaced (the link stays); a file that exists must be a regular file
    // that may be written, not a read-only one; otherwise nothing is written.
    UsersFile,
};

// A check that fails leaves the old file as it was, and *error says the check's path and why.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         SaveTarget target = SaveTarget::Path, const RenameCheck& check = {});

// Several files that must change together (two index files that refer to each other, say): either
// every one is replaced or none is. Each new file is first written whole beside its target, and
// each target but the last is copied beside itself (a full disk fails here, before any target
// changes); then the new files are renamed over their targets in the order given. Where a rename
// fails, the targets replaced before it are put back from their copies, last first (a target that
// was not there is removed again), and every temporary file is removed. A change that also takes
// a file away gives that as the last step, run once every target is replaced (each target then
// keeps a copy); where it fails (with the file it names and why), every target is put back the
// same way. A check, where given, is asked before each rename and before the last step; where it
// fails, every target is put back the same way. The putting back stops at the first target that
// cannot be put back: it keeps the new file, and so does every target replaced before it (the files
// on disk are then those of the change cut short between two of its renames). The copy of each
// target that keeps the change, the only one of the file as it was, is kept under a name of its own
// beside it ("<name>.before-change", or "-2", "-3", ... after it where that is taken, and a name with
// 16 hex digits after it where all of those are), never over a file: by a rename that replaces
// nothing, else by a second link, else by writing its bytes anew, so that no clean-up of hidden
// temporary files takes it for one of them. Where none of that can be done, it is said
// (keptError), and no file is named.
struct FileWrite {
    QString path;
    QByteArray bytes;
};
struct NotPutBack {
    QString path;    // the target, which holds the new file
    QString error;   // why it could not be put back (empty where it was not tried)
    QString keptAs;  // where the file as it was is kept; empty for a target that was not there before
    QString keptError;  // why the file as it was could not be kept (keptAs is then empty)
    bool tried = true;  // false: not tried, as a target after it could not be put back
};
struct WriteFailure {
    QString path;        // the file that could not be written
    QString error;       // why, as WriteFileAtomically says it
    std::vector<NotPutBack> notPutBack;  // the targets that keep the change, last first
    bool lastStep = false;  // the last step failed, not a write
    bool check = false;     // the check failed (path and error are the check's)
};
using LastStep = std::function<bool(QString* path, QString* error)>;
[[nodiscard]] bool WriteFilesTogether(const std::vector<FileWrite>& files, WriteFailure* failure,
                                      const LastStep& lastStep = {}, const RenameCheck& check = {});

// Removes a file's name. Only the folder's write permission counts, so a file's read-only mark does
// not stand in the way, and its mode is left alone: changing it would reach through a symbolic link,
// or a second hard link, to another name's file. A symbolic link is removed itself, never what it
// names; a name that is not there is removed already. False, with why, for a folder or a name the
// folder's permissions keep.
bool RemoveFileForced(const QString& path, QString* error = nullptr);

// A write past the process's file-size limit (as a shell's "ulimit -f" sets it) raises SIGXFSZ,
// which ends the program before the write can fail. Each program ignores it at its start, so that
// such a write fails ("File too large") and is taken back and said as on a full disk.
void LetWritesPastTheSizeLimitFail();

// For writers that create their file by name (a library that writes a workbook, say): hands out a
// temporary name in the target's folder; commit() checks the file, flushes it and renames it over
// the target; without a commit the temporary file is removed.
class TempFileForTarget {
public:
    explicit TempFileForTarget(const QString& target, SaveTarget kind = SaveTarget::Path);
    ~TempFileForTarget();
    TempFileForTarget(const TempFileForTarget&) = delete;
    TempFileForTarget& operator=(const TempFileForTarget&) = delete;

    const QString& tempPath() const { return m_temp; }
    bool commit(QString* error);

private:
    SaveTarget m_kind;
    QString m_target;
    QString m_temp;
    bool m_done = false;
};

// Reads a whole file; anything but a regular file (a folder, a named pipe, a device) is refused
// with the reason, and nothing waits for a writer. A reason is a phrase like the system's own
// ("Permission denied"): no full stop and no brackets, for the caller's text to put in its own.
bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* error);

// The same for a file that cannot be longer than maxBytes: a longer one is not read (*tooLarge
// set, and the reason given), also one that grows while it is read.
bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error, bool* tooLarge);

}  // namespace plat
