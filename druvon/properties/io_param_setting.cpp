/*
 * Edits a scan entry's I/O parameters for the strobe, poll and change-of-state/cyclic kinds.
 * values starts from IoParamValuesOf(entry) and ShowValues puts it into the widgets; clicks on the
 * poll and change-of-state boxes update values at once so that EnableGroups can follow. On OK,
 * TakeValues reads the widgets back, CheckIoParamValues judges them, a difference from the EDS
 * entry needs a Yes, and StoreRate runs last. Restore and the EDS comparison call the edsEntry
 * callback afresh each time.
 */
#include "io_param_setting.h"

#include "platform/ui/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Shows a value with the spin's range; a stored value outside it widens the range, so that the
// dialog hands back what it showed and the checks on OK judge it.
void ShowIn(QSpinBox* spin, int low, int high, int value)
{
    // Example: range 0..8 with a stored 12 becomes 0..12 and shows 12. The range must come first,
    // because QSpinBox clamps a value to its current range.
    spin->setRange(std::min(low, value), std::max(high, value));
    spin->setValue(value);
}

// A group of one connection kind: its box, its grid and its "Allowed" check box in row 0.
struct KindGroup {
    // The widgets are parented to the box, which owns them; the struct itself is a temporary in
    // the constructor, and only the pointers copied out of it are kept.
    QGroupBox* box;
    QGridLayout* grid;
    QCheckBox* allowed;

    KindGroup(QWidget* parent, const char* title, const char* allowedName)
        : box(new QGroupBox(QLatin1String(title), parent)), grid(new QGridLayout(box)),
          allowed(new QCheckBox(QStringLiteral("Allowed"), box))
    {
        allowed->setObjectName(QLatin1String(allowedName));
        grid->addWidget(allowed, 0, 0, 1, 2);
    }

    // A labelled number field in a row of the group.
    QSpinBox* AddField(int row, const QString& label, const char* name)
    {
        auto* text = new QLabel(label, box);
        auto* spin = new QSpinBox(box);
        spin->setObjectName(QLatin1String(name));
        spin->setMinimumWidth(80);
        // The buddy makes the label's mnemonic, such as the b in "Heart&beat Rate:", move focus to
        // the number field.
        text->setBuddy(spin);
        grid->addWidget(text, row, 0);
        grid->addWidget(spin, row, 1);
        return spin;
    }
};

}  // namespace

