// The save prompt shown when the main window closes with unsaved changes.
#pragma once

#include <QDialog>

class QPushButton;
class CModbusConfigDoc;

class CDSave : public QDialog {
    Q_OBJECT
public:
    // Results: 1 the window may close, 2 it stays open.
    explicit CDSave(CModbusConfigDoc* doc, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void reject() override;

private:
    void onYes();

    CModbusConfigDoc* m_doc;
    QPushButton* m_yes;
    QPushButton* m_no;
    QPushButton* m_cancel;
};
