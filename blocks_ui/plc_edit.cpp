/*
 * PLC_EDIT shows, for each direction of one slot kind, the block count, a block selector and the
 * selected block's base and byte count, and it writes edits directly into the shared
 * ProfinetBlockTable. Each direction is a Direction record built by buildDirection, and changes
 * arrive through textChanged, currentIndexChanged and FocusOut events caught by eventFilter. Every
 * write goes through store, which changes a field only when the value differs and then notifies
 * the owning tree_drag. accept takes the value of a focused base field, may test the mapped
 * commands, has the owner rebuild its grid, and keeps the dialog open on a shortfall.
 */
#include "plc_edit.h"

#include "dialog_units.h"
#include "blocks/plc_edit_texts.h"
#include "platform/core/texts.h"
#include "tree_drag.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds both groups, aligns their label columns, adds OK and Cancel, sizes the dialog, and only
// then loads the table through OnInitDialog, so the signal handlers that loading fires find every
// widget in place.
PLC_EDIT::PLC_EDIT(const BlockDialogFlavour& flavour, ProfinetBlockTable& table, tree_drag* owner,
                   std::function<std::vector<MappedCommand>()> commands, QWidget* parent, int slotKind)
    : QDialog(parent), m_flavour(flavour), m_table(table), m_owner(owner), m_commands(std::move(commands)),
      m_nSlotKind(slotKind)
{
    setObjectName(QStringLiteral("PLC_EDIT"));
    setWindowTitle(QStringLiteral("Base Address Editing"));
    // The font must be set before DialogUnits reads font(), because the dialog-unit conversion
    // depends on it.
    QFont f(m_flavour.fontFamily);
    f.setPointSize(m_flavour.fontPointSize);
    setFont(f);

    buildDirection(m_in, true);
    buildDirection(m_out, false);
    // The two groups line their fields up with each other.
    for (int col : {0, 3}) {
        int width = 0;
        for (const Direction* d : {&m_in, &m_out}) {
            // Columns 0 and 3 hold labels in both rows, and the widest label in either group sets
            // one minimum width for both groups; the static_cast relies on buildDirection having
            // given each group a QGridLayout.
            auto* grid = static_cast<QGridLayout*>(d->group->layout());
            for (int row : {0, 1})
                width = std::max(width, grid->itemAtPosition(row, col)->widget()->sizeHint().width());
        }
        for (const Direction* d : {&m_in, &m_out})
            static_cast<QGridLayout*>(d->group->layout())->setColumnMinimumWidth(col, width);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    // OK reaches the overridden accept, so the pre-close checks run before the dialog closes.
    connect(ok, &QPushButton::clicked, this, &PLC_EDIT::accept);
    connect(cancel, &QPushButton::clicked, this, &PLC_EDIT::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* all = new QVBoxLayout(this);
    all->addWidget(m_in.group);
    all->addWidget(m_out.group);
    all->addStretch(1);
    all->addLayout(buttons);

    const DialogUnits du(font());
    const QSize designed = du.size(m_flavour.baseEditorDlu);
    // The designed dialog-unit size is grown to the size hint when the contents need more room in
    // this font.
    resize(designed.expandedTo(sizeHint()));

    OnInitDialog();
}

PLC_EDIT::~PLC_EDIT()
{
    // Removing the filters here keeps FocusOut events, sent while QDialog's destructor tears down
    // the children, from reaching this object's handlers.
    for (Direction* d : {&m_in, &m_out})
        for (QLineEdit* e : {d->count, d->base, d->bytes})
            e->removeEventFilter(this);
}

void PLC_EDIT::buildDirection(Direction& d, bool input)
{
    const auto& ids = m_flavour.baseEditorControlIds;
    const size_t at = input ? 0 : 4;
    const QString side = input ? QStringLiteral("input") : QStringLiteral("output");
    d.input = input;
    d.group = new QGroupBox(input ? m_flavour.inputGroupTitle : m_flavour.outputGroupTitle, this);
    d.count = new QLineEdit;
    d.selector = new QComboBox;
    d.base = new QLineEdit;
    d.bytes = new QLineEdit;
    d.count->setObjectName(side + QStringLiteral("Count"));
    d.selector->setObjectName(side + QStringLiteral("Selector"));
    d.base->setObjectName(side + QStringLiteral("Base"));
    d.bytes->setObjectName(side + QStringLiteral("Bytes"));
    d.count->setProperty("controlId", ids[at]);
    d.selector->setProperty("controlId", ids[at + 1]);
    d.base->setProperty("controlId", ids[at + 2]);
    d.bytes->setProperty("controlId", ids[at + 3]);
    // Counts, selection and byte counts are shown for reading; only the bases take input.
    d.count->setEnabled(false);
    d.selector->setEnabled(false);
    d.bytes->setEnabled(false);
    // The selector is wide enough for the prefix plus a three-digit number, the longest item a
    // 512-entry list holds.
    d.selector->setMinimumContentsLength(QString(g_strMsgDataBlock + QStringLiteral("512")).size());
    d.selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    auto* grid = new QGridLayout(d.group);
    grid->addWidget(new QLabel(input ? m_flavour.inputCountLabel : m_flavour.outputCountLabel), 0, 0);
    grid->addWidget(d.count, 0, 1);
    grid->addWidget(new QLabel(m_flavour.baseLabel), 0, 3);
    grid->addWidget(d.base, 0, 4);
    grid->addWidget(new QLabel(input ? m_flavour.inputSelectorLabel : m_flavour.outputSelectorLabel), 1, 0);
    grid->addWidget(d.selector, 1, 1);
    grid->addWidget(new QLabel(m_flavour.bytesLabel), 1, 3);
    grid->addWidget(d.bytes, 1, 4);
    grid->setColumnMinimumWidth(2, 12);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    // The lambdas capture d by reference; it is m_in or m_out, members that live as long as the
    // dialog.
    connect(d.count, &QLineEdit::textChanged, this, [this, &d] { OnCountTextChanged(d); });
    connect(d.selector, &QComboBox::currentIndexChanged, this, [this, &d] { OnSelChange(d); });
    // FocusOut of these three edits is routed by eventFilter to the kill-focus handlers; the
    // selector has no such handler.
    for (QLineEdit* e : {d.count, d.base, d.bytes})
        e->installEventFilter(this);
}

int32_t& PLC_EDIT::count(const Direction& d) const
{
    return d.input ? m_table.nInputBlockCount : m_table.nOutputBlockCount;
}

int32_t* PLC_EDIT::baseOf(const Direction& d, int block) const
{
    // An out-of-range block, including the -1 that selectedBlock gives for no selection, yields
    // nullptr, which callers test before use.
    if (block < 0 || block >= ProfinetBlockTable::kEntries)
        return nullptr;
    return &(d.input ? m_table.InputBlockBase : m_table.OutputBlockBase)[size_t(block)];
}

int32_t* PLC_EDIT::bytesOf(const Direction& d, int block) const
{
    if (block < 0 || block >= ProfinetBlockTable::kEntries)
        return nullptr;
    return &(d.input ? m_table.InputBlockBytes : m_table.OutputBlockBytes)[size_t(block)];
}

int PLC_EDIT::selectedBlock(const Direction& d) const
{
    const int i = d.selector->currentIndex();
    // Index -1, or an index at or past the stored count (the list holds more items when a typed
    // count was not stored), gives -1.
    if (i < 0 || i >= count(d) || i >= ProfinetBlockTable::kEntries)
        return -1;
    return i;
}

void PLC_EDIT::store(int32_t& field, int32_t value)
{
    // Equal values return early, so the owner hears only of real changes.
    if (field == value)
        return;
    field = value;
    if (m_owner)
        m_owner->NoteTableChanged();
}

void PLC_EDIT::OnInitDialog()
{
    initDirection(m_in);
    initDirection(m_out);
}

void PLC_EDIT::initDirection(Direction& d)
{
    // A direction the slot does not use has no block of this slot: its group shows nothing, and
    // with its count empty it stores nothing either.
    const bool used = d.input ? ProfinetBlockTable::KindUsesInput(m_nSlotKind)
                              : ProfinetBlockTable::KindUsesOutput(m_nSlotKind);
    const int n = count(d);
    if (n == 0 || !used)
        return;
    // Setting the text runs OnCountTextChanged, which refills the selector and stores n again, an
    // unchanged value that store ignores.
    d.count->setText(QString::number(n));  // fills the selector
    const int edit = d.input ? m_table.nEditInputBlock : m_table.nEditOutputBlock;
    {
        // The blocker keeps OnSelChange from firing while the remembered edit index is applied;
        // the fields are filled just below instead.
        const QSignalBlocker quiet(d.selector);
        // An edit index past the list, such as 5 with three blocks, leaves nothing selected.
        d.selector->setCurrentIndex(edit < d.selector->count() ? edit : -1);
    }
    if (const int block = selectedBlock(d); block >= 0) {
        d.base->setText(QString::number(*baseOf(d, block)));
        d.bytes->setText(QString::number(*bytesOf(d, block)));
    }
}

void PLC_EDIT::OnCountTextChanged(Direction& d)
{
    // Every change of the count text rebuilds the list: with text 3 it holds Data Block1 to Data
    // Block3, and nothing is selected.
    const int n = plat::NumberOfText(d.count->text());
    {
        const QSignalBlocker quiet(d.selector);
        for (int i = d.selector->count() - 1; i >= 0; --i)
            d.selector->removeItem(i);
        for (int i = 0; i < std::min(n, int(ProfinetBlockTable::kEntries)); ++i)
            d.selector->insertItem(i, g_strMsgDataBlock + QString::number(i + 1));
        // Filling the list selects nothing.
        d.selector->setCurrentIndex(-1);
    }
    // Only counts in 0..512 are stored here; an out-of-range count is reported once the field
    // loses focus.
    if (n >= 0 && n <= ProfinetBlockTable::kEntries)
        store(count(d), n);
}

void PLC_EDIT::OnCountKillFocus(Direction& d)
{
    const int n = plat::NumberOfText(d.count->text());
    // On leaving the field, a count outside 0..512 shows a message and takes the focus back
    // instead of being stored.
    if (n < 0 || n > ProfinetBlockTable::kEntries) {
        ShowBlockMessage(m_flavour, d.input ? g_strMsgInputModulesIllegal : g_strMsgOutputModulesIllegal);
        d.count->setFocus();
        return;
    }
    store(count(d), n);
}

void PLC_EDIT::OnSelChange(Direction& d)
{
    const int block = selectedBlock(d);
    // With no selection, the base and byte fields keep the values they showed before.
    if (block < 0)
        return;
    d.base->setText(QString::number(*baseOf(d, block)));
    d.bytes->setText(QString::number(*bytesOf(d, block)));
}

void PLC_EDIT::OnBaseKillFocus(Direction& d)
{
    // With an empty count, the base is not taken.
    if (d.count->text().isEmpty()) {
        d.count->setFocus();
        return;
    }
    // A selection that names no stored block takes nothing.
    if (int32_t* base = baseOf(d, selectedBlock(d)))
        store(*base, plat::NumberOfText(d.base->text()));
}

void PLC_EDIT::OnBytesKillFocus(Direction& d)
{
    if (d.count->text().isEmpty()) {
        d.count->setFocus();
        return;
    }
    const int v = plat::NumberOfText(d.bytes->text());
    // Byte counts are checked against 0..512, the table's entry count, not against the 384-byte
    // add limit.
    if (v < 0 || v > ProfinetBlockTable::kEntries) {
        ShowBlockMessage(m_flavour, g_strMsgBytesInvalid);
        d.bytes->setFocus();
        return;
    }
    if (int32_t* bytes = bytesOf(d, selectedBlock(d)))
        store(*bytes, v);
}

bool PLC_EDIT::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        for (Direction* d : {&m_in, &m_out}) {
            if (watched == d->count)
                OnCountKillFocus(*d);
            else if (watched == d->base)
                OnBaseKillFocus(*d);
            else if (watched == d->bytes)
                OnBytesKillFocus(*d);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PLC_EDIT::accept()
{
    // Enter in a base-address field presses OK without the field losing the focus: take its
    // value first, as leaving the field would.
    for (Direction* d : {&m_in, &m_out})
        if (d->base->hasFocus())
            OnBaseKillFocus(*d);

    // The test runs only when the flavour asks for it and a commands hook is set; otherwise fit
    // stays Fits and OK closes.
    MappedFit fit = MappedFit::Fits;
    if (m_flavour.checkCommandsOnOk && m_commands)
        fit = CheckMappedCommandsFit(m_table, m_commands());
    // The owner's grid is rebuilt even when the dialog then stays open, so it shows the values
    // already stored.
    if (m_owner)
        m_owner->RebuildGrid();
    // On a shortfall the message names the direction, and the focus moves to that direction's byte
    // field while the dialog stays open.
    if (fit != MappedFit::Fits) {
        const bool input = fit == MappedFit::InputShort;
        ShowBlockMessage(m_flavour, input ? g_strMsgInputBytesInsufficient : g_strMsgOutputBytesInsufficient);
        (input ? m_in : m_out).bytes->setFocus();
        return;
    }
    QDialog::accept();
}
