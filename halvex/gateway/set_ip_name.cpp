/*
 * Implements the dialog that gives one gateway, addressed by g_abTargetMac, new IP parameters and
 * a station name over DCP. Browse opens "Select device" in plain mode. That dialog calls
 * ApplyPickedDevice and EnableAssignControls back on this one to fill the fields and unlock the
 * assign controls. Each action finds the send adapter from g_strSendAdapter, sends an Identify,
 * pauses, then sends a DCP Set and waits for its response; OK first probes by ARP for another
 * owner of the address. A Busy guard on m_busy stops actions from nesting while pauses run, and
 * confirmed addresses are copied into the view's fieldbus configuration.
 */
#include "set_ip_name.h"

#include "halvex/config/document_state.h"
#include "halvex/gateway/select_device.h"
#include "halvex/ui/modbus_config_view.h"
#include "gateway/arp_probe.h"
#include "platform/pause.h"
#include "platform/prompt.h"
#include "platform/raw_ethernet.h"
#include "platform/texts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <arpa/inet.h>

using namespace gw;

namespace {

QLineEdit* addressEdit(QWidget* parent, int id)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edit%1").arg(id));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{0,3}\\.){0,3}\\d{0,3}$"));
    e->setValidator(new QRegularExpressionValidator(dotted, e));
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + 24);
    return e;
}

QPushButton* button(QWidget* parent, const char* text, int id)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    // The object name carries the control id, so controls can be found by name; id 1077 gives
    // button1077.
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // With auto-default off, a focused button does not take Enter; only OK, set as default, does.
    b->setAutoDefault(false);
    return b;
}

// Converts the edit text to raw bytes before parsing. A false result leaves the caller to decide
// whether to report it.
bool parse(const QLineEdit* e, plat::Ipv4* out)
{
    return plat::ParseIpv4(plat::ToRaw(e->text()).constData(), out);
}

// RAII guard of one running action: the pauses keep the event loop going.
struct Busy {
    // Only the guard that found the flag clear sets it and later clears it. A nested action sees
    // entered() false and returns without touching the flag the outer action still holds.
    explicit Busy(bool& flag) : m_flag(flag), m_entered(!flag) { m_flag = true; }
    ~Busy()
    {
        if (m_entered)
            m_flag = false;
    }
    bool entered() const { return m_entered; }
    bool& m_flag;
    bool m_entered;
};

// The device's IP parameters become the configuration's; a change there is a change of the
// configuration, so closing asks to save it.
void takeIpParameters(CModbusConfigView& view, const QByteArray& ip, const QByteArray& mask, const QByteArray& gateway)
{
    // The document is marked modified only when a value differs, so applying the same three
    // addresses again leaves it unmodified. The values are written either way.
    FIELDBUS& f = view.fieldbus();
    if (f.ipAddress != ip || f.subnetMask != mask || f.gateway != gateway)
        g_bDocModified = true;
    f.ipAddress = ip;
    f.subnetMask = mask;
    f.gateway = gateway;
}

}  // namespace

CSetIPName::CSetIPName(CModbusConfigView* view, QWidget* parent) : QDialog(parent), m_pView(view)
{
    setWindowTitle(QStringLiteral("Set The IP Address and Device Name"));
    setObjectName(QStringLiteral("CSetIPName"));

    // The MAC edit has no validator. ApplyAll parses its text, and a text that does not parse
    // means no device MAC is known for the ARP check.
    m_mac = new QLineEdit(this);
    m_mac->setObjectName(QStringLiteral("edit1005"));
    m_mac->setMinimumWidth(m_mac->fontMetrics().horizontalAdvance(QStringLiteral("DD-DD-DD-DD-DD-DD")) + 24);
    m_browse = button(this, "Browse", 1064);

    auto* ethernet = new QGroupBox(QStringLiteral("Ethernet"), this);
    m_ip = addressEdit(ethernet, 1074);
    m_mask = addressEdit(ethernet, 1075);
    m_gateway = addressEdit(ethernet, 1076);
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
    // The initialisation runs once per instance. When it fails, exec returns Rejected without
    // showing the dialog, and a later exec on the same instance skips it because m_initialised is
    // already set.
    if (!m_initialised && !OnInitDialog())
        return QDialog::Rejected;
    return QDialog::exec();
}

