/*
 * Builds the set-IP-and-name dialog and runs its flow. exec loads the network adapters on its
 * first call. Browse runs the DCP search in its set-IP mode and copies the picked gateway's texts
 * from the link selection into the fields. OK checks the name and addresses, then ApplyAll passes
 * the MAC, the IP parameters and the name to gw::AssignIpAndName. The nested Host shows Druvon's
 * messages and puts an address the probe moved to into the IP field. It writes confirmed IP
 * parameters into the link selection only when the Set requests went to the gateway that the link
 * selection still holds.
 */
#include "set_ip_name_dlg.h"

#include "druvon/discovery/dcp_texts.h"
#include "gateway/dcp_steps.h"
#include "platform/core/pause.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"
#include "search_dlg.h"
#include "search_steps.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

std::string raw(const QLineEdit* edit)
{
    // The field's text goes through plat::ToRaw before it becomes the std::string that the parser
    // and the DCP steps take.
    return plat::ToRaw(edit->text()).toStdString();
}

bool isAddress(const QLineEdit* edit)
{
    plat::Ipv4 ip;
    return plat::ParseIpv4(raw(edit).c_str(), &ip);
}

}  // namespace

namespace druvon {

// Druvon's messages; the address the probe moved to goes into the IP field, and what the gateway
// confirmed into the link selection.
class CSetIPName::Host : public DruvonStepHost {
public:
    explicit Host(CSetIPName& dialog) : m_dialog(dialog) {}
    // After the probe moves the target to another address, the IP field shows that address.
    void AddressChanged(const std::string& ip) override { m_dialog.m_ip->setText(plat::FromRaw(ip)); }
    void IpParametersTaken(const std::string& ip, const std::string& mask, const std::string& gateway) override
    {
        // A target other than the picked gateway must not overwrite the picked gateway's address
        // texts in the link selection.
        if (!m_dialog.targetIsPickedGateway())
            return;
        LinkSelection& link = m_dialog.m_link;
        link.profinetGatewayIp = QByteArray::fromStdString(ip);
        link.profinetSubnetMask = QByteArray::fromStdString(mask);
        link.profinetDefaultGateway = QByteArray::fromStdString(gateway);
    }

private:
    CSetIPName& m_dialog;
};

CSetIPName::CSetIPName(gw::DeviceSelection& selection, LinkSelection& link, QWidget* parent)
    : QDialog(parent), m_selection(selection), m_link(link)
{
    setWindowTitle(QStringLiteral("Set the IP address and device name"));
    setObjectName(QStringLiteral("CSetIPName"));
    // Each field wide enough for the longest text it takes.
    auto edit = [this](int id, const QString& widest) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edit%1").arg(id));
        // The field is 24 pixels wider than its widest sample text, to leave room for the frame
        // and margins.
        e->setMinimumWidth(fontMetrics().horizontalAdvance(widest) + 24);
        return e;
    };
    m_mac = edit(1054, QStringLiteral("DD-DD-DD-DD-DD-DD"));
    m_ip = gwui::MakeAddressEdit(this, QStringLiteral("edit1170"));
    m_mask = gwui::MakeAddressEdit(this, QStringLiteral("edit1194"));
    m_gateway = gwui::MakeAddressEdit(this, QStringLiteral("edit1195"));
    m_name = edit(1053, QStringLiteral("plc-gateway-line-007"));
    m_name->setMaxLength(64);

