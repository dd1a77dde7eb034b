// The PROFINET data-block dialog: the slot grid on the left lists the configured slots, the block
// tree on the right offers the three kinds in the sizes 1 to 256 bytes. A double-click on a size,
// or a drag of it onto the grid, adds a block; Delete removes the slot last clicked in the grid;
// a double-click on a slot row opens the base-address editor. Every change goes straight into the
// bound table and byte totals; closing the dialog keeps what was done.
#pragma once

#include "block_flavour.h"
#include "blocks/block_table_ops.h"
#include "tree_x_ctrl.h"

#include <QDialog>

class QLabel;
class QTreeWidgetItem;
namespace plat {
class FlexGrid;
}

class tree_drag : public QDialog, public TreeDragHost {
    Q_OBJECT
public:
    static constexpr int kGridRows = ProfinetBlockTable::kMaxDialogBlocks + 1;

    tree_drag(BlockDialogFlavour flavour, ProfinetBlockBinding binding, BlockDialogHooks hooks = {},
              QWidget* parent = nullptr);
    ~tree_drag() override;

    void BuildModuleTree();
    // Writes the header and every slot row; the grid is not cleared first.
    void RebuildGrid();
    void DeleteSelectedBlock();
    // Something in the table or the totals changed (the base-address editor reports its stores).
    void NoteTableChanged();

    const BlockDialogFlavour& flavour() const { return m_flavour; }
    const ProfinetBlockBinding& binding() const { return m_binding; }
    CTreeXCtrl* tree() const { return m_tree; }
    plat::FlexGrid* grid() const { return m_grid; }
    QLabel* hint() const { return m_hint; }
    QTreeWidgetItem* root(int kind) const;
    // The size item "<size>byte" under the root of the kind.
    QTreeWidgetItem* sizeItem(int kind, int size) const;
    QTreeWidgetItem* pressedItem() const { return m_pressedItem; }
    int clickedRow() const { return m_nClickedRow; }
    bool rowClicked() const { return m_bRowClicked; }
    bool changed() const { return m_bChanged; }

    // TreeDragHost
    void setPressedItem(QTreeWidgetItem* item) override { m_pressedItem = item; }
    void dropPressedItem() override;
    QWidget* dragWindow() override { return this; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void OnDblclkTree();
    void OnClickTree();
    void OnClickGrid(int row);
    void OnDblClickGrid(int row);
    // Adds the size item as a new slot, as a double-click or a drop does.
    void AddBlockOfItem(QTreeWidgetItem* item);
    void writeSlotRow(int row, int kind, int size, int inputBase, int outputBase);
    void setCell(int row, int col, const QString& text);
    int message(int textId);
    void refreshHost();

    BlockDialogFlavour m_flavour;
    ProfinetBlockBinding m_binding;
    BlockDialogHooks m_hooks;

    CTreeXCtrl* m_tree = nullptr;
    plat::FlexGrid* m_grid = nullptr;
    QLabel* m_hint = nullptr;
    QTreeWidgetItem* m_roots[3] = {nullptr, nullptr, nullptr};  // input+output, input, output
    QTreeWidgetItem* m_pressedItem = nullptr;
    // The grid row of the last click and whether a Delete may still remove it. They belong to one
    // opening of the dialog: a Delete never removes a row picked while the dialog was shown before.
    int m_nClickedRow = 0;
    bool m_bRowClicked = false;
    int m_nByteLimit = ProfinetBlockTable::kByteLimit;
    bool m_bChanged = false;
};

// Shows the dialogs' messages with the flavour's caption.
int ShowBlockMessage(const BlockDialogFlavour& flavour, int textId);
int ShowBlockMessage(const BlockDialogFlavour& flavour, const QString& text);
