// In-place editing of the property grid: the help text of a clicked row, the drop-down list or
// the line edit laid over an editable value cell, and the commit of what the user chose or typed.
#include "in_place_combo.h"
#include "modbus_config_view.h"
#include "profinet_config.h"

#include "halvex/config/parameter_edits.h"
#include "halvex/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <optional>

namespace {

// Backgrounds of the command-resend cell: white normally, grey while the Clear/Hold choice greys
// it out.
const QColor kWhite(255, 255, 255);
const QColor kGrey(200, 200, 200);

// Looks up each text id in turn, for the fixed entries of a drop-down list.
QStringList texts(std::initializer_list<int> ids)
{
    QStringList out;
    for (int id : ids)
        out << plat::Text(id);
    return out;
}

// The help pane shows plain lines.
QString helpLines(int id)
{
    QString t = plat::Text(id);
    // Both line-end styles become a single "\n"; "\r\n" is replaced first, so it gives one line
    // break and not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

}  // namespace

QString CharactersNotHeldText(const QString& typed)
{
    return QStringLiteral("The configuration file cannot hold these characters: %1\n"
                          "Please use characters of the Western European (Windows-1252) code page.")
        .arg(plat::CharactersNotHeld(typed));
}

// Must run after the editors and the grid exist: the view filters their events in eventFilter, and
// grid clicks reach OnClickGrid.
void CModbusConfigView::setUpEditing()
{
    m_edit->setFont(m_grid->font());
    m_combo->setFont(m_grid->font());
    m_edit->installEventFilter(this);
    m_combo->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_grid, &plat::FlexGrid::cellClickedAt, this, &CModbusConfigView::OnClickGrid);

    // This cast relies on m_combo having been created as an InPlaceCombo.
    auto* combo = static_cast<InPlaceCombo*>(m_combo);
    // Both activation signals share this handler. Picking the entry the list opened on, or no
    // entry, just closes the list; any other entry commits. Because the first signal closes the
    // list, the m_bComboOpen test makes a second signal for the same pick do nothing.
    const auto pick = [this](int index) {
        if (!m_bComboOpen)
            return;
        if (index >= 0 && index != m_nComboStartIndex) {
            OnComboSelChange();
        } else {
            closeCombo();
            m_grid->setFocus();
        }
    };
    connect(combo, &QComboBox::activated, this, pick);
    connect(combo, &InPlaceCombo::chosen, this, pick);
    // Dismissing the list stores nothing and gives the focus back to the grid.
    connect(combo, &InPlaceCombo::dismissed, this, [this] {
        if (!m_bComboOpen)
            return;
        closeCombo();
        m_grid->setFocus();
    });
    // The editor follows its cell when the grid scrolls.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &CModbusConfigView::placeEditors);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CModbusConfigView::placeEditors);
}

bool CModbusConfigView::isScannerRole() const
{
    return m_live.config.role == plat::TextBytes(halvex::texts::kDeviceNetScanner);  // "DeviceNet Scanner"
}

bool CModbusConfigView::pageItemSelected() const
{
    // The grid shows the current item's page only while that item is still the tree's selection;
    // writes to the grid are skipped otherwise.
    return m_hCurrentItem && m_hCurrentItem == m_tree->currentItem();
}

QRect CModbusConfigView::editorRect(int row, int col) const
{
    // The editor covers the cell's full height, from one pixel inside its left edge to 14 pixels
    // short of its right edge, in the grid's parent coordinates.
    const QRect cell = m_grid->cellRectInParent(row, col);
    return QRect(QPoint(cell.left() + 1, cell.top()), QPoint(cell.right() - 14, cell.bottom()));
}

void CModbusConfigView::placeEditors()
{
    // Placed again from the remembered clicked cell, so an open editor stays over its cell after a
    // scroll or resize.
    if (m_bEditOpen)
        m_edit->setGeometry(editorRect(m_nClickedRow, m_nClickedCol));
    if (m_bComboOpen)
        m_combo->setGeometry(editorRect(m_nClickedRow, m_nClickedCol));
}

void CModbusConfigView::closeCombo()
{
    // The flag is cleared before hiding, so focus and popup events raised by the hide find the
    // list already closed.
    m_bComboOpen = false;
    if (m_combo->view()->isVisible())
        m_combo->hidePopup();
    m_combo->hide();
}

