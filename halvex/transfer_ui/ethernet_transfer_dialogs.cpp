/*
 * Qt side of the transfers: one fixed-size dialog implements TransferScreen with absolutely placed
 * status labels, hidden check-mark labels and two buttons. Its two subclasses each own a session
 * that reports to it. A Start click runs the session's whole blocking OnDownload or OnUpload,
 * while Close and Escape go through the session's OnClose, which keeps the dialog open during a
 * transfer. Line widths are sized up front from every text a line may show. The upload changes the
 * ConfigDocument only through the replace callback built here.
 */
#include "ethernet_transfer_dialogs.h"

#include "halvex/texts.h"
#include "halvex/transfer/transfer_rules.h"
#include "halvex/config/config_document.h"
#include "halvex/ui/modbus_config_view.h"
#include "platform/core/texts.h"
#include "platform/ui/prompt.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Places of the status lines and check marks: left, top, right, bottom in pixels; top, bottom
// and (for the lines) right scale with the screen, left does not.
struct Place {
    // Control id by which the session addresses this place; both label maps are keyed on it.
    int id;
    int left, top, right, bottom;
};
const Place kLines[] = {
    {gw::kLineHeadline, 145, 25, 300, 40},
    {gw::kLineResult, 110, 45, 400, 68},
    {gw::kLineEthernet, 110, 85, 380, 118},
    {gw::kLineDeviceNet, 110, 119, 370, 149},
    {gw::kLineSlaves, 110, 150, 370, 184},
};
const Place kChecks[] = {
    {gw::kCheckEthernet, 55, 80, 105, 105},
    {gw::kCheckDeviceNet, 55, 115, 105, 135},
    {gw::kCheckSlaves, 55, 147, 105, 165},
};
// Edge of the check-mark pixmap in logical pixels, and also the least height of a check label.
constexpr int kCheckSize = 24;
constexpr int kMargin = 16;

// The check mark of a completed step.
QPixmap CheckMark(qreal dpr)
{
    // The pixmap holds dpr times the pixels, and setDevicePixelRatio makes it paint at kCheckSize
    // logical pixels.
    QPixmap pm(QSize(kCheckSize, kCheckSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 140, 60));
    p.drawEllipse(QRectF(1, 1, kCheckSize - 2, kCheckSize - 2));
    QPainterPath tick;
    tick.moveTo(6.5, 12.5);
    tick.lineTo(10.5, 16.5);
    tick.lineTo(17.5, 8);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return pm;
}

QString text(int id)
{
    // Id 0 stands for an empty text rather than a string-table lookup.
    return id == 0 ? QString() : plat::Text(id);
}

}  // namespace

// ---- the shared dialog ----

CEthernetTransferDialog::CEthernetTransferDialog(const QString& caption, const QString& startText, int promptTextId,
                                                 const std::map<int, std::vector<int>>& lineTexts,
                                                 std::unique_ptr<gw::DeviceSteps> device, QWidget* parent)
    : QDialog(parent), m_device(std::move(device))
{
    // Called before OnInitDialog, which measures the texts the lines can show.
    LoadHalvexTexts();
    setWindowTitle(caption);
    OnInitDialog(promptTextId, lineTexts, startText);
}

CEthernetTransferDialog::~CEthernetTransferDialog() = default;

