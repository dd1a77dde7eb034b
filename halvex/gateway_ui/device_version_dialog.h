// "Device Information": the identity, firmware version, IP address and DeviceNet mode of the
// picked gateway, read from its UDP information reply once when the dialog opens.
#pragma once

#include "gateway/device_query.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QLabel;

// The gateway the dialog asks: its IP address and MAC texts as the search listed them, and its
// station name.
struct DeviceVersionTarget {
    QByteArray ip;
    QByteArray macText;
    QByteArray stationName;
};

namespace halvex {

class CDeviceVersion : public QDialog {
    Q_OBJECT
public:
    explicit CDeviceVersion(const DeviceVersionTarget& target, QWidget* parent = nullptr);

    // Runs the initialisation (the query), then the dialog modally.
    int exec() override;

    // Fills the dialog: asks the gateway (beforeQuery and afterQuery run around the query; the
    // station-name steps hang there), then puts the texts into the edits.
    void OnInitDialog();
    // Up to ten tries; fills the member texts and the mode edit.
    void QueryDeviceInfo();

    std::function<void()> beforeQuery;
    std::function<void()> afterQuery;
    gw::QueryOptions queryOptions;

    // Member texts, as the edits show them.
    QString m_strDeviceName;
    QString m_strFirmwareVersion;
    QString m_strIpAddress;
    QString m_strMacAddress;
    QString m_strCanopenInterface;
    QLineEdit* m_editMode = nullptr;

    QLineEdit* edit(int id) const;

private:
    void updateEdits();

    DeviceVersionTarget m_target;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editFirmware = nullptr;
    QLineEdit* m_editIp = nullptr;
    QLineEdit* m_editMac = nullptr;
    QLineEdit* m_editCanopen = nullptr;
    QLabel* m_labelCanopen = nullptr;
    bool m_initialised = false;
};

}  // namespace halvex
