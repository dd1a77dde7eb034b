/*
 * Shows the gateway configuration as a tree on the left (an Ethernet root, and a DeviceNet root
 * holding nodes and their commands) and a two-column property grid on the right, with a help panel
 * below the grid and a Configuration button laid over one grid cell. RebuildTree rebuilds the tree
 * from the document's live configuration. Each tree item stores an index in Qt::UserRole: 0 for
 * the two roots, and the array index plus 1 for nodes and commands. A selection change runs
 * OnTreeSelChanged, which finds the page from the item's place in the tree, sets the four command
 * flags (emitting commandStateChanged) and fills the grid. LayoutPanes places every pane as a
 * fraction of the view's size.
 */
#include "modbus_config_view.h"

#include "in_place_combo.h"

#include "halvex/config/chg_file.h"
#include "blocks_ui/dialog_units.h"
#include "halvex/texts.h"
#include "platform/core/texts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>

namespace {

// Back colours for the value column; each page sets them row by row.
const QColor kWhite(255, 255, 255);
const QColor kGrey(200, 200, 200);

// Grid sizes are kept in twips (1440 per inch), as the grid's users think in them.
int twipsToPixels(int twips, int dpi)
{
    // Integer pixels per twip: at 96 dpi this is 15, so 4500 twips give 300 pixels; at 120 dpi it
    // is 12, giving 375. A dpi of 0 or less, or one above 1440 (which makes perPixel 0), falls
    // back to 15.
    const int perPixel = dpi > 0 ? 1440 / dpi : 15;
    return perPixel > 0 ? twips / perPixel : twips / 15;
}

QString shownAddress(const Text& address)
{
    // An address stored as "-1" is shown as an empty cell.
    return address == "-1" ? QString() : plat::FromRaw(address);
}

}  // namespace

// Averages the two dpi values and adds 0.25 for every whole 24 dpi above 96. For example, 144 and
// 144 give 2 steps and a scale of 1.5. Anything below 96 is clamped to 1.0: 72 gives -1 step and
// 0.75, which is raised to 1.0.
double DpiScaleFor(int dpiX, int dpiY)
{
    const int a = (dpiX + dpiY) / 2;
    const int steps = (a - 96) / 24;
    double s = 1.0 + 0.25 * steps;
    if (s < 1.0)
        s = 1.0;
    return s;
}

double ComputeDpiScale()
{
    // Without a primary screen, the 96 dpi fallback gives a scale of 1.0.
    int x = 96, y = 96;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        x = int(screen->logicalDotsPerInchX());
        y = int(screen->logicalDotsPerInchY());
    }
    return DpiScaleFor(x, y);
}

QString CommandTypeText(const Text& type)
{
    // Any other type number gives an empty string, and RebuildTree leaves that command out of the
    // tree.
    switch (plat::NumberOfText(type)) {
    case 3: return QStringLiteral("DNET POLL INPUT");
    case 4: return QStringLiteral("DNET POLL OUTPUT");
    case 15: return QStringLiteral("DNET COS INPUT");
    case 16: return QStringLiteral("DNET COS OUTPUT");
    default: return {};
    }
}

