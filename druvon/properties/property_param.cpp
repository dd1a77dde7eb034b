/*
 * Shows the parameters a device's EDS describes, with their current values, and moves single
 * values to and from the device over a DeviceLink. The parser's parameter objects hold the page's
 * data. Each list row points at one of them, uploads write received bytes into it, Reset and the
 * edit dialogs change it locally, and the row text is recomputed from it. Single mode acts on the
 * selected row, while All mode uploads every row in turn with a pause between reads. m_busy keeps
 * the controls and editing out while an upload or download runs.
 */
#include "property_param.h"

#include "druvon/params/device_link.h"
#include "druvon/forms/gateway_wait.h"
#include "link_messages.h"
#include "mapping_widgets.h"
#include "param_editors.h"
#include "druvon/params/param_values.h"

#include "druvon/eds/eds_parser.h"
#include "druvon/model/node_records.h"
#include "druvon/texts.h"
#include "platform/core/pause.h"
#include "platform/ui/prompt.h"
#include "platform/core/texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

enum Column { kIdColumn = 0, kParamNameColumn = 1, kCurrentValueColumn = 2 };

// The row pictures: 0 a read-only parameter (a padlock), 1 a writable one (a pencil).
QIcon RowImage(bool writable)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (writable) {
        p.setPen(QPen(QColor(40, 120, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        p.setPen(QPen(QColor(200, 150, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.2, 12.8), QPointF(4.4, 11.6));
    } else {
        p.setPen(QPen(QColor(110, 110, 110), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5, 2, 7, 8), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 120, 40));
        p.drawRoundedRect(QRectF(3, 7, 10, 7), 1.5, 1.5);
    }
    return QIcon(pixmap);
}


QPushButton* PageButton(QWidget* parent, const char* text, const char* name)
{
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The pause after each read of an "All" upload, on the wait's worker; a Cancel ends it early.
void PauseBetweenReads(const plat::Worker::Context& work)
{
    using Clock = std::chrono::steady_clock;
    // The pause is slept in slices of at most 5 ms with the stop flag checked between them, so a
    // Cancel ends it within one slice. PauseScale stretches or shrinks the nominal kUploadPauseMs.
    const auto end =
        Clock::now() + std::chrono::milliseconds(int(CPropertyParam::kUploadPauseMs * plat::PauseScale()));
    while (!work.StopRequested() && Clock::now() < end)
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(5), end - Clock::now()));
}

// The parameter named in messages about it.
QString ParamName(const EdsParam& param)
{
    // For example, parameter number 3 named Speed gives Param3 "Speed".
    return QStringLiteral("Param%1 \"%2\"").arg(param.number).arg(plat::FromRaw(param.name));
}

}  // namespace

CPropertyParam::CPropertyParam(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("parameterPage"));
    setWindowTitle(QStringLiteral("Parameter"));

    // The combo is filled in OnInitDialog, not here, with index 0 for single and 1 for All.
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeCombo"));
    m_upload = PageButton(this, "Upload", "uploadButton");
    m_download = PageButton(this, "DownLoad", "downloadButton");
    m_reset = PageButton(this, "Reset", "resetButton");
    m_list = ReportList(this, "paramList", {QStringLiteral("ID"), plat::Text(druvon::texts::kColumnParamName), plat::Text(druvon::texts::kColumnParamValue)},
                        {100, 150, 160});
    // With single selection, the first selected row is also the only one.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("uploadStatus"));
    QPalette green = m_status->palette();
    green.setColor(QPalette::WindowText, QColor(0, 139, 0));
    m_status->setPalette(green);
    m_status->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(m_mode);
    top->addStretch();
    top->addWidget(m_upload);
    top->addWidget(m_download);
    top->addWidget(m_reset);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (const auto& [text, name] : {std::pair{"By Group", "byGroupButton"}, std::pair{"Help", "helpButton"},
                                     std::pair{"Surveillance", "surveillanceButton"}}) {
        QPushButton* unused = PageButton(this, text, name);
        unused->setEnabled(false);  // no action
        bottom->addWidget(unused);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    layout->addLayout(bottom);

    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { OnModeChange(); });
    connect(m_upload, &QPushButton::clicked, this, [this] { OnUpload(); });
    connect(m_download, &QPushButton::clicked, this, [this] { OnDownLoad(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
}

CPropertyParam::~CPropertyParam() = default;

void CPropertyParam::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_initialised)
        OnInitDialog();
    else
        UpdateButtons();  // the online state may have changed while the page was hidden
}

