/*
 * Builds the introduction and action pages and the four registration pages, which pass their
 * results forward through one shared EdsWizardData reference. The file page stores the typed path
 * in edsPath when its Next check passes. The test page clears the device data and tests that file
 * each time it becomes active; it fills the registration on success and blocks Next while a report
 * row exists. The icon page writes its choice into the device's icon index in its Next check, and
 * the summary page reads the data back whenever it is shown. Each page keeps what it shows in its
 * own members, so OnInitDialog can restore it when the window is made again.
 */
#include "eds_wizard_pages.h"

#include "druvon/eds/eds_file_test.h"
#include "druvon/library/eds_registration.h"
#include "icon_list_dlg.h"
#include "platform/core/text_format.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "library_actions.h"
#include "platform/core/texts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QLabel* WrappedText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// ---- Introduction ----

CEDSWizStep1::CEDSWizStep1(const EdsWizardContext& context, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("With this wizard you can do the following:"), parent)
{
    setObjectName(QStringLiteral("edsWizIntro"));
    const char* const lines[] = {
        "1. Register an EDS file: the device it describes is added to the device library.",
        "2. Log out of an existing device: the device and its EDS file are removed from the device library.",
        "3. Change the icon of a device: the device is shown with another picture in the library and the "
        "network diagram.",
    };
    // Each line is a separate word-wrapped label, and the stretch after them pushes the closing
    // prompt to the bottom.
    for (const char* line : lines)
        body()->addWidget(WrappedText(QString::fromLatin1(line), this));
    body()->addStretch(1);
    body()->addWidget(WrappedText(QStringLiteral("Press Start to begin."), this));
}

// ---- Action ----

CEDSWizStep2::CEDSWizStep2(const EdsWizardContext& context, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("Please select the action you need:"), parent)
{
    setObjectName(QStringLiteral("edsWizAction"));
    m_group = new QButtonGroup(this);
    const std::pair<const char*, const char*> actions[] = {
        {"Register an EDS file", "Adds the device that an EDS file describes to the device library."},
        {"Log out of an existing device", "Removes a device of the device library together with its EDS file."},
        {"Change the icon of a device", "Shows a device of the device library with another icon."},
    };
    // Button ids follow the table's order, so register is 0, log out 1 and change the icon 2;
    // these are the values ReadAction returns.
    int id = 0;
    for (const auto& [text, explanation] : actions) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), this);
        m_group->addButton(radio, id++);
        body()->addWidget(radio);
        QLabel* note = WrappedText(QString::fromLatin1(explanation), this);
        note->setContentsMargins(24, 0, 0, 8);
        body()->addWidget(note);
    }
    body()->addStretch(1);
}

void CEDSWizStep2::OnInitDialog()
{
    // Rechecks the radio of the last action read when the window is made again; button() returns
    // null for an id with no button, and then nothing is checked.
    if (QAbstractButton* b = m_group->button(m_action))
        b->setChecked(true);
}

int CEDSWizStep2::ReadAction()
{
    // checkedId is -1 when no radio is checked, and then the action read last (0 at first) is
    // kept.
    if (m_group->checkedId() >= 0)
        m_action = m_group->checkedId();
    return m_action;
}

// ---- EDS file name ----

CEDSWizStep3::CEDSWizStep3(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("Choose the EDS file of the device to register:"), parent), m_data(data)
{
    setObjectName(QStringLiteral("edsWizFile"));
    body()->addWidget(WrappedText(
        QStringLiteral("The EDS (electronic data sheet) file describes the device. The wizard tests the file on the "
                       "next page before the device can be registered."),
        this));
    body()->addSpacing(12);
    auto* label = new QLabel(QStringLiteral("EDS file name:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edsPath"));
    label->setBuddy(m_edit);
    m_browse = new QPushButton(QStringLiteral("Browse..."), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(m_browse);
    body()->addWidget(label);
    body()->addLayout(row);
    body()->addStretch(1);
    // The page's member follows the field, so that a name typed and left by going back to the
    // action page is there again when the page comes back.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_path = text; });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString path = plat::AskOpenFile(QStringLiteral("EDS Files (*.eds)"), QStringLiteral("eds"), this);
        // An empty result, as from cancelling the file dialog, leaves the field as it was.
        if (!path.isEmpty())
            m_edit->setText(path);
    });
}

