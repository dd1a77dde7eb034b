// The "Scan List" page of a gateway's property window: the slaves no master scans yet ("Desirable
// device:") and the gateway's scan list ("Scan List:"). Moving a node into the scan list places
// its I/O connections at once; moving it out releases them. The page works on the window's
// working copies; only the owner-master field of a network node changes at once.
#pragma once

#include "mapping_sheet.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// Checks every working entry against the network: an entry whose node is gone or belongs to
// another master is dropped with a warning; one whose node is another device goes through the
// mismatch dialog. Only the working copies change, so Cancel leaves the master's scan list whole.
// The reduced form (the Input and Output pages) only drops entries and never changes the network.
void CheckScanEntries(const MappingSheet& sheet, bool reduced);

class CPropertyScanList : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyScanList(QWidget* parent = nullptr);
    ~CPropertyScanList() override;

    // Takes the window's shared state and copies the master's mapping settings, so that the
    // mapping pages' options dialog can change the copies before this page is first shown.
    void SetSheet(const MappingSheet& sheet);
    const MappingSheet& Sheet() const { return m_sheet; }

    // The page's set-up, run once when it is first shown: checks the working scan list against
    // the network, builds the candidates and fills the lists.
    void OnInitDialog();
    bool IsInitialised() const { return m_initialised; }

    // Placement over the working scan list with the page's alignment copies.
    int MapNodeConnections(tagSCANNODEINFO& entry);
    int RemapConnection(IoConnection& connection, bool input);
    int UnmapNodeConnections(tagSCANNODEINFO& entry);
    IoPlacement Placement();

    // Checks every working entry against the network when the page opens.
    void CheckScanEntries() { ::CheckScanEntries(m_sheet, false); }

    // The timer's work: fixed controls disabled, "Edit I/O parameters" enabled with a selection.
    void RefreshScanListView();

    // The page's copies of the master's mapping settings; the mapping pages' options dialog
    // writes them.
    int inputAlignment = 1;
    int inputSkipUseless = 0;
    int outputAlignment = 1;
    int outputSkipUseless = 0;

    tagSCANNODEINFO* AvailableEntry(int mac) const { return m_available[size_t(mac)]; }

public slots:
    void OnAddOne();
    void OnAddAll();
    void OnRemoveOne();
    void OnRemoveAll();
    void OnEditIoParameters();

protected:
    void showEvent(QShowEvent* event) override;

private:
    tagSCANNODEINFO*& Working(int mac) { return (*m_sheet.workingScanList)[size_t(mac)]; }
    void BuildCandidates();
    void FillLists();
    QTreeWidgetItem* RowFor(tagSCANNODEINFO* entry) const;
    void MoveToScanList(tagSCANNODEINFO* entry);
    void MoveToAvailable(tagSCANNODEINFO* entry);
    // Takes a row out of its list and shows its entry in the other one at its MAC-id place,
    // selected and with the focus.
    void MoveRow(QTreeWidgetItem* row, QTreeWidget* to, const tagSCANNODEINFO* const* entries);
    // The entry the slave's EDS file gives, or the default entry without one.
    tagSCANNODEINFO FreshEntry(int mac) const;

    MappingSheet m_sheet;
    bool m_initialised = false;
    std::array<tagSCANNODEINFO*, kMacSlots> m_available{};

    QTreeWidget* m_scanList = nullptr;
    QTreeWidget* m_availableList = nullptr;
    QCheckBox* m_automaticMapping = nullptr;
    QCheckBox* m_nodeActivity = nullptr;
    QCheckBox* m_keys[5] = {};
    QPushButton* m_upload = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_edit = nullptr;
    QTimer* m_timer = nullptr;
};

// Rows of the two lists: the entry's MAC id and its node's name, the entry in the item's data.
tagSCANNODEINFO* EntryOfRow(const QTreeWidgetItem* item);