void CPropertyParam::OnInitDialog()
{
    if (m_initialised)
        return;
    {
        // Blocked so that filling the combo does not run OnModeChange before the page is set up.
        const QSignalBlocker block(m_mode);
        m_mode->addItems({QStringLiteral("single"), QStringLiteral("All")});
        m_mode->setCurrentIndex(0);
    }
    // A parameter section that cannot be read leaves the list empty.
    if (m_parser != nullptr && m_parser->ParseAll())
        FillList();
    m_initialised = true;
    UpdateButtons();
}

void CPropertyParam::FillList()
{
    m_list->clear();
    if (m_parser == nullptr)
        return;
    // Rows follow the parser's parameter order. Each row keeps a raw pointer to a parameter held
    // by the parser, so the rows stay usable only while the parser keeps those objects.
    for (const auto& param : m_parser->paramClass.params) {
        auto* item = new QTreeWidgetItem({QString::number(param->number), plat::FromRaw(param->name), QString()});
        // readOnly 0 means writable and gets the pencil; any other value gets the padlock.
        item->setIcon(kIdColumn, RowImage(param->readOnly == 0));
        item->setData(kIdColumn, Qt::UserRole, QVariant::fromValue<void*>(param.get()));
        m_list->addTopLevelItem(item);
        // The row just added is the last one, so its index is the count minus one.
        UpdateRowValue(m_list->topLevelItemCount() - 1, *param);
    }
}

EdsParam* CPropertyParam::RowParam(const QTreeWidgetItem* item) const
{
    return item ? static_cast<EdsParam*>(item->data(kIdColumn, Qt::UserRole).value<void*>()) : nullptr;
}

EdsParam* CPropertyParam::SelectedParam(int* row) const
{
    QTreeWidgetItem* item = FirstSelectedRow(m_list);
    // row receives -1 when nothing is selected.
    if (row)
        *row = item ? m_list->indexOfTopLevelItem(item) : -1;
    return RowParam(item);
}

bool CPropertyParam::AllMode() const
{
    return m_mode->currentIndex() == 1;
}

bool CPropertyParam::Online() const
{
    return m_link != nullptr && m_link->Online();
}

void CPropertyParam::UpdateRowValue(int row, const EdsParam& param)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setText(kCurrentValueColumn, plat::FromRaw(RowValueText(param)));
}

void CPropertyParam::UpdateButtons()
{
    const EdsParam* selected = SelectedParam();
    const bool single = !AllMode();
    // Upload needs an online link and, in single mode, a selected row; All mode needs no
    // selection. Download also needs single mode and a writable parameter. Reset ignores the link
    // and needs only single mode with no transfer running.
    m_upload->setEnabled(!m_busy && Online() && (!single || selected));
    m_download->setEnabled(!m_busy && single && selected && Online() && selected->readOnly == 0);
    m_reset->setEnabled(!m_busy && single);
}

void CPropertyParam::OnModeChange()
{
    UpdateButtons();
}

void CPropertyParam::OnUpload()
{
    if (m_busy || m_link == nullptr)
        return;
    const bool all = AllMode();
    // Each entry pairs a row index with its parameter, so the worker can post the update for the
    // right row.
    std::vector<std::pair<int, EdsParam*>> rows;
    if (all) {
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            if (EdsParam* param = RowParam(m_list->topLevelItem(row)))
                rows.emplace_back(row, param);
    } else {
        int row = -1;
        EdsParam* param = SelectedParam(&row);
        if (param == nullptr)
            return;
        rows.emplace_back(row, param);
    }
    m_busy = true;
    // Only All mode refreshes the buttons and shows the status line before the wait. In single
    // mode the buttons are left as they are, and m_busy makes the handlers return.
    if (all) {
        UpdateButtons();
        m_status->setText(plat::Text(druvon::texts::kParamsUploading));
        m_status->show();
    }
    // The reads, their pauses and the one repeat over Ethernet run on the wait's worker: the window
    // keeps painting, shows each value as it comes, and its Cancel gives the upload up there. The
    // page's controls take no input meanwhile.
    DeviceLink& link = *m_link;
    const int mac = m_node ? m_node->macId : 0;
    const bool serial = link.SerialPath();
    std::optional<UploadFailure> failure;
    // The lambda writes failure by reference, and failure is read only after Run has returned.
    LinkWait(this, link).Run([&](plat::Worker::Context& work) {
        for (const auto& [row, param] : rows) {
            const auto path = DecodeLinkPath(param->linkPath, mac);
            if (!path)
                continue;  // a parameter without an attribute is not read
            // A Cancel is checked before each read and reported as a no-reply failure of the
            // parameter about to be read. Rows read earlier keep their new values.
            if (work.StopRequested()) {
                failure = UploadFailure{param, linkresult::kNoReply, 0};
                return;
            }
            AttributeData reply;
            int result = link.ReadAttribute(*path, reply);
            // In All mode the pause follows every read, including the last one and any failed one.
            if (all)
                PauseBetweenReads(work);
            // Over Ethernet a read that got no answer is tried once more at once, unless the user
            // gave the upload up.
            if (result == linkresult::kNoReply && !serial && !work.StopRequested()) {
                reply = AttributeData{};
                result = link.ReadAttribute(*path, reply);
            }
            // A kOk read can still fail when StoreReplyBytes rejects the reply. The failure then
            // carries kOk and the reply length, which ShowUploadFailure turns into the byte-count
            // message. The upload stops at the first failure.
            if (result != linkresult::kOk || !StoreReplyBytes(*param, reply)) {
                failure = UploadFailure{param, result, reply.length};
                return;
            }
            // The row update is handed to Post instead of being done inside the worker loop; row
            // and param are copied into it.
            work.Post([this, row = row, param = param] { UpdateRowValue(row, *param); });
        }
    });
    if (failure)
        ShowUploadFailure(*failure);
    else if (all)
        plat::MessageBoxId(druvon::texts::kParamsUploaded);
    m_status->hide();
    m_busy = false;
    UpdateButtons();
}