CModbusConfigView::CModbusConfigView(ConfigDocument& document, QWidget* parent)
    : QWidget(parent), m_doc(document), m_live(document.live())
{
    LoadHalvexTexts();
    m_strDeviceNetText = plat::Text(halvex::texts::kDeviceNetSheet);
    m_strEthernetText = plat::Text(halvex::texts::kEthernetSheet);

    // Children in the order of the form: the button lies below the grid, so a click at its place
    // reaches the grid cell under it.
    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("help"));
    m_help->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_help->setMargin(4);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("deviceTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_labelDevice = new QLabel(QStringLiteral("Device"), this);
    m_labelDevice->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_labelConfiguration = new QLabel(QStringLiteral("Configuration"), this);
    m_labelConfiguration->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_btnConfiguration = new QPushButton(QStringLiteral("Configuration"), this);
    m_btnConfiguration->setObjectName(QStringLiteral("profinetConfiguration"));
    // Clicks pass through the button to the grid cell beneath it, and it never takes focus, so it
    // only marks the cell.
    m_btnConfiguration->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_btnConfiguration->setFocusPolicy(Qt::NoFocus);
    m_btnConfiguration->hide();
    m_grid = new plat::FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("propertyGrid"));
    // The grid draws in the program's font, as every other control does.
    m_grid->setRowCount(40);
    m_grid->setColumnCount(2);
    // Raised over the grid so that it is drawn on top of the row 9 value cell; the combo and edit
    // created after it stack above it.
    m_btnConfiguration->raise();
    m_combo = new InPlaceCombo(this);
    m_combo->setObjectName(QStringLiteral("inPlaceCombo"));
    m_combo->hide();
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("inPlaceEdit"));
    m_edit->hide();

    // The limits follow the document's totals.
    m_doc.UpdateAreaLimits();

    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CModbusConfigView::OnTreeSelChanged);
    setUpEditing();
    setUpNodeEditing();
    // The document's update callback rebuilds the tree; the destructor clears it, so no call
    // reaches a destroyed view.
    m_doc.SetViewUpdate([this] { RebuildTree(); });
}

CModbusConfigView::~CModbusConfigView()
{
    m_doc.SetViewUpdate({});
}

QSize CModbusConfigView::formSize() const
{
    // The form is 506 by 345 dialog units, converted to pixels for the view's current font.
    return DialogUnits(font()).size(QSize(506, 345));
}

void CModbusConfigView::ShrinkFrameToForm()
{
    QWidget* frame = window();
    // Only a separate window in its normal state is shrunk; a view with no parent window, or a
    // maximised or full-screen frame, keeps its size.
    if (frame == this || frame->isMaximized() || frame->isFullScreen())
        return;
    // The frame's bars take their room first, so that the view's size is what it will be.
    if (QLayout* layout = frame->layout())
        layout->activate();
    const QSize form = formSize();
    const QSize view = size();
    // Each side shrinks to the form's when the view is larger; a smaller side stays as it is.
    const QSize shrink(std::max(0, view.width() - form.width()), std::max(0, view.height() - form.height()));
    if (!shrink.isNull())
        frame->resize(frame->size() - shrink);
}

void CModbusConfigView::OnInitialUpdate()
{
    ShrinkFrameToForm();
    // Counts calls: for a document not loaded from a file, the device model is set to 1 only from
    // the second call on, and the first call keeps the model it has.
    ++m_nInitialUpdates;
    setFlags(false, false, false, false);
    if (!m_doc.fromFile()) {
        if (m_nInitialUpdates > 1)
            m_doc.setDeviceModel(1);
        m_doc.ResetToDefaults();
        m_doc.setConfigVariant(0);
        InitTree();
    }
    m_grid->clearCells();
    m_btnConfiguration->hide();
    setUpGrid();
    LayoutPanes();
    RebuildTree();
    // A copied-node index of -1 together with the false flag means no node is held for pasting.
    m_bNodeCopied = false;
    m_nCopiedNode = -1;
}

void CModbusConfigView::resetToRoots()
{
    m_tree->clear();
    // The items just deleted must not be used afterwards.
    m_hCurrentItem = nullptr;
    m_hContextItem = nullptr;
    m_hEthernetRoot = new QTreeWidgetItem(m_tree, QStringList(plat::Text(halvex::texts::kEthernetRoot)));
    // Roots carry 0; node and command items carry their array index plus 1.
    m_hEthernetRoot->setData(0, Qt::UserRole, 0);
    m_hDeviceNetRoot = new QTreeWidgetItem(m_tree, QStringList(plat::Text(halvex::texts::kDeviceNetRoot)));
    m_hDeviceNetRoot->setData(0, Qt::UserRole, 0);
}

