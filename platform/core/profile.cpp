/*
 * Holds the profile's names and what the check at their setting found; OpenProfile gives a
 * QSettings only while neither that check nor a fresh one finds an unreadable settings file, and
 * the recent-file list loads and saves only through OpenProfile, so a list that could not be
 * loaded never overwrites the file.
 */
#include "profile.h"

#include "safe_file.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace plat {
namespace {
QString g_org;
QString g_app;
// What the check at the start found; it stands until the next start.
SettingsFileProblem g_startProblem;
const char kRecentSection[] = "Recent File List";
}  // namespace

SettingsFileProblem SettingsFilesProblem(const QString& organisation, const QString& application)
{
    // The files QSettings(UserScope, organisation, application) reads: in each configuration
    // folder (the user's first, then the system's) the application's file and the organisation's.
    const QString org = organisation.isEmpty() ? QStringLiteral("Unknown Organization") : organisation;
    QStringList names;
    if (!application.isEmpty())
        names.append(org + u'/' + application + QStringLiteral(".conf"));
    names.append(org + QStringLiteral(".conf"));
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        for (const QString& name : names)
            files.append(folder + u'/' + name);
    for (const QString& file : files) {
        const QFileInfo info(file);
        // A link to nowhere is not there for exists() but is still checked, so that
        // ReadRegularFile reports it.
        if (!info.exists() && !info.isSymLink())
            continue;  // nothing there: no settings, the defaults
        QByteArray bytes;
        QString why;
        bool tooLarge = false;
        if (!ReadRegularFile(file, kSettingsFileBound, &bytes, &why, &tooLarge))
            return {file, why};
    }
    return {};
}

void SetProfileNames(const QString& organisation, const QString& application)
{
    g_org = organisation;
    g_app = application;
    g_startProblem = SettingsFilesProblem(g_org, g_app);
}

const SettingsFileProblem& ProfileProblem()
{
    return g_startProblem;
}

std::unique_ptr<QSettings> OpenProfile()
{
    // The start problem stands for the whole run; the fresh check catches a file made unreadable
    // since, such as a named pipe that would hold QSettings.
    if (!g_startProblem.isEmpty() || !SettingsFilesProblem(g_org, g_app).isEmpty())
        return nullptr;
    return std::make_unique<QSettings>(QSettings::UserScope, g_org, g_app);
}

void RecentFileList::load()
{
    m_files.clear();
    auto s = OpenProfile();
    if (!s)
        return;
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
    if (!s)
        return;
    // The section goes first, so that keys beyond the new count, such as File4 after a list of
    // three, do not stay.
    s->remove(kRecentSection);
    s->beginGroup(kRecentSection);
    for (int i = 0; i < m_files.size(); ++i)
        s->setValue(QStringLiteral("File%1").arg(i + 1), m_files.at(i));
    s->endGroup();
    s->sync();
}

void RecentFileList::add(const QString& path)
{
    // Absolute, so one file named two ways is one entry; with size 4, adding c to a,b,c,d gives
    // c,a,b,d and adding e then gives e,c,a,b.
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
