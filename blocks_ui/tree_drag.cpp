/*
 * Implements the data-block dialog. The constructor lays out the slot grid, the block tree and the
 * hint label in dialog units taken from the flavour. OnInitDialog then sizes the columns, writes
 * the grid from the bound table and fills the tree. Adding goes through AddBlockOfItem, which is
 * reached by a double-click on the tree or by a drop that the tree control reports through the
 * TreeDragHost calls; it writes only the new row. Deleting and editing work on the grid row last
 * clicked or double-clicked. After each change, NoteTableChanged and refreshHost pass it on to the
 * hooks.
 */
#include "tree_drag.h"

#include "dialog_units.h"
#include "plc_edit.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>

namespace {

// The sizes offered under each root, in bytes. Each becomes an item named "<size>byte", which is
// the text sizeItem searches for and the text AddBlockOfItem reads the size back from.
constexpr int kSizes[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
// Root order: index i of kRootKinds, kRootData and m_roots all refer to the same root, and root()
// searches this array to map a kind to its item.
constexpr int kRootKinds[] = {kSlotInputOutput, kSlotInput, kSlotOutput};
constexpr int kRootData[] = {100, 200, 300};
// The user-role value of every size item, which differs from each root's value in kRootData.
constexpr int kSizeItemData = 1;

// The tree's one picture, a data block: drawn on pure green, which its mask makes transparent,
// as the image list of the tree takes it (the mask alone would draw as a black square).
QPixmap blockPicture()
{
    const QColor maskColour(0, 255, 0);
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(maskColour);
    {
        QPainter p(&img);
        p.setPen(QColor(31, 58, 96));
        p.setBrush(QColor(86, 140, 200));
        p.drawRect(1, 3, 13, 10);  // the block
        p.setPen(QColor(196, 222, 246));
        p.drawLine(2, 4, 13, 4);  // its lit top edge
        p.setPen(QColor(31, 58, 96));
        for (int x : {4, 7, 10})
            p.drawLine(x, 7, x, 10);  // the bytes it holds
    }
    // Replaces the mask colour with alpha 0 pixel by pixel, so the pixmap carries transparency in
    // its alpha channel; any pixel painted exactly (0,255,0) would vanish too, and none of the
    // colours drawn above is.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == maskColour)
                img.setPixel(x, y, qRgba(0, 0, 0, 0));
    return QPixmap::fromImage(img);
}

// Keeps the flavour's caption on the message boxes shown while it lives.
class CaptionScope {
public:
    // Saves the current caption and restores it on destruction, so nested scopes unwind in reverse
    // order and the caption comes back even when the message call throws.
    explicit CaptionScope(const QString& caption) : m_old(plat::PromptCaption()) { plat::SetPromptCaption(caption); }
    ~CaptionScope() { plat::SetPromptCaption(m_old); }

private:
    QString m_old;
};

}  // namespace

int ShowBlockMessage(const BlockDialogFlavour& flavour, int textId)
{
    CaptionScope caption(flavour.messageCaption);
    // Uses the flavour's own text table when it has one, else the id is looked up by the platform;
    // the returned value is whatever the message box call returns.
    return flavour.texts ? plat::MessageBoxId(*flavour.texts, textId, plat::Buttons::Ok)
                         : plat::MessageBoxId(textId, plat::Buttons::Ok);
}

int ShowBlockMessage(const BlockDialogFlavour& flavour, const QString& text)
{
    CaptionScope caption(flavour.messageCaption);
    return plat::MessageBox(text, plat::Buttons::Ok);
}

tree_drag::tree_drag(BlockDialogFlavour flavour, ProfinetBlockBinding binding, BlockDialogHooks hooks,
                     QWidget* parent)
    : QDialog(parent), m_flavour(std::move(flavour)), m_binding(binding), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("tree_drag"));
    setWindowTitle(QStringLiteral("Dialog"));
    // The font is set before DialogUnits is built from it, because dialog units scale with the
    // font; the fixed size and every rectangle below follow from it.
    QFont f(m_flavour.fontFamily);
    f.setPointSize(m_flavour.fontPointSize);
    setFont(f);
    const DialogUnits du(font());
    setFixedSize(du.size(m_flavour.dialogDlu));

    m_grid = new plat::FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("slotGrid"));
    m_grid->setGeometry(du.rect(m_flavour.gridDlu));
    // Four columns, as writeSlotRow fills them: the row number, the module text, the input base
    // and the output base. Row 0 is the fixed header row that RebuildGrid writes.
    m_grid->setColumnCountKeep(4);
    m_grid->setRowCountKeep(kGridRows);
    m_grid->setFixedRows(1);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    m_tree = new CTreeXCtrl(this);
    m_tree->setObjectName(QStringLiteral("blockTree"));
    m_tree->setGeometry(du.rect(m_flavour.treeDlu));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setIconSize(QSize(16, 16));
    // Makes this dialog the tree control's TreeDragHost, so its press and drop calls reach
    // setPressedItem and dropPressedItem.
    m_tree->setHost(this);

    m_hint = new QLabel(QStringLiteral("Select the data module and press the Delete key to delete"), this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setGeometry(du.rect(m_flavour.hintDlu));
    m_hint->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hint->setMargin(2);

    // The item carried by each tree signal is ignored; both handlers read the tree's selection
    // instead.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { OnClickTree(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnDblclkTree(); });
    connect(m_grid, &plat::FlexGrid::cellClickedAt, this, [this](int row, int) { OnClickGrid(row); });
    connect(m_grid, &plat::FlexGrid::cellDoubleClickedAt, this, [this](int row, int) { OnDblClickGrid(row); });
    // The Delete key is seen whichever of the dialog's controls has the focus, and still reaches
    // that control afterwards.
    installEventFilter(this);
    m_tree->installEventFilter(this);
    m_grid->installEventFilter(this);

    // Runs last, because it sizes the grid's columns and fills both the grid and the tree, which
    // must all exist by then.
    OnInitDialog();
}

