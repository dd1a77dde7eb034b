/*
 * Builds the EDS wizard's device pages. CEDSWizDevicePick, the base of both picking pages, holds a
 * search box and a tree of library devices grouped by type, and calls the hooks DeviceSelected and
 * TreeDoubleClicked for its subclasses. The log-out page writes the chosen device into a device
 * pointer it shares by reference with the removal page, which shows that device when it becomes
 * active. The change-icon page fills an EdsIconChange shared the same way with the icon review
 * page. The search box shares its history and text with the library search state.
 */
#include "eds_wizard_device_pages.h"

#include "icon_list_dlg.h"
#include "druvon/library/lib_manager.h"
#include "library_search.h"
#include "library_tree_model.h"
#include "platform/core/text_format.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// ---- Device selection ----

CEDSWizDevicePick::CEDSWizDevicePick(const EdsWizardContext& context, const QString& heading, int notFoundText,
                                     QWidget* parent)
    : CEDSWizPage(context, heading, parent), m_notFoundText(notFoundText)
{
    m_find = new QComboBox(this);
    m_find->setObjectName(QStringLiteral("findContent"));
    m_find->setEditable(true);
    m_find->setInsertPolicy(QComboBox::NoInsert);
    m_findNext = new QPushButton(QIcon(QStringLiteral(":/druvon/images/tool_32807.png")), QStringLiteral("Find Next"),
                                 this);
    m_findNext->setObjectName(QStringLiteral("findNext"));
    // Not auto-default, so Enter keeps going to the wizard's default button even when Find Next
    // has focus.
    m_findNext->setAutoDefault(false);
    m_model = new CLibraryTreeModel(CLibraryTreeModel::Shape::Types, this);
    m_model->setLibrary(context.library, context.images);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("deviceTree"));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* find = new QHBoxLayout;
    find->addWidget(m_find, 1);
    find->addWidget(m_findNext);
    body()->addLayout(find);
    body()->addWidget(m_tree, 1);

    connect(m_findNext, &QPushButton::clicked, this, &CEDSWizDevicePick::OnFindNext);
    // When SelectedDevice finds no device, as after the selection is cleared, no hook is called.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (LibraryDevice* device = SelectedDevice())
            DeviceSelected(device);
    });
    connect(m_tree, &QTreeView::doubleClicked, this, [this] { TreeDoubleClicked(); });
}

LibraryDevice* CEDSWizDevicePick::SelectedDevice() const
{
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : m_model->deviceOf(selected.first());
}

void CEDSWizDevicePick::OnInitDialog()
{
    // The box is refilled from the shared history on each initialisation, so texts added in the
    // search dialog or on the other picking page appear here.
    m_find->clear();
    for (const QString& text : m_context.search->history)
        m_find->addItem(text);
    if (m_find->count() > 0) {
        m_find->setCurrentIndex(0);
        m_find->lineEdit()->selectAll();
    }

    m_model->Rebuild();
    const CEDSLibManager& library = *m_context.library;
    // Told before the view lays its rows out again, the view only notes them.
    for (int type = 0; type < m_model->rowCount(); ++type)
        m_tree->expand(m_model->index(type, 0));
    // Makes current the first row under the type of the library's first device, using that
    // device's typeIndex as the type's row among the top-level rows. With an empty library, or an
    // invalid index, nothing is made current.
    if (!library.Devices().empty()) {
        const QModelIndex first = m_model->index(0, 0, m_model->index(library.Devices().front()->typeIndex, 0));
        if (first.isValid())
            m_tree->setCurrentIndex(first);
    }
}

void CEDSWizDevicePick::OnFindNext()
{
    const QString text = m_find->currentText();
    LibrarySearchState& search = *m_context.search;
    // The text is stored in the shared search state even when nothing matches.
    search.findText = text;
    if (search.AddFindText(text)) {
        m_find->insertItem(0, text);
        m_find->setCurrentIndex(0);
    }
    // Matching is a case-insensitive substring test on each row's display text: "abc" finds
    // "ABC-200". An empty text matches the first row tried.
    const QString wanted = text.toLower();

    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    // The search starts after the selected row. With no selection, or no row after it, it starts
    // at the first row with wrapped already set, so it makes a single pass.
    QModelIndex item = selected.isEmpty() ? QModelIndex() : NextItemInTreeOrder(selected.first());
    bool wrapped = false;
    if (!item.isValid()) {
        item = m_model->index(0, 0);
        wrapped = true;
    }
    // Example: with rows A, B (selected) and C, the search tries C, runs off the end and goes back
    // to A. It then tries B and C again and stops at the second end, so the selected row is found
    // when it is the only match.
    for (;;) {
        if (!item.isValid()) {
            if (wrapped)
                break;
            item = m_model->index(0, 0);
            wrapped = true;
            continue;
        }
        if (item.data().toString().toLower().contains(wanted)) {
            m_tree->setFocus();
            m_tree->clearSelection();
            m_tree->setCurrentIndex(item);
            m_tree->scrollTo(item, QAbstractItemView::PositionAtTop);
            return;
        }
        item = NextItemInTreeOrder(item);
    }
    // The message text comes from the page's own id, with the searched text filled in.
    plat::MessageBox(plat::FormatTextId(m_notFoundText, {text}), plat::Buttons::Ok, plat::Icon::Information);
}

// ---- Log out ----

CEDSWizDevList::CEDSWizDevList(const EdsWizardContext& context, LibraryDevice*& deviceToLogOut, QWidget* parent)
    : CEDSWizDevicePick(context, QStringLiteral("Select the device to remove from the device library:"), druvon::texts::kRemovePickNoMatch,
                        parent),
      m_deviceToLogOut(deviceToLogOut)
{
    setObjectName(QStringLiteral("edsWizDevList"));
}

