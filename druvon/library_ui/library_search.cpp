#include "library_search.h"

#include "device_lib_tree.h"
#include "platform/core/text_format.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"

#include <QTreeWidget>

bool LibrarySearchState::AddFindText(const QString& text)
{
    for (const QString& t : history)
        if (t.compare(text, Qt::CaseInsensitive) == 0)
            return false;
    history.prepend(text);
    return true;
}

QTreeWidgetItem* NextItemInTreeOrder(const QTreeWidgetItem* item, int maxClimb)
{
    if (!item)
        return nullptr;
    if (item->childCount() > 0)
        return item->child(0);
    const QTreeWidgetItem* at = item;
    for (int climbed = 0; at && climbed <= maxClimb; ++climbed) {
        const QTreeWidgetItem* parent = at->parent();
        QTreeWidgetItem* sibling = nullptr;
        if (parent) {
            const int i = parent->indexOfChild(const_cast<QTreeWidgetItem*>(at));
            sibling = parent->child(i + 1);
        } else if (QTreeWidget* tree = at->treeWidget()) {
            sibling = tree->topLevelItem(tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(at)) + 1);
        }
        if (sibling)
            return sibling;
        at = parent;
    }
    return nullptr;
}

namespace {

bool KindTakesPart(const LibrarySearchState& state, int kind)
{
    switch (kind) {
    case kLibraryDeviceType: return state.options[LibrarySearchState::kSearchTypes] != 0;
    case kLibraryVendor: return state.options[LibrarySearchState::kSearchVendors] != 0;
    case kLibraryDevice: return state.options[LibrarySearchState::kSearchDevices] != 0;
    default: return false;
    }
}

// Ancestors the find climbs at most when it looks for the item after the selection.
constexpr int kFindClimbLimit = 10;

}  // namespace

int FindInLibraryTree(QTreeWidget& tree, LibrarySearchState& state, const LibraryFindResults& results)
{
    const bool findAll = state.options[LibrarySearchState::kFindAll] != 0;
    const bool exact = state.options[LibrarySearchState::kExactMatch] != 0;

    QTreeWidgetItem* start = tree.topLevelItem(0);
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    if (!findAll && state.findCompleted == 0 && !selected.isEmpty()) {
        QTreeWidgetItem* next = NextItemInTreeOrder(selected.first(), kFindClimbLimit);
        start = next ? next : tree.topLevelItem(0);
    }
    if (results.clear)
        results.clear();
    const QString wanted = state.findText.toLower();

    int matches = 0;
    for (QTreeWidgetItem* item = start; item; item = NextItemInTreeOrder(item)) {
        if (!KindTakesPart(state, LibraryItemKind(item)))
            continue;
        const QString text = item->text(0);
        if (exact ? text != state.findText : !text.toLower().contains(wanted))
            continue;
        ++matches;
        if (results.add)
            results.add(item);
        if (!findAll) {
            tree.clearSelection();
            tree.setCurrentItem(item);
            item->setSelected(true);
            tree.scrollToItem(item, QAbstractItemView::PositionAtTop);
            state.findCompleted = 0;
            tree.setFocus();
            return matches;
        }
    }
    if (findAll) {
        if (matches > 0)
            plat::MessageBox(plat::FormatTextId(druvon::texts::kFindMatches, {QString::number(matches), state.findText}), plat::Buttons::Ok,
                             plat::Icon::Information);
        else
            plat::MessageBox(plat::FormatTextId(druvon::texts::kFindNoMatch, {state.findText}), plat::Buttons::Ok, plat::Icon::Information);
    } else {
        plat::MessageBoxId(druvon::texts::kFindCompleted, plat::Buttons::Ok, plat::Icon::Information);
        state.findCompleted = 1;
    }
    if (matches > 0)
        tree.setFocus();
    return matches;
}
