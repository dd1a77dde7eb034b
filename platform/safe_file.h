// Reading and writing the programs' files. A write never costs the old file when it fails: the
// bytes go to a temporary file in the same folder, which is flushed to disk and renamed over the
// old file only when every byte was written. Every write return is checked (a buffered writer
// can report success for a file that a full disk cut short).
#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

// A symbolic link is followed: the file it names is replaced, the link stays. A file that exists
// must be a regular file that may be written (not read-only); otherwise nothing is written.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

// For writers that create their file by name (a library that writes a workbook, say): hands out a
// temporary name in the target's folder; commit() checks the file, flushes it and renames it over
// the target; without a commit the temporary file is removed.
class TempFileForTarget {
public:
    explicit TempFileForTarget(const QString& target);
    ~TempFileForTarget();
    TempFileForTarget(const TempFileForTarget&) = delete;
    TempFileForTarget& operator=(const TempFileForTarget&) = delete;

    const QString& tempPath() const { return m_temp; }
    bool commit(QString* error);

private:
    QString m_target;
    QString m_temp;
    bool m_done = false;
};

// Reads a whole file; anything but a regular file (a folder, a named pipe, a device) is refused
// with the reason, and nothing waits for a writer.
bool ReadRegularFile(const QString& path, QByteArray* bytes, QString* error);

}  // namespace plat
