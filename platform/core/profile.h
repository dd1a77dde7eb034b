// The programs' settings profile: the framework's registry profile stands here as QSettings under
// the organisation and application names the programs use, with a recent-file list.
#pragma once

#include <QSettings>
#include <QStringList>

#include <memory>

namespace plat {

// Why the settings of an organisation and application cannot be read: a text that names the
// first file of theirs (each file that QSettings reads for them, the user's and the system's)
// which stands there but is not a regular file that can be read (a named pipe, a folder, a file
// without permission), with the reason; empty when each can be read or is not there at all. It
// asks without waiting: a named pipe in a file's place cannot hold the caller, as it holds
// QSettings, which waits for a writer.
QString SettingsFilesProblem(const QString& organisation, const QString& application);

// Sets the organisation (registry key) and the application name of the profile.
void SetProfileNames(const QString& organisation, const QString& application);
// Why the profile cannot be used, for the program to say at its start; empty when it can.
QString ProfileProblem();
// The profile, or nullptr when it cannot be used (ProfileProblem): the program then runs with the
// defaults and writes nothing over what stands in the file's place.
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