bool CSetIPName::OnInitDialog()
{
    m_initialised = true;
    m_browse->setToolTip(plat::Text(61671));
    // The assign buttons and the address and name edits start disabled. EnableAssignControls turns
    // them on once Browse has sent the picked device a Get.
    for (QWidget* w : std::initializer_list<QWidget*>{m_assignEthernet, m_assignName, m_ip, m_mask, m_gateway, m_name})
        w->setEnabled(false);
    std::vector<plat::NetAdapter> adapters;
    std::string error;
    if (!LoadAdapters(&adapters, &error)) {
        // Said, and the dialog goes; the program and its unsaved work stay.
        plat::MessageBoxId(61823, plat::Buttons::Ok, plat::Icon::None, QString::fromLocal8Bit(error.c_str()));
        return false;
    }
    return true;
}

void CSetIPName::OnBrowse()
{
    // The selection dialog lives only for this call. It reports the pick back through
    // m_pAssignDialog and uses this dialog's Set wait, and prepareSelection, when set, can adjust
    // it before it runs.
    CSelectDevice selection(this);
    selection.m_pAssignDialog = this;
    selection.m_nSetWaitMs = m_nSetWaitMs;
    if (prepareSelection)
        prepareSelection(selection);
    plat::ExecDialog(selection);
}

void CSetIPName::ApplyPickedDevice(const QByteArray& macText, const QByteArray& ip, const QByteArray& name,
                                   const QByteArray& mask, const QByteArray& gateway)
{
    // All five fields are filled from the pick. With a view, the addresses also go into its
    // configuration at once, which can mark the document modified.
    m_mac->setText(plat::FromRaw(macText));
    m_ip->setText(plat::FromRaw(ip));
    m_name->setText(plat::FromRaw(name));
    m_mask->setText(plat::FromRaw(mask));
    m_gateway->setText(plat::FromRaw(gateway));
    if (m_pView)
        takeIpParameters(*m_pView, ip, mask, gateway);
}

void CSetIPName::EnableAssignControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_assignEthernet, m_assignName, m_ip, m_mask, m_gateway, m_name})
        w->setEnabled(true);
    // The tree is rebuilt so that it shows the addresses ApplyPickedDevice stored.
    if (m_pView)
        m_pView->RebuildTree();
}

bool CSetIPName::sendAdapter(plat::NetAdapter* adapter)
{
    // Nothing leaves from an address that is not this machine's.
    if (!LocalAddressOf(g_strSendAdapter, adapter)) {
        // On failure the action stops here and no frame is sent.
        plat::MessageBoxId(61672);
        return false;
    }
    return true;
}

bool CSetIPName::sendIdentify(const plat::NetAdapter& adapter)
{
    // The Identify goes to g_abTargetMac from the adapter's own MAC. A failed raw send is reported
    // here and ends the calling action.
    const dcp::Frame f = dcp::BuildIdentifyAll(g_abTargetMac, adapter.mac);
    if (plat::SendRawFrame(adapter.name, f.data(), f.size()))
        return true;
    plat::MessageBoxId(61666);
    return false;
}

void CSetIPName::copyIntoConfiguration()
{
    // With no view the addresses go nowhere.
    if (!m_pView)
        return;
    // Takes the texts as the edits now hold them, which after ApplyAll may be a replacement free
    // address rather than the one typed.
    takeIpParameters(*m_pView, plat::ToRaw(m_ip->text()), plat::ToRaw(m_mask->text()), plat::ToRaw(m_gateway->text()));
    m_pView->RebuildTree();
}

