/*
 * Dialog that picks a gateway through CSelectDevice and sends it IP parameters and a station name.
 * exec runs OnInitDialog once, which disables the assignment controls and checks that the adapters
 * can be listed. Browse opens CSelectDevice in plain mode, whose OK calls ApplyPickedDevice and
 * then EnableAssignControls here. The Assign buttons and OK read the fields as they stand and run
 * the gw steps with a StepHost, which writes reported addresses back into the IP field and the
 * configuration. m_busy keeps these actions from overlapping while a step pauses.
 */
#include "set_ip_name.h"

#include "halvex/config/config_document.h"
#include "gateway/dcp_steps.h"
#include "halvex/gateway/gateway_texts.h"
#include "halvex/gateway_ui/select_device.h"
#include "halvex/gateway_ui/step_host.h"
#include "halvex/texts.h"
#include "platform/core/pause.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace gw;

namespace {

// The object name follows the id, so id 1064 gives "button1064". autoDefault is off so that Enter
// reaches only the one default button, OK.
QPushButton* button(QWidget* parent, const char* text, int id)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    b->setAutoDefault(false);
    return b;
}

// plat::ToRaw gives the byte form the gw steps take, and FromRaw turns it back for display.
std::string rawText(const QLineEdit* e)
{
    return plat::ToRaw(e->text()).toStdString();
}

// The device's IP parameters become the configuration's; a change there is a change of the
// configuration, so closing asks to save it.
void takeIpParameters(ConfigDocument& doc, const QByteArray& ip, const QByteArray& mask, const QByteArray& gateway)
{
    FIELDBUS& f = doc.fieldbus();
    // The modified flag is set only when a value differs, so picking a device whose addresses
    // already match leaves the document unmodified. The values are assigned either way.
    if (f.ipAddress != ip || f.subnetMask != mask || f.gateway != gateway)
        doc.SetModifiedFlag();
    f.ipAddress = ip;
    f.subnetMask = mask;
    f.gateway = gateway;
}

}  // namespace

