/*
 * Shows a gateway's PROFINET record in a grid of labelled fields and writes its address part back.
 * OnInitDialog prepares the node's profinet record and fills the five address fields and the two
 * byte totals from it. OnConfigure runs the data-block dialog over that same record and then
 * refreshes the totals. Store copies the address fields into the record. All three work on the
 * node given by SetNode, which must be set before they run; ShowTotals leaves the null check to
 * its callers.
 */
#include "property_profinet.h"

#include "druvon/property_rules/settings_rules.h"

#include "blocks_ui/block_flavour.h"
#include "blocks/profibus_record.h"
#include "blocks_ui/tree_drag.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QPushButton>
#include <QVBoxLayout>

CPropertyProfibus::CPropertyProfibus(QWidget* parent) : PropertyPage(parent)
{
    auto* grid = new QGridLayout;
    // The grid rows run from 0 to 8 in display order. The first two fields get fixed texts once,
    // here, and are never refreshed from the record.
    form::Field(grid, 0, QStringLiteral("Protocol:"), "protocol")->setText(QStringLiteral("PROFINET"));
    form::Field(grid, 1, QStringLiteral("IP setting method:"), "ipMethod")->setText(plat::Text(kTextStaticConfiguration));
    m_ip = form::Field(grid, 2, QStringLiteral("IP address:"), "ip");
    m_mask = form::Field(grid, 3, QStringLiteral("Subnet mask:"), "mask");
    m_gateway = form::Field(grid, 4, QStringLiteral("Gateway:"), "gateway");
    m_dns1 = form::Field(grid, 5, QStringLiteral("DNS 1:"), "dns1");
    m_dns2 = form::Field(grid, 6, QStringLiteral("DNS 2:"), "dns2");
    m_inputBytes = form::Field(grid, 7, QStringLiteral("Input bytes:"), "inputBytes");
    m_outputBytes = form::Field(grid, 8, QStringLiteral("Output bytes:"), "outputBytes");
    auto* configure = new QPushButton(QStringLiteral("Configue"));
    configure->setObjectName(QStringLiteral("configure"));
    connect(configure, &QPushButton::clicked, this, &CPropertyProfibus::OnConfigure);
    auto* page = new QVBoxLayout(this);
    page->addLayout(grid);
    page->addWidget(configure, 0, Qt::AlignRight);
    page->addStretch(1);
}

void CPropertyProfibus::OnInitDialog()
{
    if (m_node == nullptr)
        return;
    tagPROFIBUS& p = m_node->profinet;
    PrepareProfinetRecord(p);
    m_ip->setText(form::Shown(p.ipAddress));
    m_mask->setText(form::Shown(p.subnetMask));
    m_gateway->setText(form::Shown(p.gateway));
    m_dns1->setText(form::Shown(p.dns1));
    m_dns2->setText(form::Shown(p.dns2));
    ShowTotals();
}

void CPropertyProfibus::ShowTotals()
{
    m_inputBytes->setText(form::Shown(m_node->profinet.inputBytes));
    m_outputBytes->setText(form::Shown(m_node->profinet.outputBytes));
}

void CPropertyProfibus::OnConfigure()
{
    if (m_node == nullptr)
        return;
    {
        // The dialog edits the record's block table in place; the binding puts its totals back
        // into the record when it ends.
        ProfibusRecordBinding bound(m_node->profinet);
        tree_drag dialog(DruvonBlockFlavour(plat::ProgramTexts()), bound.binding(), {}, window());
        plat::ExecDialog(dialog);
    }
    // This runs after the inner block has closed, so the binding has already ended and the totals
    // read here are the ones it put back.
    ShowTotals();
}

void CPropertyProfibus::Store()
{
    // Without the set-up the fields were never filled, so storing would replace the record's
    // addresses with their untouched texts.
    if (!IsInitialised() || m_node == nullptr)
        return;
    tagPROFIBUS& p = m_node->profinet;
    // Both are written as 0 on every store, whatever the record held before.
    p.spare = 0;
    p.ipAssignment = 0;
    p.ipAddress = form::Raw(m_ip->text());
    p.subnetMask = form::Raw(m_mask->text());
    p.gateway = form::Raw(m_gateway->text());
    p.dns1 = form::Raw(m_dns1->text());
    p.dns2 = form::Raw(m_dns2->text());
}