void CEthernetTransferDialog::OnInitDialog(int promptTextId, const std::map<int, std::vector<int>>& lineTexts,
                                           const QString& startText)
{
    // s scales top, bottom and the lines' right edges; left edges and check widths stay unscaled.
    const double s = ComputeDpiScale();
    auto scaled = [s](int v) { return int(std::lround(v * s)); };

    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(10);
    const QFontMetrics fm(font);

    int right = 0, bottom = 0;
    for (const Place& p : kLines) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("line%1").arg(p.id));
        l->setProperty("controlId", p.id);
        l->setFont(font);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A line is at least as wide and tall as the longest text it can show.
        int width = scaled(p.right) - p.left;
        const auto texts = lineTexts.find(p.id);
        if (texts != lineTexts.end()) {
            for (int id : texts->second)
                width = std::max(width, fm.horizontalAdvance(text(id)) + 6);
        }
        if (p.id == gw::kLineResult)
            width = std::max(width, fm.horizontalAdvance(QString::fromLatin1(gw::kDownloadAgainText)) + 6);
        const int top = scaled(p.top);
        // Never shorter than one text line plus 2 px, whatever the scale.
        const int height = std::max(scaled(p.bottom) - top, fm.height() + 2);
        l->setGeometry(p.left, top, width, height);
        // right and bottom collect the labels' extent, which sizes the dialog below.
        right = std::max(right, p.left + width);
        bottom = std::max(bottom, top + height);
        m_lines[p.id] = l;
    }
    // One pixmap at this dialog's device pixel ratio is shared by the three check labels.
    const QPixmap mark = CheckMark(devicePixelRatioF());
    for (const Place& p : kChecks) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("check%1").arg(p.id));
        l->setProperty("controlId", p.id);
        l->setPixmap(mark);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const int top = scaled(p.top);
        l->setGeometry(p.left, top, p.right - p.left, std::max(scaled(p.bottom) - top, kCheckSize));
        // Marks start hidden; the session shows them as steps complete.
        l->hide();
        bottom = std::max(bottom, l->geometry().bottom());
        m_checks[p.id] = l;
    }

    m_start = new QPushButton(startText, this);
    m_start->setObjectName(QStringLiteral("button1"));
    m_start->setDefault(true);
    m_start->setAutoDefault(true);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("button2"));
    m_close->setAutoDefault(false);
    // Both buttons take the larger size hint, at least 88 px wide.
    const QSize bs = m_start->sizeHint().expandedTo(m_close->sizeHint()).expandedTo(QSize(88, 0));
    // Wide enough for the labels or for two buttons with three margins: with 88 px buttons, 2 × 88
    // + 48 = 224.
    const int width = std::max(right + kMargin, 2 * bs.width() + 3 * kMargin);
    const int buttonsTop = bottom + kMargin;
    m_close->setGeometry(width - kMargin - bs.width(), buttonsTop, bs.width(), bs.height());
    // With 88 px buttons, Start's left edge is width − 200 and Close's is width − 104, leaving
    // them 8 px apart.
    m_start->setGeometry(width - 2 * (kMargin + bs.width()) + kMargin / 2, buttonsTop, bs.width(), bs.height());
    setFixedSize(width, buttonsTop + bs.height() + kMargin);

    // Start is connected by each subclass, which owns the session it runs.
    connect(m_close, &QPushButton::clicked, this, &CEthernetTransferDialog::OnClose);

    // Before any transfer the Ethernet line holds the prompt text the subclass passed in.
    SetLine(gw::kLineEthernet, text(promptTextId));
}

QLabel* CEthernetTransferDialog::line(int id) const
{
    const auto it = m_lines.find(id);
    return it == m_lines.end() ? nullptr : it->second;
}

QLabel* CEthernetTransferDialog::checkPlace(int id) const
{
    const auto it = m_checks.find(id);
    return it == m_checks.end() ? nullptr : it->second;
}

void CEthernetTransferDialog::SetLine(int id, const QString& t)
{
    if (QLabel* l = line(id)) {
        l->setText(t);
        // repaint draws at once instead of on a later event-loop pass, so each status appears
        // while the session's blocking steps run.
        l->repaint();
    }
}

void CEthernetTransferDialog::ShowCheck(int place, bool shown)
{
    if (QLabel* l = checkPlace(place))
        l->setVisible(shown);
}

void CEthernetTransferDialog::EnableStartButton(bool enabled)
{
    m_start->setEnabled(enabled);
}

int CEthernetTransferDialog::Message(int textId, const QString& literal, plat::Buttons buttons)
{
    // A non-zero textId wins; the literal is used only when it is 0.
    return textId ? plat::MessageBoxId(textId, buttons) : plat::MessageBox(literal, buttons);
}

void CEthernetTransferDialog::OnClose()
{
    // The session refuses while a transfer runs, and the dialog then stays open.
    if (session().OnClose())
        QDialog::reject();
}

void CEthernetTransferDialog::reject()
{
    // Escape and the window's close button call reject, so they pass the same check.
    OnClose();
}

// ---- download ----

