// "Select Mapping Type": the list from which Increase Mapping adds commands to a node. Each
// double-click (or Enter) on an entry adds one command of that kind; the dialog stays open for
// more and is closed with its close box or Escape.
#pragma once

#include <QDialog>

class CModbusConfigView;
class QListWidget;
class QListWidgetItem;

class CDIns : public QDialog {
    Q_OBJECT
public:
    CDIns(CModbusConfigView* view, QWidget* parent);

    QListWidget* mappingList() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnInitDialog();
    void OnDblclkMappingList(QListWidgetItem* item);

    CModbusConfigView* m_view;
    QListWidget* m_list;
};

// Shows the dialog modally for the view's node.
void RunMappingTypeDialog(CModbusConfigView& view, QWidget* parent);