void CEDSWizStep3::OnInitDialog()
{
    // Refills the field from m_path, which the textChanged connection kept up to date.
    m_edit->setText(m_path);
}

void CEDSWizStep3::OnSetActive()
{
    m_edit->setFocus();
}

bool CEDSWizStep3::OnCheck()
{
    // The field's current text is read again here and reaches the shared data only when it is not
    // empty; an empty name gives a warning, puts the focus back in the field and keeps the page.
    m_path = m_edit->text();
    if (m_path.isEmpty()) {
        plat::MessageBoxId(druvon::texts::kEdsFileNameEmpty, plat::Buttons::Ok, plat::Icon::Warning);
        m_edit->setFocus();
        return false;
    }
    m_data.edsPath = m_path;
    return true;
}

// ---- Test report ----

CEDSWizStep4::CEDSWizStep4(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("Test of the EDS file:"), parent), m_data(data)
{
    setObjectName(QStringLiteral("edsWizTest"));
    m_report = new QTableWidget(this);
    m_report->setObjectName(QStringLiteral("testReport"));
    m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_report->verticalHeader()->hide();
    m_report->setShowGrid(false);
    // A long parser message wraps in its row instead of being cut.
    m_report->setWordWrap(true);
    m_report->setTextElideMode(Qt::ElideNone);
    m_report->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("testStatus"));
    m_view = new QPushButton(QStringLiteral("View file..."), this);
    m_view->setObjectName(QStringLiteral("viewFile"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_status, 1);
    row->addWidget(m_view);
    body()->addWidget(m_report, 1);
    body()->addLayout(row);
    connect(m_view, &QPushButton::clicked, this, [this] { ViewEdsFile(m_data.edsPath); });
}

void CEDSWizStep4::OnInitDialog()
{
    // clear() also removes the header labels, so the column count, the titles and the widths are
    // set again afterwards, and the status is reset to zero errors and zero warnings.
    m_report->clear();
    m_report->setRowCount(0);
    m_report->setColumnCount(3);
    m_report->setHorizontalHeaderLabels({QStringLiteral("ID"), plat::Text(druvon::texts::kReportType), plat::Text(druvon::texts::kReportDescription)});
    m_report->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_report->setColumnWidth(0, 60);
    m_report->setColumnWidth(1, 80);
    m_report->setColumnWidth(2, 160);
    m_report->horizontalHeader()->setStretchLastSection(true);
    m_status->setText(plat::FormatTextId(druvon::texts::kErrorWarningCount, {QStringLiteral("0"), QStringLiteral("0")}));
}

void CEDSWizStep4::OnSetActive()
{
    // The test runs on every activation, so going back to change the file and then forward again
    // tests the new file.
    RunTest();
}

bool CEDSWizStep4::NextAllowed() const
{
    // Next is allowed only while the report is empty, which means after a test that passed.
    return m_report->rowCount() == 0;
}

void CEDSWizStep4::AddRow(const QString& description)
{
    const int row = m_report->rowCount();
    m_report->insertRow(row);
    // The ID column is the row index, so the single failing row shows 0. The type column always
    // shows the error caption, and each cell's tooltip repeats its text in case the cell cuts it
    // off.
    const QString texts[] = {QString::number(row), plat::Text(druvon::texts::kErrorCaption), description};
    for (int c = 0; c < 3; ++c) {
        auto* cell = new QTableWidgetItem(texts[c]);
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        cell->setToolTip(texts[c]);
        m_report->setItem(row, c, cell);
    }
}

