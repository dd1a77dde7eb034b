/*
 * Builds the Modbus TCP parameter form and moves its values between the form and the node's
 * tagModbusTCP record. OnInitDialog first normalises the record and fills the fields. It then
 * locks or unlocks the address fields according to the online state and the addressing method.
 * Store later copies the method and the five address texts back.
 */
#include "property_modbus_tcp.h"

#include "druvon/property_rules/apply_download.h"
#include "druvon/property_rules/settings_rules.h"

#include "platform/core/texts.h"

#include <QVBoxLayout>

CPropertyModbusTCP::CPropertyModbusTCP(PropertyEnvironment& environment, QWidget* parent)
    : PropertyPage(parent), m_env(environment)
{
    auto* grid = new QGridLayout;
    form::Field(grid, 0, QStringLiteral("Protocol:"), "protocol")->setText(QStringLiteral("Modbus TCP Server"));
    m_method = form::List(grid, 1, QStringLiteral("IP setting method:"), "ipMethod",
                          {plat::Text(kTextStaticConfiguration), QStringLiteral("DHCP")});
    m_ip = form::Field(grid, 2, QStringLiteral("IP address:"), "ip", false);
    m_mask = form::Field(grid, 3, QStringLiteral("Subnet mask:"), "mask", false);
    m_gateway = form::Field(grid, 4, QStringLiteral("Gateway:"), "gateway", false);
    m_dns1 = form::Field(grid, 5, QStringLiteral("DNS 1:"), "dns1");
    m_dns2 = form::Field(grid, 6, QStringLiteral("DNS 2:"), "dns2");
    m_port = form::Field(grid, 7, QStringLiteral("Port:"), "port");
    m_unitIdCheck = form::Field(grid, 8, QStringLiteral("Unit ID check:"), "unitIdCheck");
    m_unitId = form::Field(grid, 9, QStringLiteral("Unit ID:"), "unitId");
    auto* page = new QVBoxLayout(this);
    page->addLayout(grid);
    page->addStretch(1);

    connect(m_method, &QComboBox::activated, this, &CPropertyModbusTCP::EnableAddressFields);
    // When an address field loses focus, KeptIpText decides which text stays, using that field's
    // own fallback address. The field is rewritten only when the result differs from what was
    // typed.
    const struct {
        QLineEdit* field;
        const char* fallback;
    } addresses[] = {{m_ip, "192.168.0.10"}, {m_mask, "255.255.255.0"}, {m_gateway, "192.168.0.1"}};
    for (const auto& a : addresses)
        connect(a.field, &QLineEdit::editingFinished, this, [field = a.field, fallback = a.fallback] {
            const std::string kept = KeptIpText(form::Raw(field->text()), fallback);
            if (form::Raw(field->text()) != kept)
                field->setText(QString::fromStdString(kept));
        });
}

void CPropertyModbusTCP::OnInitDialog()
{
    if (m_node == nullptr)
        return;
    tagModbusTCP& m = m_node->modbusTcp;
    const std::string open = plat::TextBytes(kTextOpen).toStdString();
    // A valid record only has its port reset to 502; an invalid one gets full defaults. Either
    // way, the unit-ID check becomes the Open text and the unit ID becomes 1, so those fields
    // always show these values.
    if (m.valid)
        m.port = std::string("502");
    else
        SetModbusTcpDefaults(m, open);
    m.unitIdCheck = open;
    m.unitId = std::string("1");
    m_ip->setText(form::Shown(m.ipAddress));
    m_mask->setText(form::Shown(m.subnetMask));
    m_gateway->setText(form::Shown(m.gateway));
    m_dns1->setText(form::Shown(m.dns1));
    m_dns2->setText(form::Shown(m.dns2));
    m_port->setText(form::Shown(m.port));
    m_unitIdCheck->setText(form::Shown(m.unitIdCheck));
    m_unitId->setText(form::Shown(m.unitId));
    // Only ipAssignment 1 selects DHCP; every other value shows static configuration.
    m_method->setCurrentIndex(m.ipAssignment == 1 ? 1 : 0);
    const bool online = m_env.Online();
    m_method->setEnabled(!online);
    // While online, both the method and the address fields are locked; while offline, the address
    // fields follow the method.
    if (online) {
        for (QLineEdit* e : {m_ip, m_mask, m_gateway})
            e->setEnabled(false);
    } else {
        EnableAddressFields();
    }
}

void CPropertyModbusTCP::EnableAddressFields()
{
    // Index 0 is static configuration, the only method whose address fields can be typed in.
    const bool editable = m_method->currentIndex() == 0;
    for (QLineEdit* e : {m_ip, m_mask, m_gateway})
        e->setEnabled(editable);
}

void CPropertyModbusTCP::Store()
{
    if (!IsInitialised() || m_node == nullptr)
        return;
    tagModbusTCP& m = m_node->modbusTcp;
    m.spare = 0;
    // The method is read from the combo's text, so it counts as DHCP only while that item is
    // spelled exactly so. The port and unit-ID texts are not read back; the node keeps what
    // OnInitDialog set.
    m.ipAssignment = m_method->currentText() == QLatin1String("DHCP") ? 1 : 0;
    m.ipAddress = form::Raw(m_ip->text());
    m.subnetMask = form::Raw(m_mask->text());
    m.gateway = form::Raw(m_gateway->text());
    m.dns1 = form::Raw(m_dns1->text());
    m.dns2 = form::Raw(m_dns2->text());
}
