/*
 * A dialog that picks the gateway path and edits the caller's LinkSelection in place. Seven radio
 * buttons keyed by kButtonIds share one list. ShowPath fills that list and relabels the refresh
 * button for the checked id. That button and Setting interface then run the dialogs for the id,
 * mostly through the optional AccessPathDialogs hooks. accept turns the id into a gateway model
 * and link medium and refuses an Ethernet path whose gateway was never picked. reject puts back
 * the selection as it stood when the dialog was built.
 */
#include "access_path_dlg.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct Column {
    int textId;
    int width;
};

bool IsSerialModel(int id)
{
    // Both ids get the serial row and the serial settings dialog; only accept tells them apart.
    return id == 1020 || id == 1203;
}
bool IsProfinetModel(int id)
{
    return id == 1169 || id == 1201;
}

}  // namespace

// m_link refers to the caller's selection, and every dialog here writes into it directly; m_opened
// holds the state that reject writes back.
CNetPathSel::CNetPathSel(LinkSelection& link, AccessPathDialogs dialogs, QWidget* parent)
    : QDialog(parent), m_link(link), m_opened(link), m_dialogs(std::move(dialogs))
{
    setWindowTitle(QStringLiteral("Path Selection"));
    setObjectName(QStringLiteral("pathSelection"));

    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    auto* intro = new QLabel(QStringLiteral("Please select the communication path of the network you need."));
    intro->setWordWrap(true);
    auto* description = new QGroupBox(QStringLiteral("Description"));
    auto* descriptionRow = new QHBoxLayout(description);
    descriptionRow->addWidget(icon);
    descriptionRow->addWidget(intro, 1);

    // The captions pair with kButtonIds by index. Using i / 2 for the row and i % 2 for the column
    // lays the seven buttons out in two columns, with the last one alone on the fourth row.
    const char* const texts[7] = {"PCI-CAN",     "RQ720-LX-TW", "USB-CAN",    "RQ710-LX-TW",
                                  "RQ720-KV-TW", "RQ720-HB-TE", "RQ710-KV-TW"};
    auto* selection = new QGroupBox(QStringLiteral("Selection"));
    auto* grid = new QGridLayout(selection);
    m_group = new QButtonGroup(this);
    for (int i = 0; i < 7; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(texts[i]));
        b->setObjectName(QStringLiteral("path%1").arg(kButtonIds[i]));
        // Only the two Ethernet models can be chosen.
        b->setEnabled(kButtonIds[i] == 1202 || kButtonIds[i] == 1201);
        m_group->addButton(b, kButtonIds[i]);
        grid->addWidget(b, i / 2, i % 2);
    }
    // idClicked fires only on user clicks, not on setChecked, which is why OnInitDialog calls
    // ShowPath itself.
    connect(m_group, &QButtonGroup::idClicked, this, &CNetPathSel::ShowPath);

    auto* segment = new QGroupBox(QStringLiteral("Network Segment"));
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("pathList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every column of the widest path (the PROFINET gateway's) in view.
    m_list->setMinimumSize(560, 90);
    m_refresh = new QPushButton(plat::Text(druvon::texts::kRefreshButton));
    m_refresh->setObjectName(QStringLiteral("refresh"));
    // Wide enough for each of the captions it takes by model.
    int captionWidth = 0;
    for (int id : {druvon::texts::kAssignEthernetParameters, druvon::texts::kRefreshButton, druvon::texts::kViewDeviceInformation})
        captionWidth = std::max(captionWidth, m_refresh->fontMetrics().horizontalAdvance(plat::Text(id)));
    // The widest of the three captions plus 24 pixels of margin, so the button keeps its width
    // when ShowPath relabels it.
    m_refresh->setMinimumWidth(captionWidth + 24);
    m_setting = new QPushButton(QStringLiteral("Setting interface"));
    m_setting->setObjectName(QStringLiteral("settingInterface"));
    connect(m_refresh, &QPushButton::clicked, this, &CNetPathSel::OnRefresh);
    connect(m_setting, &QPushButton::clicked, this, &CNetPathSel::OnSettingInterface);
    auto* segmentButtons = new QHBoxLayout;
    segmentButtons->addStretch(1);
    segmentButtons->addWidget(m_refresh);
    segmentButtons->addWidget(m_setting);
    auto* segmentLayout = new QVBoxLayout(segment);
    segmentLayout->addWidget(m_list, 1);
    segmentLayout->addLayout(segmentButtons);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNetPathSel::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNetPathSel::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description);
    layout->addWidget(selection);
    layout->addWidget(segment, 1);
    layout->addWidget(buttons);
}

QRadioButton* CNetPathSel::button(int id) const
{
    return qobject_cast<QRadioButton*>(m_group->button(id));
}

