/*
 * Builds the General page, fills it from the node and its library device, and checks and applies
 * the user's name, description and MAC id. The spin box's step callback calls StepAddress, which
 * passes UsedMacs (the other nodes' ids in the live network) to StepFreeMac, so a step skips ids
 * already taken. Validate runs the encoding check and the range and taken-id checks, then stores
 * the name and description. An address that differs and is confirmed goes to ChangeMacId, which
 * writes the device first when online and moves the scan list owners of a master.
 */
#include "property_general.h"

#include "mapping_sheet.h"
#include "druvon/property_rules/settings_rules.h"

#include "druvon/library/lib_manager.h"
#include "druvon/document/tesvik_doc.h"
#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/text_format.h"
#include "platform/core/texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// "%s [%d]" of a library record's name and code.
QString NameAndCode(const std::string& name, int code)
{
    return QStringLiteral("%1 [%2]").arg(ShownText(name)).arg(code);
}

template <typename Record>
const Record* At(const std::vector<std::unique_ptr<Record>>& list, int index)
{
    // A negative or past-the-end index gives nullptr, and OnInitDialog then leaves the vendor or
    // type field empty.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)].get() : nullptr;
}

}  // namespace

MacSpinBox::MacSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // Any number may be typed; the page's check refuses what is not a MAC id.
    setRange(0, 99999);
}

void MacSpinBox::stepBy(int steps)
{
    // Only the sign of steps counts: a page step of 10 moves as far as one arrow press. Without a
    // callback the value stays, but the text is still selected.
    if (step)
        setValue(step(value(), steps > 0 ? 1 : steps < 0 ? -1 : 0));
    selectAll();
}

CPropertyGeneral::CPropertyGeneral(PropertyEnvironment& environment, QWidget* parent)
    : PropertyPage(parent), m_env(environment)
{
    auto* top = new QHBoxLayout;
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(48, 48);
    top->addWidget(m_icon, 0, Qt::AlignTop);
    auto* names = new QGridLayout;
    m_name = form::Field(names, 0, QStringLiteral("Name:"), "name", false);
    m_description = new QPlainTextEdit;
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setFixedHeight(60);
    names->addWidget(new QLabel(QStringLiteral("Description:")), 1, 0, Qt::AlignTop);
    names->addWidget(m_description, 1, 1);
    m_address = new MacSpinBox;
    m_address->setObjectName(QStringLiteral("address"));
    // The callback runs on each step, so it always sees the page's current node and network.
    m_address->step = [this](int position, int delta) { return StepAddress(position, delta); };
    names->addWidget(new QLabel(QStringLiteral("Address:")), 2, 0);
    names->addWidget(m_address, 2, 1, Qt::AlignLeft);
    top->addLayout(names, 1);

    auto* identity = new QGridLayout;
    m_manufacturer = form::Field(identity, 0, QStringLiteral("Manufacturer:"), "manufacturer");
    m_type = form::Field(identity, 1, QStringLiteral("Type:"), "type");
    m_device = form::Field(identity, 2, QStringLiteral("Device:"), "device");
    m_catalog = form::Field(identity, 3, QStringLiteral("Sort:"), "catalog");
    m_version = form::Field(identity, 4, QStringLiteral("Version:"), "version");

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addSpacing(12);
    page->addLayout(identity);
    page->addStretch(1);
}

void CPropertyGeneral::OnInitDialog()
{
    if (m_node == nullptr)
        return;
    m_name->setText(ShownText(m_node->name));
    m_description->setPlainText(ShownText(m_node->description));
    m_address->setValue(m_node->macId);
    bool addressEditable = true;
    if (m_node->IsMaster()) {
        const bool online = m_env.Online();
        // A master's address is editable only on the Modbus TCP gateway, offline and outside
        // adapter mode; a node that is not a master always keeps it editable.
        addressEditable = IsModbusTcpGateway(*m_node) && !online && m_node->deviceNetSlave.slaveMode != 1;
    }
    m_address->setEnabled(addressEditable);

    const LibraryDevice* device = m_node->libraryDevice;
    // Without a library device the icon and all identity fields stay empty.
    if (device == nullptr)
        return;
    if (m_env.largeIcon)
        m_icon->setPixmap(m_env.largeIcon(device->iconIndex));
    const NodeIdentity& id = device->identity;
    if (m_env.library != nullptr) {
        if (const LibraryVendor* vendor = At(m_env.library->Vendors(), device->vendorIndex))
            m_manufacturer->setText(NameAndCode(vendor->name, vendor->vendorCode));
        if (const LibraryDeviceType* type = At(m_env.library->DeviceTypes(), device->typeIndex))
            m_type->setText(NameAndCode(type->name, type->typeCode));
    }
    m_device->setText(QStringLiteral("%1 [%2]").arg(ShownText(id.productName)).arg(id.productCode));
    m_catalog->setText(ShownText(id.catalogName));
    m_version->setText(QStringLiteral("%1.%2").arg(id.majorRevision).arg(id.minorRevision));
    // Puts the start of long texts in view.
    for (QLineEdit* e : {m_manufacturer, m_type, m_device, m_catalog, m_version})
        e->setCursorPosition(0);
}