tree_drag::~tree_drag() = default;

void tree_drag::OnInitDialog()
{
    m_nByteLimit = ProfinetBlockTable::kByteLimit;
    // Falls back to 96 when the widget reports no dpi, so the twip conversion below cannot turn
    // every column into zero width.
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // The designed widths, widened where the font in use would cut a header.
    const QFontMetrics fm(m_grid->font());
    for (int c = 0; c < 4; ++c) {
        // Twips to pixels at 1440 twips per inch, e.g. 1800 twips at 96 dpi gives 120 pixels; the
        // header text's width plus 10 pixels wins when it is wider.
        const int designed = m_flavour.columnWidthsTwips[size_t(c)] * dpi / 1440;
        const int header = fm.horizontalAdvance(m_flavour.Text(m_flavour.headerTextIds[size_t(c)])) + 10;
        m_grid->setColumnWidth(c, std::max(designed, header));
    }
    setWindowTitle(m_flavour.Text(m_flavour.captionTextId));
    RebuildGrid();
    BuildModuleTree();
}

QTreeWidgetItem* tree_drag::root(int kind) const
{
    // Yields null for a kind that is not in kRootKinds, and for every kind before BuildModuleTree
    // has filled m_roots.
    for (int i = 0; i < 3; ++i)
        if (kRootKinds[i] == kind)
            return m_roots[i];
    return nullptr;
}

QTreeWidgetItem* tree_drag::sizeItem(int kind, int size) const
{
    QTreeWidgetItem* r = root(kind);
    if (!r)
        return nullptr;
    const QString text = QString::number(size) + QStringLiteral("byte");
    // Matches on the visible text, so it depends on the "<size>byte" naming in BuildModuleTree; it
    // yields null when the size is not offered.
    for (int i = 0; i < r->childCount(); ++i)
        if (r->child(i)->text(0) == text)
            return r->child(i);
    return nullptr;
}

void tree_drag::BuildModuleTree()
{
    // Every item, selected or not, shows the one picture.
    const QIcon rootIcon(blockPicture());
    const QIcon sizeIcon = rootIcon;

    // clear() deletes every item, so the pressed item is forgotten first; otherwise a later drop
    // would add through a pointer to a deleted item.
    m_pressedItem = nullptr;
    m_tree->clear();
    for (int i = 0; i < 3; ++i) {
        // Each root carries the kind's name; AddBlockOfItem turns that name back into the kind,
        // and OnClickTree compares against it to pick the hint.
        auto* r = new QTreeWidgetItem(m_tree, QStringList(QString::fromLatin1(BlockKindName(kRootKinds[i]))));
        r->setData(0, Qt::UserRole, kRootData[i]);
        r->setIcon(0, rootIcon);
        m_roots[i] = r;
    }
    for (QTreeWidgetItem* r : m_roots)
        for (int size : kSizes) {
            auto* item = new QTreeWidgetItem(r, QStringList(QString::number(size) + QStringLiteral("byte")));
            item->setData(0, Qt::UserRole, kSizeItemData);
            item->setIcon(0, sizeIcon);
        }
}

