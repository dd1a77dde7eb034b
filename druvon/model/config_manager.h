// The network of one document: every node (at most 64, by MAC id 0..63), the selection, the
// 64-slot MAC-id index, and the diagram's layout and mouse selection. It adds devices from the
// library, merges nodes reported by a network browse, rebuilds the network from a gateway upload,
// and stores and loads the node list in the network file's form.
#pragma once

#include "diagram_layout.h"
#include "node_records.h"

#include "platform/core/prompt_types.h"
#include "records/browse_node_record.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QPainter;
struct DiagramImages;

// How the network model tells the user something; the document shows it through the prompt seam.
class ModelMessages {
public:
    virtual ~ModelMessages() = default;
    virtual void ShowMessage(const QString& text, plat::Icon icon) = 0;
};

// The Ethernet interface settings last confirmed by the user; a scanned gateway takes them into
// its DeviceNet scanner settings.
struct EthernetInterfaceChoice {
    int baudIndex = 0;
    std::string masterAddressText = "0";
};

// The 64 entries a gateway upload delivers; the rebuilt master takes those it keeps.
using UploadedEntries = std::array<std::unique_ptr<tagSCANNODEINFO>, kMacSlots>;

// The file version the network file is written in.
inline constexpr int32_t kNetworkFileVersion = 2000;

class CConfigManager {
public:
    explicit CConfigManager(const DeviceLookup* library = nullptr, ModelMessages* messages = nullptr);
    ~CConfigManager();
    CConfigManager(const CConfigManager&) = delete;
    CConfigManager& operator=(const CConfigManager&) = delete;

    // The node factory: type 0 a slave, 1 a master, whose MAC index is this manager's. Any other
    // type: the program-error message and null. Neither sets the type field nor links the node.
    std::unique_ptr<CConfigNode> CreateNode(int type);
    // Links a node at the end of the node list and rebuilds the index; returns it.
    CConfigNode* AppendNode(std::unique_ptr<CConfigNode> node);

    // The lowest MAC id no node uses; -1 when all 64 are used.
    int FindFreeAddress() const;
    // The first node in list order with that MAC id; null when none.
    CConfigNode* FindNode(int macId) const;
    // Clears every slot, then stores each node at its MAC id in list order (a later node wins).
    void RebuildAddressIndex();

    void SelectAll();
    // The selection list from the nodes' selected flags, in list order.
    void RebuildSelectionFromFlags();
    // Deletes every node without touching the others' links (the whole network goes), empties
    // the selection and clears the index.
    void RemoveAll();
    // 0 when nothing is selected; otherwise deletes the selected nodes and returns 1.
    int DeleteSelected();
    // Deletes one node (a master releases the nodes its scan list held); the index slot of the
    // node is cleared as it goes. Returns false when the node is not in this network.
    bool DeleteNode(CConfigNode* node);

    void SetOnlineView(int on) { onlineView = on; }
    void ClearOnlineMarks();

    // Adds a node for a library device at the lowest free MAC id; 0 (with the message) when the
    // network is full.
    int AddLibraryDevice(const LibraryDevice& device);
    // Merges one node reported by a network browse. The record's identity names are rewritten
    // from the library; nothing of the record is kept. 0 when the MAC id lies outside 0..63, or
    // when a new node would be needed and the network already holds 64.
    int MergeScannedDevice(BrowseNodeRecord& record, const EthernetInterfaceChoice& link);
    // Builds the Modbus TCP gateway and its slaves from an upload; the caller has emptied the
    // network. The master takes the entries it keeps out of the array. 0 (nothing built) when
    // the uploaded node address is not a MAC id.
    int BuildFromUpload(UploadedEntries& entries, const tagDeviceNet& deviceNet, const tagModbusTCP& modbusTcp,
                        int count, const tagDeviceNetSlave& deviceNetSlave);

    // The node list in the network file's form: every node in list order, or with selectionOnly
    // the selection in selection order without owner and scan list (clipboard data).
    void Serialize(plat::ArchiveWriter& ar, bool selectionOnly) const;
    QByteArray Store(bool selectionOnly) const;
    // Reads a node list that is the whole of data. All of it is read before the network changes:
    // damaged data, and data that go on after the node list, throw plat::ArchiveError and leave
    // the network as it was. Without selectionOnly the network is replaced; with it (paste) the
    // nodes are added at free MAC ids and selected, until the network is full. Returns the number
    // of nodes added.
    int Load(const QByteArray& data, bool selectionOnly);

    // Diagram. LayOut gives each node its cell and side as the drawing does; Draw (full build
    // only) lays out and paints.
    std::vector<CConfigNode*> DisplayOrderNodes() const;
    void LayOut(const DiagramRect& area);
    void Draw(QPainter& painter, const DiagramRect& area, int busRuns, const DiagramImages& images);

    // Mouse selection at a document point (device pixels plus scroll). Each fills the areas to
    // repaint (viewport coordinates) of the nodes whose selection changed.
    CConfigNode* HitTestDown(QPoint point, bool shift, const ViewMapping& view, std::vector<QRect>* repaint);
    void SelectInRect(const DiagramRect& band, bool shift, const ViewMapping& view, std::vector<QRect>* repaint);
    CConfigNode* HitTestRight(QPoint point, const ViewMapping& view, std::vector<QRect>* repaint);

    const std::vector<std::unique_ptr<CConfigNode>>& Nodes() const { return m_nodes; }
    const std::vector<CConfigNode*>& Selection() const { return m_selection; }
    MacIndex& AddressIndex() { return m_macIndex; }
    const MacIndex& AddressIndex() const { return m_macIndex; }

    int displayOrder = 0;  // 0 list order ("By Time"), 1 MAC order ("By Address")
    int onlineView = 0;    // 1 while the diagram shows online marks

private:
    // Load's two steps: the nodes read from the data, then put into the network.
    std::vector<std::unique_ptr<CConfigNode>> ReadNodes(plat::ArchiveReader& ar, bool selectionOnly);
    int AddReadNodes(std::vector<std::unique_ptr<CConfigNode>> read, bool selectionOnly);
    void Message(const QString& text, plat::Icon icon) const;
    void ReleaseOwnedNodes(const CConfigNodeMaster& master);
    template <typename Change>
    void ChangeSelection(const ViewMapping& view, int grow, std::vector<QRect>* repaint, Change change);
    const LibraryDevice* FindLibraryDevice(const NodeIdentity& identity) const;
    const LibraryDevice* FindDevice(const NodeIdentity& identity) const;
    CConfigNode* NewNode(int type, int macId);
    CConfigNodeMaster* FindMaster(int macId) const;

    const DeviceLookup* m_library = nullptr;
    ModelMessages* m_messages = nullptr;
    std::vector<std::unique_ptr<CConfigNode>> m_nodes;
    std::vector<CConfigNode*> m_selection;
    MacIndex m_macIndex{};
    bool m_releasingAll = false;  // while RemoveAll runs: nodes go without touching each other
};
