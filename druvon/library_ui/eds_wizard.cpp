/*
 * Runs the wizard as a list of pages, m_sequence, shown one at a time in a fixed-size stacked
 * area. The list starts with the introduction and the action page. Next on the action page appends
 * the chosen flow's pages, and Previous from the flow's first page removes them, so the list holds
 * at most one flow. The current page's NextAllowed enables Next; flow pages must pass Check to
 * advance, and Next on the last of them accepts the dialog.
 */
#include "eds_wizard.h"

#include "druvon/texts.h"
#include "platform/core/texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The page area.
constexpr int kPageWidth = 560;
constexpr int kPageHeight = 420;

}  // namespace

// The pages hold references to m_data, m_deviceToLogOut and m_iconChange, which the header
// declares before the pages, so those members are constructed first.
CEDSWizard::CEDSWizard(const EdsWizardContext& context, QWidget* parent)
    : QDialog(parent),
      m_sheet(new QStackedWidget(this)),
      m_step1(context),
      m_step2(context),
      m_step3(context, m_data),
      m_step4(context, m_data),
      m_step5(context, m_data),
      m_step6(context, m_data),
      m_devList(context, m_deviceToLogOut),
      m_delRev(context, m_deviceToLogOut),
      m_changeIcon(context, m_iconChange),
      m_iconReview(context, m_iconChange)
{
    setObjectName(QStringLiteral("edsWizard"));
    setWindowTitle(QStringLiteral("EDS Wizard"));
    m_sheet->setObjectName(QStringLiteral("pageArea"));
    m_sheet->setFixedSize(kPageWidth, kPageHeight);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_previous = new QPushButton(QStringLiteral("Previous(&P)"), this);
    m_previous->setObjectName(QStringLiteral("previous"));
    m_next = new QPushButton(plat::Text(druvon::texts::kWizardStartButton), this);
    m_next->setObjectName(QStringLiteral("next"));
    m_cancel = new QPushButton(QStringLiteral("Cancel(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_previous->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_next->setDefault(true);
    // Room for the longest text Next shows.
    int nextWidth = 0;
    // Example: if Finish is the widest text at 60 pixels, the minimum is 84, so Next keeps one
    // width as its text changes between pages.
    for (int id : {druvon::texts::kWizardNextButton, druvon::texts::kWizardFinishButton, druvon::texts::kWizardStartButton})
        nextWidth = std::max(nextWidth, m_next->fontMetrics().horizontalAdvance(plat::Text(id)) + 24);
    m_next->setMinimumWidth(nextWidth);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_sheet);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(m_next, &QPushButton::clicked, this, &CEDSWizard::OnNext);
    connect(m_previous, &QPushButton::clicked, this, &CEDSWizard::OnPrevious);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // UpdateNextEnabled asks only the current page, so a signal from a page not on show leaves
    // Next as the current page wants it.
    for (CEDSWizPage* page : std::initializer_list<CEDSWizPage*>{&m_step1, &m_step2, &m_step3, &m_step4, &m_step5,
                                                                &m_step6, &m_devList, &m_delRev, &m_changeIcon,
                                                                &m_iconReview})
        connect(page, &CEDSWizPage::nextAllowedChanged, this, &CEDSWizard::UpdateNextEnabled);

    m_sequence = {&m_step1, &m_step2};
    ShowPage(0);
}

void CEDSWizard::ShowPage(int index)
{
    CEDSWizPage* page = m_sequence[size_t(index)];
    if (!page->windowMade()) {
        m_sheet->addWidget(page);
        page->MakeWindow();
    }
    m_current = index;
    // The banner's steps: the introduction, the action, the flow's pages, the flow's last page.
    page->SetBannerStep(index < 2 ? index : index == pageCount() - 1 ? CEDSWizPage::kBannerSteps - 1 : 2);
    m_sheet->setCurrentWidget(page);
    page->OnSetActive();
    UpdateButtons(index);
    UpdateNextEnabled();
}

void CEDSWizard::UpdateButtons(int index)
{
    m_next->setText(plat::Text(druvon::texts::kWizardNextButton));
    m_previous->setVisible(true);
    // The index > 1 test keeps the action page from showing Finish, since it is the last page
    // until a flow is appended.
    if (index == pageCount() - 1 && index > 1)
        m_next->setText(plat::Text(druvon::texts::kWizardFinishButton));
    if (index == 0) {
        m_next->setText(plat::Text(druvon::texts::kWizardStartButton));
        m_previous->setVisible(false);
    }
}

void CEDSWizard::UpdateNextEnabled()
{
    m_next->setEnabled(currentPage()->NextAllowed());
}

void CEDSWizard::OnNext()
{
    const int a = m_current;
    if (a == pageCount() - 1 && a > 1) {
        accept();
        return;
    }
    // The action page has no Check: its choice decides which pages are appended before page 2 is
    // shown. Any action other than register or log out gets the icon pages.
    if (a == 1) {
        switch (m_step2.ReadAction()) {
        case kRegister: m_sequence.insert(m_sequence.end(), {&m_step3, &m_step4, &m_step5, &m_step6}); break;
        case kLogOut: m_sequence.insert(m_sequence.end(), {&m_devList, &m_delRev}); break;
        default: m_sequence.insert(m_sequence.end(), {&m_changeIcon, &m_iconReview}); break;
        }
        ShowPage(2);
        return;
    }
    if (a > 1 && !currentPage()->Check())
        return;
    ShowPage(a + 1);
}

void CEDSWizard::OnPrevious()
{
    const int a = m_current;
    if (a == 0)
        return;
    if (a == 2) {
        // Back at the action page the user may choose another flow: its pages go.
        for (size_t i = 2; i < m_sequence.size(); ++i) {
            m_sheet->removeWidget(m_sequence[i]);
            m_sequence[i]->hide();
            m_sequence[i]->DropWindow();
        }
        // Without this cut, Next on the action page would append a second set of flow pages after
        // the first.
        m_sequence.resize(2);
    }
    ShowPage(a - 1);
}