void CModbusConfigView::setUpGrid()
{
    // The 4500-twip column width lasts only while LayoutPanes finds no inner width; otherwise
    // LayoutPanes replaces it with half the grid's inner width.
    m_grid->setRowCount(40);
    m_grid->setColumnCount(2);
    const int w = twipsToPixels(4500, logicalDpiX());
    m_grid->setColumnWidth(0, w);
    m_grid->setColumnWidth(1, w);
    LayoutPanes();
}

void CModbusConfigView::InitTree()
{
    CloseInPlaceEditors();
    // Blocks signals while the items are cleared, so OnTreeSelChanged never runs on deleted or
    // half-built items.
    const QSignalBlocker block(m_tree);
    resetToRoots();
    setUpGrid();
}

void CModbusConfigView::RebuildTree()
{
    m_doc.UpdateAreaLimits();
    CloseInPlaceEditors();
    {
        const QSignalBlocker block(m_tree);
        resetToRoots();
        const CONFIG& c = m_live.config;
        // Nodes and commands are listed only in the scanner role; in any other role the DeviceNet
        // root stays empty.
        if (c.role == plat::TextBytes(halvex::texts::kDeviceNetScanner)) {
            const int nodes = c.nodesInUse();
            for (int i = 0; i < nodes; ++i) {
                auto* item = new QTreeWidgetItem(m_hDeviceNetRoot, QStringList(plat::FromRaw(c.nodes[size_t(i)].name)));
                item->setData(0, Qt::UserRole, i + 1);
            }
            const int commands = c.commandsInUse();
            for (int j = 0; j < commands; ++j) {
                const INSTRUCTION& cmd = c.commands[size_t(j)];
                const QString text = CommandTypeText(cmd.type);
                if (text.isEmpty())
                    continue;
                // A command goes under the node item whose stored index equals cmd.nodeIndex, so a
                // nodeIndex of 1 places it under the first node. A command whose nodeIndex matches
                // no node is left out.
                for (int k = 0; k < m_hDeviceNetRoot->childCount(); ++k) {
                    QTreeWidgetItem* node = m_hDeviceNetRoot->child(k);
                    if (node->data(0, Qt::UserRole).toInt() == cmd.nodeIndex) {
                        auto* item = new QTreeWidgetItem(node, QStringList(text));
                        // Stores the command's array index plus 1; showCommandPage subtracts 1
                        // again.
                        item->setData(0, Qt::UserRole, j + 1);
                        break;
                    }
                }
            }
        }
    }
    setUpGrid();
    // Selecting the root shows the Ethernet page.
    m_tree->setCurrentItem(m_hEthernetRoot);
    // Model 0 shows the model-200 label, and any other value shows the model-100 label.
    m_labelDevice->setText(plat::Text(m_doc.deviceModel() == 0 ? halvex::texts::kDeviceModel200 : halvex::texts::kDeviceModel100));
}

void CModbusConfigView::setFlags(bool addNode, bool increaseMapping, bool deleteNode, bool deleteMapping)
{
    m_bCanAddNode = addNode;
    m_bCanIncreaseMapping = increaseMapping;
    m_bCanDeleteNode = deleteNode;
    m_bCanDeleteMapping = deleteMapping;
    // Emitted on every call, even when none of the four flags changed.
    emit commandStateChanged();
}

void CModbusConfigView::setRow(int row, const QString& label, const QString& value)
{
    m_grid->setTextMatrix(row, 0, label);
    m_grid->setTextMatrix(row, 1, value);
}

