/*
 * Keeps the find history and walks a tree in pre-order for rows whose text matches the search
 * state. NextItemInTreeOrder takes each step, and KindTakesPart and BelowTakesPart use the options
 * to decide which rows are compared and which are opened. The row kinds come from LibraryItemKind.
 * FindInLibraryTree either stops at the next match after the selection or counts every match, and
 * it passes each match to the results.
 */
#include "library_search.h"

#include "library_tree_model.h"
#include "platform/core/text_format.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"

#include <QTreeView>

bool LibrarySearchState::AddFindText(const QString& text)
{
    // The whole history is scanned, so a text that differs from an entry only in case is refused.
    for (const QString& t : history)
        if (t.compare(text, Qt::CaseInsensitive) == 0)
            return false;
    history.prepend(text);
    return true;
}

QModelIndex NextItemInTreeOrder(const QModelIndex& item, int maxClimb, bool intoChildren)
{
    if (!item.isValid())
        return QModelIndex();
    const QAbstractItemModel* model = item.model();
    if (intoChildren && model->hasChildren(item))
        return model->index(0, 0, item);
    QModelIndex at = item;
    // climbed counts the levels already looked up: with maxClimb 0 only the item's own next
    // sibling is tried, and with 1 its parent's next sibling too. Once at reaches the invalid
    // parent of a top-level row, the loop ends.
    for (int climbed = 0; at.isValid() && climbed <= maxClimb; ++climbed) {
        const QModelIndex parent = at.parent();
        if (at.row() + 1 < model->rowCount(parent))
            return model->index(at.row() + 1, 0, parent);
        at = parent;
    }
    return QModelIndex();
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

// Whether the rows below a row of this kind can take part: a type has devices below it, a device
// its revisions, a vendor its types and their devices. The find passes over the others unopened.
bool BelowTakesPart(const LibrarySearchState& state, int kind)
{
    switch (kind) {
    case kLibraryDeviceType:
    case kLibraryDevice: return KindTakesPart(state, kLibraryDevice);
    case kLibraryVendor: return KindTakesPart(state, kLibraryDeviceType) || KindTakesPart(state, kLibraryDevice);
    // Rows of no search kind, such as the root, the groups or rows of another model, are always
    // opened so that the find reaches the rows below them.
    default: return true;
    }
}

// Ancestors the find climbs at most when it looks for the row after the selection.
constexpr int kFindClimbLimit = 10;

}  // namespace

int FindInLibraryTree(QTreeView& tree, LibrarySearchState& state, const LibraryFindResults& results)
{
    const bool findAll = state.options[LibrarySearchState::kFindAll] != 0;
    const bool exact = state.options[LibrarySearchState::kExactMatch] != 0;
    const QAbstractItemModel* model = tree.model();

    QModelIndex start = model->index(0, 0);
    const QModelIndexList selected = tree.selectionModel()->selectedIndexes();
    // Find Next goes on after the selection only while the last search stopped at a match. After a
    // search ran to the end (findCompleted 1), or when no row follows within the climb limit, it
    // starts again at the first row.
    if (!findAll && state.findCompleted == 0 && !selected.isEmpty()) {
        const QModelIndex next = NextItemInTreeOrder(selected.first(), kFindClimbLimit);
        start = next.isValid() ? next : model->index(0, 0);
    }
    if (results.clear)
        results.clear();
    // Lowered once for the contains test. The exact option instead compares the texts as typed,
    // case and all. An empty find text contains-matches every row that takes part.
    const QString wanted = state.findText.toLower();

    int matches = 0;
    const auto after = [&](const QModelIndex& item) {
        return NextItemInTreeOrder(item, 1 << 30, BelowTakesPart(state, LibraryItemKind(item)));
    };
    // A row that takes no part is still passed through: continue goes on to after(item), which
    // opens the row when rows below it can take part.
    for (QModelIndex item = start; item.isValid(); item = after(item)) {
        if (!KindTakesPart(state, LibraryItemKind(item)))
            continue;
        const QString text = item.data().toString();
        if (exact ? text != state.findText : !text.toLower().contains(wanted))
            continue;
        ++matches;
        if (results.add)
            results.add(item);
        if (!findAll) {
            tree.clearSelection();
            tree.setCurrentIndex(item);
            tree.scrollTo(item, QAbstractItemView::PositionAtTop);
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
        // Find Next ran from its start to the end without a match, so the next search starts over
        // at the first row.
        state.findCompleted = 1;
    }
    if (matches > 0)
        tree.setFocus();
    return matches;
}