void CNetPathSel::showEvent(QShowEvent* event)
{
    // Only the first show sets the dialog up; a dialog shown again keeps its checked button and
    // its list.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CNetPathSel::OnInitDialog()
{
    m_initialised = true;
    // Whatever was chosen before, the dialog opens on the Modbus TCP model.
    m_model = 4;
    button(1202)->setChecked(true);
    ShowPath(1202);
}

int CNetPathSel::CheckedId() const
{
    // With no button checked the result is -1, which matches none of the ids the callers test for.
    for (int id : kButtonIds)
        if (m_group->button(id)->isChecked())
            return id;
    return -1;
}

int CNetPathSel::FirstSelectedRow() const
{
    // Rows count from 1 so that 0 can mean nothing is selected: a selected row 0 gives 1, and no
    // selection gives 0.
    int first = 0;
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows())
        if (first == 0 || i.row() + 1 < first)
            first = i.row() + 1;
    return first;
}

namespace {

void SetColumns(QTreeWidget* list, std::initializer_list<Column> columns, Qt::Alignment alignment)
{
    // clear() also drops the rows, so each Show...Row call starts from an empty list with the new
    // headers.
    list->clear();
    QStringList titles;
    for (const Column& c : columns)
        titles << plat::Text(c.textId);
    list->setColumnCount(int(titles.size()));
    list->setHeaderLabels(titles);
    int i = 0;
    for (const Column& c : columns) {
        list->setColumnWidth(i, c.width);
        list->headerItem()->setTextAlignment(i, alignment);
        ++i;
    }
}

void AddRow(QTreeWidget* list, const QStringList& texts, Qt::Alignment alignment, const QIcon& image)
{
    auto* row = new QTreeWidgetItem(list, texts);
    row->setIcon(0, image);
    // Every column of the row gets the alignment, not only the first; the icon goes in column 0.
    for (int i = 0; i < texts.size(); ++i)
        row->setTextAlignment(i, alignment);
}

QStringList Texts(std::initializer_list<QByteArray> raw)
{
    QStringList out;
    for (const QByteArray& r : raw)
        out << plat::FromRaw(r);
    return out;
}

QIcon PathImage()
{
    return QIcon(QStringLiteral(":/druvon/images/tool_32782.png"));
}

}  // namespace

void CNetPathSel::ShowSerialRow()
{
    SetColumns(m_list, {{druvon::texts::kColumnNetworkSegment, 150}, {druvon::texts::kColumnInterfaceType, 120}, {druvon::texts::kColumnCurrentState, 120}}, Qt::AlignLeft | Qt::AlignVCenter);
    AddRow(m_list, {QStringLiteral("1"), QStringLiteral("RS232-CAN"), plat::Text(druvon::texts::kAvailable)},
           Qt::AlignLeft | Qt::AlignVCenter, PathImage());
    // m_nInterfaceRow is 1-based. With the one row shown, only 1 selects it; any other value makes
    // topLevelItem return null, and nothing is selected.
    if (QTreeWidgetItem* row = m_list->topLevelItem(m_nInterfaceRow - 1))
        row->setSelected(true);
    m_list->setFocus();
}

void CNetPathSel::ShowProfinetRow()
{
    SetColumns(m_list, {{druvon::texts::kIpAddress, 100}, {druvon::texts::kMacAddress, 120}, {druvon::texts::kDeviceName, 100}, {druvon::texts::kDefaultGateway, 110}, {druvon::texts::kSubnetMask, 100}}, Qt::AlignCenter);
    // The row shows whatever gateway fields m_link holds now, so it is redrawn after a search or
    // setting changes them.
    AddRow(m_list,
           Texts({m_link.profinetGatewayIp, m_link.profinetGatewayMac, m_link.profinetStationName,
                  m_link.profinetDefaultGateway, m_link.profinetSubnetMask}),
           Qt::AlignCenter, PathImage());
}

void CNetPathSel::ShowModbusRow()
{
    SetColumns(m_list, {{druvon::texts::kColumnSerialNumber, 100}, {druvon::texts::kColumnDevice, 90}, {druvon::texts::kColumnIpAddress, 100}, {druvon::texts::kColumnMacAddress, 120}, {druvon::texts::kColumnVersion, 70}}, Qt::AlignCenter);
    AddRow(m_list,
           Texts({m_link.modbusSerialNumber, m_link.modbusDeviceName, m_link.modbusGatewayIp, m_link.modbusGatewayMac,
                  m_link.modbusFirmwareVersion}),
           Qt::AlignCenter, PathImage());
}

