/*
 * Builds the DeviceNet scanner pages that two node kinds share, and moves the node's deviceNet
 * block to and from their fields. The constructor lays out the form. Each subclass's OnInitDialog
 * fills in defaults for a block whose valid flag is 0, shows the texts through ShowBlock, and then
 * sets the baud and hold/clear selections itself. ShowResendsByHoldClear ties the resends field to
 * the Clear choice, and the M/S page also locks the lists and the field while slaveMode is 1.
 * Store writes everything back and returns false only for a resends count refused under Clear.
 */
#include "property_devicenet.h"

#include "devicenet_mod.h"
#include "druvon/property_rules/settings_rules.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Items keep table order, so a list index is the baudRate value that Store writes and OnInitDialog
// selects.
QStringList BaudItems()
{
    QStringList items;
    for (const char* b : kBaudTexts)
        items << QLatin1String(b);
    return items;
}

// A list's selected index when it is 0..10, else the fallback.
int IndexOr(const QComboBox* list, int fallback)
{
    const int i = list->currentIndex();
    // No selection (-1) or an index above 10 gives the fallback. A baud list showing nothing makes
    // Store write 1, and a hold/clear list showing nothing writes 0 (Clear).
    return i >= 0 && i <= 10 ? i : fallback;
}

}  // namespace

DeviceNetPage::DeviceNetPage(bool adapterModePage, QWidget* parent) : PropertyPage(parent)
{
    auto* grid = new QGridLayout;
    m_protocol = form::Field(grid, 0, QStringLiteral("Protocol:"), "protocol");
    m_baud = form::List(grid, 1, QStringLiteral("Baud rate:"), "baud", BaudItems());
    m_address = form::Field(grid, 2, QStringLiteral("Node address:"), "nodeAddress");
    m_timeout = form::Field(grid, 3, QStringLiteral("Explicit packet timeout (ms):"), "timeout");
    m_clearTime = form::Field(grid, 4, QStringLiteral("Network input timeout clear time:"), "clearTime");
    m_scanPeriod = form::Field(grid, 5, QStringLiteral("I/O scan period (ms):"), "scanPeriod");
    m_holdClear = form::List(grid, 6, QStringLiteral("Input data hold/clear:"), "holdClear",
                             {plat::Text(druvon::texts::kClear), plat::Text(druvon::texts::kHold)});
    m_resends = form::Field(grid, 7, QStringLiteral("Number of command resends:"), "resends", false);
    // Only the M/S page, built with adapterModePage true, applies DigitsOnly to the resends field.
    if (adapterModePage)
        form::DigitsOnly(m_resends);
    // activated fires only on a user's choice, not on setCurrentIndex, so each OnInitDialog has to
    // refresh the resends field itself after setting the selection.
    connect(m_holdClear, &QComboBox::activated, this, &DeviceNetPage::OnHoldClearChanged);
    // Kept as a member so the M/S constructor can insert its button between the grid (item 0) and
    // the stretch.
    m_page = new QVBoxLayout(this);
    m_page->addLayout(grid);
    m_page->addStretch(1);
}

void DeviceNetPage::ShowBlock()
{
    const tagDeviceNet& d = m_node->deviceNet;
    m_protocol->setText(form::Shown(d.protocol));
    m_address->setText(form::Shown(d.nodeAddress));
    m_timeout->setText(form::Shown(d.explicitPacketTimeout));
    m_clearTime->setText(form::Shown(d.inputClearTime));
    m_scanPeriod->setText(form::Shown(d.scanPeriod));
}

void DeviceNetPage::ShowResendsByHoldClear()
{
    // Index 0 is Clear and 1 is Hold, in the order the list was filled.
    const bool hold = m_holdClear->currentIndex() != 0;
    // With Hold, the stored count is only hidden, not overwritten; Store later writes the "0" from
    // the field.
    m_resends->setText(hold ? QStringLiteral("0") : form::Shown(m_node->deviceNet.commandResends));
    m_resends->setEnabled(!hold);
}

void DeviceNetPage::OnHoldClearChanged()
{
    // ShowResendsByHoldClear reads m_node, so an activation while no node is set changes nothing.
    if (m_node != nullptr)
        ShowResendsByHoldClear();
}

