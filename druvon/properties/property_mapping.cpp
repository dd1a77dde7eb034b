/*
 * Builds one direction's I/O-mapping page: a list of the working scan list's connections of that
 * direction, a command column, a table chooser and a CIODispWnd picture of the chosen table. Each
 * list row carries a pointer to its IoConnection, so Map, Unmap and Advanced change the scan-list
 * connections in place and then rewrite the row's Map column. Little works until OnInitDialog has
 * found a master, a working scan list and an occupancy map in the sheet. After that, each showing
 * refills the list, and a 100 ms timer keeps the command buttons in step with the selection. The
 * table combo and tableChoice follow whichever connection was last selected or placed.
 */
#include "property_mapping.h"

#include "io_disp_wnd.h"
#include "io_map_dialogs.h"
#include "druvon/mapping/mapping_rules.h"
#include "mapping_widgets.h"
#include "property_scan_list.h"

#include "platform/ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Reads back the IoConnection pointer that FillList stored in column 0's UserRole. A null row
// gives null, so callers pass FirstSelectedRow's result straight in.
IoConnection* ConnectionOfRow(const QTreeWidgetItem* item)
{
    return item ? static_cast<IoConnection*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// A small auto-repeating arrow button for the Start field, so holding it down keeps stepping the
// value through StepStart.
QToolButton* Arrow(QWidget* parent, const char* name, Qt::ArrowType type)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setArrowType(type);
    b->setAutoRepeat(true);
    b->setFixedSize(18, 12);
    return b;
}

}  // namespace

// Lays out the list beside the command column, which holds the Start field and its arrows, with
// the buffer-memory chooser below and the table picture at the bottom taking the most height
// (stretch 3 against 2). Signals are wired here, but most handlers return early until OnInitDialog
// has run.
CPropertyMapping::CPropertyMapping(bool input, QWidget* parent) : QWidget(parent), m_input(input)
{
    setObjectName(input ? QStringLiteral("inputPage") : QStringLiteral("outputPage"));
    setWindowTitle(input ? QStringLiteral("Input") : QStringLiteral("Output"));

    m_list = ReportList(this, "connectionList",
                        {QStringLiteral("Node"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Map")},
                        {90, 60, 60, 100});
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);

    m_map = NamedButton(this, "map", "Map(&M)");
    m_unmap = NamedButton(this, "unmap", "Unmap(&R)");
    m_advanced = NamedButton(this, "advanced", "Advanced(&A)");
    auto* option = NamedButton(this, "option", "Option(&O)");
    // The Start field holds a count of kStartUnitBytes units, not bytes; OnMap multiplies it back
    // into a byte offset.
    m_start = new QLineEdit(QStringLiteral("0"), this);
    m_start->setObjectName(QStringLiteral("start"));
    m_start->setFixedWidth(48);
    auto* up = Arrow(this, "startUp", Qt::UpArrow);
    auto* down = Arrow(this, "startDown", Qt::DownArrow);
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(up);
    spin->addWidget(down);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(QStringLiteral("Start:"), this));
    startRow->addWidget(m_start);
    startRow->addLayout(spin);
    startRow->addStretch();

    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {m_map, m_unmap, m_advanced, option})
        commands->addWidget(b);
    commands->addLayout(startRow);
    commands->addStretch();

    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("bufferMemory"));
    // Combo index 0 is Discrete and 1 is M File, the same 0/1 values that the code compares with
    // IoConnection::table and stores in tableChoice.
    m_table->addItems({QStringLiteral("Discrete"), QStringLiteral("M File")});
    auto* tableRow = new QHBoxLayout;
    tableRow->addWidget(new QLabel(QStringLiteral("Buffer memory:"), this));
    tableRow->addWidget(m_table);
    tableRow->addStretch();

    m_display = new CIODispWnd(this);
    m_display->setMinimumHeight(220);

    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(commands);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 2);
    layout->addLayout(tableRow);
    layout->addWidget(m_display, 3);

    connect(m_map, &QPushButton::clicked, this, &CPropertyMapping::OnMap);
    connect(m_unmap, &QPushButton::clicked, this, &CPropertyMapping::OnUnmap);
    connect(m_advanced, &QPushButton::clicked, this, &CPropertyMapping::OnAdvanced);
    connect(option, &QPushButton::clicked, this, &CPropertyMapping::OnOption);
    // The arrows change only the text, and setText does not emit textEdited, so OnStartEdited
    // never runs for them.
    connect(up, &QToolButton::clicked, this, [this] { StepStart(1); });
    connect(down, &QToolButton::clicked, this, [this] { StepStart(-1); });
    connect(m_start, &QLineEdit::textEdited, this, &CPropertyMapping::OnStartEdited);
    connect(m_table, &QComboBox::currentIndexChanged, this, &CPropertyMapping::OnTableChanged);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CPropertyMapping::OnSelectionChanged);
    // Double-clicking a row, or a connection in the picture, opens the Advanced dialog, which acts
    // on the first selected row and only when that row is placed.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CPropertyMapping::OnAdvanced);
    // The right-click menu has a single entry, which selects every row.
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("select all"), this, &CPropertyMapping::OnSelectAll);
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    connect(m_display, &CIODispWnd::connectionDoubleClicked, this, &CPropertyMapping::OnAdvanced);

    // The timer starts only in OnInitDialog. RefreshButtons runs here on the still-empty list, so
    // Map, Unmap and Advanced start out disabled.
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CPropertyMapping::RefreshButtons);
    RefreshButtons();
}

