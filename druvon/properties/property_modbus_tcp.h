// The "Modbus TCP Parameter" page of the Modbus TCP gateway: its Ethernet settings. While offline
// the user may choose static or DHCP addressing and, with static addressing, type the address,
// mask and gateway; a text that is no usable address falls back to the field's default.
#pragma once

#include "druvon/forms/page_form.h"
#include "property_environment.h"

class CPropertyModbusTCP : public PropertyPage {
    Q_OBJECT
public:
    CPropertyModbusTCP(PropertyEnvironment& environment, QWidget* parent = nullptr);

    void SetNode(CConfigNode* node) { m_node = node; }
    void Store();

    QComboBox* methodList() const { return m_method; }
    QLineEdit* ipField() const { return m_ip; }
    QLineEdit* maskField() const { return m_mask; }
    QLineEdit* gatewayField() const { return m_gateway; }

protected:
    void OnInitDialog() override;

private:
    void EnableAddressFields();

    PropertyEnvironment& m_env;
    CConfigNode* m_node = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_dns1 = nullptr;
    QLineEdit* m_dns2 = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_unitIdCheck = nullptr;
    QLineEdit* m_unitId = nullptr;
};
