#include "select_device.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

CSelectDevice::CSelectDevice(QWidget* parent) : QDialog(parent) {}

CSelectDevice::~CSelectDevice()
{
    stopSearch();
}

int CSelectDevice::exec()
{
    if (!m_initialised)
        OnInitDialog();
    return QDialog::exec();
}

bool CSelectDevice::AssignTemporaryStationName() { return false; }
bool CSelectDevice::RestoreStationName() { return false; }
bool CSelectDevice::RestoreIpParameters() { return false; }
int CSelectDevice::QueryDeviceMode() { return 80; }
QByteArray CSelectDevice::MakeUniqueStationName() { return {}; }
void CSelectDevice::OnInitDialog() { m_initialised = true; }
void CSelectDevice::OnRefresh() {}
void CSelectDevice::OnClickList(int) {}
void CSelectDevice::OnTimer() {}
void CSelectDevice::OnOK() { QDialog::accept(); }
void CSelectDevice::OnCancel() { QDialog::reject(); }
bool CSelectDevice::searching() const { return false; }
void CSelectDevice::startSearch() {}
void CSelectDevice::stopSearch() {}
void CSelectDevice::addDevice(int, const dcp::FoundDevice&) {}
bool CSelectDevice::sendPlainPick() { return false; }
void CSelectDevice::finish(int) {}