void CEDSWizStep4::ShowStatus()
{
    // The error count is the report's row count; the warning count is always 0.
    m_status->setText(plat::FormatTextId(druvon::texts::kErrorWarningCount, {QString::number(m_report->rowCount()), QStringLiteral("0")}));
}

void CEDSWizStep4::RunTest()
{
    // The rows are removed first, so the failure of an earlier test no longer counts against this
    // one.
    m_report->setRowCount(0);
    // Nothing of an earlier file may stay to be registered under this one.
    m_data.ResetDevice();
    CEDSPraser parser;
    EdsParseError error;
    // Only the first failing step is reported: a failed test adds one row built from the parse
    // error, and a passed one copies the parser's device info into the shared data.
    if (CheckEdsFile(m_data.edsPath, parser, &error) != kEdsTestPassed) {
        AddRow(plat::FromRaw(QByteArray::fromStdString(EdsErrorText(error))));
    } else {
        TakeRegistration(parser.deviceInfo, m_data);
    }
    ShowStatus();
    // Tells the wizard to ask NextAllowed again, because the row count may have changed.
    emit nextAllowedChanged();
}

bool CEDSWizStep4::OnCheck()
{
    // With no rows, the library decides: if LibraryTakesRegistration returns false, the page
    // stays.
    if (m_report->rowCount() == 0)
        return LibraryTakesRegistration(*m_context.library, m_data);
    // Reached only when the Next check runs while a report row exists.
    plat::MessageBoxCaptioned(plat::Text(druvon::texts::kWarningCaption), plat::FormatTextId(druvon::texts::kEdsFileNotRegistered, {m_data.edsPath}), plat::Buttons::Ok,
                          plat::Icon::Information);
    return false;
}

// ---- Icon ----

CEDSWizStep5::CEDSWizStep5(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("Choose the icon of the device:"), parent), m_data(data)
{
    setObjectName(QStringLiteral("edsWizIcon"));
    m_list = NewDeviceIconList(*context.images, this);
    m_list->setObjectName(QStringLiteral("iconList"));
    m_shown = NewIconStatic(this);
    m_shown->setObjectName(QStringLiteral("chosenIcon"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Chosen icon:"), this));
    row->addWidget(m_shown);
    row->addStretch(1);
    body()->addWidget(m_list, 1);
    body()->addLayout(row);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = FirstSelectedRow(m_list);
        // A cleared selection gives -1 and keeps the icon chosen last, and selecting the same icon
        // again does not redraw the label.
        if (row >= 0 && row != m_icon) {
            m_icon = row;
            m_shown->setPixmap(m_context.images->largeDeviceIcon(m_icon));
        }
    });
}

void CEDSWizStep5::OnInitDialog()
{
    // The list's selection is cleared when the window is made again, while the label still shows
    // the icon chosen before.
    m_list->clearSelection();
    m_shown->setPixmap(m_context.images->largeDeviceIcon(m_icon));
}

bool CEDSWizStep5::OnCheck()
{
    // The choice reaches the shared device data only here, when the page's Next check runs.
    m_data.device.iconIndex = m_icon;
    return true;
}

// ---- Summary ----

CEDSWizStep6::CEDSWizStep6(const EdsWizardContext& context, EdsWizardData& data, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("This device will be registered in the device library:"), parent),
      m_data(data)
{
    setObjectName(QStringLiteral("edsWizSummary"));
    // Built without the second icon, because registration has only one icon to show.
    m_form = new DeviceSummaryForm(*context.images, false, this);
    body()->addWidget(m_form);
    body()->addStretch(1);
    body()->addWidget(WrappedText(QStringLiteral("Press Finish to register the device."), this));
}

void CEDSWizStep6::OnSetActive()
{
    // Filled from the shared data on every activation, so a file or icon changed on an earlier
    // page shows here.
    m_form->Show(m_data.device.identity, m_data.type.name, m_data.vendor.name, m_data.device.iconIndex);
}