namespace halvex {

// The steps' messages are Halvex's; what they did reaches the dialog's fields and the configuration.
class CSetIPName::StepHost : public HalvexStepHost {
public:
    explicit StepHost(CSetIPName& dialog) : m_dialog(dialog) {}
    // A new address reported by a step lands in the IP field, so the next action reads it from
    // there.
    void AddressChanged(const std::string& ip) override { m_dialog.m_ip->setText(QString::fromStdString(ip)); }
    // This does nothing when the dialog has no document, because copyIntoConfiguration returns
    // early on null.
    void IpParametersTaken(const std::string& ip, const std::string& mask, const std::string& gateway) override
    {
        m_dialog.copyIntoConfiguration(QByteArray::fromStdString(ip), QByteArray::fromStdString(mask),
                                       QByteArray::fromStdString(gateway));
    }

private:
    CSetIPName& m_dialog;
};

CSetIPName::CSetIPName(ConfigDocument* document, gw::DeviceSelection& selection, QWidget* parent)
    : QDialog(parent), m_pDocument(document), m_selection(selection)
{
    setWindowTitle(QStringLiteral("Set The IP Address and Device Name"));
    setObjectName(QStringLiteral("CSetIPName"));

    m_mac = new QLineEdit(this);
    m_mac->setObjectName(QStringLiteral("edit1005"));
    // The field is as wide as a dashed MAC text plus 24 pixels of margin.
    m_mac->setMinimumWidth(m_mac->fontMetrics().horizontalAdvance(QStringLiteral("DD-DD-DD-DD-DD-DD")) + 24);
    m_browse = button(this, "Browse", 1064);

    auto* ethernet = new QGroupBox(QStringLiteral("Ethernet"), this);
    m_ip = gwui::MakeAddressEdit(ethernet, QStringLiteral("edit1074"));
    m_mask = gwui::MakeAddressEdit(ethernet, QStringLiteral("edit1075"));
    m_gateway = gwui::MakeAddressEdit(ethernet, QStringLiteral("edit1076"));
    m_assignEthernet = button(ethernet, "Assign Ethernet", 1077);
    auto* grid = new QGridLayout(ethernet);
    grid->addWidget(new QLabel(QStringLiteral("IP Address"), ethernet), 0, 0);
    grid->addWidget(m_ip, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Subnet Mask"), ethernet), 1, 0);
    grid->addWidget(m_mask, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Gateway Address"), ethernet), 2, 0);
    grid->addWidget(m_gateway, 2, 1);
    grid->addWidget(m_assignEthernet, 2, 2);
    grid->setColumnStretch(1, 1);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edit1065"));
    m_assignName = button(this, "Assign Name", 1078);

    m_ok = button(this, "OK", 1);
    m_ok->setDefault(true);
    m_cancel = button(this, "Cancel", 2);
    connect(m_browse, &QPushButton::clicked, this, &CSetIPName::OnBrowse);
    connect(m_assignEthernet, &QPushButton::clicked, this, &CSetIPName::OnAssignEthernet);
    connect(m_assignName, &QPushButton::clicked, this, &CSetIPName::OnAssignName);
    connect(m_ok, &QPushButton::clicked, this, &CSetIPName::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The MAC row at the top, the Ethernet group, the name row, then OK and Cancel.
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Destination MAC Address"), this), 0, 0);
    form->addWidget(m_mac, 0, 1);
    form->addWidget(m_browse, 0, 2);
    form->addWidget(ethernet, 1, 0, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("Device Name"), this), 2, 0);
    form->addWidget(m_name, 2, 1);
    form->addWidget(m_assignName, 2, 2);
    form->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

int CSetIPName::exec()
{
    // A dialog that is already initialised, for example by a direct OnInitDialog call, goes
    // straight to the modal loop.
    if (!m_initialised && !OnInitDialog())
        return QDialog::Rejected;
    return QDialog::exec();
}

bool CSetIPName::OnInitDialog()
{
    m_initialised = true;
    m_browse->setToolTip(plat::Text(halvex::texts::kSearchDevicesTip));
    // Nothing can be assigned until a device is picked. The address and name fields and both
    // Assign buttons stay disabled until EnableAssignControls turns them on.
    for (QWidget* w : std::initializer_list<QWidget*>{m_assignEthernet, m_assignName, m_ip, m_mask, m_gateway, m_name})
        w->setEnabled(false);
    std::vector<plat::NetAdapter> adapters;
    std::string error;
    // Only whether LoadAdapters succeeds matters here; the listed adapters are not kept.
    if (!m_selection.LoadAdapters(&adapters, &error)) {
        // Said, and the dialog goes; the program and its unsaved work stay.
        plat::MessageBoxId(halvex::texts::kAdapterListError, plat::Buttons::Ok, plat::Icon::None, QString::fromLocal8Bit(error.c_str()));
        return false;
    }
    return true;
}

void CSetIPName::OnBrowse()
{
    // The selection dialog lives only for this call. Setting m_pAssignDialog to this dialog puts
    // it in plain mode, where its OK fills this dialog.
    CSelectDevice selection(m_selection, this);
    selection.m_pAssignDialog = this;
    // The selection dialog uses the same Set wait as this dialog's own steps.
    selection.m_nSetWaitMs = m_nSetWaitMs;
    // When set, prepareSelection can change the selection dialog after these defaults and before
    // it opens.
    if (prepareSelection)
        prepareSelection(selection);
    plat::ExecDialog(selection);
}

void CSetIPName::ApplyPickedDevice(const QByteArray& macText, const QByteArray& ip, const QByteArray& name,
                                   const QByteArray& mask, const QByteArray& gateway)
{
    m_mac->setText(plat::FromRaw(macText));
    m_ip->setText(plat::FromRaw(ip));
    m_name->setText(plat::FromRaw(name));
    m_mask->setText(plat::FromRaw(mask));
    m_gateway->setText(plat::FromRaw(gateway));
    // The views are not updated here; EnableAssignControls does that once the picked device's Get
    // request went out.
    if (m_pDocument)
        takeIpParameters(*m_pDocument, ip, mask, gateway);
}

void CSetIPName::EnableAssignControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_assignEthernet, m_assignName, m_ip, m_mask, m_gateway, m_name})
        w->setEnabled(true);
    // Views are refreshed once, after the picked addresses have reached the document.
    if (m_pDocument)
        m_pDocument->UpdateAllViews();
}

void CSetIPName::copyIntoConfiguration(const QByteArray& ip, const QByteArray& mask, const QByteArray& gateway)
{
    if (!m_pDocument)
        return;
    takeIpParameters(*m_pDocument, ip, mask, gateway);
    m_pDocument->UpdateAllViews();
}

void CSetIPName::OnAssignEthernet()
{
    // entered() is false while another action of this dialog still runs, so a click during a
    // step's pause returns at once instead of sending a second set of requests.
    const plat::ReentryGuard busy(m_busy);
    if (!busy.entered())
        return;
    StepHost host(*this);
    // The wait for the Set response and for the ARP answers come from the dialog's settings.
    gw::AssignIpParameters(m_selection, host, {rawText(m_ip), rawText(m_mask), rawText(m_gateway)},
                           gw::HalvexStepOptions(m_nSetWaitMs, m_nArpWaitMs));
}

bool CSetIPName::ValidateName(int illegalId)
{
    // CheckStationName returns 0 for an acceptable name, otherwise the id of the message to show.
    // illegalId chooses which message an illegal character gives, so Assign Name and OK can
    // differ.
    const int message = CheckStationName(m_name->text(), illegalId);
    if (message == 0)
        return true;
    plat::MessageBoxId(message);
    return false;
}

void CSetIPName::OnAssignName()
{
    const plat::ReentryGuard busy(m_busy);
    // The guard is tested first, so no name message appears while another action is busy.
    if (!busy.entered() || !ValidateName(halvex::texts::kNameIllegalCharacterOnAssign))
        return;
    StepHost host(*this);
    gw::AssignStationName(m_selection, host, rawText(m_name), gw::HalvexStepOptions(m_nSetWaitMs, m_nArpWaitMs));
}

void CSetIPName::OnOK()
{
    const plat::ReentryGuard busy(m_busy);
    // OK checks the name with its own illegal-character message and then applies everything; the
    // dialog stays open afterwards.
    if (!busy.entered() || !ValidateName(halvex::texts::kNameIllegalCharacterOnOk))
        return;
    ApplyAll();
}

void CSetIPName::ApplyAll()
{
    StepHost host(*this);
    // This is one combined request: the MAC from its edit, then the IP parameters, then the name.
    // ApplyAll has no guard of its own; OnOK holds m_busy around it.
    gw::AssignIpAndName(m_selection, host, {rawText(m_mac), {rawText(m_ip), rawText(m_mask), rawText(m_gateway)}, rawText(m_name)},
                        gw::HalvexStepOptions(m_nSetWaitMs, m_nArpWaitMs));
}

}  // namespace halvex