CPropertyMapping::~CPropertyMapping() = default;

// Initialisation is tried again on every show until it succeeds; until then FillList returns at
// once.
void CPropertyMapping::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_initialised)
        OnInitDialog();
    FillList();
}

// Needs the sheet's master, working scan list and occupancy map. If any of them is missing it
// returns without setting m_initialised, so the next showEvent tries again. It copies the master's
// alignment and skip flag for this direction into the page, which keeps them until
// StoreTableSettings writes them back.
void CPropertyMapping::OnInitDialog()
{
    if (m_initialised || m_sheet.master == nullptr || m_sheet.workingScanList == nullptr ||
        m_sheet.occupancyMap == nullptr)
        return;
    const CConfigNodeMaster& master = *m_sheet.master;
    alignment = m_input ? master.inputAlignment : master.outputAlignment;
    skipUseless = m_input ? master.inputSkipUselessData : master.outputSkipUselessData;
    CheckScanEntries(m_sheet, true);
    // Signals are blocked so that choosing the stored table does not reach OnTableChanged;
    // ShowTable is called explicitly below instead.
    m_table->blockSignals(true);
    m_table->setCurrentIndex(tableChoice);
    m_table->blockSignals(false);
    // The display also gets the list, and a callback that names a node by its MAC id through the
    // sheet.
    m_display->Attach(m_sheet.workingScanList->data(), TablesOf(master).Of(m_input), m_input, m_list,
                      [this](int mac) { return m_sheet.NodeName(mac); });
    ShowTable(tableChoice);
    m_initialised = true;
    m_timer->start();
}

// Builds a fresh placement helper over the master's tables, the working scan list and the shared
// occupancy map. Both direction alignments take the page's one value, because OnMap and OnAdvanced
// only place connections of this page's direction.
IoPlacement CPropertyMapping::Placement()
{
    IoPlacement p(TablesOf(*m_sheet.master), m_sheet.workingScanList->data(), *m_sheet.occupancyMap);
    p.inputAlignment = p.outputAlignment = alignment;
    return p;
}

void CPropertyMapping::ShowTable(int table)
{
    // A tableUnit of 0 or less is treated as 1, so the division below cannot be by zero. For
    // example, a 256-byte table with tableUnit 2 is passed to the display as 128 units of 2 bytes.
    const int unit = std::max<int>(m_sheet.master->tableUnit, 1);
    const int size = TablesOf(*m_sheet.master).Of(m_input).Size(uint8_t(table));
    m_display->SetTableGeometry(table, size / unit, unit);
}

void CPropertyMapping::OnTableChanged(int index)
{
    // A negative index comes from a cleared combo and is ignored; a valid one becomes the page's
    // remembered tableChoice.
    if (!m_initialised || index < 0)
        return;
    tableChoice = index;
    ShowTable(index);
}