void CModbusConfigView::CloseInPlaceEditors()
{
    // Neither editor stores anything here, unlike FinishInPlaceEditing.
    closeCombo();
    m_bEditOpen = false;
    m_edit->hide();
}

void CModbusConfigView::FinishInPlaceEditing()
{
    // Typed text is committed through OnEditKillFocus; an open list closes without taking its
    // selection.
    if (m_bEditOpen)
        OnEditKillFocus();
    if (m_bComboOpen)
        closeCombo();
}

namespace {

// The help text of a row; none where the pane keeps what it shows.
std::optional<QString> HelpText(int page, bool scanner, bool pollCommand, int row)
{
    switch (page) {
    case CModbusConfigView::PageEthernet:
        // Rows 0 to 9 take consecutive help ids: row 3 shows kHelpEthernetProtocol + 3. Any other
        // row shows a single space.
        if (row >= 0 && row <= 9)
            return helpLines(halvex::texts::kHelpEthernetProtocol + row);
        return QStringLiteral(" ");
    case CModbusConfigView::PageDeviceNet:
        if (scanner) {
            // Entry 0 is never read, because row 0 is excluded before indexing.
            static const int ids[] = {0, halvex::texts::kHelpScannerBaudRate, halvex::texts::kHelpScannerNodeAddress, halvex::texts::kHelpExplicitTimeout, halvex::texts::kHelpInputTimeout, halvex::texts::kHelpScanPeriod, halvex::texts::kHelpClearHold, halvex::texts::kHelpCommandResend};
            if (row >= 1 && row <= 7)
                return helpLines(ids[row]);
            return QString();
        } else {
            // Each adapter row from 0 to 6 has its own help; row 0 is the fieldbus type.
            static const int ids[] = {halvex::texts::kHelpFieldbusType, halvex::texts::kHelpAdapterAddress, halvex::texts::kHelpAdapterBaudRate, halvex::texts::kHelpAdapterInputBytes, halvex::texts::kHelpAdapterOutputBytes, halvex::texts::kHelpClearHold, halvex::texts::kHelpByteSwap};
            if (row >= 0 && row <= 6)
                return helpLines(ids[row]);
            return QString();
        }
    case CModbusConfigView::PageNode:
        if (row == 0)
            return helpLines(halvex::texts::kHelpSlaveAddress);
        return std::nullopt;
    case CModbusConfigView::PageCommand:
        switch (row) {
        case 0: return helpLines(halvex::texts::kHelpSlaveAddress);
        // The byte-count help differs between poll and change-of-state commands.
        case 1: return helpLines(pollCommand ? halvex::texts::kHelpPollByteCount : halvex::texts::kHelpCosByteCount);
        case 2: return helpLines(halvex::texts::kHelpMappingAddress);
        case 3: return helpLines(halvex::texts::kHelpMnemonic);
        case 4: return helpLines(halvex::texts::kHelpByteSwap);
        default: return QString();
        }
    default:
        return std::nullopt;
    }
}

// Only value cells of these rows get an editor; the caller also requires column 1 and a current
// item.
bool EditableCell(int page, bool scanner, int row, const CONFIG& c, int32_t deviceModel)
{
    switch (page) {
    case CModbusConfigView::PageDeviceNet:
        if (row == 0)
            return deviceModel != 0;  // the role is chosen only for the 100-series model
        if (scanner) {
            if (row == 7)
                return c.scanner.clearHold != plat::TextBytes(halvex::texts::kHoldValue);  // not while "Hold"
            // Scanner rows 3 to 5 are shown but never edited.
            return row == 1 || row == 2 || row == 6;
        }
        return row >= 1 && row <= 6;
    case CModbusConfigView::PageNode:
        return row == 0;
    case CModbusConfigView::PageCommand:
        // Command rows 0 and 2 stay read-only; the byte count, mnemonic and byte swap rows are
        // edited.
        return row == 1 || row == 3 || row == 4;
    default:
        return false;  // the Ethernet values are set by the data-block dialog, the IP assignment and uploads
    }
}

// A non-empty list opens a drop-down; an empty one gives an editable cell the line edit. For
// example, scanner rows 2 and 7, adapter row 1 and command rows 1 and 3 get the line edit.
QStringList Choices(int page, bool scanner, int row)
{
    // The same three rates serve scanner row 1 and adapter row 2.
    const QStringList baudRates{QStringLiteral("125K"), QStringLiteral("250K"), QStringLiteral("500K")};
    const QStringList swaps = texts({halvex::texts::kNoSwap, halvex::texts::kTwoByteSwap, halvex::texts::kFourByteSwap});
    if (page == CModbusConfigView::PageDeviceNet) {
        if (row == 0)
            return texts({halvex::texts::kDeviceNetScanner, halvex::texts::kDeviceNetAdapter});
        if (scanner) {
            if (row == 1)
                return baudRates;
            if (row == 6)
                return texts({halvex::texts::kClear, halvex::texts::kHold});
            return {};
        }
        switch (row) {
        case 2: return baudRates;
        case 3:
        case 4:
            // Adapter input and output byte counts share this one fixed list of sizes.
            return {QStringLiteral("8"),  QStringLiteral("16"),  QStringLiteral("32"),  QStringLiteral("48"),
                    QStringLiteral("64"), QStringLiteral("72"),  QStringLiteral("96"),  QStringLiteral("112"),
                    QStringLiteral("160"), QStringLiteral("192"), QStringLiteral("224")};
        case 5: return texts({halvex::texts::kClear, halvex::texts::kHold});
        case 6: return swaps;
        default: return {};
        }
    }
    if (page == CModbusConfigView::PageCommand && row == 4)
        return swaps;
    return {};
}

}  // namespace

