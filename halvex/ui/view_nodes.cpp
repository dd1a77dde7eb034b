// Node and command editing in the device tree: Add, Delete, Copy and Paste Node, adding and
// deleting commands, and the right-click that asks for the tree's context menu. The lists change
// through the plain operations of node_editing.h; the tree follows them here.
#include "modbus_config_view.h"

#include "halvex/config/node_editing.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QTreeWidget>

namespace {

// Stored items carry their 1-based position in the node or command list under Qt::UserRole. A null
// item gives 0, which is below every stored index.
int itemIndex(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

}  // namespace

void CModbusConfigView::setUpNodeEditing()
{
    // The tree's context-menu request goes to OnTreeRightClick, which sets the command flags
    // before the menu is asked for.
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CModbusConfigView::OnTreeRightClick);
}

// Only the three levels the tree is built with are searched: roots, their nodes and the nodes'
// commands. A remembered pointer is checked here before use because RebuildTree replaces every
// item.
bool CModbusConfigView::treeHolds(const QTreeWidgetItem* item) const
{
    if (!item)
        return false;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_tree->topLevelItem(i);
        if (root == item)
            return true;
        for (int n = 0; n < root->childCount(); ++n) {
            QTreeWidgetItem* node = root->child(n);
            if (node == item)
                return true;
            for (int c = 0; c < node->childCount(); ++c)
                if (node->child(c) == item)
                    return true;
        }
    }
    return false;
}

void CModbusConfigView::OnTreeRightClick(const QPoint& pos)
{
    // The clicked item becomes both current and the context item before the flags are chosen, so
    // the menu's commands act on it. An Ethernet page clears all four flags and shows no menu.
    // DeviceNet, node and command pages give a menu only in the scanner role. Outside that role
    // the context item stays set.
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    if (!item)
        return;
    m_tree->setCurrentItem(item);
    m_hContextItem = item;
    switch (PageKindOf(item)) {
    case PageEthernet:
        setFlags(false, false, false, false);
        return;
    case PageDeviceNet:
        if (!isScannerRole())
            return;
        setFlags(true, false, false, false);
        break;
    case PageNode:
        if (!isScannerRole())
            return;
        setFlags(true, true, true, false);
        break;
    case PageCommand:
        if (!isScannerRole())
            return;
        setFlags(false, false, false, true);
        break;
    default:
        return;
    }
    // pos is relative to the viewport, so it is mapped to screen coordinates for the menu.
    emit treeContextMenuRequested(m_tree->viewport()->mapToGlobal(pos));
}

void CModbusConfigView::OnAddNode()
{
    // Menu and context-menu entries differ only in the message shown when the device model allows
    // one node and it exists.
    if (SingleNodeModelFull(m_live.config, m_doc.deviceModel())) {
        plat::MessageBoxId(kMsgOneNodeMenu);
        return;
    }
    AddNodeCore();
}

void CModbusConfigView::OnAddNodeContext()
{
    if (SingleNodeModelFull(m_live.config, m_doc.deviceModel())) {
        plat::MessageBoxId(kMsgOneNodeContext);
        return;
    }
    AddNodeCore();
}

// Returns 1 only when AppendNode refuses with 0. It returns 0 both after adding and when the
// selection is neither the DeviceNet root nor a node. OnPasteNode tells those two cases apart by
// the node count.
int CModbusConfigView::AddNodeCore()
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    const int kind = PageKindOf(selected);
    if (kind != PageDeviceNet && kind != PageNode)
        return 0;
    const int k = AppendNode(m_live.config);
    if (k == 0) {
        plat::MessageBoxId(kMsgNodesOverLimit);
        return 1;
    }
    // The item is always appended as the last child of the DeviceNet root, whatever was selected.
    // OnPasteNode relies on this to find the new node's item.
    auto* item = new QTreeWidgetItem(m_hDeviceNetRoot, QStringList(plat::FromRaw(m_live.config.nodes[size_t(k - 1)].name)));
    item->setData(0, Qt::UserRole, k);
    selected->setExpanded(true);
    m_doc.SetModifiedFlag();
    return 0;
}

void CModbusConfigView::OnDeleteNode()
{
    DeleteNodeCore();
}

void CModbusConfigView::DeleteNodeCore()
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    if (PageKindOf(selected) != PageNode)
        return;
    // itemIndex gives the node's 1-based position in the list.
    if (!RemoveNode(m_live.config, itemIndex(selected)))
        return;
    m_doc.SetModifiedFlag();
    // The rebuild replaces every item, the node's own among them.
    RebuildTree();
    // After the rebuild, selected no longer exists and is not touched again. Clearing the delete
    // flag and emitting the signal lets the command state follow.
    m_hDeviceNetRoot->setExpanded(true);
    m_bCanDeleteNode = false;
    emit commandStateChanged();
}

void CModbusConfigView::OnDeleteMapping()
{
    DeleteMappingCore();
}

