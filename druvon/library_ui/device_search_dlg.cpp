/*
 * Builds the search dialog and keeps its options in two places: m_members, one int per option in
 * the search state's order, and the check boxes and radio buttons that show them. showMembers
 * copies the array into the controls, and readMembers copies the controls back. The constructor
 * loads the options and the text history from the shared search state. Start checks the input,
 * writes it back to that state, hides the dialog and emits findRequested.
 */
#include "device_search_dlg.h"

#include "druvon/texts.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The caption of the dialog's own messages.
constexpr char kSearchCaption[] = "Kolvira";

// Shows an OK-only information box under the dialog's own caption, with its text looked up by id.
void information(int textId)
{
    plat::MessageBoxCaptioned(QString::fromLatin1(kSearchCaption), plat::Text(textId), plat::Buttons::Ok,
                          plat::Icon::Information);
}

}  // namespace

CDeviceSearch::CDeviceSearch(LibrarySearchState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("deviceSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setWindowIcon(QIcon(QStringLiteral(":/druvon/images/tool_32788.png")));

    auto* findLabel = new QLabel(QStringLiteral("Find Content:"), this);
    m_find = new QComboBox(this);
    m_find->setObjectName(QStringLiteral("findContent"));
    m_find->setEditable(true);
    // NoInsert stops Enter from adding the typed text to the list; OnStart puts it at the top
    // itself, and only when the search state accepts it.
    m_find->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what is searched for: the history is offered in the list, not completed
    // into the text.
    m_find->setCompleter(nullptr);
    m_find->setMinimumContentsLength(28);
    findLabel->setBuddy(m_find);

    auto* items = new QGroupBox(QStringLiteral("Find item:"), this);
    m_types = new QCheckBox(QStringLiteral("Device Type"), items);
    m_vendors = new QCheckBox(QStringLiteral("Manufacturer"), items);
    m_devices = new QCheckBox(QStringLiteral("Device"), items);
    // Only the device types can be chosen; the other two ranges stay off.
    m_vendors->setEnabled(false);
    m_devices->setEnabled(false);
    auto* itemsLayout = new QHBoxLayout(items);
    itemsLayout->addWidget(m_types);
    itemsLayout->addWidget(m_vendors);
    itemsLayout->addWidget(m_devices);

    auto* mode = new QGroupBox(this);
    m_findNext = new QRadioButton(QStringLiteral("Find Next"), mode);
    m_findAll = new QRadioButton(QStringLiteral("Find ALL"), mode);
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(m_findNext);
    modeLayout->addWidget(m_findAll);
    auto* matching = new QGroupBox(this);
    m_fuzzy = new QRadioButton(QStringLiteral("Fuzzy Matching"), matching);
    m_exact = new QRadioButton(QStringLiteral("Exact Matching"), matching);
    auto* matchingLayout = new QVBoxLayout(matching);
    matchingLayout->addWidget(m_fuzzy);
    matchingLayout->addWidget(m_exact);

    m_start = new QPushButton(QIcon(QStringLiteral(":/druvon/images/tool_32807.png")),
                              plat::Text(druvon::texts::kStartSearchButton), this);
    m_start->setObjectName(QStringLiteral("startSearching"));
    m_start->setDefault(true);
    m_start->setMinimumWidth(m_start->fontMetrics().horizontalAdvance(plat::Text(druvon::texts::kStartSearchButton)) + 48);

    auto* top = new QHBoxLayout;
    top->addWidget(findLabel);
    top->addWidget(m_find, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(mode);
    options->addWidget(matching);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_start);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(items);
    layout->addLayout(options);
    layout->addLayout(bottom);

    // The start button's text follows the mode only when the user clicks. showMembers and
    // SelectFindNext use setChecked, which does not emit clicked, so those calls leave the text as
    // it was.
    connect(m_findNext, &QRadioButton::clicked, this, [this] { m_start->setText(plat::Text(druvon::texts::kFindNextButton)); });
    connect(m_findAll, &QRadioButton::clicked, this, [this] { m_start->setText(plat::Text(druvon::texts::kStartSearchButton)); });
    connect(m_start, &QPushButton::clicked, this, &CDeviceSearch::OnStart);

    // The options start as the search state holds them; the history fills the box, the most
    // recent entry in its edit, selected whole.
    m_members = m_state.options;
    for (const QString& text : m_state.history)
        m_find->addItem(text);
    if (m_find->count() > 0) {
        m_find->setCurrentIndex(0);
        m_find->lineEdit()->selectAll();
    }
    showMembers();
}

void CDeviceSearch::showMembers()
{
    using S = LibrarySearchState;
    // Any nonzero value counts as set; readMembers writes back only 0 or 1.
    m_types->setChecked(m_members[S::kSearchTypes] != 0);
    m_vendors->setChecked(m_members[S::kSearchVendors] != 0);
    m_devices->setChecked(m_members[S::kSearchDevices] != 0);
    (m_members[S::kFindAll] ? m_findAll : m_findNext)->setChecked(true);
    (m_members[S::kExactMatch] ? m_exact : m_fuzzy)->setChecked(true);
}

void CDeviceSearch::readMembers()
{
    using S = LibrarySearchState;
    m_members[S::kSearchTypes] = m_types->isChecked();
    m_members[S::kSearchVendors] = m_vendors->isChecked();
    m_members[S::kSearchDevices] = m_devices->isChecked();
    m_members[S::kFindAll] = m_findAll->isChecked();
    m_members[S::kExactMatch] = m_exact->isChecked();
}

void CDeviceSearch::SelectFindNext()
{
    // The control is set as well as the member because OnStart first reads the controls back into
    // m_members; a member set alone would be overwritten there.
    m_members[LibrarySearchState::kFindAll] = 0;
    m_findNext->setChecked(true);
}

void CDeviceSearch::OnStart()
{
    using S = LibrarySearchState;
    // The controls are read first, so m_members keeps the user's choices even when a check below
    // refuses the start; the search state is written only after both checks pass.
    readMembers();
    const QString text = m_find->currentText();
    // Only an empty text is refused; a text of spaces goes on to the search.
    if (text.isEmpty()) {
        information(druvon::texts::kFindTextEmpty);
        m_find->setFocus();
        return;
    }
    // At least one range is needed. The user can change only Device Type, so with it clear the
    // search goes on only if the state's stored options set one of the other two.
    if (!m_members[S::kSearchTypes] && !m_members[S::kSearchVendors] && !m_members[S::kSearchDevices]) {
        information(druvon::texts::kFindRangeMissing);
        return;
    }
    m_state.options = m_members;
    m_state.findText = text;
    if (m_state.AddFindText(text)) {
        m_find->insertItem(0, text);
        m_find->setCurrentIndex(0);
    }
    // Hiding first makes hideEvent's visibilityChanged(false) reach listeners before
    // findRequested; findStarted is set just before the find is asked for.
    hide();
    m_state.findStarted = 1;
    emit findRequested();
}

void CDeviceSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time it opens the dialog waits for the next text: what is typed replaces the last one.
    m_find->setFocus(Qt::ActiveWindowFocusReason);
    m_find->lineEdit()->selectAll();
    emit visibilityChanged(true);
}

void CDeviceSearch::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit visibilityChanged(false);
}