void CPropertyMapping::WriteAddress(QTreeWidgetItem* row, const IoConnection& connection)
{
    row->setText(3, QString::fromStdString(AddressText(connection, m_input, m_sheet.master->tableUnit)));
}

void CPropertyMapping::FillList()
{
    if (!m_initialised)
        return;
    // Signals stay blocked while rows are cleared and added. This keeps a selection change from
    // marking connections or switching the table halfway through the rebuild. Any previous
    // selection is lost.
    m_list->blockSignals(true);
    m_list->clear();
    for (const ListedConnection& row : ListedConnections(m_sheet.workingScanList->data(), m_input)) {
        auto* item = new QTreeWidgetItem({QStringLiteral("%1  %2").arg(row.mac).arg(m_sheet.NodeName(row.mac)),
                                          QLatin1String(KindTypeText(row.kind)),
                                          QStringLiteral("%1 Bytes").arg(row.connection->length), QString()});
        item->setIcon(0, m_sheet.SmallImageOf(m_sheet.NodeAt(row.mac)));
        // The row keeps a raw pointer into the working scan list's data, so every command acts on
        // the scan list itself and not on a copy.
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(row.connection));
        WriteAddress(item, *row.connection);
        m_list->addTopLevelItem(item);
    }
    WidenColumnsToContents(m_list);
    m_list->blockSignals(false);
    m_display->viewport()->update();
}

void CPropertyMapping::FollowConnection(IoConnection& connection)
{
    // The combo is changed here without blocking signals, so OnTableChanged runs and updates
    // tableChoice and the picture's geometry. Any non-zero table value selects index 1.
    if (connection.table != m_table->currentIndex())
        m_table->setCurrentIndex(connection.table ? 1 : 0);
    // Afterwards only this connection is marked in the picture.
    m_display->ClearSelection();
    connection.marked = 1;
    m_display->ScrollToEntry(&connection);
    m_display->viewport()->update();
}

// Marks in the picture the connection of every selected row, after a single ClearSelection before
// the first of them; with nothing selected, the old marks stay. The table switches to each
// selected connection's table in turn. So when rows from both tables are selected, the last one in
// list order decides the table shown, and it is also the last one scrolled to.
void CPropertyMapping::OnSelectionChanged()
{
    bool first = true;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        IoConnection* c = ConnectionOfRow(row);
        if (!row->isSelected() || c == nullptr)
            continue;
        if (c->table != m_table->currentIndex())
            m_table->setCurrentIndex(c->table ? 1 : 0);
        tableChoice = c->table ? 1 : 0;
        if (first)
            m_display->ClearSelection();
        first = false;
        c->marked = 1;
        m_display->ScrollToEntry(c);
    }
    m_display->viewport()->update();
    RefreshButtons();
}

void CPropertyMapping::StepStart(int delta)
{
    bool ok = false;
    const int value = m_start->text().toInt(&ok);
    // Unreadable text counts as 0, and the result is clamped to 0..kStartFieldMax, so pressing
    // down at 0 stays at 0.
    m_start->setText(QString::number(std::clamp((ok ? value : 0) + delta, 0, kStartFieldMax)));
}

void CPropertyMapping::OnStartEdited()
{
    if (!m_initialised)
        return;
    // Only an out-of-range number is replaced, by the selected connection's current start in field
    // units; with 2-byte units, a connection at byte 10 shows 5. Text that is not a number, or an
    // edit made with nothing selected, is left as typed, and OnMap rejects it.
    const IoConnection* c = ConnectionOfRow(FirstSelectedRow(m_list));
    if (c == nullptr)
        return;
    bool ok = false;
    const int value = m_start->text().trimmed().toInt(&ok);
    // The field counts 2-byte units: the selected connection's place is shown in those units.
    if (ok && (value < 0 || value > kStartFieldMax))
        m_start->setText(QString::number(std::clamp(c->start / kStartUnitBytes, 0, kStartFieldMax)));
}