namespace {

// Every text each line may show in the download, so that the widths fit the longest.
const std::map<int, std::vector<int>> kDownloadLines = {
    {gw::kLineResult, {halvex::texts::kDownloadWait, halvex::texts::kDownloadFailed, halvex::texts::kDownloadCompleted}},
    {gw::kLineEthernet, {halvex::texts::kDownloadClickButton, halvex::texts::kDownloadEthernetWaiting, halvex::texts::kDownloadEthernetDone}},
    {gw::kLineDeviceNet, {halvex::texts::kDownloadDeviceNetWaiting, halvex::texts::kDownloadDeviceNetDone}},
    {gw::kLineSlaves, {halvex::texts::kDownloadSlavesWaiting, halvex::texts::kDownloadSlavesDone}},
};

// The upload lines add the running texts that OnUpload shows between waiting and done.
const std::map<int, std::vector<int>> kUploadLines = {
    {gw::kLineResult, {halvex::texts::kUploadWait, halvex::texts::kUploadFailed, halvex::texts::kUploadCompleted}},
    {gw::kLineEthernet, {halvex::texts::kUploadClickButton, halvex::texts::kUploadEthernetWaiting, halvex::texts::kUploadEthernetRunning, halvex::texts::kUploadEthernetDone}},
    {gw::kLineDeviceNet, {halvex::texts::kUploadDeviceNetWaiting, halvex::texts::kUploadDeviceNetRunning, halvex::texts::kUploadDeviceNetDone}},
    {gw::kLineSlaves, {halvex::texts::kUploadSlavesWaiting, halvex::texts::kUploadSlavesRunning, halvex::texts::kUploadSlavesDone}},
};

gw::DownloadSource DownloadSourceOf(ConfigDocument& doc)
{
    gw::DownloadSource source;
    source.live = &doc.live();
    source.blocks = &doc.ProfinetBlocks();
    source.deviceModel = doc.deviceModel();
    // The document is captured by reference, so it must outlive the dialog's session.
    source.recalculate = [&doc] { return doc.RecalculateMappedAddresses(); };
    return source;
}

gw::UploadTarget UploadTargetOf(ConfigDocument& doc)
{
    gw::UploadTarget sink;
    sink.currentBlocks = &doc.ProfinetBlocks();
    // Called only after a whole upload: the live configuration is moved in and the block table
    // copied.
    sink.replace = [&doc](gw::UploadedConfiguration& up) {
        doc.live() = std::move(up.live);
        doc.ProfinetBlocks() = up.blocks;
        doc.setDeviceModel(up.deviceModel);
        // The configuration on screen is no longer the one in its file.
        doc.SetModifiedFlag();
        doc.UpdateAllViews();
    };
    return sink;
}

}  // namespace

// The base is built first, so device() already holds the DeviceSteps, and the dialog itself serves
// as the session's screen.
CEthernetDownload::CEthernetDownload(ConfigDocument& doc, std::unique_ptr<gw::DeviceSteps> device,
                                     gw::TransferTarget target, gw::TransferOptions options, QWidget* parent)
    : CEthernetTransferDialog(QStringLiteral("Download"), QStringLiteral("Download"), halvex::texts::kDownloadClickButton, kDownloadLines,
                              std::move(device), parent),
      m_transfer(*this, this->device(), DownloadSourceOf(doc), std::move(target), options)
{
    setObjectName(QStringLiteral("CEthernetDownload"));
    connect(startButton(), &QPushButton::clicked, this, &CEthernetDownload::OnDownload);
}

void CEthernetDownload::OnDownload()
{
    // A click arriving while a transfer runs is ignored.
    if (m_transfer.running())
        return;
    m_outcome = m_transfer.OnDownload();
    // A failed query has restored the gateway: the dialog closes as its Close button does.
    if (m_outcome == gw::DownloadOutcome::QueryFailed)
        OnClose();
}

// ---- upload ----

CEthernetUpload::CEthernetUpload(ConfigDocument& doc, std::unique_ptr<gw::DeviceSteps> device,
                                 gw::TransferTarget target, gw::TransferOptions options, QWidget* parent)
    : CEthernetTransferDialog(QStringLiteral("Upload"), QStringLiteral("Upload"), halvex::texts::kUploadClickButton, kUploadLines,
                              std::move(device), parent),
      m_transfer(*this, this->device(), UploadTargetOf(doc), std::move(target), options)
{
    setObjectName(QStringLiteral("CEthernetUpload"));
    connect(startButton(), &QPushButton::clicked, this, &CEthernetUpload::OnUpload);
}

void CEthernetUpload::OnUpload()
{
    if (m_transfer.running())
        return;
    m_outcome = m_transfer.OnUpload();
    // As in the download, a failed query closes the dialog through the session's OnClose.
    if (m_outcome == gw::UploadOutcome::QueryFailed)
        OnClose();
}

int CEthernetUpload::FindOrAddNodeAddress(std::vector<int>& addresses, int address)
{
    // Forwards to the shared rule: a 1-based position, with unknown addresses appended.
    return gw::FindOrAddNodeAddress(addresses, address);
}
