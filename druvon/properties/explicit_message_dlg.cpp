/*
 * Sends a single Get or Set attribute request to the node at the dialog's MAC and shows the reply
 * as text. The service list fills the service field and enables the value field only for Set. The
 * class list sets the class to its index plus one. The class, instance and attribute fields are
 * parsed again whenever they lose focus, through the event filter. OnSend runs the same rules for
 * fields still being edited, so the AttributePath is built from the values the user actually
 * typed. A failed link call shows the abnormal text in place of a reply.
 */
#include "explicit_message_dlg.h"

#include "druvon/params/explicit_message_rules.h"
#include "druvon/forms/gateway_wait.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// List position i stands for class i + 1, as OnClassChange computes it.
const char* const CSendExplicitMessage::kClassNames[39] = {
    "Identification Object", "Information Router Object", "DeviceNet Object", "Combined Object",
    "Connection Object", "Offline Connection Manager Object", "Register Object", "Discrete Input Point",
    "Discrete Output Point", "Analog Input Point", "Analog Output Point", "Parameter Group",
    "Parameter Object", "Group", "Discrete Input Group", "Discrete Output Group", "Discrete Group",
    "Analog Input Group", "Analog Output Group", "Simulation Group", "Position Sensor Object",
    "Position Controller Monitoring Object", "Position Controller Object", "Block Sequencer Object",
    "Command Block Object", "Motor Data Object", "Object", "Control Monitor Object", "AC/DC Drive Object",
    "Answer Handler Object", "Overloaded Object", "Soft Starter Object", "Select Object",
    "S-Device Monitor Object", "S-Analog Sensor Object", "S-Simulated Actuator Object",
    "S-Single level Controller Object", "S-Gas Calibration Object", "Trip Point Object",
};

namespace {

QString TwoDigits(int id)
{
    // Hex in upper case, padded to at least two digits. For example, 10 gives "0A" and 300 gives
    // "12C".
    return QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
}

std::string LoweredText(const QLineEdit* field)
{
    // Lower-casing means the parsers see hex letters in only one case.
    return field->text().toLower().toStdString();
}

// Leaving the instance or attribute field: a value the field's rule accepts is used; a bad one
// and a 0 show as "00" (a bad one keeps the last accepted value).
void TakeIdField(QLineEdit* field, std::optional<int> (*parse)(std::string_view), int& value)
{
    // Clearing the modified flag stops OnSend from running the rule again on a field that has
    // already been handled.
    field->setModified(false);
    const auto typed = parse(LoweredText(field));
    if (typed)
        value = *typed;
    if (!typed || value == 0)
        field->setText(QStringLiteral("00"));
}

}  // namespace

CSendExplicitMessage::CSendExplicitMessage(DeviceLink& link, int nodeMac, QWidget* parent)
    : QDialog(parent), m_link(link), m_mac(nodeMac)
{
    setObjectName(QStringLiteral("sendExplicitMessage"));
    setWindowTitle(QStringLiteral("Send Message"));

    m_service = AddField("serviceField");
    m_serviceList = new QComboBox(this);
    m_serviceList->setObjectName(QStringLiteral("serviceList"));
    m_serviceList->addItems({QStringLiteral("Get_Attribute_Single"), QStringLiteral("Set_Attribute_Single")});
    m_classField = AddField("classField");
    m_classList = new QComboBox(this);
    m_classList->setObjectName(QStringLiteral("classList"));
    for (const char* name : kClassNames)
        m_classList->addItem(QLatin1String(name));
    m_instanceField = AddField("instanceField");
    m_attributeField = AddField("attributeField");
    m_value = AddField("valueField");

    auto* grid = new QGridLayout;
    // A row without an extra widget lets its field span both columns, so the instance, attribute
    // and value fields fill the row.
    const auto row = [&](int r, const char* label, QWidget* field, QWidget* extra) {
        auto* text = new QLabel(QLatin1String(label), this);
        text->setBuddy(field);
        grid->addWidget(text, r, 0);
        grid->addWidget(field, r, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, r, 2);
    };
    row(0, "Service(Hex): 0X", m_service, m_serviceList);
    row(1, "Calss(Hex): 0X", m_classField, m_classList);
    row(2, "Instance(Hex): 0X", m_instanceField, nullptr);
    row(3, "Property(Hex): 0X", m_attributeField, nullptr);
    row(4, "Attribute value(Hex):0X", m_value, nullptr);
    grid->setColumnStretch(2, 1);
    for (QLineEdit* id : {m_service, m_classField, m_instanceField, m_attributeField})
        id->setFixedWidth(id->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWW")) + 12);

    auto* replyBox = new QGroupBox(QStringLiteral("Reply"), this);
    m_reply = new QPlainTextEdit(replyBox);
    m_reply->setObjectName(QStringLiteral("replyField"));
    m_reply->setReadOnly(true);
    m_reply->setFixedHeight(m_reply->fontMetrics().lineSpacing() * 4 + 12);
    (new QVBoxLayout(replyBox))->addWidget(m_reply);

    m_send = new QPushButton(QStringLiteral("Send(&S)"), this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(replyBox);
    layout->addLayout(buttons);

    connect(m_serviceList, &QComboBox::currentIndexChanged, this, [this] { OnServiceChange(); });
    // activated fires only on a user's choice, so setting the index in code does not overwrite a
    // class typed in the field.
    connect(m_classList, &QComboBox::activated, this, [this] { OnClassChange(); });
    connect(m_send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: Get, the first class, the fields of a first request.
    m_serviceList->setCurrentIndex(0);
    m_classList->setCurrentIndex(0);
    // Adding the items already set the service list to index 0, so setCurrentIndex(0) emits no
    // change. The field texts and the disabled value field are therefore set here directly.
    m_service->setText(QStringLiteral("0E"));
    m_classField->setText(QStringLiteral("01"));
    m_value->setEnabled(false);
}

QLineEdit* CSendExplicitMessage::AddField(const char* name)
{
    // No length limit: a text too long is refused by the field's rule, never cut to a shorter
    // value that would be sent.
    auto* field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    // The filter catches focus-out on each id field. The value field is parsed only in OnSend.
    field->installEventFilter(this);
    return field;
}

bool CSendExplicitMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_service)
            OnServiceLeft();
        else if (watched == m_classField)
            OnClassLeft();
        else if (watched == m_instanceField)
            OnInstanceLeft();
        else if (watched == m_attributeField)
            OnAttributeLeft();
    }
    // The event is still passed on, so focus handling continues as normal.
    return QDialog::eventFilter(watched, event);
}

