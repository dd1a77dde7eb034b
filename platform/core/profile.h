// The programs' settings profile: the framework's registry profile stands here as QSettings under
// the organisation and application names the programs use, with a recent-file list.
#pragma once

#include <QSettings>
#include <QStringList>

#include <memory>

namespace plat {

// A settings file that cannot be read: the file and why, for the caller to put in its own text.
// Empty (no file) when every settings file can be read or is not there at all.
struct SettingsFileProblem {
    QString file;
    QString reason;
    bool isEmpty() const { return file.isEmpty(); }
};

// The most a settings file can be long and still be read. The programs' profiles hold a
// recent-file list of four paths and a few numbers, the link library's file a list of serial ports
// and two cipher blocks: a few kilobytes even with long paths. A file of a mebibyte is hundreds of
// times any of them, and QSettings reads and parses that much in milliseconds; anything longer is
// no settings file of ours, and reading it whole (a gigabyte costs seconds and gigabytes of memory
// at each read) would hold the start or the link library's caller for nothing.
inline constexpr qint64 kSettingsFileBound = qint64(1) << 20;

// Why the settings of an organisation and application cannot be read: the first file of theirs
// (each file that QSettings reads for them, the user's and the system's) which stands there but is
// not a regular file that can be read (a named pipe, a folder, a file without permission, a link
// to nowhere) or is longer than kSettingsFileBound, with the reason. It asks without waiting (a
// named pipe in a file's place cannot hold the caller, as it holds QSettings, which waits for a
// writer) and reads no more of a file than the bound.
SettingsFileProblem SettingsFilesProblem(const QString& organisation, const QString& application);

// Sets the organisation (registry key) and the application name of the profile, once at the
// program's start, and checks the profile's files then. A profile that cannot be read at that
// check is neither read nor written until the next start, even once it can be read: the
// recent-file list that was not loaded must not replace the one in the file.
void SetProfileNames(const QString& organisation, const QString& application);
// What the check of SetProfileNames found, for the program to say at its start.
const SettingsFileProblem& ProfileProblem();
// The profile, or nullptr when it cannot be used (ProfileProblem at the start, or a file that
// cannot be read now): the program then runs with the defaults and writes nothing over what
// stands in the file's place.
std::unique_ptr<QSettings> OpenProfile();

// The framework's recent-file list: section "Recent File List", values "File1".."FileN",
// most recent first.
class RecentFileList {
public:
    explicit RecentFileList(int size = 4) : m_size(size) {}
    void load();
    void save() const;
    void add(const QString& path);
    void remove(const QString& path);
    const QStringList& files() const { return m_files; }
    int size() const { return m_size; }

private:
    int m_size;
    QStringList m_files;
};

}  // namespace plat