void CSetIPName::OnAssignEthernet()
{
    Busy busy(m_busy);
    if (!busy.entered())
        return;
    plat::Ipv4 ip, mask, gateway;
    // An IP text that does not parse ends the action with no message and nothing sent.
    if (!parse(m_ip, &ip))
        return;
    plat::NetAdapter adapter;
    if (!sendAdapter(&adapter) || !sendIdentify(adapter))
        return;
    // The Set goes out one second after the Identify. The pause keeps the event loop running,
    // which is why the Busy guard is needed.
    plat::Pause(1000);
    if (!parse(m_mask, &mask) || !parse(m_gateway, &gateway))
        return;
    // SendSetConfirmed sends the Set and waits up to m_nSetWaitMs for the device's response.
    const SetResult r =
        SendSetConfirmed(adapter.name, dcp::BuildSetIp(g_abTargetMac, adapter.mac, ip, mask, gateway), g_abTargetMac, m_nSetWaitMs);
    // Each outcome has a message of its own, and only Refused adds SetOutcomeText's detail. Only
    // Confirmed copies the addresses into the configuration.
    switch (r.outcome) {
    case SetOutcome::Confirmed:
        plat::MessageBoxId(61673);
        copyIntoConfiguration();
        break;
    case SetOutcome::NotConfirmed: plat::MessageBoxId(61821); break;
    case SetOutcome::Refused: plat::MessageBoxId(61674, plat::Buttons::Ok, plat::Icon::None, SetOutcomeText(r)); break;
    case SetOutcome::NotSent: plat::MessageBoxId(61674); break;
    }
}

bool CSetIPName::ValidateName(int illegalId)
{
    // A result of 0 accepts the name, and any other result is the message id shown. The caller's
    // id is passed on to CheckStationName: 61677 from Assign Name, 61689 from OK.
    const int message = CheckStationName(m_name->text(), illegalId);
    if (message == 0)
        return true;
    plat::MessageBoxId(message);
    return false;
}

void CSetIPName::OnAssignName()
{
    Busy busy(m_busy);
    if (!busy.entered() || !ValidateName(61677))
        return;
    plat::NetAdapter adapter;
    if (!sendAdapter(&adapter) || !sendIdentify(adapter))
        return;
    plat::Pause(1000);
    // The name is sent as the raw bytes of the edit text.
    const QByteArray name = plat::ToRaw(m_name->text());
    const SetResult r = SendSetConfirmed(adapter.name, dcp::BuildSetName(g_abTargetMac, adapter.mac, name.toStdString()), g_abTargetMac,
                                         m_nSetWaitMs);
    switch (r.outcome) {
    case SetOutcome::Confirmed: plat::MessageBoxId(61678); break;
    case SetOutcome::NotConfirmed: plat::MessageBoxId(61822); break;
    case SetOutcome::Refused: plat::MessageBoxId(61679, plat::Buttons::Ok, plat::Icon::None, SetOutcomeText(r)); break;
    case SetOutcome::NotSent: plat::MessageBoxId(61679); break;
    }
    // NotConfirmed counts here as well as Confirmed. Refused and NotSent keep the record, so a
    // later restore still sends the saved name.
    if (r.outcome == SetOutcome::Confirmed || r.outcome == SetOutcome::NotConfirmed) {
        // The user named the device: a restore of an earlier temporary name must not undo that.
        if (g_temporaryName.active && g_temporaryName.mac == g_abTargetMac)
            g_temporaryName = TemporaryNameRecord{};
    }
}

void CSetIPName::OnOK()
{
    Busy busy(m_busy);
    // The name is checked before anything is sent. ApplyAll then sets both the IP parameters and
    // the name.
    if (!busy.entered() || !ValidateName(61689))
        return;
    ApplyAll();
}

bool CSetIPName::addressOccupied(const plat::NetAdapter& adapter, uint32_t ip, const plat::MacAddress* deviceMac)
{
    // Another host answers for the address: an answer of the device itself does not count, and
    // the answer is compared by its bytes.
    const plat::MacAddress expected = deviceMac ? *deviceMac : plat::MacAddress{};
    // The probe goes out from the adapter's IPv4 address, or from 0 when the adapter has none, and
    // waits m_nArpWaitMs for answers.
    const ArpProbeResult probe =
        ProbeArp(adapter.name, adapter.mac, adapter.hasIpv4 ? adapter.ipv4 : 0, ip, expected, m_nArpWaitMs);
    // Without a device MAC, any answer counts as occupied. With one, only an answer from a
    // different MAC does: answers {device} mean free, {device, other} mean occupied.
    for (const plat::MacAddress& mac : probe.answers) {
        if (!deviceMac || mac != *deviceMac)
            return true;
    }
    return false;
}

