// "Send Message": one explicit request, Get_Attribute_Single or Set_Attribute_Single, to one node
// of the live network through the gateway, and the reply bytes. The view's "Send Explicit
// Message" command runs it on the selected node (RunSendExplicitMessage).
#pragma once

#include "druvon/params/device_link.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CSendExplicitMessage : public QDialog {
    Q_OBJECT
public:
    // The 39 object classes of the class list; entry n stands for class id n + 1.
    static const char* const kClassNames[39];

    CSendExplicitMessage(DeviceLink& link, int nodeMac, QWidget* parent = nullptr);

    int NodeMac() const { return m_mac; }

    void OnServiceChange();
    void OnClassChange();
    // What leaving each field does: the service follows the list; a bad id becomes "00" and the
    // last accepted value stays in use.
    void OnServiceLeft();
    void OnClassLeft();
    void OnInstanceLeft();
    void OnAttributeLeft();
    void OnSend();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* AddField(const char* name);

    DeviceLink& m_link;
    const int m_mac;
    int m_class = 1;
    int m_instance = 0;
    int m_attribute = 0;

    QLineEdit* m_service = nullptr;
    QComboBox* m_serviceList = nullptr;
    QLineEdit* m_classField = nullptr;
    QComboBox* m_classList = nullptr;
    QLineEdit* m_instanceField = nullptr;
    QLineEdit* m_attributeField = nullptr;
    QLineEdit* m_value = nullptr;
    QPlainTextEdit* m_reply = nullptr;
    QPushButton* m_send = nullptr;
};

// Runs the dialog modally on the node with this MAC id.
void RunSendExplicitMessage(DeviceLink& link, int nodeMac, QWidget* parent);
