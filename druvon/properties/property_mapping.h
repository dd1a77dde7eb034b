// The "Input" and "Output" pages of a gateway's property window: the scan-list connections of one
// direction with their place in the gateway's I/O tables, the tables drawn below them, and the
// commands that map connections automatically, release them, place one by hand and set the
// alignment. One design for both directions; CPropertyInput and CPropertyOutput only choose it.
#pragma once

#include "mapping_sheet.h"

#include <QWidget>

class CIODispWnd;
class CPropertyScanList;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class CPropertyMapping : public QWidget {
    Q_OBJECT
public:
    CPropertyMapping(bool input, QWidget* parent = nullptr);
    ~CPropertyMapping() override;

    void SetSheet(const MappingSheet& sheet, CPropertyScanList* scanListPage)
    {
        m_sheet = sheet;
        m_scanListPage = scanListPage;
    }

    // The page's set-up, run once when it is first shown.
    void OnInitDialog();
    bool IsInitialised() const { return m_initialised; }
    // Lists the connections afresh; runs every time the page comes to the front.
    void FillList();
    // The window's check on OK and Apply: writes the page's alignment and skip flag into the
    // master's settings of its direction, once the page was shown. Always passes.
    int StoreTableSettings();

    int tableChoice = 1;  // 0 Discrete, 1 M File
    int alignment = 1;
    int skipUseless = 0;

    CIODispWnd* Display() const { return m_display; }

public slots:
    void OnMap();
    void OnUnmap();
    void OnAdvanced();
    void OnOption();
    void OnSelectAll();
    // The timer's work: which commands the selection allows.
    void RefreshButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTableChanged(int index);
    void OnSelectionChanged();
    void OnStartEdited();
    void ShowTable(int table);
    void StepStart(int delta);
    IoPlacement Placement();
    void WriteAddress(QTreeWidgetItem* row, const IoConnection& connection);
    // After a placement: the table shown follows the connection, which is marked and scrolled to.
    void FollowConnection(IoConnection& connection);
    // The working entry that holds a connection of this direction, or null.
    const tagSCANNODEINFO* EntryHolding(const IoConnection* connection) const;

    bool m_input;
    MappingSheet m_sheet;
    CPropertyScanList* m_scanListPage = nullptr;
    bool m_initialised = false;

    QComboBox* m_table = nullptr;
    QTreeWidget* m_list = nullptr;
    CIODispWnd* m_display = nullptr;
    QLineEdit* m_start = nullptr;
    QPushButton* m_map = nullptr;
    QPushButton* m_unmap = nullptr;
    QPushButton* m_advanced = nullptr;
    QTimer* m_timer = nullptr;
};

class CPropertyInput : public CPropertyMapping {
    Q_OBJECT
public:
    explicit CPropertyInput(QWidget* parent = nullptr) : CPropertyMapping(true, parent) {}
};

class CPropertyOutput : public CPropertyMapping {
    Q_OBJECT
public:
    explicit CPropertyOutput(QWidget* parent = nullptr) : CPropertyMapping(false, parent) {}
};
