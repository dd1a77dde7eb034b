/*
 * Builds the two interface settings dialogs and the helpers they share: the port list from the
 * link library, the baud list and the node address field with its checks. Both dialogs seed their
 * fields from the selection state, tidy the address when the user leaves the field, and check it
 * again with NodeAddressOfText on OK. EtherNetSetting writes the result back into the selection
 * state. CComSetting leaves it in its public members for the caller.
 */
#include "interface_settings_dlg.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kSerialPortSlots = 16;      // COM1 .. COM16

QComboBox* BaudList(int selected)
{
    auto* baud = new QComboBox;
    baud->setObjectName(QStringLiteral("baud"));
    baud->addItems({QStringLiteral("125k"), QStringLiteral("250k"), QStringLiteral("500k")});
    // Any index outside 1..2, negative or too large, falls back to 0, so the list always shows a
    // choice.
    baud->setCurrentIndex(selected > 0 && selected < 3 ? selected : 0);
    return baud;
}

QLineEdit* AddressEdit(int value)
{
    auto* edit = new QLineEdit(QString::number(value));
    edit->setObjectName(QStringLiteral("nodeAddress"));
    // Only the length is limited: letters can still be typed, and accept rejects them through
    // NodeAddressOfText.
    edit->setMaxLength(6);
    return edit;
}

QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Leaving a field counts only when the user moves on, not when another window takes the focus.
bool LeftByUser(QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus moving to another window, or to a popup such as a combo box's drop-down, is not
    // treated as leaving, so the field is not rewritten while the user is elsewhere.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

std::vector<SerialPortChoice> AvailableSerialPorts(const QuenloCalls& calls)
{
    std::vector<SerialPortChoice> ports;
    // Indexes 0..15 become COM1..COM16. An index with no name (a result of 0 or less), or whose
    // device path does not exist, is skipped, so the list can have gaps such as COM1, COM3.
    for (int index = 0; index < kSerialPortSlots; ++index) {
        // Zero-filled, so the name ends in a terminator when the call writes less than the buffer.
        char device[256] = {};
        if (calls.QuenloSerialPortName(index, device, int(sizeof device)) <= 0)
            continue;
        const QString path = QString::fromLocal8Bit(device);
        if (QFileInfo::exists(path))
            ports.push_back({index + 1, path});
    }
    return ports;
}

int NodeAddressOfText(const QString& text)
{
    const QByteArray raw = text.trimmed().toLatin1();
    // Surrounding blanks are trimmed before either check. An empty or all-blank field gives -1 at
    // once.
    if (raw.isEmpty())
        return -1;
    const int value = plat::NumberOfText(raw);
    // Digits only after an optional sign: "12a" or "1 2" is no address.
    for (qsizetype i = (raw[0] == '-' || raw[0] == '+') ? 1 : 0; i < raw.size(); ++i)
        if (raw[i] < '0' || raw[i] > '9')
            return -1;
    // Only 0..63 passes: "63" gives 63 and "64" gives -1.
    return value >= 0 && value < 64 ? value : -1;
}

// ---- CComSetting ----

CComSetting::CComSetting(const LinkSelection& link, std::vector<SerialPortChoice> ports, QWidget* parent)
    : QDialog(parent), m_portChoices(std::move(ports))
{
    setWindowTitle(QStringLiteral("Interface Settings"));
    setObjectName(QStringLiteral("comSetting"));
    m_ports = new QComboBox;
    m_ports->setObjectName(QStringLiteral("port"));
    // Selects the first entry whose number equals the stored 0-based port index + 1. A stored
    // index 2 selects the COM3 entry.
    int selected = -1;
    for (size_t i = 0; i < m_portChoices.size(); ++i) {
        const SerialPortChoice& p = m_portChoices[i];
        m_ports->addItem(QStringLiteral("COM%1 (%2)").arg(p.number).arg(p.device));
        if (selected < 0 && p.number == link.comPortIndex + 1)
            selected = int(i);
    }
    // Without the port chosen before, the last one; without ports, none.
    m_ports->setCurrentIndex(selected >= 0 ? selected : int(m_portChoices.size()) - 1);
    m_address = AddressEdit(link.masterAddress);
    // The filter watches the field's focus-out so the value can be clamped when the user moves on.
    m_address->installEventFilter(this);
    m_baud = BaudList(link.baudIndex);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Serial Port Selection:"), m_ports);
    form->addRow(QStringLiteral("DeviceNet Node Address:"), m_address);
    form->addRow(QStringLiteral("DeviceNet Baud Rate:"), m_baud);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

bool CComSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_address && LeftByUser(event)) {
        // A value under 0 becomes 0 and one of 64 or more becomes 63. A value in range stays as
        // typed, even if it is not plain digits, and accept rejects it later.
        const int value = plat::NumberOfText(m_address->text());
        if (value < 0)
            m_address->setText(QStringLiteral("0"));
        else if (value >= 64)
            m_address->setText(QStringLiteral("63"));
    }
    return QDialog::eventFilter(watched, event);
}