// Writes through the reference into the shared pointer that the removal page shows next. With
// nothing selected the page stays, and the pointer keeps its old value.
bool CEDSWizDevList::OnCheck()
{
    if (LibraryDevice* device = SelectedDevice()) {
        m_deviceToLogOut = device;
        return true;
    }
    plat::MessageBoxId(druvon::texts::kRemoveDeviceNotSelected, plat::Buttons::Ok, plat::Icon::Information);
    return false;
}

CEDSWizDelRev::CEDSWizDelRev(const EdsWizardContext& context, LibraryDevice*& deviceToLogOut, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("This device will be removed from the device library:"), parent),
      m_deviceToLogOut(deviceToLogOut)
{
    setObjectName(QStringLiteral("edsWizDelRev"));
    m_form = new DeviceSummaryForm(*context.images, false, this);
    body()->addWidget(m_form);
    body()->addStretch(1);
    auto* note = new QLabel(QStringLiteral("Press Finish to remove the device and delete its EDS file."), this);
    note->setWordWrap(true);
    body()->addWidget(note);
}

void CEDSWizDelRev::OnSetActive()
{
    if (m_deviceToLogOut)
        m_form->ShowLibraryDevice(*m_context.library, *m_deviceToLogOut);
}

// ---- Change the icon ----

CEDSWizChangeIcon::CEDSWizChangeIcon(const EdsWizardContext& context, EdsIconChange& change, QWidget* parent)
    : CEDSWizDevicePick(context, QStringLiteral("Select the device and its new icon:"), druvon::texts::kIconPickNoMatch, parent),
      m_change(change)
{
    setObjectName(QStringLiteral("edsWizChangeIcon"));
    m_current = NewIconStatic(this);
    m_current->setObjectName(QStringLiteral("currentIcon"));
    m_new = NewIconStatic(this);
    m_new->setObjectName(QStringLiteral("newIcon"));
    m_changeButton = new QPushButton(QStringLiteral("change to..."), this);
    m_changeButton->setObjectName(QStringLiteral("changeTo"));
    m_changeButton->setAutoDefault(false);
    auto* icons = new QHBoxLayout;
    icons->addWidget(new QLabel(QStringLiteral("Current icon:"), this));
    icons->addWidget(m_current);
    icons->addSpacing(24);
    icons->addWidget(m_changeButton);
    icons->addWidget(m_new);
    icons->addStretch(1);
    body()->addLayout(icons);
    connect(m_changeButton, &QPushButton::clicked, this, [this] {
        if (SelectedDevice())
            ChooseIcon();
        else
            plat::MessageBoxId(druvon::texts::kIconDeviceNotSelected, plat::Buttons::Ok, plat::Icon::Information);
    });
}

void CEDSWizChangeIcon::OnInitDialog()
{
    // The current icon is cleared before the base initialises, so it stays empty when no device
    // becomes current. A device that the base makes current fills it through DeviceSelected.
    m_current->clear();
    CEDSWizDevicePick::OnInitDialog();
    if (const LibraryDevice* device = SelectedDevice())
        m_newIcon = device->iconIndex == 0 ? 1 : device->iconIndex - 1;
    ShowNewIcon();
}

void CEDSWizChangeIcon::DeviceSelected(LibraryDevice* device)
{
    // Only the current icon follows the selection; the proposed new icon stays as it is.
    m_current->setPixmap(m_context.images->largeDeviceIcon(device->iconIndex));
}

void CEDSWizChangeIcon::TreeDoubleClicked()
{
    if (SelectedDevice())
        ChooseIcon();
}

void CEDSWizChangeIcon::ChooseIcon()
{
    CIconList chooser(*m_context.images, this);
    chooser.setCurrentIcon(m_newIcon);
    // The chooser opens on the proposal; cancelling it leaves the proposal as it was.
    if (plat::ExecDialog(chooser) != QDialog::Accepted)
        return;
    m_newIcon = chooser.currentIcon();
    ShowNewIcon();
}

void CEDSWizChangeIcon::ShowNewIcon()
{
    m_new->setPixmap(m_context.images->largeDeviceIcon(m_newIcon));
}

bool CEDSWizChangeIcon::OnCheck()
{
    // The change is filled in before the checks, so after a refusal it still holds the selection,
    // possibly null, and the proposal. A refusal also keeps the wizard on this page.
    m_change.device = SelectedDevice();
    m_change.newIcon = m_newIcon;
    if (!m_change.device) {
        plat::MessageBoxId(druvon::texts::kIconDeviceNotSelected, plat::Buttons::Ok, plat::Icon::Information);
        return false;
    }
    // A device with icon 3 and a proposal of 3 is refused as no change.
    if (m_change.device->iconIndex == m_newIcon) {
        plat::MessageBoxId(druvon::texts::kIconNotChanged, plat::Buttons::Ok, plat::Icon::Information);
        return false;
    }
    return true;
}

CEDSWizIconReview::CEDSWizIconReview(const EdsWizardContext& context, EdsIconChange& change, QWidget* parent)
    : CEDSWizPage(context, QStringLiteral("The icon of this device will be changed:"), parent), m_change(change)
{
    setObjectName(QStringLiteral("edsWizIconReview"));
    m_form = new DeviceSummaryForm(*context.images, true, this);
    body()->addWidget(m_form);
    body()->addStretch(1);
    auto* note = new QLabel(QStringLiteral("Press Finish to give the device its new icon."), this);
    note->setWordWrap(true);
    body()->addWidget(note);
}

void CEDSWizIconReview::OnSetActive()
{
    if (!m_change.device)
        return;
    m_form->ShowLibraryDevice(*m_context.library, *m_change.device);
    m_form->ShowNewIcon(m_change.newIcon);
}
