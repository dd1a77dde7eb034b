/*
 * Builds the two "Node information" dialogs and the identity comparison list they share. Each
 * constructor builds the widgets through ComparisonList and Layout. On the first show, once the
 * caller has set the node (and, for the scan dialog, the scan identity), the dialog fills the list
 * and checks the radio button for the preset m_nChoice. accept reads the checked button back into
 * m_nChoice. CNodeUnmatch then carries out a reload itself through ReloadNodeFromLibrary, while
 * CNodeUnmatchScan only reports the choice, which AskScanMismatch returns to its caller.
 */
#include "node_unmatch_dlg.h"

#include "druvon/texts.h"
#include "node_reload.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Number(int value)
{
    // Puts a code in brackets, so 5 becomes "[5]".
    return QStringLiteral("[%1]").arg(value);
}

QString Revision(const NodeIdentity& id)
{
    // Joins the major and minor revision numbers with a dot, so 2 and 1 become "2.1".
    return QStringLiteral("%1.%2").arg(id.majorRevision).arg(id.minorRevision);
}

QTreeWidget* ComparisonList()
{
    auto* list = new QTreeWidget;
    list->setObjectName(QStringLiteral("comparison"));
    // The rows have no children, so no branch decoration is drawn; one whole row is selected at a
    // time.
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(3);
    return list;
}

// The dialog's frame: icon and intro, the comparison under its heading, the two choices, buttons.
QButtonGroup* Layout(QDialog* dialog, const QString& intro, QTreeWidget* list, const QString& first,
                     const QString& second, QDialogButtonBox* buttons)
{
    auto* icon = new QLabel;
    // A 32 by 32 pixel warning icon stands to the left of the intro text.
    icon->setPixmap(dialog->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* text = new QLabel(intro);
    text->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text, 1, Qt::AlignVCenter);

    auto* heading = new QLabel(QStringLiteral("Information comparison"));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(heading);
    headingRow->addWidget(line, 1);

    // The group belongs to the dialog. Its ids 0 and 1 match the values of both dialogs' Choice
    // enums, which is how checkedId and button() translate between buttons and choices.
    auto* group = new QButtonGroup(dialog);
    auto* a = new QRadioButton(first);
    a->setObjectName(QStringLiteral("choice1078"));
    auto* b = new QRadioButton(second);
    b->setObjectName(QStringLiteral("choice1079"));
    group->addButton(a, 0);
    group->addButton(b, 1);

    // Installing the layout on the dialog gives the dialog ownership of every widget added here.
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    layout->addLayout(headingRow);
    layout->addWidget(list);
    layout->addWidget(new QLabel(QStringLiteral("You can choose the following:")));
    layout->addWidget(a);
    layout->addWidget(b);
    layout->addWidget(buttons);
    // The dialog takes the size of what it shows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return group;
}

}  // namespace

void FillIdentityComparison(QTreeWidget* list, const QStringList& headers, const NodeIdentity& left,
                            const NodeIdentity& right)
{
    // Clearing first means that filling the list again replaces the six rows instead of adding to
    // them.
    list->clear();
    list->setHeaderLabels(headers);
    const auto row = [list](int textId, const QString& l, const QString& r) {
        // Each item is created with the list as its parent, so the list owns it.
        new QTreeWidgetItem(list, {plat::Text(textId), l, r});
    };
    row(druvon::texts::kVendorCode, Number(left.vendorId), Number(right.vendorId));
    row(druvon::texts::kDeviceTypeCode, Number(left.deviceType), Number(right.deviceType));
    row(druvon::texts::kProductCode, Number(left.productCode), Number(right.productCode));
    row(druvon::texts::kVersionNumber, Revision(left), Revision(right));
    row(druvon::texts::kProductName, ShownText(left.productName), ShownText(right.productName));
    row(druvon::texts::kProductList, ShownText(left.catalogName), ShownText(right.catalogName));
    // Every label, heading and name whole: at least 120, 160 and 160 pixels.
    const int least[3] = {120, 160, 160};
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        list->resizeColumnToContents(c);
        // The heading's text width plus 16 pixels keeps the column heading from being cut off.
        const int heading = list->header()->fontMetrics().horizontalAdvance(headers.value(c)) + 16;
        // The widest of the three candidates wins: contents of 100 pixels give 108, a 90-pixel
        // heading gives 106, and column 0's floor is 120, so column 0 gets 120.
        list->setColumnWidth(c, std::max({list->columnWidth(c) + 8, heading, least[c]}));
        total += list->columnWidth(c);
    }
    // The minimum width is the sum of the columns plus both frame edges and 4 pixels, so no
    // horizontal scroll bar appears.
    list->setMinimumWidth(total + 2 * list->frameWidth() + 4);
    const int rows = list->topLevelItemCount();
    // The height fits the header and every row, measured by the first row's height, so all six
    // rows show without scrolling.
    list->setFixedHeight(list->header()->sizeHint().height() + rows * list->sizeHintForRow(0) +
                         2 * list->frameWidth() + 4);
}

