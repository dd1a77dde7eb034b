// "Device Information": the identity of a Modbus TCP gateway picked in the UDP search, and whether
// it runs as DeviceNet master or slave, asked of the gateway itself when the dialog opens.
#pragma once

#include "druvon/property_rules/gateway_calls.h"

#include <QDialog>

class QLineEdit;

namespace druvon {

class CDeviceVersion : public QDialog {
    Q_OBJECT
public:
    explicit CDeviceVersion(GatewayCalls& link, QWidget* parent = nullptr);

    // Set by the caller before the dialog runs.
    QString serialNumber;
    QString version;
    QString ipAddress;
    QString macAddress;

    // Connects to the gateway, asks its DeviceNet role and closes the connection again, then shows
    // the texts. Runs once, before the dialog first shows: each call waits over the window below
    // (which keeps painting; Cancel gives the call up), and the dialog opens with the answer.
    void OnInitDialog();
    QLineEdit* roleField() const { return m_role; }

    void setVisible(bool visible) override;

private:
    GatewayCalls& m_link;
    bool m_initialised = false;
    QLineEdit* m_serial = nullptr;
    QLineEdit* m_version = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mac = nullptr;
    QLineEdit* m_role = nullptr;
};

}  // namespace druvon
