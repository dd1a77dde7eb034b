#include "in_place_combo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTimer>
#include <QWheelEvent>

InPlaceCombo::InPlaceCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void InPlaceCombo::showPopup()
{
    QComboBox::showPopup();
    // The list closes in several ways (a pick, Escape, a click beside it); watch it go.
    QWidget* popup = view()->window();
    if (popup != m_popup && popup != window()) {
        m_popup = popup;
        popup->installEventFilter(this);
    }
}

bool InPlaceCombo::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_popup && e->type() == QEvent::Hide) {
        // A pick announces itself right after the list closes; when none came, the user left.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !view()->isVisible())
                emit dismissed();
        });
    }
    return QComboBox::eventFilter(watched, e);
}

void InPlaceCombo::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        emit dismissed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit chosen(currentIndex());
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
    case Qt::Key_F4:
        // Keys that would step through the values open the list instead, so that nothing is
        // stored before the user picks.
        showPopup();
        return;
    default:
        break;
    }
    // Typing a letter would select a value as well; only Tab and the like pass on.
    if (!e->text().isEmpty() && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab)
        return;
    QComboBox::keyPressEvent(e);
}

void InPlaceCombo::wheelEvent(QWheelEvent* e)
{
    e->ignore();
}