void CPropertyParam::ShowUploadFailure(const UploadFailure& failure)
{
    // There are three cases. An attribute error names the parameter and the device's refusal. Any
    // other non-OK result gives the not-responding message. kOk means the reply had the wrong
    // size.
    const EdsParam& param = *failure.param;
    if (linkresult::IsAttributeError(failure.result))
        plat::MessageBox(ParamName(param) + QStringLiteral(":\n") + DeviceRefusalText(failure.result));
    else if (failure.result != linkresult::kOk)
        plat::MessageBoxId(druvon::texts::kMasterNotRespondingParams);
    else
        plat::MessageBox(QStringLiteral("%1:\nThe device answered with %2 bytes; the value needs %3.")
                             .arg(ParamName(param))
                             .arg(failure.replyLength)
                             .arg(ValueByteCount(ParamValueKind(param))));
}

void CPropertyParam::OnDownLoad()
{
    if (m_busy || m_link == nullptr)
        return;
    EdsParam* param = SelectedParam();
    if (param == nullptr)
        return;
    const auto path = DecodeLinkPath(param->linkPath, m_node ? m_node->macId : 0);
    if (!path)
        return;  // a parameter without an attribute is not written
    // ParamDownloadBytes gives nothing for a data size it cannot encode; that case is reported
    // with the size and nothing is sent.
    const auto bytes = ParamDownloadBytes(*param);
    if (!bytes) {
        plat::MessageBoxId(druvon::texts::kDownloadFailed, plat::Buttons::Ok, plat::Icon::None,
                           QStringLiteral("%1 has a data size of %2 bytes, which cannot be written.")
                               .arg(ParamName(*param))
                               .arg(param->dataSize));
        return;
    }
    // m_busy is set only around the call, and the buttons are not refreshed, so the handlers'
    // m_busy checks are what keep a second transfer out meanwhile.
    m_busy = true;
    AttributeData reply;
    const int result = LinkWait(this, *m_link).Call(
        [&] { return m_link->WriteAttribute(*path, bytes->bytes.data(), bytes->length, reply); });
    m_busy = false;
    if (result == linkresult::kOk)
        plat::MessageBoxId(druvon::texts::kDownloadSucceeded);
    else
        plat::MessageBoxId(druvon::texts::kDownloadFailed, plat::Buttons::Ok, plat::Icon::None, DeviceRefusalText(result));
}

// Resets only the local copy: the default value becomes the current one and the row is redrawn.
// Nothing is sent to the device until a Download.
void CPropertyParam::OnReset()
{
    int row = -1;
    EdsParam* param = SelectedParam(&row);
    if (param == nullptr)
        return;
    param->currentValue = param->defaultValue;
    UpdateRowValue(row, *param);
}

void CPropertyParam::EditSelected()
{
    // Editing is refused during a transfer, because the upload worker writes into these same
    // parameter objects.
    if (m_busy)
        return;
    int row = -1;
    EdsParam* param = SelectedParam(&row);
    if (param == nullptr)
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    // Parameters with enumeration entries get the list editor, and their row is redrawn through
    // UpdateRowValue. Others get the text editor, and their row is set from DisplayRowText
    // instead.
    if (!param->enumEntries.empty()) {
        CParamModifyEmurate editor(*param, this);
        if (plat::ExecDialog(editor) == QDialog::Accepted)
            UpdateRowValue(row, *param);
    } else {
        CParamModifyEdit editor(*param, this);
        if (plat::ExecDialog(editor) == QDialog::Accepted)
            item->setText(kCurrentValueColumn, plat::FromRaw(DisplayRowText(*param)));
    }
}