void tree_drag::setCell(int row, int col, const QString& text)
{
    // Every cell written is aligned left and bottom, but only when the grid holds an item for the
    // cell after the write.
    m_grid->setTextMatrix(row, col, text);
    if (QTableWidgetItem* it = m_grid->item(row, col))
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

void tree_drag::writeSlotRow(int row, int kind, int size, int inputBase, int outputBase)
{
    // Grows the grid to row + 1 rows when needed, keeping what the existing rows hold.
    if (row >= m_grid->rowCount())
        m_grid->setRowCountKeep(row + 1);
    setCell(row, 0, QString::number(row));
    setCell(row, 1, QString::fromLatin1(BlockModuleText(kind, size)));
    // The base columns are written only for a direction the kind uses, so the other direction's
    // cell keeps whatever it held; DeleteSelectedBlock clears all cells before RebuildGrid so that
    // no base from a removed row is left behind.
    if (ProfinetBlockTable::KindUsesInput(kind))
        setCell(row, 2, QString::number(inputBase));
    if (ProfinetBlockTable::KindUsesOutput(kind))
        setCell(row, 3, QString::number(outputBase));
}

void tree_drag::RebuildGrid()
{
    // The header is written even with no valid binding, which leaves the slot rows as they were.
    for (int c = 0; c < 4; ++c)
        setCell(0, c, m_flavour.Text(m_flavour.headerTextIds[size_t(c)]));
    if (!m_binding.isValid())
        return;
    const ProfinetBlockTable& t = *m_binding.table;
    // A table from a file may hold more slots than the dialog adds; the grid grows to show them.
    const int slotRows = std::clamp(t.nSlotCount, 1, ProfinetBlockTable::kEntries);
    if (m_grid->rowCount() < slotRows)
        m_grid->setRowCountKeep(slotRows);
    // i and o count the input and output blocks met so far. Slots are stored by row, but bases and
    // byte counts sit in separate per-direction arrays taken in slot order. E.g. after one
    // input-only and one output-only slot, an input+output slot reads input block 1 and output
    // block 1.
    int i = 0;
    int o = 0;
    for (int r = 0; r < slotRows; ++r) {
        const int kind = t.SlotModuleType[size_t(r)];
        const bool in = ProfinetBlockTable::KindUsesInput(kind);
        const bool out = ProfinetBlockTable::KindUsesOutput(kind);
        // A slot whose kind uses neither direction owns no block and leaves its grid row
        // untouched.
        if (!in && !out)
            continue;
        // Stops before reading past either direction's arrays; the remaining rows stay as they
        // were.
        if ((in && i >= ProfinetBlockTable::kEntries) || (out && o >= ProfinetBlockTable::kEntries))
            break;
        // The byte count shown comes from the input block when the kind has one, and from the
        // output block otherwise.
        const int size = in ? t.InputBlockBytes[size_t(i)] : t.OutputBlockBytes[size_t(o)];
        writeSlotRow(r, kind, size, in ? t.InputBlockBase[size_t(i)] : 0, out ? t.OutputBlockBase[size_t(o)] : 0);
        if (in)
            ++i;
        if (out)
            ++o;
    }
}

int tree_drag::message(int textId)
{
    return ShowBlockMessage(m_flavour, textId);
}

void tree_drag::refreshHost()
{
    if (m_hooks.refreshHost)
        m_hooks.refreshHost();
}

void tree_drag::NoteTableChanged()
{
    // Once set, the flag stays set for the dialog's whole life; nothing here clears it.
    m_bChanged = true;
    if (m_hooks.tableChanged)
        m_hooks.tableChanged();
}

void tree_drag::AddBlockOfItem(QTreeWidgetItem* item)
{
    if (!m_binding.isValid())
        return;
    ProfinetBlockTable& t = *m_binding.table;
    // A count above kMaxDialogBlocks is refused before the table is touched; AddBlock's TableFull
    // result shows the same message.
    if (t.nSlotCount > ProfinetBlockTable::kMaxDialogBlocks) {
        message(m_flavour.tooManyBlocksTextId);
        return;
    }
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    // A root has no parent, so picking a root, like picking nothing, gives kind 0. A size item
    // takes its kind from its root's name.
    const int kind = parent ? BlockKindOfName(parent->text(0).toLatin1()) : 0;
    if (kind == 0) {
        // A root (or nothing) was picked: nothing to add.
        refreshHost();
        return;
    }
    // The size is read back from the item's "<size>byte" text, not from data stored on the item.
    const int size = plat::NumberOfText(item->text(0));
    // AddBlock gets the bound totals and m_nByteLimit. Each refusal shows its message and leaves
    // the grid unchanged, except InvalidBlock, which returns silently.
    const ProfinetBlockTable::Added added =
        AddBlock(t, kind, size, *m_binding.inputTotal, *m_binding.outputTotal, m_nByteLimit);
    switch (added.result) {
    case ProfinetBlockTable::AddResult::Added: break;
    case ProfinetBlockTable::AddResult::InputLimit: message(m_flavour.inputLimitTextId); return;
    case ProfinetBlockTable::AddResult::OutputLimit: message(m_flavour.outputLimitTextId); return;
    case ProfinetBlockTable::AddResult::TableFull: message(m_flavour.tooManyBlocksTextId); return;
    case ProfinetBlockTable::AddResult::InvalidBlock: return;
    }
    // Only the new row's cells are written; the grid is not rebuilt.
    writeSlotRow(added.row, kind, size, added.inputBase, added.outputBase);
    NoteTableChanged();
    refreshHost();
}

void tree_drag::OnDblclkTree()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // The tree allows a single selection, so the first selected item is the only one.
    AddBlockOfItem(selected.isEmpty() ? nullptr : selected.first());
}

