/*
 * Builds the two mapping dialogs. Each dialog fills its public result members in the constructor
 * from the caller's values and overwrites them only in an OK that passes its checks, so Cancel
 * hands back the starting values. The options dialog maps radio button ids directly to alignment
 * values. The advanced dialog shows the target start in units of the alignment and converts the
 * entered number back to bytes on OK.
 */
#include "io_map_dialogs.h"

#include "druvon/mapping/connection_checks.h"
#include "druvon/mapping/mapping_rules.h"

#include "platform/ui/prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The buttons are wired to QDialog::accept through a member pointer to a virtual function, so each
// dialog's overriding accept() is the one that runs.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(low, high);
    spin->setValue(value);
    spin->setMinimumWidth(80);
    return spin;
}

// A group of the advanced dialog: the node's icon and "%d  %s" in its first row.
QGridLayout* NodeGroup(QGroupBox* box, const NodeBadge& node, const char* nameObject)
{
    auto* grid = new QGridLayout(box);
    auto* icon = new QLabel(box);
    icon->setFixedSize(32, 32);
    if (!node.icon.isNull())
        icon->setPixmap(node.icon.pixmap(32, 32));
    grid->addWidget(icon, 0, 0);
    auto* name = new QLabel(QStringLiteral("%1  %2").arg(node.mac).arg(node.name), box);
    name->setObjectName(QLatin1String(nameObject));
    grid->addWidget(name, 0, 1, 1, 3);
    return grid;
}

}  // namespace

