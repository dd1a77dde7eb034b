/*
 * Runs the scan-list page of a gateway's property window over a MappingSheet it shares with the
 * other pages. On first show it checks the working scan list against the network, takes a pool
 * entry for each free slave, and fills both lists in MAC-id order. Each move between the lists
 * changes three things together: the MAC id's slot in the candidate array or the working list, the
 * network node's owner master, and the placed I/O connections. A 100 ms timer keeps the controls'
 * states current.
 */
#include "property_scan_list.h"

#include "druvon/mapping/connection_checks.h"
#include "io_param_setting.h"
#include "mapping_widgets.h"

#include "platform/ui/prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// Each row keeps its entry pointer in column 0 under Qt::UserRole. A null item gives a null entry,
// so callers may pass FirstSelectedRow's result unchecked.
tagSCANNODEINFO* EntryOfRow(const QTreeWidgetItem* item)
{
    return item ? static_cast<tagSCANNODEINFO*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

namespace {

QCheckBox* Check(QWidget* parent, const char* name, const char* text)
{
    auto* c = new QCheckBox(QLatin1String(text), parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

}  // namespace

CPropertyScanList::CPropertyScanList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scanListPage"));
    setWindowTitle(QStringLiteral("Scan List"));
    m_availableList = NodeList(this, "availableList");
    m_scanList = NodeList(this, "scanList");

    auto* add = NamedButton(this, "addOne", ">");
    auto* remove = NamedButton(this, "removeOne", "<");
    auto* addAll = NamedButton(this, "addAll", ">>");
    auto* removeAll = NamedButton(this, "removeAll", "<<");
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {add, remove, addAll, removeAll}) {
        b->setFixedWidth(44);
        moves->addWidget(b);
    }
    moves->addStretch();

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Desirable device:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Scan List:"), this), 0, 2);
    lists->addWidget(m_availableList, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(m_scanList, 1, 2);

    m_automaticMapping = Check(this, "automaticMapping", "Automatic mapping when adding");
    m_automaticMapping->setChecked(true);
    m_nodeActivity = Check(this, "nodeActivity", "Node activity");
    auto* options = new QHBoxLayout;
    options->addWidget(m_automaticMapping);
    options->addWidget(m_nodeActivity);
    options->addStretch();

    auto* keys = new QGroupBox(QStringLiteral("Electronic key"), this);
    auto* keysLayout = new QHBoxLayout(keys);
    const char* keyTexts[] = {"DeviceType", "Vender", "Product Type", "MajRev", "MinRev"};
    for (int i = 0; i < 5; ++i) {
        m_keys[i] = Check(keys, "key", keyTexts[i]);
        m_keys[i]->setObjectName(QStringLiteral("key%1").arg(i));
        keysLayout->addWidget(m_keys[i]);
    }
    keysLayout->addStretch();

    m_upload = NamedButton(this, "uploadFromScanner", "Upload from scanner");
    m_download = NamedButton(this, "downloadToScanner", "Download to scanner");
    m_edit = NamedButton(this, "editIoParameters", "Edit I/O parameters");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_upload);
    buttons->addWidget(m_download);
    buttons->addStretch();
    buttons->addWidget(m_edit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(options);
    layout->addWidget(keys);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &CPropertyScanList::OnAddOne);
    connect(addAll, &QPushButton::clicked, this, &CPropertyScanList::OnAddAll);
    connect(remove, &QPushButton::clicked, this, &CPropertyScanList::OnRemoveOne);
    connect(removeAll, &QPushButton::clicked, this, &CPropertyScanList::OnRemoveAll);
    connect(m_edit, &QPushButton::clicked, this, &CPropertyScanList::OnEditIoParameters);
    connect(m_scanList, &QTreeWidget::itemDoubleClicked, this, &CPropertyScanList::OnEditIoParameters);
    // The timer keeps the buttons right; a selection change does so at once as well.
    connect(m_scanList, &QTreeWidget::itemSelectionChanged, this, &CPropertyScanList::RefreshScanListView);

    // The timer starts only once the set-up has run. Until then, the single call below sets the
    // controls, and "Edit I/O parameters" stays disabled because the scan list is still empty.
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CPropertyScanList::RefreshScanListView);
    RefreshScanListView();
}

CPropertyScanList::~CPropertyScanList() = default;

void CPropertyScanList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_initialised)
        OnInitDialog();
}