void CModbusConfigView::OnClickGrid(int row, int col)
{
    // An edit still open is committed before the new click is handled; an open list closes
    // unchanged.
    if (m_bEditOpen)
        OnEditKillFocus();
    closeCombo();

    // When the current item shows no page, the page kind of the last click is kept.
    m_hCurrentItem = m_tree->currentItem();
    if (const int kind = PageKindOf(m_hCurrentItem))
        m_nPageKind = kind;
    m_nClickedRow = row;
    m_nClickedCol = col;
    const QRect rect = editorRect(row, col);

    const bool scanner = isScannerRole();
    // Poll commands are recognised by their tree text.
    const bool poll = m_hCurrentItem
        && (m_hCurrentItem->text(0) == m_strPollInputText || m_hCurrentItem->text(0) == m_strPollOutputText);
    if (const auto help = HelpText(m_nPageKind, scanner, poll, row))
        m_help->setText(*help);

    // Row 9 of the Ethernet page is the PROFINET Config row. Its button covers the cell while the
    // data-block dialog runs modally; afterwards the button is placed again and the tree rebuilt
    // from the document.
    if (m_nPageKind == PageEthernet && row == 9 && col == 1) {
        m_btnConfiguration->setGeometry(rect);
        m_btnConfiguration->show();
        RunProfinetConfiguration(m_doc);
        m_btnConfiguration->setGeometry(rect);
        m_btnConfiguration->show();
        RebuildTree();
        // The rebuilt page starts with an empty help pane; the row's help stays in view.
        m_help->setText(helpLines(halvex::texts::kHelpProfinetConfig));
    }
    // The Ethernet rows return here, since no Ethernet cell is editable.
    if (col != 1 || !m_hCurrentItem || !EditableCell(m_nPageKind, scanner, row, m_live.config, m_doc.deviceModel()))
        return;

    // The cell's shown text is the starting value for either editor.
    const QString current = m_grid->textMatrix(row, col);
    const QStringList choices = Choices(m_nPageKind, scanner, row);
    if (!choices.isEmpty()) {
        m_combo->clear();
        m_combo->addItems(choices);
        // The list opens on the cell's value, so that any other entry is a change.
        m_nComboStartIndex = int(choices.indexOf(current));
        m_combo->setCurrentIndex(m_nComboStartIndex);
        m_combo->setGeometry(rect);
        m_combo->show();
        m_combo->raise();
        m_combo->setFocus(Qt::MouseFocusReason);
        // The flag is set before showPopup, so signals and focus events raised by the popup are
        // handled as for an open list.
        m_bComboOpen = true;
        m_combo->showPopup();
        return;
    }
    m_edit->setText(current);
    m_edit->setGeometry(rect);
    m_edit->show();
    m_edit->raise();
    m_edit->setFocus(Qt::MouseFocusReason);
    // All the text is selected, so typing replaces the value.
    m_edit->selectAll();
    m_bEditOpen = true;
}

