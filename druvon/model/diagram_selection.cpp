// The diagram's layout of the nodes and the selection by mouse: a click, a Shift-click, a rubber
// band and a right click.
#include "config_manager.h"

// With MAC order the 64 index slots are walked in order, so only nodes the index holds appear;
// otherwise every node appears in list order.
std::vector<CConfigNode*> CConfigManager::DisplayOrderNodes() const
{
    std::vector<CConfigNode*> order;
    order.reserve(m_nodes.size());
    if (displayOrder == 1) {
        for (CConfigNode* n : m_macIndex)
            if (n != nullptr)
                order.push_back(n);
    } else {
        for (const auto& n : m_nodes)
            order.push_back(n.get());
    }
    return order;
}

void CConfigManager::LayOut(const DiagramRect& area)
{
    const int perRow = NodesPerRow(area);
    int position = 0;
    for (CConfigNode* n : DisplayOrderNodes()) {
        n->cell = NodeCell(position, perRow);
        // Rows alternate sides: position 9 at 7 per row is row 1, so side 1, below the first bus
        // run.
        n->side = int16_t(RowSide(position / perRow));
        ++position;
    }
}

// Flags are snapshotted by list position, so change must not add or remove nodes; with repaint
// null the selection still changes and is rebuilt.
template <typename Change>
void CConfigManager::ChangeSelection(const ViewMapping& view, int grow, std::vector<QRect>* repaint, Change change)
{
    std::vector<int> before;
    before.reserve(m_nodes.size());
    for (const auto& n : m_nodes)
        before.push_back(n->selected);
    change();
    RebuildSelectionFromFlags();
    if (repaint == nullptr)
        return;
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i]->selected != before[i])
            repaint->push_back(HighlightArea(m_nodes[i]->cell, grow, view));
}

CConfigNode* CConfigManager::HitTestDown(QPoint point, bool shift, const ViewMapping& view, std::vector<QRect>* repaint)
{
    CConfigNode* hit = nullptr;
    // Grow 2 widens each repaint area 2 pixels to the right and down. Without Shift the first node
    // hit in list order is selected and every other is cleared; with Shift only that node toggles.
    ChangeSelection(view, 2, repaint, [&] {
        for (const auto& n : m_nodes) {
            if (hit == nullptr && n->HitTest(point, view.scale)) {
                hit = n.get();
                if (shift) {
                    n->selected = n->selected == 1 ? 0 : 1;
                    break;  // the others keep their state
                }
                n->selected = 1;
            } else if (!shift) {
                n->selected = 0;
            }
        }
    });
    return hit;
}

void CConfigManager::SelectInRect(const DiagramRect& band, bool shift, const ViewMapping& view,
                                  std::vector<QRect>* repaint)
{
    // Normalised so that a band dragged up or left still works; with Shift the nodes touching it
    // toggle and the rest keep their state.
    const DiagramRect normal{std::min(band.left, band.right), std::min(band.top, band.bottom),
                             std::max(band.left, band.right), std::max(band.top, band.bottom)};
    ChangeSelection(view, 0, repaint, [&] {
        for (const auto& n : m_nodes) {
            if (n->IntersectsRect(normal, view.scale))
                n->selected = shift ? (n->selected == 1 ? 0 : 1) : 1;
            else if (!shift)
                n->selected = 0;
        }
    });
}

CConfigNode* CConfigManager::HitTestRight(QPoint point, const ViewMapping& view, std::vector<QRect>* repaint)
{
    CConfigNode* hit = nullptr;
    // The hit is found before the change so that the lambda can keep an existing selection; a
    // click on empty space clears it all.
    for (const auto& n : m_nodes)
        if (n->HitTest(point, view.scale)) {
            hit = n.get();
            break;
        }
    ChangeSelection(view, 0, repaint, [&] {
        if (hit != nullptr && hit->selected == 1)
            return;  // a right click on the selection keeps it
        for (const auto& n : m_nodes)
            n->selected = n.get() == hit ? 1 : 0;
    });
    return hit;
}