void tree_drag::dropPressedItem()
{
    // Called by the tree control when a drag ends with the drop flag set. It adds the item under
    // the last left press, which may be a root or null, handled as for a double-click.
    AddBlockOfItem(m_pressedItem);
}

void tree_drag::OnClickTree()
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    if (!item)
        return;
    QTreeWidgetItem* parent = item->parent();
    // The item matches a kind either by its own text (a root) or by its parent's text (a size
    // item). The kinds are tried as input, then output, then input+output; when none matches, the
    // hint keeps its text.
    const auto names = [&](int kind) {
        const QString name = QString::fromLatin1(BlockKindName(kind));
        return item->text(0) == name || (parent && parent->text(0) == name);
    };
    int id = 0;
    if (names(kSlotInput))
        id = m_flavour.hintInputTextId;
    else if (names(kSlotOutput))
        id = m_flavour.hintOutputTextId;
    else if (names(kSlotInputOutput))
        id = m_flavour.hintInputOutputTextId;
    if (id != 0)
        m_hint->setText(m_flavour.Text(id));
}

void tree_drag::OnClickGrid(int row)
{
    // Any row is recorded, the header included; DeleteSelectedBlock ignores row 0.
    m_nClickedRow = row;
    m_bRowClicked = true;
}

void tree_drag::OnDblClickGrid(int row)
{
    if (!m_binding.isValid())
        return;
    ProfinetBlockTable& t = *m_binding.table;
    // Only slot rows from 1 to nSlotCount - 1 open the editor, and only inside the table's arrays;
    // row 0 is the header.
    if (t.nSlotCount < 2 || row < 1 || row >= t.nSlotCount || row >= ProfinetBlockTable::kEntries)
        return;
    const int kind = t.SlotModuleType[size_t(row)];
    // Stores in the table which block of each used direction this row owns, for the editor that is
    // given the table.
    if (ProfinetBlockTable::KindUsesInput(kind))
        t.nEditInputBlock = t.BlockIndexOfRow(row, BlockDirection::Input);
    if (ProfinetBlockTable::KindUsesOutput(kind))
        t.nEditOutputBlock = t.BlockIndexOfRow(row, BlockDirection::Output);
    {
        // The editor lives in its own scope, so it is destroyed before the edit indices are reset
        // to 0 below.
        PLC_EDIT editor(m_flavour, t, this, m_hooks.mappedCommands, this, kind);
        plat::ExecDialog(editor);
    }
    t.nEditInputBlock = 0;
    t.nEditOutputBlock = 0;
}

void tree_drag::DeleteSelectedBlock()
{
    if (m_nClickedRow < 1 || !m_binding.isValid())
        return;
    ProfinetBlockTable& t = *m_binding.table;
    // The count before removal tells whether RemoveBlockRow changed anything worth reporting.
    const int before = t.nSlotCount;
    RemoveBlockRow(t, m_nClickedRow, *m_binding.inputTotal, *m_binding.outputTotal);
    // RebuildGrid does not clear, and the rows after the removed one move up, so the old cells are
    // cleared first.
    m_grid->clearCells();
    RebuildGrid();
    if (t.nSlotCount != before)
        NoteTableChanged();
    refreshHost();
}

bool tree_drag::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Act once per key press: on the control the key was sent to, not again on its way up.
        QWidget* target = focusWidget() ? focusWidget() : this;
        // Deletes only when the table flags blocks and a grid row was clicked since the last
        // Delete. The flag is cleared on each such key press, so one click allows at most one
        // deletion.
        if (watched == target && m_binding.isValid() && m_binding.table->bHasBlocks == 1) {
            if (m_bRowClicked)
                DeleteSelectedBlock();
            m_bRowClicked = false;
        }
    }
    // Returning the base result lets the key press go on to the control.
    return QDialog::eventFilter(watched, event);
}