void CModbusConfigView::OnEditKillFocus()
{
    // A second call, such as a focus-out after Enter or Tab has already committed, returns here
    // and does nothing.
    if (!m_bEditOpen)
        return;
    // Closed first: the message boxes below take the focus once more.
    m_bEditOpen = false;
    m_edit->hide();
    if (!m_hCurrentItem)
        return;

    Text entry;
    if (!plat::ToRawExact(m_edit->text(), &entry)) {
        // A character the file's code page cannot hold is refused, not replaced: the cell keeps
        // the stored value, which it still shows under the edit.
        plat::MessageBox(CharactersNotHeldText(m_edit->text()), plat::Buttons::Ok, plat::Icon::Warning);
        m_strEdit = m_grid->textMatrix(m_nClickedRow, m_nClickedCol);
        m_edit->setText(m_strEdit);
        m_doc.SetModifiedFlag();
        return;
    }
    // The item's UserRole data is the number the commit functions take; for a node it is 1-based,
    // because the name is read at index - 1.
    const int index = m_hCurrentItem->data(0, Qt::UserRole).toInt();
    const bool selected = pageItemSelected();
    CONFIG& c = m_live.config;
    // Rows without a commit function show the typed entry back and store nothing.
    CellCommit result{entry, {}, false};
    switch (m_nPageKind) {
    case PageDeviceNet:
        if (isScannerRole()) {
            if (m_nClickedRow == 2)
                result = CommitGatewayNodeAddress(c, entry);
            else if (m_nClickedRow == 7)
                result = CommitCommandResend(c, entry);
        } else if (m_nClickedRow == 1) {
            result = CommitAdapterAddress(c, entry);
        }
        break;
    case PageNode:
        if (m_nClickedRow == 0) {
            // store tells the commit whether the address may be kept: only while the node's own
            // page is still selected and the value column was edited.
            const bool store = selected && m_nClickedCol == 1 && PageKindOf(m_tree->currentItem()) == PageNode;
            result = CommitNodeAddress(c, index, entry, store);
            // A stored address renames the node, so the tree item takes the node's new name.
            if (result.stored)
                m_hCurrentItem->setText(0, plat::FromRaw(c.nodes[size_t(index - 1)].name));
        }
        break;
    case PageCommand:
        if (m_nClickedRow == 1)
            result = CommitByteCount(c, index, entry, m_doc.inputAreaLimit(), m_doc.outputAreaLimit());
        else if (m_nClickedRow == 3)
            result = CommitMnemonic(c, index, entry);
        break;
    default:
        break;
    }
    // Each message id the commit returns is shown in turn, before the cell is updated.
    for (int id : result.messages)
        plat::MessageBoxId(id);
    // Tested again rather than reusing selected, since the message boxes above ran in between.
    if (pageItemSelected())
        m_grid->setTextMatrix(m_nClickedRow, m_nClickedCol, plat::FromRaw(result.shown));
    m_strEdit = plat::FromRaw(result.shown);
    m_edit->setText(m_strEdit);
    // Leaving the cell counts as a change even when the value stayed.
    m_doc.SetModifiedFlag();
}

void CModbusConfigView::OnComboKillFocus()
{
    if (!m_bComboOpen)
        return;
    closeCombo();
}

