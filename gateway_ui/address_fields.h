// The fields both programs' IP address and device-name dialogs show, and the edit for an IPv4
// address in them.
#pragma once

#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace gwui {

// An edit that takes only digits and dots in the dotted form, wide enough for "255.255.255.255".
QLineEdit* MakeAddressEdit(QWidget* parent, const QString& name);

// The assignment dialog's fields and buttons, for its opener and tests.
class AddressFields {
public:
    QLineEdit* macEdit() const { return m_mac; }
    QLineEdit* ipEdit() const { return m_ip; }
    QLineEdit* maskEdit() const { return m_mask; }
    QLineEdit* gatewayEdit() const { return m_gateway; }
    QLineEdit* nameEdit() const { return m_name; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    QLineEdit* m_mac = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_mask = nullptr;
    QLineEdit* m_gateway = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace gwui
