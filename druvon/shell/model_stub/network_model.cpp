// TEMPORARY: see network_model.h.
#include "network_model.h"

#include "druvon/shell/device_images.h"
#include "platform/safe_file.h"

#include <QFile>

bool CConfigNode::HitTest(const QPoint& p, double scale) const
{
    // The hit area widens the cell by 6 on the left and top and by 4 on the right, pulls the
    // bottom in by 4, then scales it. For a cell at (40,10) sized 80x160, right() is 119 and
    // bottom() is 169, so at scale 1 it is (34,4)-(123,165) and at scale 0.5 it is (17,2)-(61,82).
    const QRect r(QPoint(int((cell.left() - 6) * scale), int((cell.top() - 6) * scale)),
                  QPoint(int((cell.right() + 4) * scale), int((cell.bottom() - 4) * scale)));
    return r.contains(p);
}

void CConfigManager::RebuildAddressIndex()
{
    macIndex.fill(nullptr);
    // Only ids 0..63 are indexed. When two nodes share an id, the later node in the list wins.
    for (auto* n : nodes)
        if (n->macId >= 0 && n->macId < 64)
            macIndex[n->macId] = n;
}

void CConfigManager::Draw(QPainter& p, const QRect& rect, int runs, const DeviceImageLists& images, double)
{
    // Draw also lays the nodes out, so HitTest and SelectInRect see the cells from the last Draw.
    // For a width of 500, perRow is (500-60)/100 = 4. The scale argument is ignored.
    const int perRow = std::max(1, (rect.width() - 60) / 100);
    p.setPen(QColor(121, 156, 220));
    for (int j = 0; j <= runs; ++j)
        p.drawLine(rect.left() + 30, 168 + 340 * j, rect.right() - 30, 168 + 340 * j);
    int i = 0;
    for (auto* n : nodes) {
        const int row = i / perRow, col = i % perRow;
        // Cells are 80x160. Every second row adds 20 more pixels, so row 2 starts at y = 10 + 320
        // + 20 = 350; side records whether the row is even or odd.
        n->cell = QRect(QPoint(40 + col * 100, 10 + row * 160 + (row / 2) * 20), QSize(80, 160));
        n->side = row % 2;
        if (n->selected)
            p.fillRect(n->cell.adjusted(-6, -4, 6, -4), QColor(198, 214, 239));
        p.setPen(Qt::black);
        p.drawText(QRect(n->cell.left(), n->cell.top(), 80, 48), Qt::AlignCenter | Qt::TextWordWrap, QString::fromLatin1(n->name));
        // A node linked to a library device gets the large image; any other node gets the unknown
        // image.
        p.drawPixmap(n->cell.left() + 16, n->cell.top() + 52, n->libraryDevice ? images.large.image(0) : images.unknown.image(0));
        // The address is drawn as two digits, so 5 shows as "05".
        p.drawText(QRect(n->cell.left() + 16, n->cell.top() + 106, 48, 20), Qt::AlignCenter, QString::asprintf("%02d", n->macId));
        ++i;
    }
}

CConfigNode* CConfigManager::HitTestDown(const QPoint& pt, bool shift, double scale, const QPoint&, const Invalidate& inv)
{
    // A plain click selects the first node hit and clears every other node, and a miss clears them
    // all. A shift click toggles only the first node hit and leaves the rest alone.
    CConfigNode* hit = nullptr;
    for (auto* n : nodes) {
        if (!hit && n->HitTest(pt, scale)) {
            hit = n;
            n->selected = shift ? !n->selected : 1;
            if (shift) break;
        } else if (!shift) n->selected = 0;
    }
    // The selection is rebuilt in node order, and inv is called with an empty QRect.
    selection.clear();
    for (auto* n : nodes) if (n->selected) selection.append(n);
    inv(QRect());
    return hit;
}

void CConfigManager::SelectInRect(const QRect& band, bool shift, double scale, const QPoint&, const Invalidate& inv)
{
    for (auto* n : nodes) {
        // The band is tested against the unscaled cells. With shift held, each intersecting node
        // toggles and nodes outside the band are kept.
        const bool in = band.intersects(n->cell);
        if (in) n->selected = shift ? !n->selected : 1;
        else if (!shift) n->selected = 0;
    }
    selection.clear();
    for (auto* n : nodes) if (n->selected) selection.append(n);
    inv(QRect());
}

CConfigNode* CConfigManager::HitTestRight(const QPoint& pt, double scale, const QPoint&, const Invalidate& inv)
{
    CConfigNode* hit = nullptr;
    for (auto* n : nodes) if (!hit && n->HitTest(pt, scale)) hit = n;
    // Right-clicking a node that is already selected keeps the whole selection; otherwise the
    // selection becomes just the node hit, or nothing.
    if (!hit || !hit->selected) {
        for (auto* n : nodes) n->selected = 0;
        if (hit) hit->selected = 1;
    }
    selection.clear();
    for (auto* n : nodes) if (n->selected) selection.append(n);
    inv(QRect());
    return hit;
}

int CConfigManager::FindFreeAddress() const
{
    // Returns the lowest address with no entry in macIndex, or -1 once all 64 are taken, so
    // macIndex must be current.
    for (int i = 0; i < 64; ++i) if (!macIndex[i]) return i;
    return -1;
}

int CConfigManager::AddLibraryDevice(const LibraryDevice& d)
{
    const int mac = FindFreeAddress();
    // Returns 0 when no address is free and 1 when the node is added. The node keeps a pointer to
    // d, so d must outlive the node.
    if (mac < 0) return 0;
    auto* n = new CConfigNode;
    n->macId = mac; n->libraryDevice = &d; n->name = d.identity.productName; n->configuredIdentity = d.identity;
    nodes.append(n);
    RebuildAddressIndex();
    return 1;
}

// The stub's file: one line per node, "mac name".
bool CTesvikDoc::OnOpenDocument(const QString& path)
{
    QFile f(path);
    // The network is replaced only after the file opens, so a failed open leaves the document as
    // it was.
    if (!f.open(QIODevice::ReadOnly)) return false;
    network.RemoveAll();
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty()) continue;
        auto* n = new CConfigNode;
        // "12 Valve" gives address 12 and name "Valve". A line with no space gives indexOf -1, so
        // "7" gives address 7 and name "7". Loaded nodes have no library device.
        n->macId = line.left(line.indexOf(' ')).toInt();
        n->name = line.mid(line.indexOf(' ') + 1);
        network.nodes.append(n);
    }
    network.RebuildAddressIndex();
    m_path = path;
    m_modified = false;
    return true;
}

bool CTesvikDoc::OnSaveDocument(const QString& path)
{
    QByteArray bytes;
    for (auto* n : network.nodes) bytes += QByteArray::number(n->macId) + ' ' + n->name + '\n';
    // The modified flag is cleared only after a successful write; the stored path is not changed
    // here.
    if (!plat::WriteFileAtomically(path, bytes, nullptr)) return false;
    m_modified = false;
    return true;
}

void CTesvikDoc::OnEditDelete()
{
    // Deletes each selected node, so the selection may hold only nodes that are in the nodes list.
    for (auto* n : network.selection) { network.nodes.removeAll(n); delete n; }
    network.selection.clear();
    network.RebuildAddressIndex();
    m_modified = true;
    emit redrawRequested();
}
