// TEMPORARY: the least of the network model that the shell needs to build and run before the
// network model itself joins this branch. Removed at that merge.
#pragma once

#include "druvon/library/library_records.h"

#include <QList>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

struct DeviceImageLists;

// A node on the network drawing. Draw sets cell and side; selected is used as a 0/1 flag.
class CConfigNode {
public:
    virtual ~CConfigNode() = default;
    int selected = 0;
    QRect cell;
    int side = 0;
    // Points into the library and is not owned or deleted by the node.
    const LibraryDevice* libraryDevice = nullptr;
    QByteArray name;
    int macId = 0;
    int seenOnline = 0;
    int identityMatches = 0;
    uint8_t type = 0;
    NodeIdentity configuredIdentity;
    bool HitTest(const QPoint& p, double scale) const;
};

using Invalidate = std::function<void(const QRect&)>;

// Owns the nodes in nodes. The selection and macIndex hold non-owning pointers into that list.
class CConfigManager {
public:
    QList<CConfigNode*> nodes;
    QList<CConfigNode*> selection;
    // The empty braces start all 64 entries as null.
    std::array<CConfigNode*, 64> macIndex{};
    int displayOrder = 0;
    int onlineView = 0;
    ~CConfigManager() { RemoveAll(); }
    // Deletes every node and clears the selection and the index, so no dangling pointers are left.
    void RemoveAll() { qDeleteAll(nodes); nodes.clear(); selection.clear(); macIndex.fill(nullptr); }
    void RebuildAddressIndex();
    // Clears both online marks on every node and resets onlineView.
    void ClearOnlineMarks() { for (auto* n : nodes) n->seenOnline = n->identityMatches = 0; onlineView = 0; }
    void Draw(QPainter& p, const QRect& rect, int runs, const DeviceImageLists& images, double scale);
    CConfigNode* HitTestDown(const QPoint& p, bool shift, double scale, const QPoint& scroll, const Invalidate& inv);
    void SelectInRect(const QRect& band, bool shift, double scale, const QPoint& scroll, const Invalidate& inv);
    CConfigNode* HitTestRight(const QPoint& p, double scale, const QPoint& scroll, const Invalidate& inv);
    int FindFreeAddress() const;
    int AddLibraryDevice(const LibraryDevice& d);
};

class CTesvikDoc : public QObject {
    Q_OBJECT
public:
    CConfigManager network;
    int online = 0;
    int pathRadio = 1;
    int interfaceRow = 1;
    int pathChosen = 0;
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool m = true) { m_modified = m; }
    // Empties the network, forgets the path and clears the modified flag.
    bool OnNewDocument() { network.RemoveAll(); m_path.clear(); m_modified = false; return true; }
    bool OnOpenDocument(const QString& path);
    bool OnSaveDocument(const QString& path);
    QString GetPathName() const { return m_path; }
    void SetPathName(const QString& p) { m_path = p; }
    void OnEditDelete();
    void OnEditCopy() {}
    void OnEditPaste() {}
    void OnEditSelectAll() {}
    // Marks the document modified and requests a redraw only when a node was actually added.
    int AddLibraryDevice(const LibraryDevice& d) { int r = network.AddLibraryDevice(d); if (r) { m_modified = true; emit redrawRequested(); } return r; }
signals:
    void redrawRequested();
private:
    bool m_modified = false;
    QString m_path;
};
