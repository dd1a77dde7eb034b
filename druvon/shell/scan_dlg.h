// "Scanning Network": runs one browse of the live DeviceNet network (ScanSession) and shows its
// progress: the address reported last on the bar and in two lines of text, and an animation while
// it waits. It ends with OK when the browse reached its end, and with Cancel when the user
// cancels (Cancel, Escape or the close box, at any moment) or the browse could not start (a
// message has then said why). The browse starts half a second after the dialog is shown.
#pragma once

#include "scan_session.h"

#include <QDialog>
#include <QPixmap>

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The seven 32 x 32 frames of the scan animation.
std::vector<QPixmap> ScanAnimationFrames();

class CScanningNetWork : public QDialog {
    Q_OBJECT
public:
    CScanningNetWork(CTesvikDoc& document, const LinkSelection& selection, const QuenloCalls& calls,
                     ProfinetSteps& steps, QWidget* parent = nullptr);
    ~CScanningNetWork() override;

    // Delay of the start after the dialog is shown, and the animation's period.
    int m_nStartDelayMs = 500;
    int m_nFrameMs = 300;

    // How the browse ended (Cancelled also when the dialog closed before the start).
    ScanSession::State outcome() const { return m_session.state(); }
    ScanSession& session() { return m_session; }

    int m_nCurrentMac = 0;
    int m_nFrame = 0;
    QString m_strProgress;
    QString m_strNode;

    QProgressBar* progress() const { return m_progress; }
    QLabel* progressText() const { return m_progressText; }
    QLabel* nodeText() const { return m_nodeText; }
    QLabel* animation() const { return m_animation; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override { OnCancel(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnStartTimer();
    void OnFrameTimer();
    void OnCancel();
    void ShowProgress();
    void OnEnded(ScanSession::State state);

    ScanSession m_session;
    std::vector<QPixmap> m_imgFrames;
    bool m_initialised = false;
    QTimer* m_startTimer = nullptr;
    QTimer* m_frameTimer = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_nodeText = nullptr;
    QLabel* m_animation = nullptr;
    QPushButton* m_cancel = nullptr;
};
