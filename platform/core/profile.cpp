#include "profile.h"

#include <QFileInfo>

namespace plat {
namespace {
QString g_org;
QString g_app;
const char kRecentSection[] = "Recent File List";
}  // namespace

void SetProfileNames(const QString& organisation, const QString& application)
{
    g_org = organisation;
    g_app = application;
}

std::unique_ptr<QSettings> OpenProfile()
{
    return std::make_unique<QSettings>(QSettings::UserScope, g_org, g_app);
}

void RecentFileList::load()
{
    m_files.clear();
    auto s = OpenProfile();
    s->beginGroup(kRecentSection);
    for (int i = 1; i <= m_size; ++i) {
        const QString f = s->value(QStringLiteral("File%1").arg(i)).toString();
        if (!f.isEmpty())
            m_files.append(f);
    }
    s->endGroup();
}

void RecentFileList::save() const
{
    auto s = OpenProfile();
    s->remove(kRecentSection);
    s->beginGroup(kRecentSection);
    for (int i = 0; i < m_files.size(); ++i)
        s->setValue(QStringLiteral("File%1").arg(i + 1), m_files.at(i));
    s->endGroup();
    s->sync();
}

void RecentFileList::add(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    m_files.removeAll(full);
    m_files.prepend(full);
    while (m_files.size() > m_size)
        m_files.removeLast();
}

void RecentFileList::remove(const QString& path)
{
    m_files.removeAll(QFileInfo(path).absoluteFilePath());
}

}  // namespace plat