void CModbusConfigView::DeleteMappingCore()
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    if (PageKindOf(selected) != PageCommand)
        return;
    // Command indexes count across the whole command list, not per node, so items under every node
    // are scanned. Example: deleting command 3 turns items holding 4 and 5 into 3 and 4.
    const int m = itemIndex(selected);
    if (!RemoveCommand(m_live.config, m))
        return;
    // The later commands moved up one place in the list; their items follow.
    for (int n = 0; n < m_hDeviceNetRoot->childCount(); ++n) {
        QTreeWidgetItem* node = m_hDeviceNetRoot->child(n);
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* command = node->child(i);
            const int j = itemIndex(command);
            if (j > m)
                command->setData(0, Qt::UserRole, j - 1);
        }
    }
    // Nothing may keep the item that goes away.
    if (m_hContextItem == selected)
        m_hContextItem = nullptr;
    if (m_hCurrentItem == selected)
        m_hCurrentItem = nullptr;
    // Editors are closed before the delete so that none stays open on the item.
    CloseInPlaceEditors();
    delete selected;
    m_doc.SetModifiedFlag();
}

void CModbusConfigView::AddMapping(int kind)
{
    // A right-clicked node is the target once, even when another node was selected since. A
    // right-clicked item that is no node leaves the choice to the selection.
    QTreeWidgetItem* target = m_tree->currentItem();
    // treeHolds keeps a context item left over from a rebuilt tree from being used. Clearing it on
    // every call makes a right-click choose the target for one addition only.
    if (m_hContextItem && treeHolds(m_hContextItem) && PageKindOf(m_hContextItem) == PageNode)
        target = m_hContextItem;
    m_hContextItem = nullptr;
    if (PageKindOf(target) != PageNode)
        return;
    const CommandAddition added = AppendCommand(m_live.config, itemIndex(target), kind);
    // A message id means the addition was refused with a message. Index 0 without one means
    // nothing was added and nothing is shown.
    if (added.messageId != 0) {
        plat::MessageBoxId(added.messageId);
        return;
    }
    if (added.index == 0)
        return;
    const INSTRUCTION& cmd = m_live.config.commands[size_t(added.index - 1)];
    auto* item = new QTreeWidgetItem(target, QStringList(CommandTypeText(cmd.type)));
    item->setData(0, Qt::UserRole, added.index);
    target->setExpanded(true);
    m_doc.SetModifiedFlag();
}

void CModbusConfigView::OnCopyNode()
{
    QTreeWidgetItem* selected = m_tree->currentItem();
    m_nCopiedNode = -1;
    if (PageKindOf(selected) == PageNode) {
        const int k = itemIndex(selected);
        // The index is checked against both nodeCount and kMaxNodes before nodes is indexed.
        if (k >= 1 && k <= std::min(m_live.config.nodeCount, int(CONFIG::kMaxNodes))) {
            // What is remembered is the number CopiedNodeNumber derives from the node's name, not
            // the item's position. A name that yields none leaves -1, and m_bNodeCopied false.
            if (const auto number = CopiedNodeNumber(m_live.config.nodes[size_t(k - 1)].name))
                m_nCopiedNode = *number;
        }
    }
    m_bNodeCopied = m_nCopiedNode >= 0;
}

void CModbusConfigView::OnPasteNode()
{
    if (!m_bNodeCopied)
        return;
    if (SingleNodeModelFull(m_live.config, m_doc.deviceModel())) {
        plat::MessageBoxId(kMsgOneNodePaste);
        return;
    }
    const int before = m_live.config.nodeCount;
    // Stops when AddNodeCore refused (1) or added no node because the selection was wrong. The
    // modified flag is already set by AddNodeCore.
    if (AddNodeCore() == 1 || m_live.config.nodeCount == before)
        return;
    // The new node is the last in the list, so its 1-based number is the count.
    const int newNode = m_live.config.nodeCount;
    QTreeWidgetItem* nodeItem = m_hDeviceNetRoot->child(m_hDeviceNetRoot->childCount() - 1);
    const PasteOutcome pasted = PasteCommands(m_live.config, m_nCopiedNode, newNode);
    for (int index : pasted.added) {
        // A command of a type the tree does not know gets no item, as in a rebuilt tree.
        const QString text = CommandTypeText(m_live.config.commands[size_t(index - 1)].type);
        if (text.isEmpty())
            continue;
        auto* item = new QTreeWidgetItem(nodeItem, QStringList(text));
        item->setData(0, Qt::UserRole, index);
    }
    nodeItem->setExpanded(true);
    // The message is shown after the commands that could be pasted have their items.
    if (pasted.messageId != 0)
        plat::MessageBoxId(pasted.messageId);
}

bool CModbusConfigView::OnUpdateCopyNode() const
{
    return PageKindOf(m_tree->currentItem()) == PageNode;
}

bool CModbusConfigView::OnUpdatePasteNode() const
{
    // Paste needs both a remembered node and a node selected, because AddNodeCore also accepts the
    // DeviceNet root.
    return m_bNodeCopied && PageKindOf(m_tree->currentItem()) == PageNode;
}