// Places each selected connection that is not yet placed, starting from the Start position: first
// in the tableChoice table and, if that fails, in the other one. Rows that are already placed are
// skipped.
void CPropertyMapping::OnMap()
{
    if (!m_initialised)
        return;
    bool ok = false;
    const int start = m_start->text().trimmed().toInt(&ok);
    if (!ok || start < 0 || start > kStartFieldMax) {
        plat::MessageBox(QStringLiteral("Please enter an integer between 0 and %1.").arg(kStartFieldMax));
        m_start->setFocus();
        return;
    }
    const int s = start * kStartUnitBytes;
    // One placement helper serves every row of the loop.
    IoPlacement placement = Placement();
    std::vector<QTreeWidgetItem*> mapped;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        IoConnection* c = ConnectionOfRow(row);
        if (!row->isSelected() || c == nullptr || c->mapped)
            continue;
        c->start = s;
        // FollowConnection below switches the combo, and OnTableChanged then updates tableChoice.
        // So each later row first tries the table the previous row landed in.
        const uint8_t first = uint8_t(tableChoice ? 1 : 0);
        int from = s;
        if (!placement.PlaceInTable(*c, m_input, first, from, alignment)) {
            // PlaceInTable takes the starting byte by reference, so it is reset to s before the
            // second try instead of reusing what the first attempt left in it.
            from = s;
            if (!placement.PlaceInTable(*c, m_input, uint8_t(1 - first), from, alignment))
                continue;  // no room in either table: the row stays "No"
        }
        WriteAddress(row, *c);
        FollowConnection(*c);
        mapped.push_back(row);
    }
    // The mapped rows end up selected with the others, and the picture marks every selected row.
    m_list->blockSignals(true);
    // These selection edits are made with signals blocked, so OnSelectionChanged runs once at the
    // end, re-marking every selected connection and refreshing the buttons. When nothing was
    // placed, it is the top row that gets deselected.
    if (QTreeWidgetItem* firstRow = mapped.empty() ? m_list->topLevelItem(0) : mapped.front())
        firstRow->setSelected(false);
    for (QTreeWidgetItem* row : mapped)
        row->setSelected(true);
    m_list->blockSignals(false);
    OnSelectionChanged();
}

// Releases each selected placed connection by zeroing its placement fields, and rewrites its Map
// column from the cleared values. The length and byteExchange fields are not touched.
void CPropertyMapping::OnUnmap()
{
    if (!m_initialised)
        return;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        IoConnection* c = ConnectionOfRow(row);
        // Every selected placed row is released; unplaced ones among them are passed over.
        if (!row->isSelected() || c == nullptr || !c->mapped)
            continue;
        c->mapped = 0;
        c->table = 0;
        c->marked = 0;
        c->bitOffset = 0;
        c->start = 0;
        WriteAddress(row, *c);
    }
    m_display->viewport()->update();
    RefreshButtons();
}

// Finds the scan-list entry that owns a connection by comparing addresses. For each non-null entry
// it checks the connection slot of every kind from kKindStrobe to kKindCos in this page's
// direction. A connection of the other direction gives null.
const tagSCANNODEINFO* CPropertyMapping::EntryHolding(const IoConnection* connection) const
{
    for (const tagSCANNODEINFO* e : *m_sheet.workingScanList) {
        if (e == nullptr)
            continue;
        for (int kind = kKindStrobe; kind <= kKindCos; ++kind)
            if (&e->connections[ConnectionIndex(kind, m_input)] == connection)
                return e;
    }
    return nullptr;
}

