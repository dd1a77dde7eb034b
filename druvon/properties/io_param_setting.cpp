#include "io_param_setting.h"

#include "platform/prompt.h"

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

QSpinBox* SizeSpin(QWidget* parent, const char* name)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setMinimumWidth(80);
    return spin;
}

// Shows a value with the spin's range; a stored value outside it widens the range, so that the
// dialog hands back what it showed and the checks on OK judge it.
void ShowIn(QSpinBox* spin, int low, int high, int value)
{
    spin->setRange(std::min(low, value), std::max(high, value));
    spin->setValue(value);
}

QCheckBox* Allowed(QWidget* parent, const char* name)
{
    auto* box = new QCheckBox(QStringLiteral("Allowed"), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

}  // namespace

CIOParamSetting::CIOParamSetting(const tagSCANNODEINFO& entry, std::function<tagSCANNODEINFO()> edsEntry,
                                 QWidget* parent)
    : QDialog(parent), m_entry(entry), m_edsEntry(std::move(edsEntry))
{
    setObjectName(QStringLiteral("ioParamSetting"));
    setWindowTitle(QStringLiteral("I/O parameter settings"));

    auto* strobe = new QGroupBox(QStringLiteral("Strobe"), this);
    auto* strobeGrid = new QGridLayout(strobe);
    m_strobeAllowed = Allowed(strobe, "strobeAllowed");
    strobeGrid->addWidget(m_strobeAllowed, 0, 0, 1, 2);
    strobeGrid->addWidget(new QLabel(QStringLiteral("Input size (bytes):"), strobe), 1, 0);
    m_strobeInput = SizeSpin(strobe, "strobeInput");
    strobeGrid->addWidget(m_strobeInput, 1, 1);
    m_useOutputBit = new QCheckBox(QStringLiteral("Use output bit"), strobe);
    m_useOutputBit->setObjectName(QStringLiteral("useOutputBit"));
    strobeGrid->addWidget(m_useOutputBit, 2, 0, 1, 2);

    auto* poll = new QGroupBox(QStringLiteral("Poll"), this);
    auto* pollGrid = new QGridLayout(poll);
    m_pollAllowed = Allowed(poll, "pollAllowed");
    pollGrid->addWidget(m_pollAllowed, 0, 0, 1, 2);
    pollGrid->addWidget(new QLabel(QStringLiteral("Input size (bytes):"), poll), 1, 0);
    m_pollInput = SizeSpin(poll, "pollInput");
    pollGrid->addWidget(m_pollInput, 1, 1);
    pollGrid->addWidget(new QLabel(QStringLiteral("Output size (bytes):"), poll), 2, 0);
    m_pollOutput = SizeSpin(poll, "pollOutput");
    pollGrid->addWidget(m_pollOutput, 2, 1);
    pollGrid->addWidget(new QLabel(QStringLiteral("Polling cycle:"), poll), 3, 0);
    m_pollingCycle = new QComboBox(poll);
    m_pollingCycle->setObjectName(QStringLiteral("pollingCycle"));
    m_pollingCycle->addItems({QStringLiteral("Every scan"), QStringLiteral("Backstage")});
    pollGrid->addWidget(m_pollingCycle, 3, 1);

    auto* cos = new QGroupBox(QStringLiteral("Change of state / Cyclic"), this);
    auto* cosGrid = new QGridLayout(cos);
    m_cosAllowed = Allowed(cos, "cosAllowed");
    cosGrid->addWidget(m_cosAllowed, 0, 0, 1, 2);
    m_cosChoice = new QRadioButton(QStringLiteral("State Change(COS)"), cos);
    m_cosChoice->setObjectName(QStringLiteral("cosChoice"));
    m_cyclicChoice = new QRadioButton(QStringLiteral("Cycle(Cylic)"), cos);
    m_cyclicChoice->setObjectName(QStringLiteral("cyclicChoice"));
    cosGrid->addWidget(m_cosChoice, 1, 0);
    cosGrid->addWidget(m_cyclicChoice, 1, 1);
    cosGrid->addWidget(new QLabel(QStringLiteral("Input size (bytes):"), cos), 2, 0);
    m_cosInput = SizeSpin(cos, "cosInput");
    cosGrid->addWidget(m_cosInput, 2, 1);
    cosGrid->addWidget(new QLabel(QStringLiteral("Output size (bytes):"), cos), 3, 0);
    m_cosOutput = SizeSpin(cos, "cosOutput");
    cosGrid->addWidget(m_cosOutput, 3, 1);
    auto* rateLabel = new QLabel(QStringLiteral("Heart&beat Rate:"), cos);
    cosGrid->addWidget(rateLabel, 4, 0);
    m_rate = SizeSpin(cos, "rate");
    rateLabel->setBuddy(m_rate);
    cosGrid->addWidget(m_rate, 4, 1);

    m_advanced = new QPushButton(QStringLiteral("Advanced(&A)"), this);
    m_advanced->setObjectName(QStringLiteral("advanced"));
    auto* restore = new QPushButton(QStringLiteral("Restore I/O size(&R)"), this);
    restore->setObjectName(QStringLiteral("restore"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CIOParamSetting::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CIOParamSetting::reject);
    connect(restore, &QPushButton::clicked, this, &CIOParamSetting::Restore);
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
    groups->addWidget(strobe, 0, Qt::AlignTop);
    groups->addWidget(poll, 0, Qt::AlignTop);
    groups->addWidget(cos, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(row);

    values = IoParamValuesOf(entry);
    ShowValues();
}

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

void CIOParamSetting::Restore()
{
    values = IoParamValuesOf(m_edsEntry());
    ShowValues();
}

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