void CModbusConfigView::OnTreeSelChanged()
{
    m_btnConfiguration->hide();
    QTreeWidgetItem* s = m_tree->currentItem();
    if (!s)
        return;
    QTreeWidgetItem* p = s->parent();
    // An editor left open belongs to the page that is going away.
    CloseInPlaceEditors();
    m_help->clear();

    // Pages follow the item's place in the tree, not its text: a node may carry any name.
    const int kind = PageKindOf(s);
    // An item of kind 0 leaves the grid as it was, after the editors are closed and the help panel
    // is cleared.
    if (kind == PageEthernet) {
        setFlags(false, false, false, false);
        showEthernetPage();
    } else if (kind == PageDeviceNet) {
        // Add Node is enabled for the DeviceNet root; FillDeviceNetPage turns it off again in the
        // adapter role.
        setFlags(true, false, false, false);
        m_strEdit = m_edit->text();
        m_grid->clearCells();
        FillDeviceNetPage();
        m_edit->setText(m_strEdit);
    } else if (kind == PageNode) {
        setFlags(true, true, true, false);
        m_strEdit = m_edit->text();
        m_grid->clearCells();
        showNodePage(s);
        m_edit->setText(m_strEdit);
    } else if (kind == PageCommand) {
        setFlags(false, false, false, true);
        m_strEdit = m_edit->text();
        m_grid->clearCells();
        showCommandPage(s, p);
        m_edit->setText(m_strEdit);
    }
}

int CModbusConfigView::PageKindOf(const QTreeWidgetItem* item) const
{
    // Kind 0 stands for a null item, or for one deeper than the command level.
    if (!item)
        return 0;
    if (item == m_hEthernetRoot)
        return PageEthernet;
    if (item == m_hDeviceNetRoot)
        return PageDeviceNet;
    const QTreeWidgetItem* p = item->parent();
    if (p && p == m_hDeviceNetRoot)
        return PageNode;
    if (p && p->parent() == m_hDeviceNetRoot)
        return PageCommand;
    return 0;
}

void CModbusConfigView::showEthernetPage()
{
    const FIELDBUS& f = m_live.fieldbus;
    // An empty stored field is shown with the literal default written beside it.
    const auto orDefault = [](const Text& t, const char* d) { return t.isEmpty() ? QString::fromLatin1(d) : plat::FromRaw(t); };
    m_grid->setCellBackColor(0, 1, kWhite);
    m_grid->setCellBackColor(7, 1, kWhite);
    for (int r = 1; r <= 6; ++r)
        m_grid->setCellBackColor(r, 1, kGrey);
    setRow(0, plat::Text(halvex::texts::kRowSelectProtocol), QStringLiteral("PROFINET"));
    setRow(1, plat::Text(halvex::texts::kRowAssignIpMode), plat::FromRaw(f.ipMode));
    setRow(2, plat::Text(halvex::texts::kIpAddress), orDefault(f.ipAddress, "192.168.0.10"));
    setRow(3, plat::Text(halvex::texts::kSubnetMask), orDefault(f.subnetMask, "255.255.255.0"));
    setRow(4, plat::Text(halvex::texts::kRowGatewayAddress), orDefault(f.gateway, "192.168.0.1"));
    setRow(5, QStringLiteral("DNS1"), orDefault(f.dns1, "0.0.0.0"));
    setRow(6, QStringLiteral("DNS2"), orDefault(f.dns2, "0.0.0.0"));
    setRow(7, plat::Text(halvex::texts::kRowInputBytes), orDefault(f.inputBytes, "512"));
    setRow(8, plat::Text(halvex::texts::kRowOutputBytes), orDefault(f.outputBytes, "512"));
    setRow(9, plat::Text(halvex::texts::kRowProfinetConfig), QString());
    // The button covers the empty value cell of row 9, trimmed by 14 pixels; resizeEvent places it
    // again with 20.
    placeConfigurationButton(14);
    m_btnConfiguration->show();
}

