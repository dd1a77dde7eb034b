// "Interface Settings" of the access path: CComSetting for the serial path (the port, the
// scanning gateway's DeviceNet node address and baud rate) and EtherNetSetting for the Ethernet
// path (the picked gateway's address, shown only, with the node address and baud rate). Both
// refuse OK with a node address outside 0..63, however it was entered.
#pragma once

#include "druvon/link/link_calls.h"
#include "druvon/link/link_selection.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;

// A serial port the link library can open: its number as the user sees it ("COM<number>") and
// the device behind it.
struct SerialPortChoice {
    int number = 1;  // the link library's port index + 1
    QString device;
};
// The ports of the link library's table whose device exists on this machine, in index order.
std::vector<SerialPortChoice> AvailableSerialPorts(const QuenloCalls& calls = LinkedQuenloCalls());

// The node address in an address field: its value when it is one of 0..63, else -1.
int NodeAddressOfText(const QString& text);

class CComSetting : public QDialog {
    Q_OBJECT
public:
    // Reads the selection state for its first display; writes none of it.
    CComSetting(const LinkSelection& link, std::vector<SerialPortChoice> ports, QWidget* parent = nullptr);

    int m_nComPort = 1;
    int m_nNodeAddress = 0;
    int m_nBaudIndex = 0;

    QComboBox* portList() const { return m_ports; }
    QLineEdit* addressEdit() const { return m_address; }
    QComboBox* baudList() const { return m_baud; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<SerialPortChoice> m_portChoices;
    QComboBox* m_ports;
    QLineEdit* m_address;
    QComboBox* m_baud;
};

class EtherNetSetting : public QDialog {
    Q_OBJECT
public:
    // On OK it writes the confirmed node address text and baud index into the selection state.
    EtherNetSetting(LinkSelection& link, QWidget* parent = nullptr);

    // Set by the caller before the dialog runs: the address shown.
    QString m_strIpAddress;
    int m_nNodeAddress = 0;
    int m_nBaudIndex = 0;

    QLineEdit* ipEdit() const { return m_ip; }
    QLineEdit* addressEdit() const { return m_address; }
    QComboBox* baudList() const { return m_baud; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLeaveAddress();

    LinkSelection& m_link;
    QLineEdit* m_ip;
    QLineEdit* m_address;
    QComboBox* m_baud;
};
