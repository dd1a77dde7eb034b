// The gateway's DeviceNet scanner settings: the "DeviceNet parameter" page of a gateway with the
// PROFINET side, and the "DeviceNet M/S" page of the Modbus TCP gateway, which also opens the
// adapter-mode dialog. The user may change the baud rate, the input data hold/clear choice and,
// with Clear, the number of command resends; the other fields are shown only.
#pragma once

#include "druvon/forms/page_form.h"
#include "property_environment.h"

class QVBoxLayout;

class DeviceNetPage : public PropertyPage {
    Q_OBJECT
public:
    void SetNode(CConfigNode* node) { m_node = node; }

    // Writes the fields into the node's scanner settings. False when the resends value was refused
    // (after its message, with the focus on it); the other fields are stored all the same.
    bool Store();

    QComboBox* baudList() const { return m_baud; }
    QComboBox* holdClearList() const { return m_holdClear; }
    QLineEdit* resendsField() const { return m_resends; }

protected:
    DeviceNetPage(bool adapterModePage, QWidget* parent);
    // Shows the block's texts; the baud and hold/clear selections are the caller's.
    void ShowBlock();
    // The resends field by the hold/clear choice: "0" and disabled with Hold, the block's stored
    // text and enabled with Clear.
    void ShowResendsByHoldClear();
    void OnHoldClearChanged();

    CConfigNode* m_node = nullptr;
    QVBoxLayout* m_page = nullptr;
    QLineEdit* m_protocol = nullptr;
    QComboBox* m_baud = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_timeout = nullptr;
    QLineEdit* m_clearTime = nullptr;
    QLineEdit* m_scanPeriod = nullptr;
    QComboBox* m_holdClear = nullptr;
    QLineEdit* m_resends = nullptr;
};

class CPropertyDeviceNet : public DeviceNetPage {
    Q_OBJECT
public:
    explicit CPropertyDeviceNet(QWidget* parent = nullptr) : DeviceNetPage(false, parent) {}

protected:
    void OnInitDialog() override;
};

class CPropertyDeviceNetMS : public DeviceNetPage {
    Q_OBJECT
public:
    explicit CPropertyDeviceNetMS(QWidget* parent = nullptr);

    // "DeviceNet Slave": the adapter-mode dialog on the node.
    void OnAdapterMode();

protected:
    void OnInitDialog() override;

private:
    // The lists and the resends field as the adapter mode allows them.
    void ShowByAdapterMode();
};