std::array<int, 64> CPropertyGeneral::UsedMacs() const
{
    // Taken from the network as it stands now: the scan list page may have removed or added nodes
    // since the window opened.
    std::array<int, 64> used{};
    // The node itself is skipped, so its own current id counts as free. IsMacId guards the index
    // into the 64 entries.
    if (m_env.document != nullptr)
        for (const auto& n : m_env.document->Network().Nodes())
            if (IsMacId(n->macId) && n.get() != m_node)
                used[size_t(n->macId)] = 1;
    return used;
}

int CPropertyGeneral::StepAddress(int position, int delta) const
{
    // With no node, a step leaves the position where it is.
    return m_node ? StepFreeMac(UsedMacs(), m_node->macId, position, delta) : position;
}

void CPropertyGeneral::Refuse(int textId, const QString& text)
{
    // An empty text shows the table's text for textId; a non-empty one is shown in its place.
    if (text.isEmpty())
        plat::MessageBoxId(textId, plat::Buttons::Ok, plat::Icon::Information);
    else
        plat::MessageBox(text, plat::Buttons::Ok, plat::Icon::Information);
    m_address->setFocus();
    m_address->selectAll();
}

bool CPropertyGeneral::Validate()
{
    if (!IsInitialised() || m_node == nullptr)
        return true;
    // The network file keeps names in Windows-1252: a character it cannot hold is refused, not
    // replaced.
    QByteArray name, description;
    const QString typedName = m_name->text(), typedDescription = m_description->toPlainText();
    // Both texts are converted before anything is stored, so a refusal leaves the node unchanged.
    if (!plat::ToRawExact(typedName, &name) || !plat::ToRawExact(typedDescription, &description)) {
        plat::MessageBox(QStringLiteral("The network file cannot hold these characters: %1\n"
                                        "Please use characters of the Western European (Windows-1252) code page.")
                             .arg(plat::CharactersNotHeld(typedName + typedDescription)),
                         plat::Buttons::Ok, plat::Icon::Warning);
        // The focus goes to the name when it holds a refused character, otherwise to the
        // description.
        QWidget* field = plat::CharactersNotHeld(typedName).isEmpty() ? static_cast<QWidget*>(m_description) : m_name;
        field->setFocus();
        return false;
    }
    int address = m_address->value();
    // In adapter mode the slave block's node address text is checked in place of the spin value.
    if (m_node->deviceNetSlave.slaveMode == 1)
        address = plat::NumberOfText(QByteArray::fromStdString(m_node->deviceNetSlave.nodeAddress));
    if (!IsMacId(address)) {
        Refuse(kTextAddressRange);
        return false;
    }
    // Reached only after IsMacId accepted the address, so it indexes within the array.
    if (UsedMacs()[size_t(address)] != 0) {
        Refuse(druvon::texts::kAddressTaken, plat::FormatTextId(druvon::texts::kAddressTaken, {QString::number(address)}));
        return false;
    }
    // Stored before the address question, so a No or a device refusal still keeps the new name and
    // description.
    m_node->name = name.toStdString();
    m_node->description = description.toStdString();
    if (address == m_node->macId)
        return true;
    const int answer = plat::MessageBoxCaptioned(
        plat::Text(druvon::texts::kWarningCaption),
        plat::FormatTextId(druvon::texts::kAddressChangeQuestion, {QString::number(m_node->macId), QString::number(address)}),
        plat::Buttons::YesNo, plat::Icon::Question);
    if (answer != plat::IDYES) {
        // On No the slave block's node address text goes back to the current MAC id, which drops
        // an adapter-mode address that differed.
        m_node->deviceNetSlave.nodeAddress = std::to_string(m_node->macId);
        return true;
    }
    return ChangeMacId(address);
}

bool CPropertyGeneral::ChangeMacId(int address)
{
    const int old = m_node->macId;
    // Online the device itself must take the new address first; offline only the network changes.
    if (m_env.Online()) {
        // The identity object's MAC id attribute (class 3, instance 1, attribute 1) of the device.
        const uint8_t value = uint8_t(address);
        AttributeData reply;
        // Without a device link the write counts as no reply, and the change is refused.
        const int r = m_env.deviceLink ? m_env.deviceLink->WriteAttribute({old, 3, 1, 1}, &value, 1, reply)
                                       : linkresult::kNoReply;
        if (r != linkresult::kOk) {
            plat::MessageBoxCaptioned(
                plat::Text(druvon::texts::kWarningCaption),
                QStringLiteral("The device at address %1 did not take the address %2; the node keeps address %1.")
                    .arg(old)
                    .arg(address),
                plat::Buttons::Ok, plat::Icon::Warning);
            m_address->setFocus();
            // Returning false keeps the window open with the node's MAC id and network untouched.
            return false;
        }
    }
    if (m_node->IsMaster() && m_env.document != nullptr) {
        const WorkingScanList none{};
        // A master passes the network, itself, the working scan list (or an empty one when none is
        // set) and both ids to MoveScanListOwners.
        MoveScanListOwners(m_env.document->Network(), *static_cast<const CConfigNodeMaster*>(m_node),
                           m_working ? *m_working : none, old, address);
    } else if (!m_node->IsMaster()) {
        // A node that is not a master loses its owner master (-1) when its address changes.
        m_node->ownerMaster = -1;
    }
    m_node->macId = address;
    // The scanner block's node address text follows the new id.
    m_node->deviceNet.nodeAddress = std::to_string(address);
    return true;
}