// Opens the hand-placement dialog for the first selected row, and only when its connection is
// placed. It repeats until the dialog is cancelled, the chosen position passes CheckStartPosition,
// or the user answers anything but Yes to the warning.
void CPropertyMapping::OnAdvanced()
{
    if (!m_initialised)
        return;
    QTreeWidgetItem* row = FirstSelectedRow(m_list);
    IoConnection* c = ConnectionOfRow(row);
    // Only a placed connection can be moved by hand.
    if (c == nullptr || !c->mapped)
        return;
    // The message type is recovered from the text in the row's Type column.
    const int messageType = KindOfTypeText(row->text(1).toStdString());
    const tagSCANNODEINFO* entry = EntryHolding(c);
    // If no entry holds the connection, the slave badge has MAC id 0 and an empty name. Without
    // services, both badges get empty icons.
    const CConfigNode* slaveNode = entry ? m_sheet.NodeAt(entry->macId) : nullptr;
    NodeBadge slave{entry ? entry->macId : 0, entry ? m_sheet.NodeName(entry->macId) : QString(),
                    m_sheet.services ? m_sheet.services->DeviceIcon(slaveNode) : QIcon()};
    NodeBadge master{m_sheet.master->macId, m_sheet.NodeName(m_sheet.master->macId),
                     m_sheet.services ? m_sheet.services->DeviceIcon(m_sheet.master) : QIcon()};
    IoPlacement placement = Placement();
    const IoDirectionTables tables = TablesOf(*m_sheet.master).Of(m_input);
    for (;;) {
        CIOMapAdvanced dialog(slave, master, *c, alignment, messageType, this);
        if (plat::ExecDialog(dialog) != plat::IDOK)
            return;
        const uint8_t table = uint8_t(dialog.table ? 1 : 0);
        // mapped is cleared only around the check and set back to 1 whatever the result, so a
        // refused try leaves the connection placed where it was.
        c->mapped = 0;
        const std::span<const uint8_t> map = placement.MapOf(m_input, table);
        const int result = CheckStartPosition(tables.Size(table), map, c->length, dialog.startByte, dialog.bitOffset);
        c->mapped = 1;
        // Only result 1 is accepted. The dialog's start byte, bit offset, table and byte-exchange
        // flag are then copied in together.
        if (result == 1) {
            c->start = dialog.startByte;
            c->bitOffset = dialog.bitOffset;
            c->table = table;
            c->byteExchange = dialog.byteExchange;
            WriteAddress(row, *c);
            FollowConnection(*c);
            return;
        }
        // Any other result becomes a question. Yes reopens the dialog with the connection
        // unchanged; any other answer ends without a change.
        if (plat::MessageBoxCaptioned(QStringLiteral("Warning"), QLatin1String(StartPositionQuestion(result)),
                                      plat::Buttons::YesNo, plat::Icon::Question) != plat::IDYES)
            return;
    }
}

// After OK, changes the page's alignment and skip flag and copies them into the scan-list page's
// fields for this direction when that page is known. The master itself receives them only in
// StoreTableSettings.
void CPropertyMapping::OnOption()
{
    if (!m_initialised)
        return;
    CIOMapOpinion dialog(alignment, skipUseless, this);
    if (plat::ExecDialog(dialog) != plat::IDOK)
        return;
    alignment = dialog.alignment;
    skipUseless = dialog.skipUseless;
    if (m_scanListPage == nullptr)
        return;
    if (m_input) {
        m_scanListPage->inputAlignment = alignment;
        m_scanListPage->inputSkipUseless = skipUseless;
    } else {
        m_scanListPage->outputAlignment = alignment;
        m_scanListPage->outputSkipUseless = skipUseless;
    }
}

void CPropertyMapping::OnSelectAll()
{
    m_list->selectAll();
}

// Counts only selected rows that carry a connection. Map needs a selected unplaced connection,
// Unmap a selected placed one, and Advanced exactly one selection that is placed. For example,
// with two rows selected, one placed and one not, Map and Unmap are on and Advanced is off.
void CPropertyMapping::RefreshButtons()
{
    int selected = 0;
    bool anyUnmapped = false;
    bool anyMapped = false;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        const IoConnection* c = ConnectionOfRow(row);
        if (!row->isSelected() || c == nullptr)
            continue;
        ++selected;
        (c->mapped ? anyMapped : anyUnmapped) = true;
    }
    m_map->setEnabled(anyUnmapped);
    m_unmap->setEnabled(anyMapped);
    m_advanced->setEnabled(selected == 1 && anyMapped);
}

// A page that was never shown, or a missing master, writes nothing, so the master keeps its
// earlier values.
int CPropertyMapping::StoreTableSettings()
{
    if (!m_initialised || m_sheet.master == nullptr)
        return 1;
    if (m_input) {
        m_sheet.master->inputAlignment = alignment;
        m_sheet.master->inputSkipUselessData = skipUseless;
    } else {
        m_sheet.master->outputAlignment = alignment;
        m_sheet.master->outputSkipUselessData = skipUseless;
    }
    return 1;
}