void CSetIPName::ApplyAll()
{
    // Sends the IP Set and then the name Set on the same adapter, each after its own Identify and
    // a 100 ms pause, and reports both results in one message. A failed IP Set does not stop the
    // name Set.
    plat::Ipv4 ip, mask, gateway;
    if (!parse(m_ip, &ip)) {
        // Unlike a bad mask or gateway, a bad IP is reported.
        plat::MessageBoxId(61681);
        return;
    }
    // Without a mask and a gateway the operation ends before anything is sent.
    if (!parse(m_mask, &mask) || !parse(m_gateway, &gateway))
        return;
    plat::NetAdapter adapter;
    if (!sendAdapter(&adapter) || !sendIdentify(adapter))
        return;
    plat::Pause(100);

    plat::MacAddress fieldMac{};
    // An empty or unparsable MAC text leaves deviceMac null, so the device's own ARP answer cannot
    // be told apart and counts as a conflict.
    const bool haveFieldMac = plat::ParseMac(plat::ToRaw(m_mac->text()).toStdString(), &fieldMac);
    const plat::MacAddress* deviceMac = haveFieldMac ? &fieldMac : nullptr;
    if (addressOccupied(adapter, ip.networkOrder, deviceMac)) {
        // The user must agree to look for another address; any other answer ends ApplyAll with
        // nothing Set.
        if (plat::MessageBoxId(61682, plat::Buttons::OkCancel) != plat::IDOK)
            return;
        // NextFreeAddress works in host order from the taken address and the mask, and asks the
        // predicate about each candidate. The predicate converts back to network order for the
        // probe.
        const auto next = NextFreeAddress(ntohl(ip.networkOrder), ntohl(mask.networkOrder), [&](uint32_t candidate) {
            return !addressOccupied(adapter, htonl(candidate), deviceMac);
        });
        // With no free address this is reported and nothing is Set.
        if (!next) {
            plat::MessageBoxId(61820);
            return;
        }
        ip.networkOrder = htonl(*next);
        // The edit now shows the replacement address, so copyIntoConfiguration stores it rather
        // than the typed one.
        m_ip->setText(QString::fromStdString(plat::FormatIpv4(ip)));
    }

    const SetResult ipResult =
        SendSetConfirmed(adapter.name, dcp::BuildSetIp(g_abTargetMac, adapter.mac, ip, mask, gateway), g_abTargetMac, m_nSetWaitMs);
    // Only a confirmed IP Set reaches the configuration; the name is never copied there.
    if (ipResult.outcome == SetOutcome::Confirmed)
        copyIntoConfiguration();

    const QByteArray name = plat::ToRaw(m_name->text());
    // A second Identify comes before the name Set. If it cannot be sent, sendIdentify's message is
    // the only report and no summary follows.
    if (!sendIdentify(adapter))
        return;
    plat::Pause(100);
    const SetResult nameResult = SendSetConfirmed(adapter.name, dcp::BuildSetName(g_abTargetMac, adapter.mac, name.toStdString()),
                                                  g_abTargetMac, m_nSetWaitMs);
    if (nameResult.outcome == SetOutcome::Confirmed || nameResult.outcome == SetOutcome::NotConfirmed) {
        // As in OnAssignName, an unconfirmed name Set also drops the temporary-name record for
        // this device.
        if (g_temporaryName.active && g_temporaryName.mac == g_abTargetMac)
            g_temporaryName = TemporaryNameRecord{};
    }

    // For the summary, only Confirmed counts as success, even though NotConfirmed cleared the
    // record above.
    const bool ipOk = ipResult.outcome == SetOutcome::Confirmed;
    const bool nameOk = nameResult.outcome == SetOutcome::Confirmed;
    QStringList detail;
    if (!ipOk)
        detail << plat::Text(61824).arg(SetOutcomeText(ipResult));
    if (!nameOk)
        detail << plat::Text(61825).arg(SetOutcomeText(nameResult));
    // The id follows the two results: both confirmed 61683, name failed 61685, IP failed 61684,
    // both failed 61686. detail holds one line for each Set that failed.
    const int message = ipOk ? (nameOk ? 61683 : 61685) : (nameOk ? 61684 : 61686);
    plat::MessageBoxId(message, plat::Buttons::Ok, plat::Icon::None, detail.join(u'\n'));
}