void CSendExplicitMessage::OnServiceChange()
{
    const int index = m_serviceList->currentIndex();
    m_service->setText(QLatin1String(explicit_msg::ServiceText(index)));
    // Index 1 is Set_Attribute_Single, the only service that sends a value.
    m_value->setEnabled(index == 1);
}

void CSendExplicitMessage::OnClassChange()
{
    // Index 0 gives class 1, shown as "01".
    m_class = m_classList->currentIndex() + 1;
    m_classField->setText(TwoDigits(m_class));
}

void CSendExplicitMessage::OnServiceLeft()
{
    // The service is chosen in the list; the field always shows the list's choice.
    OnServiceChange();
}

void CSendExplicitMessage::OnClassLeft()
{
    m_classField->setModified(false);
    const auto value = explicit_msg::ParseIdField(LoweredText(m_classField));
    // A text the rule refuses shows "00" but keeps the last accepted class, so the class sent
    // differs from the text shown.
    if (!value) {
        m_classField->setText(QStringLiteral("00"));
        return;
    }
    if (*value == 0) {
        OnClassChange();  // class 0 names no object: the list's class stands
        return;
    }
    // A typed class is used without moving the list, so the list may name a different class.
    m_class = *value;
}

void CSendExplicitMessage::OnInstanceLeft()
{
    TakeIdField(m_instanceField, explicit_msg::ParseIdField, m_instance);
}

void CSendExplicitMessage::OnAttributeLeft()
{
    TakeIdField(m_attributeField, explicit_msg::ParseAttributeField, m_attribute);
}

void CSendExplicitMessage::OnSend()
{
    // A field typed in and sent with Enter has not lost the focus yet: its rule runs first, so
    // that the value typed is the value used. The service always follows the list.
    OnServiceLeft();
    if (m_classField->isModified())
        OnClassLeft();
    if (m_instanceField->isModified())
        OnInstanceLeft();
    if (m_attributeField->isModified())
        OnAttributeLeft();

    const AttributePath path{m_mac, m_class, m_instance, m_attribute};
    AttributeData reply;
    int result = 0;
    // For Set, a value text the rule refuses shows its message, and nothing is sent.
    if (m_serviceList->currentIndex() == 1) {
        const auto value = explicit_msg::ParseValueField(LoweredText(m_value));
        if (value.errorId != 0) {
            plat::MessageBoxId(value.errorId);
            return;
        }
        result = LinkWait(this, m_link).Call(
            [&] { return m_link.WriteAttribute(path, value.bytes.data(), int(value.bytes.size()), reply); });
    } else {
        result = LinkWait(this, m_link).Call([&] { return m_link.ReadAttribute(path, reply); });
    }
    // Any result other than kOk replaces the reply with the abnormal text, and none of the reply
    // bytes are shown.
    if (result != linkresult::kOk) {
        m_reply->setPlainText(plat::Text(druvon::texts::kAbnormal));
        return;
    }
    // Clamping keeps a negative or oversized reply length within the reply buffer before the bytes
    // are turned into text.
    const int shown = std::clamp(reply.length, 0, int(reply.bytes.size()));
    m_reply->setPlainText(QString::fromStdString(explicit_msg::ReplyText(reply.bytes.data(), shown)));
}

void RunSendExplicitMessage(DeviceLink& link, int nodeMac, QWidget* parent)
{
    // The dialog lives only for this modal run. It keeps its own references to the link and the
    // MAC.
    CSendExplicitMessage dialog(link, nodeMac, parent);
    plat::ExecDialog(dialog);
}
