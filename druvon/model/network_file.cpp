// The node list in the network file ("*.qvn") and in clipboard data: a 32-bit version, the node
// count (from version 1000 on; below it the version is the count), then per node its type byte and
// its record.
#include "config_manager.h"

#include "platform/core/archive.h"

namespace {

constexpr int32_t kOldFileVersion = 999;  // what a file below version 1000 is read as
constexpr int32_t kCountedFormVersion = 1000;

}  // namespace

void CConfigManager::Serialize(plat::ArchiveWriter& ar, bool selectionOnly) const
{
    ar.writeInt32(kNetworkFileVersion);
    if (selectionOnly) {
        ar.writeUInt32(uint32_t(m_selection.size()));
        for (const CConfigNode* n : m_selection) {
            ar.writeByte(n->type);
            n->Serialize(ar, true);
        }
        return;
    }
    ar.writeUInt32(uint32_t(m_nodes.size()));
    for (const auto& n : m_nodes) {
        ar.writeByte(n->type);
        n->Serialize(ar, false);
    }
}

QByteArray CConfigManager::Store(bool selectionOnly) const
{
    plat::ArchiveWriter ar;
    Serialize(ar, selectionOnly);
    return ar.take();
}

std::vector<std::unique_ptr<CConfigNode>> CConfigManager::ReadNodes(plat::ArchiveReader& ar, bool selectionOnly)
{
    int32_t version = ar.readInt32();
    int32_t count = 0;
    if (version < kCountedFormVersion) {
        count = version > 0 ? version : 0;
        version = kOldFileVersion;
        if (count > kMacSlots)
            throw plat::ArchiveError(plat::ArchiveError::Kind::BadCount, "more than 64 nodes");
    } else {
        count = ar.readCount(kMacSlots, "node count");
    }
    std::vector<std::unique_ptr<CConfigNode>> read;
    read.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t type = ar.readByte();
        if (type != kNodeSlave && type != kNodeMaster)
            throw plat::ArchiveError(plat::ArchiveError::Kind::WrongClass, "unknown node type");
        std::unique_ptr<CConfigNode> node = CreateNode(type);
        node->type = type;
        node->Serialize(ar, version, selectionOnly);
        read.push_back(std::move(node));
    }
    return read;
}

int CConfigManager::AddReadNodes(std::vector<std::unique_ptr<CConfigNode>> read, bool selectionOnly)
{
    const auto linkLibrary = [this](CConfigNode& node) {
        node.libraryDevice = FindLibraryDevice(node.configuredIdentity);
        if (node.libraryDevice == nullptr)
            Message(QStringLiteral("Name: %1, Device: %2. This device does not exist in the current device library!")
                        .arg(ShownText(node.name), ShownText(node.configuredIdentity.productName)),
                    plat::Icon::None);
    };

    int added = 0;
    if (!selectionOnly) {
        RemoveAll();
        for (auto& node : read) {
            m_nodes.push_back(std::move(node));
            linkLibrary(*m_nodes.back());
            ++added;
        }
    } else {
        for (const auto& n : m_nodes)
            n->selected = 0;
        m_selection.clear();
        for (auto& node : read) {
            const int mac = FindFreeAddress();
            if (mac < 0) {
                Message(QStringLiteral("The number of devices in the device network has been 64, and you cannot "
                                       "continue to add devices."),
                        plat::Icon::Information);
                break;
            }
            node->macId = mac;
            node->selected = 1;
            m_nodes.push_back(std::move(node));
            m_selection.push_back(m_nodes.back().get());
            linkLibrary(*m_nodes.back());
            ++added;
        }
    }
    RebuildAddressIndex();
    return added;
}

int CConfigManager::Load(const QByteArray& data, bool selectionOnly)
{
    // Read everything first: damaged data change nothing. The node list is the whole of the data:
    // bytes after it mean another kind of file (a gateway configuration starts with the same
    // version 2000, and the word after it, 0, reads as a network of no nodes), which must not
    // open as an empty network that a save would then write over the file.
    const auto readNodes = [this, selectionOnly](plat::ArchiveReader& ar) { return ReadNodes(ar, selectionOnly); };
    auto read = plat::ReadWhole(data, selectionOnly ? "the copied nodes" : "the network", readNodes);
    return AddReadNodes(std::move(read), selectionOnly);
}