void CComSetting::accept()
{
    // With no ports the current index is -1, so OK shows the no-port message and the dialog stays
    // open.
    const int port = m_ports->currentIndex();
    if (port < 0 || size_t(port) >= m_portChoices.size()) {
        plat::MessageBoxId(druvon::texts::kNoSerialPort);
        return;
    }
    const int address = NodeAddressOfText(m_address->text());
    if (address < 0) {
        plat::MessageBoxId(druvon::texts::kMasterAddressRange);
        m_address->setFocus();
        return;
    }
    // The results go only to the public members. The selection state passed to the constructor is
    // not changed.
    m_nComPort = m_portChoices[size_t(port)].number;
    m_nNodeAddress = address;
    // The baud list always has a current item, so this index is 0..2.
    m_nBaudIndex = m_baud->currentIndex();
    QDialog::accept();
}

// ---- EtherNetSetting ----

EtherNetSetting::EtherNetSetting(LinkSelection& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setWindowTitle(QStringLiteral("Interface Settings"));
    setObjectName(QStringLiteral("etherNetSetting"));
    m_ip = new QLineEdit;
    m_ip->setObjectName(QStringLiteral("ipAddress"));
    // The address is display-only. It is filled from m_strIpAddress in showEvent, so the caller
    // sets that member after construction and before running the dialog.
    m_ip->setEnabled(false);
    m_address = AddressEdit(link.masterAddress);
    m_address->installEventFilter(this);
    m_baud = BaudList(link.baudIndex);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("IP Address:"), m_ip);
    form->addRow(QStringLiteral("DeviceNet Node Address:"), m_address);
    form->addRow(QStringLiteral("DeviceNet Baud Rate:"), m_baud);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

void EtherNetSetting::showEvent(QShowEvent* event)
{
    // Filled at each show, so a dialog run again picks up a newly set address.
    m_ip->setText(m_strIpAddress);
    QDialog::showEvent(event);
}

bool EtherNetSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_address && LeftByUser(event))
        OnLeaveAddress();
    return QDialog::eventFilter(watched, event);
}

void EtherNetSetting::OnLeaveAddress()
{
    // Unlike the serial dialog, leaving this field with 64 or more shows the range message and
    // puts back the selection state's address. Text read as in range but not canonical, as
    // IsCanonicalNumber judges it, is reset to 0.
    const QByteArray text = m_address->text().toLatin1();
    const int value = plat::NumberOfText(text);
    if (value < 0) {
        m_address->setText(QStringLiteral("0"));
    } else if (value >= 64) {
        plat::MessageBoxId(druvon::texts::kMasterAddressRange);
        m_address->setText(QString::number(m_link.masterAddress));
    } else if (!plat::IsCanonicalNumber(text)) {
        m_address->setText(QStringLiteral("0"));
    }
}

void EtherNetSetting::accept()
{
    // A refused address writes nothing, to the members or to the selection state, and keeps the
    // dialog open with the field focused.
    const int address = NodeAddressOfText(m_address->text());
    if (address < 0) {
        plat::MessageBoxId(druvon::texts::kMasterAddressRange);
        m_address->setFocus();
        return;
    }
    m_nNodeAddress = address;
    m_nBaudIndex = m_baud->currentIndex();
    // The scanned gateway takes this text as its node address: kept in its decimal form.
    m_link.ethMasterAddressText = QByteArray::number(address);
    m_link.ethBaudIndex = m_nBaudIndex;
    QDialog::accept();
}
