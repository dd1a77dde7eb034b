/*
 * Builds and fills the read-only "Device Information" dialog for one gateway. On the first exec,
 * OnInitDialog runs the beforeQuery hook, takes the station name from the target, queries the
 * gateway over UDP, writes the member texts into the edits and runs afterQuery. The hooks let the
 * opener set a temporary station name around the query. Each edit stores its control id, which
 * edit() uses to find it.
 */
#include "device_version_dialog.h"

#include "halvex/texts.h"
#include "platform/core/texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// When plat::Text gives an empty string for the id, the Latin-1 fallback is used instead.
QString textOr(int id, const char* fallback)
{
    const QString t = plat::Text(id);
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

QLineEdit* readOnlyEdit(QWidget* parent, int id)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setObjectName(QStringLiteral("edit%1").arg(id));
    // The id is kept as a property as well as in the object name, so edit() can compare it as a
    // number.
    e->setProperty("controlId", id);
    return e;
}

}  // namespace

namespace halvex {

CDeviceVersion::CDeviceVersion(const DeviceVersionTarget& target, QWidget* parent)
    : QDialog(parent), m_target(target)
{
    setWindowTitle(QStringLiteral("Device Information"));
    setObjectName(QStringLiteral("CDeviceVersion"));
    auto* group = new QGroupBox(QStringLiteral("Device Information"), this);
    auto* grid = new QGridLayout(group);
    m_editName = readOnlyEdit(group, 1069);
    m_editFirmware = readOnlyEdit(group, 1070);
    m_editIp = readOnlyEdit(group, 1071);
    m_editMac = readOnlyEdit(group, 1072);
    m_editMode = readOnlyEdit(group, 1065);
    m_editCanopen = readOnlyEdit(group, 1073);
    // The rows are laid out in this order, and r ends at 5, so the CANopen row goes on row 5,
    // below them.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Device Name:", m_editName},
        {"Firmware Version:", m_editFirmware},
        {"IP Address:", m_editIp},
        {"MAC Address:", m_editMac},
        {"DeviceNet master-slave mode:", m_editMode},
    };
    int r = 0;
    for (const auto& [label, e] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), group), r, 0);
        grid->addWidget(e, r, 1);
        ++r;
    }
    // Part of the template, never shown.
    m_labelCanopen = new QLabel(QStringLiteral("CANopen Interface:"), group);
    grid->addWidget(m_labelCanopen, r, 0);
    grid->addWidget(m_editCanopen, r, 1);
    m_labelCanopen->hide();
    m_editCanopen->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    resize(460, 250);
}

QLineEdit* CDeviceVersion::edit(int id) const
{
    // Returns the first edit whose stored id matches, or nullptr. An id not among the six, such as
    // 1001, gives nullptr.
    for (QLineEdit* e : {m_editName, m_editFirmware, m_editIp, m_editMac, m_editMode, m_editCanopen}) {
        if (e->property("controlId").toInt() == id)
            return e;
    }
    return nullptr;
}

int CDeviceVersion::exec()
{
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

void CDeviceVersion::OnInitDialog()
{
    m_initialised = true;
    // Each hook runs only when it is set. beforeQuery runs before the name is copied and the query
    // goes out.
    if (beforeQuery)
        beforeQuery();
    m_strDeviceName = plat::FromRaw(m_target.stationName);
    QueryDeviceInfo();
    // updateEdits runs again after the query because the query calls it only when a reply came, so
    // the name is shown either way.
    updateEdits();
    if (afterQuery)
        afterQuery();
}

void CDeviceVersion::QueryDeviceInfo()
{
    // The IP shown is the one from the reply, while the MAC is the target's text as the search
    // listed it.
    const auto reply = gw::QueryDeviceInfo(m_target.ip.toStdString(), queryOptions);
    if (reply) {
        m_strFirmwareVersion = QStringLiteral("%1.%2").arg(reply->firmwareMajor).arg(reply->firmwareMinor);
        m_strMacAddress = plat::FromRaw(m_target.macText);
        m_strIpAddress = QStringLiteral("%1.%2.%3.%4").arg(reply->ip[0]).arg(reply->ip[1]).arg(reply->ip[2]).arg(reply->ip[3]);
        // Role byte 1 reads as slave and 2 as CAN; every other value, 0 included, reads as master.
        switch (reply->canopenRole) {
        case 1: m_strCanopenInterface = textOr(halvex::texts::kModeCanopenSlave, "CANopen Slave"); break;
        case 2: m_strCanopenInterface = QStringLiteral("CAN"); break;
        default: m_strCanopenInterface = textOr(halvex::texts::kModeCanopenMaster, "CANopen Master"); break;
        }
        // updateEdits never touches m_editMode, which no member text backs, so the mode is written
        // to that edit directly afterwards.
        updateEdits();
        m_editMode->setText(reply->scannerMode() ? textOr(halvex::texts::kDeviceNetScanner, "DeviceNet Scanner")
                                                 : textOr(halvex::texts::kDeviceNetAdapter, "DeviceNet Adapter"));
    } else {
        // Without a reply nothing is known of the mode.
        m_strCanopenInterface = textOr(halvex::texts::kModeCanopenMaster, "CANopen Master");
        // Firmware, IP and MAC keep their earlier texts, which are empty when the dialog first
        // opens.
        m_editMode->setText(textOr(halvex::texts::kModeUnknown, "Unknown"));
    }
}

void CDeviceVersion::updateEdits()
{
    m_editName->setText(m_strDeviceName);
    m_editFirmware->setText(m_strFirmwareVersion);
    m_editIp->setText(m_strIpAddress);
    m_editMac->setText(m_strMacAddress);
    m_editCanopen->setText(m_strCanopenInterface);
}

}  // namespace halvex