void CModbusConfigView::FillDeviceNetPage()
{
    const CONFIG& c = m_live.config;
    if (c.role == plat::TextBytes(halvex::texts::kDeviceNetScanner)) {
        const ScannerSettings& s = c.scanner;
        setRow(0, plat::Text(halvex::texts::kRowFieldbusProtocol), plat::FromRaw(c.role));
        setRow(1, plat::Text(halvex::texts::kRowBaudRate), plat::FromRaw(s.baudRate));
        setRow(2, plat::Text(halvex::texts::kRowNodeAddress), plat::FromRaw(s.nodeAddress));
        setRow(3, plat::Text(halvex::texts::kRowExplicitTimeout), QString());
        setRow(4, plat::Text(halvex::texts::kRowInputTimeout), QString());
        setRow(5, plat::Text(halvex::texts::kRowScanPeriod), plat::FromRaw(s.scanPeriod));
        setRow(6, plat::Text(halvex::texts::kRowClearHold), plat::FromRaw(s.clearHold));
        setRow(7, plat::Text(halvex::texts::kRowCommandResend), plat::FromRaw(s.commandResend));
        // The two timeout rows show no value; rows 3 to 5 are greyed.
        for (int r = 3; r <= 5; ++r)
            m_grid->setCellBackColor(r, 1, kGrey);
        // When Clear/Hold holds the hold value, the command-resend cell is greyed and shows 0,
        // whatever value is stored.
        if (s.clearHold == plat::TextBytes(halvex::texts::kHoldValue)) {
            m_grid->setCellBackColor(7, 1, kGrey);
            m_grid->setTextMatrix(7, 1, QStringLiteral("0"));
        } else {
            m_grid->setCellBackColor(7, 1, kWhite);
        }
        return;
    }
    // Any role other than scanner shows the adapter page and disables every command, including the
    // Add Node that OnTreeSelChanged enabled.
    setFlags(false, false, false, false);
    m_strEdit = m_edit->text();
    m_grid->clearCells();
    const AdapterSettings& a = c.adapter;
    setRow(0, plat::Text(halvex::texts::kRowFieldbusProtocol), plat::FromRaw(c.role));
    setRow(1, plat::Text(halvex::texts::kRowAdapterAddress), shownAddress(a.address));
    setRow(2, plat::Text(halvex::texts::kRowAdapterBaudRate), plat::FromRaw(a.baudRate));
    setRow(3, plat::Text(halvex::texts::kRowAdapterInputBytes), plat::FromRaw(a.inputBytes));
    setRow(4, plat::Text(halvex::texts::kRowAdapterOutputBytes), plat::FromRaw(a.outputBytes));
    setRow(5, plat::Text(halvex::texts::kRowAdapterClearHold), plat::FromRaw(a.clearHold));
    setRow(6, plat::Text(halvex::texts::kRowAdapterByteSwap), plat::FromRaw(a.byteSwap));
}

void CModbusConfigView::showNodePage(QTreeWidgetItem* item)
{
    m_nSelectedNode = item->data(0, Qt::UserRole).toInt();
    const int i = m_nSelectedNode - 1;
    // An index outside the node table leaves the address as a default Text instead of reading past
    // the array.
    const Text address = (i >= 0 && i < CONFIG::kMaxNodes) ? m_live.config.nodes[size_t(i)].address : Text();
    setRow(0, plat::Text(halvex::texts::kRowSlaveAddress), shownAddress(address));
}

void CModbusConfigView::showCommandPage(QTreeWidgetItem* item, QTreeWidgetItem* parent)
{
    m_nSelectedCommand = item->data(0, Qt::UserRole).toInt();
    m_nSelectedNode = parent->data(0, Qt::UserRole).toInt();
    const int j = m_nSelectedCommand - 1;
    const int i = m_nSelectedNode - 1;
    // With an index out of range, the grid stays as the caller cleared it.
    if (j < 0 || j >= CONFIG::kMaxCommands || i < 0 || i >= CONFIG::kMaxNodes)
        return;
    const INSTRUCTION& cmd = m_live.config.commands[size_t(j)];
    m_grid->setCellBackColor(0, 1, kGrey);
    m_grid->setCellBackColor(2, 1, kGrey);
    m_grid->setCellBackColor(3, 1, kWhite);
    setRow(0, plat::Text(halvex::texts::kRowSlaveAddress), shownAddress(m_live.config.nodes[size_t(i)].address));
    setRow(1, plat::Text(halvex::texts::kRowByteCount), plat::FromRaw(cmd.byteCount));
    setRow(2, plat::Text(halvex::texts::kRowMappingAddress), shownAddress(cmd.mappingAddress));
    setRow(3, plat::Text(halvex::texts::kMnemonicDescription), plat::FromRaw(cmd.mnemonic));
    setRow(4, plat::Text(halvex::texts::kByteSwap), plat::FromRaw(cmd.byteSwap));
}

