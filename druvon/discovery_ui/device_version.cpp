/*
 * Shows what the UDP search already read about a gateway, and reads the gateway's DeviceNet role
 * from the gateway itself. The first setVisible(true) runs OnInitDialog before the dialog appears.
 * OnInitDialog wraps the shared GatewayCalls in a WaitingGatewayCalls, disconnects on both paths,
 * and then fills the text fields.
 */
#include "device_version.h"

#include "druvon/forms/gateway_wait.h"
#include "druvon/forms/page_form.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace druvon {

CDeviceVersion::CDeviceVersion(GatewayCalls& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setWindowTitle(QStringLiteral("Device Information"));
    auto* grid = new QGridLayout;
    m_serial = form::Field(grid, 0, QStringLiteral("Serial Number:"), "serialNumber");
    m_version = form::Field(grid, 1, QStringLiteral("Version:"), "version");
    m_ip = form::Field(grid, 2, QStringLiteral("IP Address:"), "ip");
    m_mac = form::Field(grid, 3, QStringLiteral("MAC Address:"), "mac");
    m_role = form::Field(grid, 4, QStringLiteral("DeviceNet M/S:"), "role");
    grid->setColumnMinimumWidth(1, 160);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// Only a show runs the setup, and only the first one; hiding and later shows go straight to
// QDialog.
void CDeviceVersion::setVisible(bool visible)
{
    if (visible && !m_initialised)
        OnInitDialog();
    QDialog::setVisible(visible);
}

void CDeviceVersion::OnInitDialog()
{
    // Set before the calls, so a show reached while a call waits does not start the setup a second
    // time.
    m_initialised = true;
    WaitingGatewayCalls link(m_link, parentWidget());
    if (link.EtherNetConnect2(ipAddress.toLatin1().toStdString()) != 0) {
        link.Disconnect();
        plat::MessageBoxId(druvon::texts::kReadFailed);
    } else {
        // Role 1 means slave and any other non-negative value means master. A negative value
        // leaves the role field empty.
        const int role = link.ViewModeModbus2();
        if (role < 0)
            plat::MessageBoxId(druvon::texts::kReadFailed);
        else
            m_role->setText(plat::Text(role == 1 ? druvon::texts::kDeviceNetSlave : druvon::texts::kDeviceNetMaster));
        link.Disconnect();
    }
    m_serial->setText(serialNumber);
    m_version->setText(version);
    m_ip->setText(ipAddress);
    m_mac->setText(macAddress);
}

}  // namespace druvon
