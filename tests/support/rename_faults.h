// Faults of the file system at the moment a program renames a file over another: a folder that
// turns up in the target's place, or an error of the disk; and files that cannot be made. For tests
// of what a change does when its files cannot be replaced or put back, where a fault made before
// the change would be taken for another program's change of the files. Only this process's renames
// (and links, and files made) meet them, and only while a RenameFaults lives.
#pragma once

#include <QString>

#include <cerrno>
#include <vector>

struct RenameFault {
    enum class Kind {
        FolderInPlace,  // the target is replaced by an empty folder just before the rename
        Error,          // the rename fails with the error, and nothing changes
        Kill,           // the process is killed just before the rename, as by a user or a power cut
        // Of the file system as a whole, while the faults live (target and nth do not count): it
        // refuses every rename that may replace nothing (RENAME_NOREPLACE: EINVAL), as a network
        // file system may; it has no hard links either (EPERM).
        NoReplaceRefused,
        NoHardLinks,
        // Every rename that may replace nothing fails with the error, as on a disk in trouble.
        NoReplaceFails,
        // Every new file whose path begins with the target fails to be made, with the error (nth
        // does not count), as on a full disk.
        NewFilesFail,
    };
    QString target;     // the path renamed over, as the program names it; empty: any path
    int nth = 1;        // which rename over that target meets the fault, counted from 1
    Kind kind = Kind::FolderInPlace;
    int error = EIO;
};

class RenameFaults {
public:
    explicit RenameFaults(std::vector<RenameFault> faults);
    ~RenameFaults();
    RenameFaults(const RenameFaults&) = delete;
    RenameFaults& operator=(const RenameFaults&) = delete;
    // How many renames met a fault.
    int met() const;
};
