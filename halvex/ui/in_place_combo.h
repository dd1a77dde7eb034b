// The drop-down list that the form view lays over a grid cell. It offers only the values of its
// list (no typed text), opens its list at once, and tells when the user leaves it without a
// choice (Escape, or a click beside the open list), so that the view can take it away.
#pragma once

#include <QComboBox>

class InPlaceCombo : public QComboBox {
    Q_OBJECT
public:
    explicit InPlaceCombo(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    // Enter on the closed list: take the entry shown.
    void chosen(int index);
    // Left without a choice.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* m_popup = nullptr;
};