CIOParamSetting::CIOParamSetting(const tagSCANNODEINFO& entry, std::function<tagSCANNODEINFO()> edsEntry,
                                 QWidget* parent)
    : QDialog(parent), m_entry(entry), m_edsEntry(std::move(edsEntry))
{
    setObjectName(QStringLiteral("ioParamSetting"));
    setWindowTitle(QStringLiteral("I/O parameter settings"));
    const QString inputSize = QStringLiteral("Input size (bytes):");
    const QString outputSize = QStringLiteral("Output size (bytes):");

    KindGroup strobe(this, "Strobe", "strobeAllowed");
    m_strobeAllowed = strobe.allowed;
    m_strobeInput = strobe.AddField(1, inputSize, "strobeInput");
    m_useOutputBit = new QCheckBox(QStringLiteral("Use output bit"), strobe.box);
    m_useOutputBit->setObjectName(QStringLiteral("useOutputBit"));
    strobe.grid->addWidget(m_useOutputBit, 2, 0, 1, 2);

    KindGroup poll(this, "Poll", "pollAllowed");
    m_pollAllowed = poll.allowed;
    m_pollInput = poll.AddField(1, inputSize, "pollInput");
    m_pollOutput = poll.AddField(2, outputSize, "pollOutput");
    poll.grid->addWidget(new QLabel(QStringLiteral("Polling cycle:"), poll.box), 3, 0);
    m_pollingCycle = new QComboBox(poll.box);
    m_pollingCycle->setObjectName(QStringLiteral("pollingCycle"));
    m_pollingCycle->addItems({QStringLiteral("Every scan"), QStringLiteral("Backstage")});
    poll.grid->addWidget(m_pollingCycle, 3, 1);

    KindGroup cos(this, "Change of state / Cyclic", "cosAllowed");
    m_cosAllowed = cos.allowed;
    m_cosChoice = new QRadioButton(QStringLiteral("State Change(COS)"), cos.box);
    m_cosChoice->setObjectName(QStringLiteral("cosChoice"));
    m_cyclicChoice = new QRadioButton(QStringLiteral("Cycle(Cylic)"), cos.box);
    m_cyclicChoice->setObjectName(QStringLiteral("cyclicChoice"));
    cos.grid->addWidget(m_cosChoice, 1, 0);
    cos.grid->addWidget(m_cyclicChoice, 1, 1);
    m_cosInput = cos.AddField(2, inputSize, "cosInput");
    m_cosOutput = cos.AddField(3, outputSize, "cosOutput");
    m_rate = cos.AddField(4, QStringLiteral("Heart&beat Rate:"), "rate");

    m_advanced = new QPushButton(QStringLiteral("Advanced(&A)"), this);
    m_advanced->setObjectName(QStringLiteral("advanced"));
    auto* restore = new QPushButton(QStringLiteral("Restore I/O size(&R)"), this);
    restore->setObjectName(QStringLiteral("restore"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box is connected to the overriding accept(), so OK runs the checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &CIOParamSetting::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CIOParamSetting::reject);
    connect(restore, &QPushButton::clicked, this, &CIOParamSetting::Restore);
    // clicked fires only on user clicks, not on setChecked in ShowValues, so values changes only
    // when the user acts. EnableGroups reads values, not the check boxes, which is why values is
    // set first. The strobe box has no handler because it is always disabled.
    connect(m_pollAllowed, &QCheckBox::clicked, this, [this](bool on) {
        values.pollAllowed = on ? 1 : 0;
        EnableGroups();
    });
    connect(m_cosAllowed, &QCheckBox::clicked, this, [this](bool on) {
        values.cosAllowed = on ? 1 : 0;
        EnableGroups();
    });

    auto* row = new QHBoxLayout;
    row->addWidget(m_advanced);
    row->addWidget(restore);
    row->addStretch();
    row->addWidget(buttons);
    auto* groups = new QHBoxLayout;
    groups->addWidget(strobe.box, 0, Qt::AlignTop);
    groups->addWidget(poll.box, 0, Qt::AlignTop);
    groups->addWidget(cos.box, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(row);

    // Runs after every widget exists, because ShowValues and EnableGroups touch all of them.
    values = IoParamValuesOf(entry);
    ShowValues();
}

// kindChoice 0 selects the change-of-state radio and any other value selects cyclic. A polling
// cycle other than 1 shows "Every scan". The rate field's range is 48..32000, widened if needed.
void CIOParamSetting::ShowValues()
{
    m_strobeAllowed->setChecked(values.strobeAllowed != 0);
    m_pollAllowed->setChecked(values.pollAllowed != 0);
    m_cosAllowed->setChecked(values.cosAllowed != 0);
    m_cosChoice->setChecked(values.kindChoice == 0);
    m_cyclicChoice->setChecked(values.kindChoice != 0);
    ShowIn(m_strobeInput, 0, 8, values.strobeInputSize);
    ShowIn(m_pollInput, 0, 255, values.pollInputSize);
    ShowIn(m_pollOutput, 0, 255, values.pollOutputSize);
    ShowIn(m_cosInput, 0, 255, values.cosInputSize);
    ShowIn(m_cosOutput, 0, 255, values.cosOutputSize);
    ShowIn(m_rate, 48, 32000, values.rate);
    m_pollingCycle->setCurrentIndex(values.pollingCycle == 1 ? 1 : 0);
    m_useOutputBit->setChecked(values.useOutputBit != 0);
    EnableGroups();
}

// Enabling follows the allowed flags in values. The advanced button is always disabled.
void CIOParamSetting::EnableGroups()
{
    // Fixed by the device: the strobe kind, the polling cycle, the change-of-state kind, its output
    // size and its rate.
    m_strobeAllowed->setEnabled(false);
    m_pollingCycle->setEnabled(false);
    m_cosChoice->setEnabled(false);
    m_cyclicChoice->setEnabled(false);
    m_cosOutput->setEnabled(false);
    m_rate->setEnabled(false);
    m_advanced->setEnabled(false);
    m_strobeInput->setEnabled(values.strobeAllowed != 0);
    m_useOutputBit->setEnabled(values.strobeAllowed != 0);
    m_pollInput->setEnabled(values.pollAllowed != 0);
    m_pollOutput->setEnabled(values.pollAllowed != 0);
    m_cosInput->setEnabled(values.cosAllowed != 0);
}

// Disabled fields are read too, so they hand back the value they showed. kindChoice becomes 1
// unless the change-of-state radio is checked.
void CIOParamSetting::TakeValues()
{
    values.strobeAllowed = m_strobeAllowed->isChecked() ? 1 : 0;
    values.pollAllowed = m_pollAllowed->isChecked() ? 1 : 0;
    values.cosAllowed = m_cosAllowed->isChecked() ? 1 : 0;
    values.kindChoice = m_cosChoice->isChecked() ? 0 : 1;
    values.strobeInputSize = m_strobeInput->value();
    values.pollInputSize = m_pollInput->value();
    values.pollOutputSize = m_pollOutput->value();
    values.cosInputSize = m_cosInput->value();
    values.cosOutputSize = m_cosOutput->value();
    values.pollingCycle = m_pollingCycle->currentIndex();
    values.useOutputBit = m_useOutputBit->isChecked() ? 1 : 0;
    // The rate field cannot be edited: the value shown at opening or by Restore stays.
}

// Replaces every value, the rate included, with the EDS entry's values and drops edits not yet
// confirmed.
void CIOParamSetting::Restore()
{
    values = IoParamValuesOf(m_edsEntry());
    ShowValues();
}

// Only the four poll and change-of-state size fields can take focus after a failed check; any
// other id gives null, and focus stays where it is.
QSpinBox* CIOParamSetting::FieldOf(int controlId) const
{
    switch (controlId) {
    case kFieldPollInput: return m_pollInput;
    case kFieldPollOutput: return m_pollOutput;
    case kFieldCosInput: return m_cosInput;
    case kFieldCosOutput: return m_cosOutput;
    default: return nullptr;
    }
}

// The steps run in order: read the widgets, check them, ask when they differ from the EDS, and
// only then store the rate and close. A warning and an error differ only in caption and icon, and
// both keep the dialog open. A No to the EDS question also keeps it open, with the rate not
// stored.
void CIOParamSetting::accept()
{
    TakeValues();
    const IoParamProblem problem = CheckIoParamValues(values, m_entry);
    if (!problem.message.empty()) {
        const QString text = QString::fromStdString(problem.message);
        if (problem.warning)
            plat::MessageBoxCaptioned(QStringLiteral("Warning"), text, plat::Buttons::Ok, plat::Icon::Warning);
        else
            plat::MessageBox(text);
        if (QSpinBox* field = FieldOf(problem.focus))
            field->setFocus();
        return;
    }
    if (DiffersFromEds(values, m_edsEntry(), m_entry) &&
        plat::MessageBoxCaptioned(QStringLiteral("Warning"), QLatin1String(kEdsDifferenceQuestion),
                                  plat::Buttons::YesNo, plat::Icon::Warning) != plat::IDYES)
        return;
    StoreRate(values);
    QDialog::accept();
}