// An id outside the three groups leaves the list and the caption as they were.
void CNetPathSel::ShowPath(int id)
{
    if (IsSerialModel(id)) {
        ShowSerialRow();
        m_refresh->setText(plat::Text(druvon::texts::kRefreshButton));
    } else if (IsProfinetModel(id)) {
        ShowProfinetRow();
        m_refresh->setText(plat::Text(druvon::texts::kAssignEthernetParameters));
    } else if (id == 1202) {
        ShowModbusRow();
        m_refresh->setText(plat::Text(druvon::texts::kViewDeviceInformation));
    }
}

void CNetPathSel::OnRefresh()
{
    const int id = CheckedId();
    if (IsSerialModel(id)) {
        ShowSerialRow();
        // A selected row is remembered for the next accept and redraw; with nothing selected,
        // m_nInterfaceRow keeps its value.
        if (const int row = FirstSelectedRow())
            m_nInterfaceRow = row;
    } else if (IsProfinetModel(id)) {
        // When a hook is missing, the button does nothing.
        if (m_dialogs.setIpName)
            m_dialogs.setIpName(this);
    } else if (id == 1202) {
        if (m_dialogs.modbusSearch)
            m_dialogs.modbusSearch(this, true);
    }
}

void CNetPathSel::RunEtherNetSetting(const QByteArray& ip)
{
    EtherNetSetting setting(m_link, this);
    setting.m_strIpAddress = plat::FromRaw(ip);
    // Only OK copies the node address and baud index back. The IP is given to the dialog but never
    // read back from it.
    if (plat::ExecDialog(setting) == plat::IDOK) {
        m_link.masterAddress = setting.m_nNodeAddress;
        m_link.baudIndex = setting.m_nBaudIndex;
    }
}

void CNetPathSel::OnSettingInterface()
{
    const int id = CheckedId();
    if (IsSerialModel(id)) {
        CComSetting setting(m_link, m_dialogs.serialPorts ? m_dialogs.serialPorts() : AvailableSerialPorts(), this);
        if (plat::ExecDialog(setting) == plat::IDOK) {
            // The dialog's port number counts from 1 and the stored index from 0, so port 3 is
            // kept as index 2.
            m_link.comPortIndex = setting.m_nComPort - 1;
            m_link.masterAddress = setting.m_nNodeAddress;
            m_link.baudIndex = setting.m_nBaudIndex;
        }
    } else if (IsProfinetModel(id)) {
        // A search that fails or is cancelled ends here, before the settings dialog opens and
        // without redrawing the row.
        if (!m_dialogs.profinetSearch || !m_dialogs.profinetSearch(this))
            return;
        RunEtherNetSetting(m_link.profinetGatewayIp);
        ShowProfinetRow();
    } else if (id == 1202) {
        if (!m_dialogs.modbusSearch || !m_dialogs.modbusSearch(this, false))
            return;
        RunEtherNetSetting(m_link.modbusGatewayIp);
        ShowModbusRow();
    }
}

void CNetPathSel::accept()
{
    const int id = CheckedId();
    // Model and medium by id: 1169 gives model 1 and 1201 model 2, both with medium 1. 1203 gives
    // model 3 with medium 0, and 1202 model 4 with medium 1. 1020 gives model 0 with medium 0. Any
    // other id gives model 0 and leaves the medium unchanged.
    int model = 0;
    int medium = m_link.linkMedium;
    if (IsProfinetModel(id)) {
        if (m_link.profinetGatewayIp == LinkSelection::kNotPicked) {
            // Returning before QDialog::accept keeps the dialog open with nothing written to
            // m_link.
            plat::MessageBoxId(druvon::texts::kSetInterfaceFirst);
            return;
        }
        model = id == 1169 ? 1 : 2;
        medium = 1;
    } else if (id == 1203) {
        model = 3;
        medium = 0;
    } else if (id == 1202) {
        if (m_link.modbusGatewayIp == LinkSelection::kNotPicked) {
            plat::MessageBoxId(druvon::texts::kSetInterfaceFirst);
            return;
        }
        model = 4;
        medium = 1;
    } else if (id == 1020) {
        medium = 0;
    }
    m_model = model;
    m_link.gatewayModel = model;
    m_link.linkMedium = medium;
    // m_nPathRadio becomes the checked button's position in kButtonIds; with no button checked it
    // keeps its old value.
    for (int i = 0; i < 7; ++i)
        if (kButtonIds[i] == id)
            m_nPathRadio = i;
    if (const int row = FirstSelectedRow())
        m_nInterfaceRow = row;
    QDialog::accept();
}

void CNetPathSel::reject()
{
    // Nothing chosen in the dialog outlives a Cancel: not the model, not the medium, not the
    // interface settings or the gateway picked on the way.
    m_link = m_opened;
    QDialog::reject();
}