bool DeviceNetPage::Store()
{
    // A page never initialised, or without a node, has nothing to write and does not hold the
    // window open.
    if (!IsInitialised() || m_node == nullptr)
        return true;
    tagDeviceNet& d = m_node->deviceNet;
    d.protocol = form::Raw(m_protocol->text());
    d.baudRate = IndexOr(m_baud, 1);
    d.nodeAddress = form::Raw(m_address->text());
    d.explicitPacketTimeout = form::Raw(m_timeout->text());
    d.inputClearTime = form::Raw(m_clearTime->text());
    d.scanPeriod = form::Raw(m_scanPeriod->text());
    d.inputHold = IndexOr(m_holdClear, 0);
    const std::string resends = form::Raw(m_resends->text());
    // With Hold the field holds "0", which the gateway reads as "hold"; with Clear the count must
    // lie in the range the message names.
    if (m_holdClear->currentIndex() == 0 && !ResendsAccepted(resends)) {
        // commandResends keeps its previous text. The focus and selection put the user on the
        // field to retype it.
        plat::MessageBoxId(druvon::texts::kResendsRange);
        m_resends->setFocus();
        m_resends->selectAll();
        return false;
    }
    // With Hold this stores the "0" from the field in place of the count kept under Clear.
    d.commandResends = resends;
    return true;
}

void CPropertyDeviceNet::OnInitDialog()
{
    if (m_node == nullptr)
        return;
    tagDeviceNet& d = m_node->deviceNet;
    // Defaults come from the node's MAC id and are set before anything is shown.
    if (d.valid == 0)
        SetDeviceNetDefaults(d, m_node->macId);
    ShowBlock();
    // A stored baud that is not an item index shows no selection (-1). Unless the user picks one,
    // Store then writes 1.
    m_baud->setCurrentIndex(d.baudRate >= 0 && d.baudRate < m_baud->count() ? d.baudRate : -1);
    // Any non-zero inputHold counts as Hold.
    m_holdClear->setCurrentIndex(d.inputHold != 0 ? 1 : 0);
    // Needed here because the setCurrentIndex above does not emit activated.
    ShowResendsByHoldClear();
}

CPropertyDeviceNetMS::CPropertyDeviceNetMS(QWidget* parent) : DeviceNetPage(true, parent)
{
    auto* adapter = new QPushButton(QStringLiteral("DeviceNet Slave"));
    adapter->setObjectName(QStringLiteral("adapterMode"));
    connect(adapter, &QPushButton::clicked, this, &CPropertyDeviceNetMS::OnAdapterMode);
    // Placed right-aligned after the grid and before the stretch.
    m_page->insertWidget(1, adapter, 0, Qt::AlignRight);
}

void CPropertyDeviceNetMS::OnInitDialog()
{
    if (m_node == nullptr)
        return;
    tagDeviceNet& d = m_node->deviceNet;
    if (d.valid == 0)
        SetDeviceNetDefaults(d, m_node->macId);
    // The M/S page always shows the node's MAC id as the node address, and writes it into the
    // block even if Store never runs.
    d.nodeAddress = std::to_string(m_node->macId);
    ShowBlock();
    m_holdClear->setCurrentIndex(d.inputHold != 0 ? 1 : 0);
    // In adapter mode (slaveMode 1) the baud comes from the slave block's baud text, and the
    // resends field shows the stored count whatever hold/clear says.
    if (m_node->deviceNetSlave.slaveMode == 1) {
        m_baud->setCurrentIndex(BaudTextIndex(m_node->deviceNetSlave.baudRate));
        m_resends->setText(form::Shown(d.commandResends));
    } else {
        m_baud->setCurrentIndex(d.baudRate >= 0 && d.baudRate < m_baud->count() ? d.baudRate : -1);
    }
    // Takes the place of the other page's ShowResendsByHoldClear call: outside adapter mode it
    // runs that call, inside it keeps the text set above.
    ShowByAdapterMode();
}

void CPropertyDeviceNetMS::ShowByAdapterMode()
{
    const bool adapter = m_node->deviceNetSlave.slaveMode == 1;
    m_baud->setEnabled(!adapter);
    m_holdClear->setEnabled(!adapter);
    // In adapter mode the resends field stays disabled under either hold/clear choice.
    if (adapter)
        m_resends->setEnabled(false);
    else
        ShowResendsByHoldClear();
}

void CPropertyDeviceNetMS::OnAdapterMode()
{
    if (m_node == nullptr)
        return;
    CDevicNetMod dialog(*m_node, window());
    // Only OK re-applies the enabled states from slaveMode as the dialog left it; the field texts
    // are not reloaded.
    if (plat::ExecDialog(dialog) == plat::IDOK)
        ShowByAdapterMode();
}