void CModbusConfigView::OnComboSelChange()
{
    // The text is read before closeCombo hides the list.
    const QString choice = m_combo->currentText();
    closeCombo();
    if (!m_hCurrentItem)
        return;
    const Text raw = plat::ToRaw(choice);
    CONFIG& c = m_live.config;
    QString shown = choice;
    const int row = m_nClickedRow;
    if (m_nPageKind == PageDeviceNet) {
        // Row 0 is the role. The page is refilled and the tree rebuilt for the new role, and the
        // DeviceNet root is selected again, so this path skips the single-cell update below.
        if (row == 0) {
            c.role = raw;
            FillDeviceNetPage();
            RebuildTree();
            m_tree->setCurrentItem(m_hDeviceNetRoot);
            m_doc.SetModifiedFlag();
            m_grid->setFocus();
            return;
        }
        if (isScannerRole()) {
            if (row == 1) {
                c.scanner.baudRate = raw;
            } else if (row == 6) {
                // Choosing Clear or Hold also sets the command-resend row 7: its colour follows
                // resendGreyed, and its text whatever the choice left there.
                const ClearHoldChoice r = ChooseScannerClearHold(c, raw);
                if (pageItemSelected()) {
                    m_grid->setCellBackColor(7, 1, r.resendGreyed ? kGrey : kWhite);
                    m_grid->setTextMatrix(7, 1, plat::FromRaw(r.resendShown));
                }
            }
        } else {
            switch (row) {
            case 2: c.adapter.baudRate = raw; break;
            case 3: c.adapter.inputBytes = raw; break;
            case 4: c.adapter.outputBytes = raw; break;
            case 5: c.adapter.clearHold = raw; break;
            case 6: c.adapter.byteSwap = raw; break;
            default: break;
            }
        }
    } else if (m_nPageKind == PageCommand && row == 4) {
        // The command's byte swap goes through ChooseByteSwap, whose messages are shown and whose
        // result text replaces the picked entry.
        const CellCommit r = ChooseByteSwap(c, m_hCurrentItem->data(0, Qt::UserRole).toInt(), raw);
        for (int id : r.messages)
            plat::MessageBoxId(id);
        shown = plat::FromRaw(r.shown);
    }
    // Other choices are shown exactly as picked.
    if (pageItemSelected())
        m_grid->setTextMatrix(row, m_nClickedCol, shown);
    m_doc.SetModifiedFlag();
    m_grid->setFocus();
}

bool CModbusConfigView::eventFilter(QObject* watched, QEvent* e)
{
    // Called only for FocusOut events, where this cast is valid.
    const auto leftForGood = [e] {
        // The edit's own context menu does not end the edit.
        return static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason;
    };
    if (watched == m_edit) {
        // Losing the focus commits the edit, except when the focus went to a popup.
        if (e->type() == QEvent::FocusOut && m_bEditOpen && leftForGood()) {
            OnEditKillFocus();
        } else if (e->type() == QEvent::ShortcutOverride && m_bEditOpen) {
            // The document's keys (New, Open, Save, Print) work on what was typed: take it first
            // and let the key go on to its command.
            auto* k = static_cast<QKeyEvent*>(e);
            // The edit is committed and the focus moved to the grid; the event is not consumed, so
            // the shortcut still reaches its command.
            if (k->matches(QKeySequence::New) || k->matches(QKeySequence::Open) || k->matches(QKeySequence::Save)
                || k->matches(QKeySequence::Print)) {
                OnEditKillFocus();
                m_grid->setFocus(Qt::ShortcutFocusReason);
            }
        } else if (e->type() == QEvent::KeyPress && m_bEditOpen) {
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                OnEditKillFocus();
                m_grid->setFocus(Qt::OtherFocusReason);
                return true;
            case Qt::Key_Escape:
                // Nothing typed is kept; the cell still shows the stored value.
                CloseInPlaceEditors();
                m_grid->setFocus(Qt::OtherFocusReason);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab: {
                const int row = m_nClickedRow;
                OnEditKillFocus();
                // Tab moves to the next row and Backtab to the previous, in the value column; past
                // the first or last row the current cell stays.
                const int next = k->key() == Qt::Key_Tab ? row + 1 : row - 1;
                if (next >= 0 && next < m_grid->rowCount())
                    m_grid->setCurrentCell(next, 1);
                m_grid->setFocus(Qt::TabFocusReason);
                return true;
            }
            default:
                break;
            }
        }
    } else if (watched == m_combo) {
        // While its list is open the list holds the focus; the list's own closing is watched.
        if (e->type() == QEvent::FocusOut && m_bComboOpen && leftForGood() && !m_combo->view()->isVisible())
            OnComboKillFocus();
    } else if (watched == m_grid && e->type() == QEvent::Resize) {
        // A resized grid moves its cells, so an open editor is placed again.
        placeEditors();
    } else if (watched == m_grid && e->type() == QEvent::KeyPress) {
        // Enter or Space on a label edits the row's value, as labels are never edited.
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Only the current cell moves to column 1 here; the event itself still reaches the grid.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_grid->currentColumn() == 0
            && m_grid->currentRow() >= 0)
            m_grid->setCurrentCell(m_grid->currentRow(), 1);
    }
    // Every event goes on to its widget, except the Enter, Escape and Tab presses in the edit that
    // were consumed above.
    return QWidget::eventFilter(watched, e);
}
