/*
 * Draws the seven animation frames with QPainter and drives the scan dialog with two timers. The
 * first show sets the bar to 0..63 and arms a single-shot start timer and a repeating frame timer.
 * The start timer starts the ScanSession only if it is still NotStarted, and the session's
 * progressed and ended callbacks update the texts and close the dialog. Cancel, Escape and the
 * close box all go through OnCancel, which cancels the session and stops both timers before
 * closing with Rejected. The dialog ends Accepted only when the session reports Completed.
 */
#include "scan_dlg.h"

#include "online_sequences.h"
#include "platform/core/texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kFrames = 7;
constexpr int kFrameSize = 32;

// One frame: a bus line with three devices and a beam that moves from device to device.
QPixmap Frame(int k)
{
    QPixmap pixmap(kFrameSize, kFrameSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bus(121, 156, 220);
    const QColor device(38, 52, 74);
    p.setPen(QPen(bus, 2));
    p.drawLine(3, 24, 29, 24);
    for (int i = 0; i < 3; ++i) {
        // Devices sit at x 4, 14 and 24, each 7 pixels wide, with a stub from x + 3 down to the
        // bus at y 24.
        const int x = 4 + i * 10;
        p.setPen(QPen(bus, 1.5));
        p.drawLine(x + 3, 20, x + 3, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(device);
        p.drawRoundedRect(QRectF(x, 13, 7, 7), 1.5, 1.5);
    }
    // The beam sweeps from left to right and back over the seven frames.
    const double t = k <= 3 ? k / 3.0 : (6 - k) / 3.0;
    // Frames 0 to 6 give t = 0, 1/3, 2/3, 1, 2/3, 1/3, 0, so the beam's centre runs 7.5, about
    // 14.2, about 20.8, 27.5 and back; 7.5 and 27.5 are the centres of the outer devices.
    const double x = 7.5 + t * 20;
    QRadialGradient glow(QPointF(x, 8), 7);
    glow.setColorAt(0, QColor(250, 196, 40));
    glow.setColorAt(1, QColor(250, 196, 40, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(x, 8), 7, 7);
    p.setPen(QPen(QColor(230, 140, 20), 1.5));
    p.drawLine(QPointF(x, 9), QPointF(x, 12.5));
    return pixmap;
}

}  // namespace

std::vector<QPixmap> ScanAnimationFrames()
{
    std::vector<QPixmap> frames;
    for (int k = 0; k < kFrames; ++k)
        frames.push_back(Frame(k));
    return frames;
}

CScanningNetWork::CScanningNetWork(CTesvikDoc& document, const LinkSelection& selection, const QuenloCalls& calls,
                                   ProfinetSteps& steps, QWidget* parent)
    : QDialog(parent), m_session(document, selection, calls, steps)
{
    setWindowTitle(QStringLiteral("Scanning Network"));
    setObjectName(QStringLiteral("scanningNetwork"));

    auto* intro = new QLabel(QStringLiteral("Scanning the network, this may take a few minutes, please be patient..."));
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_animation = new QLabel;
    m_animation->setObjectName(QStringLiteral("animation"));
    m_animation->setFixedSize(kFrameSize, kFrameSize);

    auto* heading = new QLabel(QStringLiteral("Scan progress"));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_progressText = new QLabel;
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setWordWrap(true);
    m_nodeText = new QLabel;
    m_nodeText->setObjectName(QStringLiteral("nodeText"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &CScanningNetWork::OnCancel);

    auto* top = new QHBoxLayout;
    top->addWidget(m_animation, 0, Qt::AlignTop);
    auto* topText = new QVBoxLayout;
    topText->addWidget(intro);
    topText->addWidget(m_progress);
    top->addLayout(topText, 1);
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(heading);
    headingRow->addWidget(line, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(headingRow);
    layout->addWidget(m_progressText);
    layout->addWidget(m_nodeText);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Two lines of the address text, whatever its length.
    m_progressText->setMinimumHeight(2 * fontMetrics().lineSpacing());
    setMinimumWidth(520);

    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &CScanningNetWork::OnStartTimer);
    m_frameTimer = new QTimer(this);
    connect(m_frameTimer, &QTimer::timeout, this, &CScanningNetWork::OnFrameTimer);

    // Both callbacks capture this; they are stored in m_session, a member, so they are destroyed
    // along with the dialog.
    m_session.progressed = [this] { ShowProgress(); };
    m_session.ended = [this](ScanSession::State state) { OnEnded(state); };
}

CScanningNetWork::~CScanningNetWork()
{
    m_startTimer->stop();
    m_frameTimer->stop();
}

void CScanningNetWork::showEvent(QShowEvent* event)
{
    // The set-up runs on the first show only, so showing the dialog again does not restart the
    // timers or reset the texts.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CScanningNetWork::OnInitDialog()
{
    m_initialised = true;
    m_imgFrames = ScanAnimationFrames();
    m_animation->setPixmap(m_imgFrames.front());
    // The bar's value is the address the session reported last, from 0 to 63.
    m_progress->setRange(0, 63);
    m_progress->setValue(m_nCurrentMac);
    // Before any report arrives, the first text shows address 0, the initial m_nCurrentMac.
    m_strProgress = TextWithNumber(kTextScanFirst, m_nCurrentMac);
    m_progressText->setText(m_strProgress);
    m_startTimer->start(m_nStartDelayMs);
    m_frameTimer->start(m_nFrameMs);
}

void CScanningNetWork::OnStartTimer()
{
    // Cancelled before the start: nothing is started.
    if (m_session.state() != ScanSession::State::NotStarted)
        return;
    m_session.Start();
}

void CScanningNetWork::OnFrameTimer()
{
    // The counter only grows, and the modulo picks the frame: with 7 frames, tick 9 shows frame 2.
    ++m_nFrame;
    if (!m_imgFrames.empty())
        m_animation->setPixmap(m_imgFrames[size_t(m_nFrame) % m_imgFrames.size()]);
}

void CScanningNetWork::ShowProgress()
{
    // The found or not-found line uses the same address as the bar, picked by whether the
    // session's last report found a device.
    m_nCurrentMac = m_session.currentMac();
    m_progress->setValue(m_nCurrentMac);
    m_strProgress = TextWithNumber(kTextScanAddress, m_nCurrentMac);
    m_strNode = TextWithNumber(m_session.lastFound() ? kTextDeviceFound : kTextNoDeviceAt, m_nCurrentMac);
    m_progressText->setText(m_strProgress);
    m_nodeText->setText(m_strNode);
}

void CScanningNetWork::OnEnded(ScanSession::State state)
{
    m_startTimer->stop();
    m_frameTimer->stop();
    // Every end state other than Completed closes with Rejected, and outcome() then tells which
    // one it was.
    QDialog::done(state == ScanSession::State::Completed ? QDialog::Accepted : QDialog::Rejected);
}

void CScanningNetWork::OnCancel()
{
    // The library delivers nothing more once the cancel has returned: the window can go at once.
    m_session.Cancel();
    // Stopping the start timer as well keeps a pending start from firing after the dialog has
    // closed.
    m_startTimer->stop();
    m_frameTimer->stop();
    QDialog::done(QDialog::Rejected);
}
