/*
 * Shows and edits a node's DeviceNet slave settings: a mode check box, polled input and output
 * sizes, a baud rate and a node address. On opening, the fields are filled from the node's stored
 * slave settings when those are marked valid; otherwise defaults are used, taken partly from the
 * node's MAC id and its DeviceNet baud index. The stored mode flag is the only source for the
 * check box and for which fields are enabled. Leaving a size or baud text that is not one of the
 * list's items puts a fallback back in. OK checks the address, then writes every field back to the
 * node as raw text and marks the settings valid.
 */
#include "devicenet_mod.h"

#include "druvon/forms/page_form.h"
#include "druvon/property_rules/settings_rules.h"

#include "druvon/model/node_records.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the list items from any range of C strings, keeping their order.
template <typename Texts>
QStringList Items(const Texts& texts)
{
    QStringList items;
    for (const char* t : texts)
        items << QLatin1String(t);
    return items;
}

}  // namespace

CDevicNetMod::CDevicNetMod(CConfigNode& node, QWidget* parent) : QDialog(parent), m_node(node)
{
    setWindowTitle(QStringLiteral("DeviceNet M/S"));
    m_slaveMode = new QCheckBox(QStringLiteral("DeviceNet Slave Mod"));
    m_slaveMode->setObjectName(QStringLiteral("slaveMode"));

    auto* polled = new QGroupBox(QStringLiteral("Polled"));
    auto* polledGrid = new QGridLayout(polled);
    m_input = form::List(polledGrid, 0, QStringLiteral("Input bytes:"), "pollInput", Items(kPolledSizes), true);
    m_output = form::List(polledGrid, 1, QStringLiteral("Output bytes:"), "pollOutput", Items(kPolledSizes), true);
    auto* cos = new QGroupBox(QStringLiteral("COS"));
    auto* cosGrid = new QGridLayout(cos);
    m_cosInput = form::List(cosGrid, 0, QStringLiteral("Input bytes:"), "cosInput");
    m_cosOutput = form::List(cosGrid, 1, QStringLiteral("Output bytes:"), "cosOutput");
    // The COS lists get no items and stay disabled, because EnableByMode never touches them.
    m_cosInput->setEnabled(false);
    m_cosOutput->setEnabled(false);

    auto* grid = new QGridLayout;
    m_baud = form::List(grid, 0, QStringLiteral("Baud rate:"), "baud", Items(kBaudTexts), true);
    m_address = form::Field(grid, 1, QStringLiteral("Node address:"), "nodeAddress", false);
    form::DigitsOnly(m_address);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDevicNetMod::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDevicNetMod::reject);

    auto* groups = new QHBoxLayout;
    groups->addWidget(polled);
    groups->addWidget(cos);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_slaveMode);
    layout->addLayout(groups);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // The click toggles the stored flag instead of reading the box's state. EnableByMode then sets
    // the box from the flag, so the two cannot drift apart.
    connect(m_slaveMode, &QCheckBox::clicked, this, [this] {
        m_slaveModeChecked = m_slaveModeChecked ? 0 : 1;
        EnableByMode();
    });
    // Only the two polled sizes and the baud rate are checked when editing finishes. Sizes fall
    // back to "48" and the baud rate to "250k".
    connect(m_input->lineEdit(), &QLineEdit::editingFinished, this, [this] { KeepItem(m_input, "48", false); });
    connect(m_output->lineEdit(), &QLineEdit::editingFinished, this, [this] { KeepItem(m_output, "48", false); });
    connect(m_baud->lineEdit(), &QLineEdit::editingFinished, this, [this] { KeepItem(m_baud, "250k", true); });
    // Runs last, after every widget exists and every signal is connected.
    OnInitDialog();
}

void CDevicNetMod::OnInitDialog()
{
    const tagDeviceNetSlave& s = m_node.deviceNetSlave;
    if (s.valid) {
        // A stored size that PolledSizeIndex does not know is replaced: "48" for input, "64" for
        // output.
        m_input->setCurrentText(PolledSizeIndex(s.inputBytes) >= 0 ? form::Shown(s.inputBytes) : QStringLiteral("48"));
        m_output->setCurrentText(PolledSizeIndex(s.outputBytes) >= 0 ? form::Shown(s.outputBytes)
                                                                     : QStringLiteral("64"));
        m_address->setText(form::Shown(s.nodeAddress));
        const int baud = BaudTextIndex(s.baudRate);
        // Only indexes 0 and 2 are kept as found. Every other result, including -1 for an unknown
        // text, shows item 1. For example, 2 shows item 2, while -1 or 5 shows item 1.
        m_baud->setCurrentIndex(baud == 0 || baud == 2 ? baud : 1);
        m_slaveModeChecked = s.slaveMode == 1 ? 1 : 0;
    } else {
        m_input->setCurrentText(QStringLiteral("64"));
        m_output->setCurrentText(QStringLiteral("64"));
        m_address->setText(QString::number(m_node.macId));
        const int baud = m_node.deviceNet.baudRate;
        // With no valid settings, the node's DeviceNet baud index is used when it lies within the
        // list's count; otherwise item 1 is used.
        m_baud->setCurrentIndex(baud >= 0 && baud < m_baud->count() ? baud : 1);
        m_slaveModeChecked = 0;
    }
    // Must follow the flag assignment in both branches so that the box and the fields reflect the
    // flag just set.
    EnableByMode();
}

void CDevicNetMod::EnableByMode()
{
    m_slaveMode->setChecked(m_slaveModeChecked != 0);
    for (QWidget* w : std::initializer_list<QWidget*>{m_input, m_output, m_baud, m_address})
        w->setEnabled(m_slaveModeChecked != 0);
}

void CDevicNetMod::KeepItem(QComboBox* list, const char* fallback, bool baud)
{
    // The baud argument chooses which table checks the text: BaudTextIndex for the baud list,
    // PolledSizeIndex for the sizes.
    const std::string text = form::Raw(list->currentText());
    const bool known = baud ? BaudTextIndex(text) >= 0 : PolledSizeIndex(text) >= 0;
    if (!known)
        list->setCurrentText(QLatin1String(fallback));
}

void CDevicNetMod::accept()
{
    const int address = plat::NumberOfText(m_address->text());
    // An address that fails IsMacId shows a message and returns focus to the field. The dialog
    // stays open and nothing on the node changes.
    if (!IsMacId(address)) {
        plat::MessageBoxId(kTextAddressRange, plat::Buttons::Ok, plat::Icon::Information);
        m_address->setFocus();
        return;
    }
    tagDeviceNetSlave& s = m_node.deviceNetSlave;
    s.inputBytes = form::Raw(m_input->currentText());
    s.outputBytes = form::Raw(m_output->currentText());
    s.baudRate = form::Raw(m_baud->currentText());
    s.nodeAddress = form::Raw(m_address->text());
    s.slaveMode = m_slaveModeChecked;
    // Marking the settings valid makes the next opening show these values instead of the defaults.
    s.valid = 1;
    QDialog::accept();
}
