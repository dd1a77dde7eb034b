// "DeviceNet M/S": whether the Modbus TCP gateway runs as a DeviceNet slave (adapter), with its
// polled input and output sizes, baud rate and node address. Its OK writes the node's adapter
// settings at once, so they stay even when the property window is then cancelled.
#pragma once

#include <QDialog>

class CConfigNode;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CDevicNetMod : public QDialog {
    Q_OBJECT
public:
    explicit CDevicNetMod(CConfigNode& node, QWidget* parent = nullptr);

    QCheckBox* slaveModeBox() const { return m_slaveMode; }
    QComboBox* inputSize() const { return m_input; }
    QComboBox* outputSize() const { return m_output; }
    QComboBox* baudList() const { return m_baud; }
    QLineEdit* addressField() const { return m_address; }

    void accept() override;

private:
    void OnInitDialog();
    void EnableByMode();
    // Leaving a size or the baud rate with a text that is none of the list's items puts the
    // list's fallback in.
    void KeepItem(QComboBox* list, const char* fallback, bool baud);

    CConfigNode& m_node;
    int m_slaveModeChecked = 0;
    QCheckBox* m_slaveMode = nullptr;
    QComboBox* m_input = nullptr;
    QComboBox* m_output = nullptr;
    QComboBox* m_cosInput = nullptr;
    QComboBox* m_cosOutput = nullptr;
    QComboBox* m_baud = nullptr;
    QLineEdit* m_address = nullptr;
};
