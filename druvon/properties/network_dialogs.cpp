/*
 * Builds the "DeviceNet Property" and "Configuration software" dialogs. Each copies its result
 * into public members in accept, where the caller reads them after OK. The property dialog fills
 * its fields from its public name and description once, on the first show or on an accept that
 * comes before any show. It always checks the gateway's own path.
 */
#include "network_dialogs.h"

#include "druvon/forms/page_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The box is created without a parent and gets one when added to the dialog's layout; its OK and
// Cancel run the dialog's accept and reject.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

CDeviceNetPro::CDeviceNetPro(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("DeviceNet Property"));
    auto* grid = new QGridLayout;
    m_name = form::Field(grid, 0, QStringLiteral("Name:"), "name");
    m_description = form::Field(grid, 1, QStringLiteral("Description:"), "description", false);
    auto* group = new QGroupBox(QStringLiteral("Communication path"));
    auto* paths = new QVBoxLayout(group);
    const char* texts[] = {"PCI-CAN Interface", "RQ720-LX-TW Interface", "USB-CAN Interface", "Ethernet-CAN Interface"};
    // The group makes the four buttons exclusive and gives each its index as id.
    auto* buttons = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_paths[i] = new QRadioButton(QLatin1String(texts[i]));
        m_paths[i]->setObjectName(QStringLiteral("path%1").arg(i));
        // Only the gateway's own interface can be chosen.
        m_paths[i]->setEnabled(i == 1);
        buttons->addButton(m_paths[i], i);
        paths->addWidget(m_paths[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addWidget(OkCancel(this));
}

void CDeviceNetPro::showEvent(QShowEvent* event)
{
    // Fields are filled on the first show rather than in the constructor, so a caller can set name
    // and description between construction and exec.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDeviceNetPro::OnInitDialog()
{
    m_initialised = true;
    // Path 1 is checked whatever pathIndex held before.
    m_paths[1]->setChecked(true);
    m_name->setText(name);
    m_description->setText(description);
}

void CDeviceNetPro::accept()
{
    // An accept with no show first fills the fields, so the members read back their own values
    // rather than empty text.
    if (!m_initialised)
        OnInitDialog();
    // The buttons are exclusive, so at most one is checked; if none is checked, pathIndex keeps
    // its earlier value.
    for (int i = 0; i < 4; ++i)
        if (m_paths[i]->isChecked())
            pathIndex = i;
    name = m_name->text();
    description = m_description->text();
    QDialog::accept();
}

CDDevice::CDDevice(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Configuration software"));
    m_list = new QComboBox;
    m_list->setObjectName(QStringLiteral("family"));
    m_list->addItems({QStringLiteral("RQ720-LX-TW/RQ710-LX-TW"), QStringLiteral("RQ720-KV-TW/RQ710-KV-TW")});
    m_list->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(OkCancel(this));
    m_list->setFocus();
}

void CDDevice::accept()
{
    // Index 0 or 1, in the order of the two family entries above.
    chosen = m_list->currentIndex();
    QDialog::accept();
}
