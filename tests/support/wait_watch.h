// Watches a window while it waits for a device (plat::ModalWait), from the window's own thread: a
// 10 ms timer, which fires during the wait as well, asks the waiting window to repaint and counts
// its paintings. Once the wait's window shows over it and the waiting window has painted again,
// the wait's window is grabbed and the wait given up as a user would (Cancel, Escape or the close
// box), and the clock starts, unless the test lets it run (Never); the test reads it when the
// command has returned.
#pragma once

#include "platform/ui/modal_wait.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

class WaitWatch : public QObject {
public:
    enum class GiveUp { Cancel, Escape, CloseBox, Never };

    explicit WaitWatch(QWidget* waiting, GiveUp how = GiveUp::Cancel) : m_waiting(waiting), m_how(how)
    {
        m_waiting->installEventFilter(this);
        connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
        m_tick.start(10);
    }

    // The wait's window, while one shows.
    static QDialog* WaitWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(plat::ModalWait::kWindowName) && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }

    // The wait's window showed; the waiting window painted while it showed; the wait's window could
    // be grabbed as a user sees it.
    bool shown = false;
    bool painted = false;
    bool grabbed = false;
    int waits = 0;  // the wait windows seen
    // Started when the wait was given up.
    QElapsedTimer givenUp;

    // Milliseconds from the giving up until now (the command's return), or -1 when not given up.
    qint64 SinceGivenUp() const { return givenUp.isValid() ? givenUp.elapsed() : -1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_waiting && event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    void Tick()
    {
        if (m_waiting)
            m_waiting->update();
        QDialog* w = WaitWindow();
        if (w == nullptr) {
            m_current = nullptr;
            return;
        }
        if (w != m_current) {
            m_current = w;
            m_paintsAtShow = m_paints;
            shown = true;
            ++waits;
            return;
        }
        if (m_paints == m_paintsAtShow || givenUp.isValid() || (m_how == GiveUp::Never && painted))
            return;
        painted = true;
        grabbed = !w->grab().isNull();
        switch (m_how) {
        case GiveUp::Cancel:
            givenUp.start();
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
            break;
        case GiveUp::Escape:
            givenUp.start();
            QTest::keyClick(w, Qt::Key_Escape);
            break;
        case GiveUp::CloseBox:
            givenUp.start();
            w->close();
            break;
        case GiveUp::Never:
            break;
        }
    }

    QPointer<QWidget> m_waiting;
    GiveUp m_how;
    QTimer m_tick;
    QPointer<QDialog> m_current;
    int m_paints = 0;
    int m_paintsAtShow = 0;
};

// The user at real message boxes: every 10 ms (during a wait, and inside a box's own event loop) it
// looks for a box, notes whether the box is the window that takes the user's input and whether the
// wait's window shows over it, and once a box has shown for answerAfterMs clicks the next of the
// buttons (none left, or NoButton: the box is left open).
struct BoxHand {
    QTimer timer;
    QStringList texts;         // of the boxes seen, in order
    int boxBlocked = 0;        // ticks at which the box was not the window taking input
    int windowOverTheBox = 0;  // ticks at which the wait's window showed while a box did
    QElapsedTimer sinceSeen;   // since the last box showed
    QElapsedTimer clicked;     // since the last click
    QPointer<QMessageBox> current;
    bool answered = false;     // the current box was clicked

    static QMessageBox* Box()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return box;
        return nullptr;
    }
    BoxHand(QList<QMessageBox::StandardButton> buttons, int answerAfterMs)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, buttons, answerAfterMs]() mutable {
            QMessageBox* box = Box();
            if (box == nullptr)
                return;
            if (box != current) {
                current = box;
                answered = false;
                texts.append(box->text());
                sinceSeen.start();
            }
            if (QApplication::activeModalWidget() != box)
                ++boxBlocked;
            if (WaitWatch::WaitWindow() != nullptr)
                ++windowOverTheBox;
            if (answered || buttons.isEmpty() || sinceSeen.elapsed() < answerAfterMs)
                return;
            const QMessageBox::StandardButton button = buttons.takeFirst();
            if (button == QMessageBox::NoButton)
                return;
            answered = true;
            clicked.start();
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        });
        timer.start(10);
    }
};
