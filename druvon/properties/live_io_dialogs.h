// The live I/O dialogs that a slave's I/O Data page opens while online: "DeviceNet input" reads the
// node's polled or change-of-state input, once or every second, and "Polling output" shows the
// node's polled output length and writes polled output bytes typed in hexadecimal.
#pragma once

#include "druvon/params/device_link.h"

#include "platform/core/worker.h"

#include <QDialog>
#include <QString>
#include <QTimer>

class CPropertyIO;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CDlgShowInput : public QDialog {
    Q_OBJECT
public:
    // Period of "Continuous reading".
    static constexpr int kPeriodMs = 1000;

    // kind: "Polled" reads the poll input, any other text the change-of-state input. The input
    // buffer outlives the dialog: a read that brings no data shows what it held.
    CDlgShowInput(DeviceLink& link, LiveInputData& input, int nodeMac, const QString& kind, QWidget* parent = nullptr);

    // Starts a read on the dialog's worker (none while one is under way); its result is shown when
    // it comes, and the window answers meanwhile.
    void OnRead();
    // True from a read's start until its result is shown.
    bool Reading() const { return m_reading; }
    bool Continuous() const;

protected:
    // Closes at once: a read that still waits for the gateway is given up.
    void done(int result) override;

private:
    void OnTimer();
    void ShowInput(const LiveInputData& data);

    DeviceLink& m_link;
    LiveInputData& m_input;
    const int m_mac;
    const bool m_polled;
    QTimer m_timer;
    bool m_reading = false;

    QLineEdit* m_length = nullptr;
    QLabel* m_label = nullptr;
    QGroupBox* m_group = nullptr;
    QPlainTextEdit* m_values = nullptr;
    QCheckBox* m_continuous = nullptr;
    // Declared last: it is joined before what its results touch goes away.
    plat::Worker m_worker;
};

class CDlgOutData : public QDialog {
    Q_OBJECT
public:
    CDlgOutData(DeviceLink& link, int nodeMac, QWidget* parent = nullptr);

    // Asks the gateway for the node's polled output length, once, before the dialog first shows:
    // the window below waits for the answer (it keeps painting; Cancel gives the request up), and
    // the dialog opens laid out, with the length.
    void OnInitDialog();
    // Sends the typed bytes, the dialog waiting for the gateway's status.
    void OnOutput();

    void setVisible(bool visible) override;

private:
    DeviceLink& m_link;
    const int m_mac;
    bool m_initialised = false;

    QLineEdit* m_length = nullptr;
    QPlainTextEdit* m_values = nullptr;
};

// Lets the I/O Data page open the two dialogs on its node: its "Polled input" and "Cos input"
// buttons run the input dialog, its "Polled output" button the output dialog.
void ConnectLiveIoDialogs(CPropertyIO& page, DeviceLink& link, LiveInputData& input);