// Each radio button's id equals its alignment value, so checkedId() in accept() is the alignment
// itself.
CIOMapOpinion::CIOMapOpinion(int presetAlignment, int presetSkip, QWidget* parent)
    : QDialog(parent), alignment(presetAlignment), skipUseless(presetSkip)
{
    setObjectName(QStringLiteral("ioMapOpinion"));
    setWindowTitle(QStringLiteral("I/O Mapping Options"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Alignment"), this);
    auto* boxLayout = new QVBoxLayout(box);
    m_group = new QButtonGroup(this);
    const char* texts[] = {"&Pack Align", "&Byte Align", "&Word Align", "&DWord Align"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QLatin1String(texts[i]), box);
        radio->setObjectName(QStringLiteral("align%1").arg(i));
        // Pack and double-word alignment are offered but not to be chosen.
        radio->setEnabled(i == kAlignByte || i == kAlignWord);
        m_group->addButton(radio, i);
        boxLayout->addWidget(radio);
    }
    // A preset outside 0..3 has no button, so nothing is checked; accept() then keeps the preset.
    if (QAbstractButton* b = m_group->button(alignment))
        b->setChecked(true);
    layout->addWidget(box);
    m_skip = new QCheckBox(QStringLiteral("Do not map useless data"), this);
    m_skip->setObjectName(QStringLiteral("skipUseless"));
    m_skip->setChecked(skipUseless != 0);
    // The skip box cannot be changed, so accept() hands back the preset flag as it was shown.
    m_skip->setEnabled(false);
    layout->addWidget(m_skip);
    layout->addWidget(OkCancel(this));
}

// checkedId() is -1 when no button is checked.
void CIOMapOpinion::accept()
{
    if (m_group->checkedId() >= 0)
        alignment = m_group->checkedId();
    skipUseless = m_skip->isChecked() ? 1 : 0;
    QDialog::accept();
}

// m_length is kept for the byte exchange check in accept(). table is turned into 0 or 1 so that it
// matches the memory list's index, and it is taken from the connection even when the connection is
// not placed.
CIOMapAdvanced::CIOMapAdvanced(const NodeBadge& slave, const NodeBadge& master, const IoConnection& connection,
                               int alignment, int messageType, QWidget* parent)
    : QDialog(parent), m_alignment(alignment), m_length(connection.length)
{
    setObjectName(QStringLiteral("ioMapAdvanced"));
    setWindowTitle(QStringLiteral("Advanced I/O Mapping Settings"));
    // An unplaced connection is shown at zero with its fields closed; it is not changed.
    const bool mapped = connection.mapped != 0;
    table = connection.table ? 1 : 0;
    startByte = mapped ? connection.start : 0;
    bitOffset = mapped ? connection.bitOffset : 0;
    byteExchange = mapped ? connection.byteExchange : 0;

    auto* from = new QGroupBox(QStringLiteral("Map From:"), this);
    QGridLayout* fromGrid = NodeGroup(from, slave, "slaveName");
    fromGrid->addWidget(new QLabel(QStringLiteral("Message:"), from), 1, 0);
    auto* message = new QComboBox(from);
    message->setObjectName(QStringLiteral("message"));
    for (int kind = kKindStrobe; kind <= kKindCos; ++kind)
        message->addItem(QLatin1String(KindTypeText(kind)));
    // A message type outside 0..2 shows the last kind listed.
    message->setCurrentIndex(messageType >= 0 && messageType <= 2 ? messageType : 2);
    message->setEnabled(false);
    fromGrid->addWidget(message, 1, 1, 1, 3);
    fromGrid->addWidget(new QLabel(QStringLiteral("Byte:"), from), 2, 0);
    // The source byte and bit are shown at 0 and can never be edited.
    auto* sourceByte = Spin(from, "sourceByte", 0, 1000000, 0);
    sourceByte->setEnabled(false);
    fromGrid->addWidget(sourceByte, 2, 1);
    fromGrid->addWidget(new QLabel(QStringLiteral("Bit:"), from), 2, 2);
    auto* sourceBit = Spin(from, "sourceBit", 0, 7, 0);
    sourceBit->setEnabled(false);
    fromGrid->addWidget(sourceBit, 2, 3);

    auto* to = new QGroupBox(QStringLiteral("Map To:"), this);
    QGridLayout* toGrid = NodeGroup(to, master, "masterName");
    toGrid->addWidget(new QLabel(QStringLiteral("Memory:"), to), 1, 0);
    m_memory = new QComboBox(to);
    m_memory->setObjectName(QStringLiteral("memory"));
    m_memory->addItems({QStringLiteral("Discrete"), QStringLiteral("M File")});
    m_memory->setCurrentIndex(table);
    toGrid->addWidget(m_memory, 1, 1, 1, 3);
    const char* unitTexts[] = {"Pack:", "Byte:", "Word:", "DWord:"};
    // An alignment outside 0..3 labels the start field in bytes.
    auto* unit = new QLabel(QLatin1String(alignment >= 0 && alignment <= 3 ? unitTexts[alignment] : "Byte:"), to);
    unit->setObjectName(QStringLiteral("unit"));
    toGrid->addWidget(unit, 2, 0);
    // AdvancedMemoryUnits turns the byte start into units of the alignment, and accept() turns the
    // entered number back into bytes with AdvancedStartByte.
    m_memoryByte = Spin(to, "memoryByte", 0, 1000000, AdvancedMemoryUnits(startByte, alignment));
    toGrid->addWidget(m_memoryByte, 2, 1);
    toGrid->addWidget(new QLabel(QStringLiteral("Bit:"), to), 2, 2);
    // The bit field is always disabled; Spin clamps the stored offset into 0..AdvancedBitLimit, so
    // accept() hands back the clamped value.
    m_memoryBit = Spin(to, "memoryBit", 0, AdvancedBitLimit(alignment), bitOffset);
    m_memoryBit->setEnabled(false);
    toGrid->addWidget(m_memoryBit, 2, 3);
    toGrid->addWidget(new QLabel(QStringLiteral("Byte swap:"), to), 3, 0);
    m_byteSwap = new QComboBox(to);
    m_byteSwap->setObjectName(QStringLiteral("byteSwap"));
    m_byteSwap->addItems({QStringLiteral("No exchange"), QStringLiteral("Two-byte exchange"),
                          QStringLiteral("Four-byte exchange")});
    m_byteSwap->setCurrentIndex(byteExchange >= 0 && byteExchange <= 2 ? byteExchange : 0);
    toGrid->addWidget(m_byteSwap, 3, 1, 1, 3);
    // For an unplaced connection, the byte exchange is the only field left to edit.
    if (!mapped) {
        m_memory->setEnabled(false);
        m_memoryByte->setEnabled(false);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(from);
    layout->addWidget(to);
    layout->addWidget(OkCancel(this));
}

// When ByteExchangeProblem names a problem, the message is shown and the dialog stays open with
// every result member unchanged.
void CIOMapAdvanced::accept()
{
    const int exchange = m_byteSwap->currentIndex();
    if (const char* problem = ByteExchangeProblem(exchange, m_length)) {
        plat::MessageBox(QLatin1String(problem));
        return;
    }
    table = m_memory->currentIndex();
    startByte = AdvancedStartByte(m_memoryByte->value(), m_alignment);
    bitOffset = m_memoryBit->value();
    byteExchange = exchange;
    QDialog::accept();
}