void CModbusConfigView::placeConfigurationButton(int widthReduction)
{
    // Takes the row 9 value cell in the view's coordinates, trims widthReduction pixels from its
    // right side and shifts it 1 pixel right. For example, a cell spanning x 300 to 599 with a
    // reduction of 14 ends up at 301 to 586.
    QRect r = m_grid->cellRectInParent(9, 1);
    r.setRight(r.right() - widthReduction);
    r.translate(1, 0);
    m_btnConfiguration->setGeometry(r);
}

void CModbusConfigView::LayoutPanes()
{
    // Measured only once: the rectangle keeps top 0, left 0 and a height of the size hint plus 6,
    // and only its right edge changes on later layouts.
    if (!m_bDeviceLabelMeasured) {
        m_rcDeviceLabel = QRect(0, 0, m_labelDevice->sizeHint().width(), m_labelDevice->sizeHint().height() + 6);
        m_bDeviceLabelMeasured = true;
    }
    const int T = m_rcDeviceLabel.top();
    // L is the label's height. A hint height of 20 gives a height of 26, a bottom of 25 and an L
    // of 26; the panes below start 4 pixels lower.
    const int L = m_rcDeviceLabel.bottom() + 1;
    const int E = m_rcDeviceLabel.left();
    const int W = width();
    const int H = height();
    // The tree gets the left quarter of the width, the grid the top three quarters of the height,
    // and the help panel the rest. For example, with W=800 and H=600 the split is 200 and
    // gridBottom is 450, so the grid is 596 wide and the help panel starts at y 454 and is 146
    // high.
    const int split = int(W * 0.25);
    const int gridBottom = int(H * 0.75);
    m_rcDeviceLabel.setRight(split);
    m_labelConfiguration->setGeometry(split + 4, T, W - split - 4, L - T);
    m_labelDevice->setGeometry(E, T, split - E, L - T);
    m_tree->setGeometry(0, L + 4, split, H - L - 4);
    m_grid->setGeometry(split + 4, L + 4, W - split - 4, gridBottom - L - 4);
    m_help->setGeometry(split + 4, gridBottom + 4, W - split - 4, H - gridBottom - 4);
    // Half of the grid's inner width each, leaving room for the vertical scroll bar of 40 rows.
    const int inner = m_grid->width() - 2 * m_grid->frameWidth()
        - m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid);
    const int c = inner / 2;
    // A grid too narrow for its frame and scroll bar keeps its earlier widths and row heights; 300
    // twips make a row height of 20 pixels at 96 dpi.
    if (c > 0) {
        m_grid->setColumnWidth(0, c);
        m_grid->setColumnWidth(1, c);
        const int rowHeight = twipsToPixels(300, logicalDpiY());
        for (int r = 0; r < m_grid->rowCount(); ++r)
            m_grid->setRowHeight(r, rowHeight);
    }
}

void CModbusConfigView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutPanes();
    // The button is placed again only when row 0's label matches the protocol-selection text, and
    // this time it is trimmed by 20 pixels.
    if (m_grid->textMatrix(0, 0) == plat::Text(halvex::texts::kGridSelectProtocol))
        placeConfigurationButton(20);
}