void CPropertyScanList::SetSheet(const MappingSheet& sheet)
{
    m_sheet = sheet;
    // Without a master, the alignment copies keep their default of 1 and the skip flags keep 0.
    if (const CConfigNodeMaster* master = m_sheet.master) {
        inputAlignment = master->inputAlignment;
        inputSkipUseless = master->inputSkipUselessData;
        outputAlignment = master->outputAlignment;
        outputSkipUseless = master->outputSkipUselessData;
    }
}

void CPropertyScanList::OnInitDialog()
{
    // A missing shared pointer leaves the page unset-up, so the next show tries again. The order
    // below matters: a slot that CheckScanEntries clears no longer blocks BuildCandidates, which
    // can then offer that node if it qualifies.
    if (m_initialised || m_sheet.master == nullptr || m_sheet.workingScanList == nullptr || m_sheet.pool == nullptr ||
        m_sheet.occupancyMap == nullptr)
        return;
    CheckScanEntries();
    BuildCandidates();
    FillLists();
    m_initialised = true;
    m_timer->start();
}

IoPlacement CPropertyScanList::Placement()
{
    // A new placement is built on each call, so it always sees the current working list, the
    // occupancy map and the page's alignment copies.
    IoPlacement p(TablesOf(*m_sheet.master), m_sheet.workingScanList->data(), *m_sheet.occupancyMap);
    p.inputAlignment = inputAlignment;
    p.outputAlignment = outputAlignment;
    return p;
}

int CPropertyScanList::MapNodeConnections(tagSCANNODEINFO& entry)
{
    return Placement().MapNodeConnections(entry);
}

int CPropertyScanList::RemapConnection(IoConnection& connection, bool input)
{
    return Placement().RemapConnection(connection, input);
}

int CPropertyScanList::UnmapNodeConnections(tagSCANNODEINFO& entry)
{
    return IoPlacement::UnmapNodeConnections(entry);
}

tagSCANNODEINFO CPropertyScanList::FreshEntry(int mac) const
{
    tagSCANNODEINFO fresh{};
    const CConfigNode* node = m_sheet.NodeAt(mac);
    // Any failure (no node at that MAC id, no services, or an EDS build that returns false) starts
    // again from a value-initialised entry with default timings, so nothing a failed build
    // half-wrote is kept.
    if (node == nullptr || m_sheet.services == nullptr || !m_sheet.services->BuildScanEntryFromEds(*node, fresh)) {
        fresh = tagSCANNODEINFO{};
        FillDefaultScanTimings(fresh);
    }
    // The MAC id is set last in both cases. The identity comes from the node's configured one
    // whenever a node exists.
    fresh.macId = mac;
    if (node != nullptr)
        fresh.identity = node->configuredIdentity;
    return fresh;
}

void CPropertyScanList::BuildCandidates()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (int mac = 0; mac < kMacSlots; ++mac) {
        const CConfigNode* node = m_sheet.NodeAt(mac);
        // Skipped are empty slots, gateways, slaves some master already owns (ownerMaster 0 or
        // more), and MAC ids already in the working list. Each remaining slave gets a newly
        // allocated pool entry.
        if (node == nullptr || node->IsMaster() || node->ownerMaster >= 0 || Working(mac) != nullptr)
            continue;
        tagSCANNODEINFO* entry = m_sheet.pool->Allocate();
        *entry = FreshEntry(mac);
        m_available[size_t(mac)] = entry;
    }
    QGuiApplication::restoreOverrideCursor();
}

QTreeWidgetItem* CPropertyScanList::RowFor(tagSCANNODEINFO* entry) const
{
    const CConfigNode* node = m_sheet.NodeAt(entry->macId);
    // The item is new and has no parent. The caller adds it to a list, which then owns it.
    auto* item = new QTreeWidgetItem({QString::number(entry->macId), m_sheet.NodeName(entry->macId)});
    item->setIcon(0, m_sheet.SmallImageOf(node));
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(entry));
    return item;
}

void CPropertyScanList::FillLists()
{
    m_availableList->clear();
    m_scanList->clear();
    // Walking the MAC ids in order puts both lists in ascending MAC-id order.
    for (int mac = 0; mac < kMacSlots; ++mac) {
        if (m_available[size_t(mac)])
            m_availableList->addTopLevelItem(RowFor(m_available[size_t(mac)]));
        if (Working(mac))
            m_scanList->addTopLevelItem(RowFor(Working(mac)));
    }
    WidenColumnsToContents(m_availableList);
    WidenColumnsToContents(m_scanList);
}