// ---- CNodeUnmatch ----

CNodeUnmatch::CNodeUnmatch(CTesvikDoc& document, const CEDSLibManager& library, const EthernetInterfaceChoice& link,
                           QWidget* parent)
    : QDialog(parent), m_document(document), m_library(library), m_link(link)
{
    setWindowTitle(QStringLiteral("Node information"));
    setObjectName(QStringLiteral("nodeUnmatch"));
    m_list = ComparisonList();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK runs the overridden accept, which may keep the dialog open, while Cancel closes it with
    // no change.
    connect(buttons, &QDialogButtonBox::accepted, this, &CNodeUnmatch::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNodeUnmatch::reject);
    // Neither radio button is checked yet; showEvent checks one from m_nChoice.
    m_choices = Layout(this,
                       QStringLiteral("The current scan information for this node does not match the information you "
                                      "designed during configuration."),
                       m_list, QStringLiteral("Abandon attribute operation"), QStringLiteral("Reload information"),
                       buttons);
}

void CNodeUnmatch::showEvent(QShowEvent* event)
{
    // The list is filled once, on the first show with a node set; a later show keeps the user's
    // current radio choice.
    if (!m_initialised && m_pNode != nullptr) {
        m_initialised = true;
        QApplication::beep();
        FillIdentityComparison(m_list, {plat::Text(druvon::texts::kInformation), plat::Text(druvon::texts::kOfflineInformation), plat::Text(druvon::texts::kOnlineInformation)},
                               m_pNode->configuredIdentity, m_pNode->scannedIdentity);
        // The preset m_nChoice picks the checked button; the default kReload checks the second
        // one.
        m_choices->button(m_nChoice == kAbandon ? 0 : 1)->setChecked(true);
    }
    QDialog::showEvent(event);
}

void CNodeUnmatch::accept()
{
    // Before the first show, the buttons were never set from m_nChoice, so the caller's preset
    // stands instead of the unchecked buttons.
    if (m_initialised)
        m_nChoice = m_choices->checkedId() == kAbandon ? kAbandon : kReload;
    if (m_nChoice == kAbandon || m_pNode == nullptr) {
        QDialog::accept();
        return;
    }
    // Without a library device of the reported product nothing changes and the dialog stays.
    if (!ReloadNodeFromLibrary(m_document, *m_pNode, m_library, m_link))
        return;
    // ReloadNodeFromLibrary deleted the node, so the pointer is cleared before the dialog closes.
    m_pNode = nullptr;
    QDialog::accept();
}

// ---- CNodeUnmatchScan ----

CNodeUnmatchScan::CNodeUnmatchScan(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Node information"));
    setObjectName(QStringLiteral("nodeUnmatchScan"));
    m_list = ComparisonList();
    // OK is the only button; there is no Cancel here, unlike CNodeUnmatch.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNodeUnmatchScan::accept);
    m_choices = Layout(this, QStringLiteral("The node's I/O scan electronic key does not match the current configuration map."),
                       m_list, QStringLiteral("Remove the scan node from the scan list"),
                       QStringLiteral("Update scan node electronic key"), buttons);
}

void CNodeUnmatchScan::showEvent(QShowEvent* event)
{
    // Both the node and the scan identity must be set before the list can be filled.
    if (!m_initialised && m_pNode != nullptr && m_pScanIdentity != nullptr) {
        m_initialised = true;
        QApplication::beep();
        FillIdentityComparison(m_list, {plat::Text(druvon::texts::kInformation), plat::Text(druvon::texts::kDiagramInformation), plat::Text(druvon::texts::kScanListInformation)},
                               m_pNode->configuredIdentity, *m_pScanIdentity);
        // A gateway's own identity is never written into a scan list.
        if (m_pNode->IsMaster()) {
            // A master can only be removed from the list, so the update button is disabled and the
            // removal is checked below.
            m_nChoice = kRemoveFromScanList;
            m_choices->button(kUpdateKey)->setEnabled(false);
        }
        m_choices->button(m_nChoice == kRemoveFromScanList ? 0 : 1)->setChecked(true);
    }
    QDialog::showEvent(event);
}

void CNodeUnmatchScan::accept()
{
    if (m_initialised)
        m_nChoice = m_choices->checkedId() == kRemoveFromScanList ? kRemoveFromScanList : kUpdateKey;
    QDialog::accept();
}

void CNodeUnmatchScan::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the dialog open when the window's close box is used.
    event->ignore();
}

int AskScanMismatch(CConfigNode& node, const NodeIdentity& entryIdentity, QWidget* parent)
{
    CNodeUnmatchScan dialog(parent);
    dialog.m_pNode = &node;
    // The preset matters if the dialog never initialises: m_nChoice is returned as set here.
    if (node.IsMaster())
        dialog.m_nChoice = CNodeUnmatchScan::kRemoveFromScanList;
    dialog.m_pScanIdentity = &entryIdentity;
    plat::ExecDialog(dialog);
    // The returned value is the dialog's m_nChoice, read after ExecDialog returns.
    return dialog.m_nChoice;
}