    m_browse = new QPushButton(QStringLiteral("Browse"), this);
    m_browse->setObjectName(QStringLiteral("button1007"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("button1"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("button2"));
    // Only OK is the default button, so Enter in a field presses OK and never Browse or Cancel.
    for (QPushButton* b : {m_browse, m_cancel})
        b->setAutoDefault(false);
    m_ok->setDefault(true);
    connect(m_browse, &QPushButton::clicked, this, &CSetIPName::OnBrowse);
    connect(m_ok, &QPushButton::clicked, this, &CSetIPName::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* ethernet = new QGroupBox(QStringLiteral("Ethernet"), this);
    auto* addresses = new QFormLayout(ethernet);
    addresses->addRow(QStringLiteral("IP Address"), m_ip);
    addresses->addRow(QStringLiteral("Subnet Mask"), m_mask);
    addresses->addRow(QStringLiteral("Default Gateway"), m_gateway);

    auto* macRow = new QHBoxLayout;
    macRow->addWidget(m_mac, 1);
    macRow->addWidget(m_browse);
    auto* okCancel = new QHBoxLayout;
    okCancel->addStretch(1);
    okCancel->addWidget(m_ok);
    okCancel->addWidget(m_cancel);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Destination MAC address"), macRow);
    form->addRow(ethernet);
    form->addRow(QStringLiteral("Device Name"), m_name);
    form->addRow(okCancel);
}

int CSetIPName::exec()
{
    // Initialisation is tried only on the first call; if it fails, the dialog is not shown and the
    // call returns Rejected.
    const bool ready = m_initialised || OnInitDialog();
    return ready ? QDialog::exec() : int(QDialog::Rejected);
}

bool CSetIPName::OnInitDialog()
{
    m_initialised = true;
    // Every field stays disabled until Browse fills it from a picked gateway, and the IP field
    // stays disabled after that too.
    for (QLineEdit* e : {m_mac, m_ip, m_mask, m_gateway, m_name})
        e->setEnabled(false);
    std::vector<plat::NetAdapter> adapters;
    std::string error;
    // Only whether the adapters can be loaded matters here; the list itself is dropped.
    if (m_selection.LoadAdapters(&adapters, &error))
        return true;
    // Said, and the dialog goes; the program and the network being edited stay.
    plat::MessageBox(QStringLiteral("Error in pcap_findalldevs\n") + QString::fromLocal8Bit(error.c_str()));
    return false;
}

void CSetIPName::OnBrowse()
{
    CSearch search(m_selection, m_link, this);
    search.m_bSetIpMode = true;
    // The hook lets a test adjust the search dialog before it runs.
    if (prepareSearch)
        prepareSearch(search);
    // A cancelled search leaves every field as it was.
    if (plat::ExecDialog(search) != QDialog::Accepted)
        return;
    m_mac->setText(plat::FromRaw(m_link.profinetGatewayMac));
    m_ip->setText(plat::FromRaw(m_link.profinetGatewayIp));
    m_mask->setText(plat::FromRaw(m_link.profinetSubnetMask));
    m_gateway->setText(plat::FromRaw(m_link.profinetDefaultGateway));
    m_name->setText(plat::FromRaw(m_link.profinetStationName));
    // The IP address stays as the gateway has it: OK applies it, unless the probe moves it on.
    for (QLineEdit* e : {m_mac, m_mask, m_gateway, m_name})
        e->setEnabled(true);
}

void CSetIPName::OnOK()
{
    // OK's pauses keep the event loop running, so a second click can arrive mid-run; the guard on
    // m_busy makes that click return at once.
    const plat::ReentryGuard guard(m_busy);
    if (!guard.entered())
        return;
    // CheckDeviceName gives the id of the message to show, or 0 when the name passes.
    if (const int broken = dcpui::CheckDeviceName(m_name->text())) {
        plat::MessageBoxId(broken);
        return;
    }
    // A mask or gateway that is no address is said while the user can still correct it.
    if (isAddress(m_ip) && (!isAddress(m_mask) || !isAddress(m_gateway))) {
        plat::MessageBoxId(dcpui::kBadMaskOrGateway);
        return;
    }
    ApplyAll();
    // The dialog ends Accepted whatever the Set outcomes were; the host has already shown their
    // messages.
    QDialog::done(QDialog::Accepted);
}

void CSetIPName::ApplyAll()
{
    Host host(*this);
    const std::string name = raw(m_name);
    // The wait times in the test settings reach the steps through StepOptions.
    const gw::AssignmentOutcome out = gw::AssignIpAndName(
        m_selection, host, {raw(m_mac), {raw(m_ip), raw(m_mask), raw(m_gateway)}, name},
        dcpui::StepOptions(m_nSetWaitMs, m_nArpWaitMs));
    // The new name enters the link selection only when the gateway confirmed it and the target is
    // the picked gateway; a refused Set keeps the old profinetStationName.
    if (out.nameSet.outcome == gw::SetOutcome::Confirmed && targetIsPickedGateway())
        m_link.profinetStationName = QByteArray::fromStdString(name);
}

bool CSetIPName::targetIsPickedGateway() const
{
    gw::ListedDevice picked;
    // Matches the picked gateway's MAC against the device selection's targetMac.
    return PickedProfinetGateway(m_link, &picked) && picked.mac == m_selection.targetMac;
}

}  // namespace druvon
