// Two small dialogs about the network as a whole: "DeviceNet Property" (the network's name and the
// communication path, which the document keeps) and "Configuration software" (a choice between the
// two gateway families).
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

class CDeviceNetPro : public QDialog {
    Q_OBJECT
public:
    explicit CDeviceNetPro(QWidget* parent = nullptr);

    // After OK, the communication path chosen: the gateway's own interface (1), the only path that
    // can be chosen. The name and description are shown and edited, but not kept.
    int pathIndex = 1;
    QString name = QStringLiteral("DeviceNet");
    QString description;

    QRadioButton* pathButton(int index) const { return m_paths[index]; }
    QLineEdit* descriptionField() const { return m_description; }
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    bool m_initialised = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
    QRadioButton* m_paths[4] = {};
};

class CDDevice : public QDialog {
    Q_OBJECT
public:
    explicit CDDevice(QWidget* parent = nullptr);

    int chosen = 0;
    QComboBox* list() const { return m_list; }
    void accept() override;

private:
    QComboBox* m_list = nullptr;
};
