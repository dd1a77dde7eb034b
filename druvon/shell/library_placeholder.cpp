/*
 * Stands in for the device library. Load only checks the index folder and creates any missing
 * index files. The lookups search the devices vector, which nothing here fills, so they return
 * nullptr until records are added to it.
 */
#include "library_placeholder.h"

#include "platform/prompt.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFileInfo>

int CEDSLibManager::Load(const QString& folder)
{
    const QDir index(folder + QStringLiteral("System/Index/"));
    if (!index.exists()) {
        // When the folder is absent the message is shown and Load returns 0 without creating
        // anything.
        plat::MessageBoxId(65032, plat::Buttons::Ok, plat::Icon::Information);
        return 0;
    }
    for (const char* name : {"vendtype.ind", "deviceindex.ind"}) {
        const QString path = index.filePath(QString::fromLatin1(name));
        if (!QFileInfo::exists(path))
            plat::WriteFileAtomically(path, QByteArray(8, '\0'), nullptr);
    }
    return 1;
}

// The device or revision with these identity numbers, or with mainRecord the device it belongs to.
const LibraryDevice* CEDSLibManager::find(const NodeIdentity& identity, bool mainRecord) const
{
    // Devices are searched in vector order, each device before its revisions, so when identities
    // repeat the first match wins.
    for (const auto& d : devices) {
        if (NodeIdentityEquals(d->identity, identity))
            return d.get();
        for (const auto& r : d->revisions)
            if (NodeIdentityEquals(r->identity, identity))
                return mainRecord ? d.get() : r.get();
    }
    return nullptr;
}

const LibraryDevice* CEDSLibManager::FindDevice(const NodeIdentity& identity) const
{
    return find(identity, false);
}

const LibraryDevice* CEDSLibManager::FindLibraryDevice(const NodeIdentity& identity) const
{
    return find(identity, true);
}
