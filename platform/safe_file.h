// Writing a file so that a failure never costs the old one: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the old file only when every byte was
// written. Every write return is checked (a buffered writer can report success for a file that a
// full disk cut short).
#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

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

}  // namespace plat
