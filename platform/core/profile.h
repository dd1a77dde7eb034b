// The programs' settings profile: the framework's registry profile stands here as QSettings under
// the organisation and application names the programs use, with a recent-file list.
#pragma once

#include <QSettings>
#include <QStringList>

#include <memory>

namespace plat {

// Sets the organisation (registry key) and the application name of the profile.
void SetProfileNames(const QString& organisation, const QString& application);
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