void CPropertyScanList::MoveToScanList(tagSCANNODEINFO* entry)
{
    const int mac = entry->macId;
    m_available[size_t(mac)] = nullptr;
    // The entry goes into the working list before its connections are mapped, so the placement
    // runs over a list that already holds it. The owner change reaches the network node at once,
    // not at OK.
    Working(mac) = entry;
    if (CConfigNode* node = m_sheet.NodeAt(mac))
        node->ownerMaster = m_sheet.master->macId;
    MapNodeConnections(*entry);
}

void CPropertyScanList::MoveToAvailable(tagSCANNODEINFO* entry)
{
    const int mac = entry->macId;
    Working(mac) = nullptr;
    m_available[size_t(mac)] = entry;
    // An owner of -1 is what lets BuildCandidates offer the node again, since it skips any node
    // whose ownerMaster is 0 or more.
    if (CConfigNode* node = m_sheet.NodeAt(mac))
        node->ownerMaster = -1;
    UnmapNodeConnections(*entry);
}

void CPropertyScanList::MoveRow(QTreeWidgetItem* row, QTreeWidget* to, const tagSCANNODEINFO* const* entries)
{
    // The entry is read before the row is deleted; deleting the item also takes it out of its
    // tree.
    tagSCANNODEINFO* entry = EntryOfRow(row);
    delete row;
    QTreeWidgetItem* moved = RowFor(entry);
    // The position comes from the target side's per-MAC table, which the move has already updated.
    to->insertTopLevelItem(RowPositionOf(entries, entry->macId), moved);
    WidenColumnsToContents(to);
    to->setCurrentItem(moved, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    to->setFocus();
}

namespace {

bool RefusedByLimit(const MappingSheet& sheet, int countAfter)
{
    const bool online = sheet.services && sheet.services->IsOnline();
    const int model = sheet.services ? sheet.services->GatewayModel() : 0;
    // A null message means the count is allowed. Without services, the page counts as offline with
    // gateway model 0.
    const char* message = ScanListLimitMessage(online, model, IsModbusTcpGateway(*sheet.master), countAfter);
    if (message == nullptr)
        return false;
    plat::MessageBox(QLatin1String(message));
    return true;
}

}  // namespace

void CPropertyScanList::OnAddOne()
{
    // The limit is checked for the count the list would have after the add: with 4 rows shown it
    // asks about 5. A refusal shows its message before any selection is looked at.
    if (!m_initialised || RefusedByLimit(m_sheet, m_scanList->topLevelItemCount() + 1))
        return;
    QTreeWidgetItem* row = FirstSelectedRow(m_availableList);
    if (row == nullptr)
        return;
    tagSCANNODEINFO* entry = EntryOfRow(row);
    MoveToScanList(entry);
    MoveRow(row, m_scanList, m_sheet.workingScanList->data());
}

void CPropertyScanList::OnAddAll()
{
    if (!m_initialised || m_availableList->topLevelItemCount() == 0)
        return;
    // Every candidate would move, so the check uses both lists' counts together: 3 candidates and
    // 4 scanned rows ask about 7. All moves are made first, and the lists are then rebuilt once.
    if (RefusedByLimit(m_sheet, m_availableList->topLevelItemCount() + m_scanList->topLevelItemCount()))
        return;
    for (int mac = 0; mac < kMacSlots; ++mac)
        if (tagSCANNODEINFO* entry = m_available[size_t(mac)])
            MoveToScanList(entry);
    FillLists();
}

void CPropertyScanList::OnRemoveOne()
{
    if (!m_initialised)
        return;
    QTreeWidgetItem* row = FirstSelectedRow(m_scanList);
    if (row == nullptr)
        return;
    tagSCANNODEINFO* entry = EntryOfRow(row);
    // Unlike adding, removing is never checked against the limit.
    MoveToAvailable(entry);
    MoveRow(row, m_availableList, m_available.data());
}

void CPropertyScanList::OnRemoveAll()
{
    if (!m_initialised || m_scanList->topLevelItemCount() == 0)
        return;
    for (int mac = 0; mac < kMacSlots; ++mac)
        if (tagSCANNODEINFO* entry = Working(mac))
            MoveToAvailable(entry);
    FillLists();
}

void CPropertyScanList::OnEditIoParameters()
{
    if (!m_initialised)
        return;
    tagSCANNODEINFO* entry = EntryOfRow(FirstSelectedRow(m_scanList));
    if (entry == nullptr)
        return;
    const int mac = entry->macId;
    // The dialog gets a way to rebuild the EDS-derived entry for this MAC id. Its values reach the
    // entry, through a fresh placement, only when the dialog ends with OK.
    CIOParamSetting dialog(*entry, [this, mac] { return FreshEntry(mac); }, this);
    if (plat::ExecDialog(dialog) != plat::IDOK)
        return;
    IoPlacement placement = Placement();
    ApplyIoParamValues(*entry, dialog.values, placement);
}

void CPropertyScanList::RefreshScanListView()
{
    // The key boxes are also unchecked on every call, so a check made on them does not outlast the
    // next tick.
    m_automaticMapping->setEnabled(false);
    m_nodeActivity->setEnabled(false);
    for (QCheckBox* key : m_keys) {
        key->setEnabled(false);
        key->setChecked(false);
    }
    m_upload->setEnabled(false);
    m_download->setEnabled(false);
    m_edit->setEnabled(FirstSelectedRow(m_scanList) != nullptr);
}

namespace {

void ResolveMismatch(const MappingSheet& sheet, int mac, bool reduced)
{
    // This is a reference to the working slot, so setting it to null drops the entry from the
    // working list.
    tagSCANNODEINFO*& working = (*sheet.workingScanList)[size_t(mac)];
    CConfigNode* node = sheet.NodeAt(mac);
    const int choice = sheet.services->AskScanMismatch(*node, working->identity);
    // In the reduced form only answer 0 has an effect, dropping the entry. Any other answer keeps
    // it, and the network is never touched.
    if (reduced) {
        if (choice == 0)
            working = nullptr;
        return;
    }
    const LibraryTreeMatch match = sheet.services->FindLibraryTreeItem(working->identity.productName);
    // The gateway being edited is never deleted from under its own window.
    const bool mayDelete = match.kind >= 0 && node != sheet.master;
    // Answer 0 drops the entry and, when allowed, also deletes the node at that MAC id. A match
    // kind below 0 means the library has no item for the product name, and then the node stays.
    if (choice == 0) {
        if (mayDelete)
            sheet.services->DeleteNodesAt(mac);
        working = nullptr;
        return;
    }
    // Any other answer replaces the node by the library device. The scan entry comes from the
    // master's stored scan list when that has one for the MAC id, otherwise from the working copy.
    // It is copied before the node is deleted.
    if (!mayDelete)
        return;
    BrowseNodeRecord record;
    record.ownerMaster = node->ownerMaster;
    const tagSCANNODEINFO* saved = sheet.master->scanList[size_t(mac)].get();
    record.scanEntry = saved ? *saved : *working;
    sheet.services->DeleteNodesAt(mac);
    // A new node is added only when the match is a library device; otherwise the old node is
    // removed with nothing in its place.
    if (match.kind == kLibraryDevice && match.device != nullptr) {
        record.macId = mac;
        record.identity = match.device->identity;
        record.isGateway = match.device->master;
        sheet.services->AddScannedDevice(record);
    }
}

}  // namespace

void CheckScanEntries(const MappingSheet& sheet, bool reduced)
{
    if (sheet.master == nullptr || sheet.workingScanList == nullptr || sheet.services == nullptr)
        return;
    const int masterMac = sheet.master->macId;
    for (int mac = 0; mac < kMacSlots; ++mac) {
        tagSCANNODEINFO*& working = (*sheet.workingScanList)[size_t(mac)];
        if (working == nullptr)
            continue;
        ScanEntryNode look;
        // The lookup is filled only when a node exists at the MAC id; otherwise ClassifyScanEntry
        // receives it as default-constructed.
        if (const CConfigNode* node = sheet.NodeAt(mac)) {
            look.exists = true;
            look.ownerMaster = node->ownerMaster;
            look.configuredIdentity = node->configuredIdentity;
        }
        const ScanEntryCheck check = ClassifyScanEntry(*working, look, masterMac);
        switch (check) {
        case ScanEntryCheck::Consistent: break;
        case ScanEntryCheck::NodeDeleted:
        case ScanEntryCheck::OtherOwner:
            plat::MessageBoxCaptioned(QStringLiteral("Warning"),
                                      QString::fromStdString(ScanEntryCheckMessage(check, mac)), plat::Buttons::Ok,
                                      plat::Icon::Information);
            working = nullptr;
            break;
        case ScanEntryCheck::IdentityMismatch: ResolveMismatch(sheet, mac, reduced); break;
        }
    }
}
